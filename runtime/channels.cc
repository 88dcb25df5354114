/*
 * Keeps the channel records by number and turns open requests into connected records.
 * open_channel() settles the name, then the number, then lets an opener fill in the record's
 * connection, and marks the record open last. Later calls reach a record through find(), which
 * shows open ones only. Normal and failed ends go through close(), which tells disk_ of a newly
 * made file. file_name_ and target_ are working storage that later calls overwrite, so nothing may
 * rely on them between calls.
 */
#include "runtime/channels.h"

#include "runtime/errors.h"

namespace korveld {
namespace {

constexpr std::size_t kDeviceNameLength = 5;  // "KYBD:"

struct DeviceName {
  std::string_view name;
  Device device;
  bool allows_input;
  bool allows_output;
};

constexpr DeviceName kDevices[] = {
    {"KYBD", Device::kKeyboard, true, false},
    {"SCRN", Device::kScreen, false, true},
    {"CONS", Device::kScreen, false, true},
    {"COM1", Device::kSerial, true, true},
    {"COM2", Device::kSerial, true, true},
    {"LPT1", Device::kPrinter, false, true},
    {"LPT2", Device::kPrinter, false, true},
    {"LPT3", Device::kPrinter, false, true},
};

// A name whose fifth character is a colon names a device; "PIPE:" is one
// that is never available.
const DeviceName* find_device(std::string_view name, bool& is_pipe) {
  is_pipe = false;
  // Only the fifth character decides: "com1:9600" has its colon there and is looked up as COM1,
  // the rest being ignored, while "C:\A" is left to the disk.
  if (name.size() < kDeviceNameLength || name[4] != ':') return nullptr;
  char prefix[4];
  for (int i = 0; i < 4; ++i) prefix[i] = upper_case(name[i]);
  std::string_view key(prefix, 4);
  if (key == "PIPE") {
    is_pipe = true;
    return nullptr;
  }
  for (const DeviceName& device : kDevices) {
    if (key == device.name) return &device;
  }
  // An unlisted prefix, as in "ABCD:", is no device either, and the callers go on to treat the
  // name as a disk file's.
  return nullptr;
}

// The number is used directly as the index into channels_, so this range check has to come before
// any access.
bool is_channel_number(int number) {
  return number >= 1 && number <= Channels::kHighestChannel;
}

// Closes a record whose close raised before closing it (a break during its
// last write), so that the record is free whether or not the close
// succeeds.
struct ClosedAtEnd {
  Channel& channel;
  // Runs while an error may already be passing through, so it depends on abandon() never raising.
  ~ClosedAtEnd() {
    if (channel.is_open()) channel.abandon();
  }
};

}  // namespace

Channels::Channels(FileSystem& file_system, Console& console,
                   Durability durability)
    : file_system_(file_system),
      console_(console),
      durability_(durability),
      disk_(file_system, durability == Durability::kSynced),
      host_root_(file_system) {}

void Channels::open_channel(std::string_view name, int number,
                            int record_length, ChannelMode mode,
                            OutputOpen output) {
  // The screen output so far goes out before the file work it announces:
  // once per sheet, so that a transcript cut off by a kill is never more
  // than the current sheet behind the files. A stop that a blocked screen
  // gave up on ends the run here.
  console_.flush();
  stop_if_requested(file_system_);
  if (name.empty()) {
    raise_error(ErrorNumber::kBadFileNameOrNumber, ErrorSite::kOpenChannel);
  }
  bool is_pipe = false;
  const DeviceName* device = find_device(name, is_pipe);
  if (is_pipe) {
    raise_error(ErrorNumber::kDeviceUnavailable, ErrorSite::kOpenChannel);
  }
  if (device != nullptr) {
    // A device can never be replaced whole.
    if (mode == ChannelMode::kOutput &&
        output.use == OutputUse::kReplaceWhole) {
      raise_error(ErrorNumber::kPathFileAccessError, ErrorSite::kOpenChannel);
    }
    bool allowed = mode == ChannelMode::kInput ? device->allows_input
                                               : device->allows_output;
    if (!allowed) {
      raise_error(ErrorNumber::kBadFileMode, ErrorSite::kOpenChannel);
    }
  } else {
    normalise_file_name(name, file_name_);
    host_root_.check(file_name_);
  }
  // Comes after the name checks, so a call with both a bad name and a bad number reports the name.
  // It must precede connection_to_open(), whose reset would make an open channel forget its
  // handle.
  check_slot(number, record_length);
  Channel& record = record_to_open(number);
  Connection& connection = record.connection_to_open();
  if (device != nullptr) {
    open_device(device->device, mode, device->name, connection);
  } else if (mode == ChannelMode::kInput) {
    disk_.open_input(file_name_, connection);
  } else {
    open_disk_output(file_name_, output, connection);
  }
  // Reached only when the opener has not raised, so a failed open leaves the number free.
  record.open(mode);
  // Never lowered on a close: after opening 3 and then 1 it is still at least 3. The loops over
  // all channels stop here, so a number above it would be missed.
  if (number > highest_opened_) highest_opened_ = number;
}

// Does no range check of its own; check_slot() must have passed the number.
Channel& Channels::record_to_open(int number) {
  std::unique_ptr<Channel>& record =
      channels_[static_cast<std::size_t>(number)];
  if (record == nullptr) {
    record = std::make_unique<Channel>(file_system_, console_);
  }
  return *record;
}

void Channels::check_slot(int number, int record_length) {
  if (!is_channel_number(number)) {
    raise_error(ErrorNumber::kBadFileNameOrNumber, ErrorSite::kOpenChannel);
  }
  if (find(number) != nullptr) {
    raise_error(ErrorNumber::kFileAlreadyOpen, ErrorSite::kOpenChannel);
  }
  // The default length is accepted as it stands; any other must be at least 1, so an explicit 0 or
  // -5 raises, unless it is the default itself.
  if (record_length != kDefaultRecordLength && record_length <= 0) {
    raise_error(ErrorNumber::kIllegalFunctionCall, ErrorSite::kOpenChannel);
  }
}

void Channels::open_device(Device device, ChannelMode mode,
                           std::string_view name, Connection& connection) {
  connection.device = device;
  if (device == Device::kKeyboard) {
    connection.handle = kStandardInput;
    return;
  }
  // The screen keeps the handle -1, as its output goes to the console and there is nothing to
  // close.
  if (device == Device::kScreen) return;
  const char* host_path = file_system_.host_table().device_path(name);
  // A device with no host path is treated as a failed open, so both cases raise the same error.
  int handle =
      host_path == nullptr
          ? -1
          : file_system_.open_device(host_path, mode == ChannelMode::kOutput);
  if (handle < 0) {
    raise_error(ErrorNumber::kDeviceUnavailable, ErrorSite::kOpenChannel);
  }
  connection.handle = handle;
}

void Channels::open_disk_output(const FileName& name, OutputOpen output,
                                Connection& connection) {
  disk_.resolve_output(name, output.short_form, target_);
  // Sits between resolving and opening, so that nothing is opened for a target that another
  // channel holds.
  if (is_open_elsewhere(target_)) {
    raise_error(ErrorNumber::kFileAlreadyOpen, ErrorSite::kOpenChannel);
  }
  disk_.open_output(target_, output.use, connection);
}

// Looks for a clash in two ways. Identity finds an existing file under whatever path it was
// opened, and covers input channels too, so a file being read cannot be opened for output. The
// path comparison covers output channels only, since output_path() is empty for input; it catches
// targets that do not exist yet and so have no identity, with "out.txt" and "OUT.TXT" counted as
// one.
bool Channels::is_open_elsewhere(const OutputTarget& target) {
  for (int number = 1; number <= highest_opened_; ++number) {
    Channel* channel = find(number);
    if (channel == nullptr) continue;
    if (target.existing) {
      std::optional<FileIdentity> identity = channel->identity();
      if (identity && *identity == target.existing->identity) return true;
    }
    const std::string& path = channel->output_path();
    if (!path.empty() && equal_ignoring_case(path, target.path)) return true;
  }
  return false;
}

// An out-of-range number, one never opened and one closed again all give nullptr, so callers need
// a single test.
Channel* Channels::find(int number) {
  if (!is_channel_number(number)) return nullptr;
  Channel* channel = channels_[static_cast<std::size_t>(number)].get();
  return channel != nullptr && channel->is_open() ? channel : nullptr;
}

bool Channels::at_end_of_file(int number) {
  Channel* channel = find(number);
  if (channel == nullptr) {
    raise_error(ErrorNumber::kBadFileNameOrNumber, ErrorSite::kEndOfFileTest);
  }
  if (channel->mode() == ChannelMode::kOutput) {
    raise_error(ErrorNumber::kBadFileMode, ErrorSite::kEndOfFileTest);
  }
  // Peeking may have to fill the buffer, so on a device or the keyboard this test can wait for
  // input, and a failed read raises from here.
  return channel->peek_byte() == kEndOfData;
}

Channel& Channels::select_input(int number) {
  Channel* channel = find(number);
  if (channel == nullptr) {
    raise_error(ErrorNumber::kBadFileNameOrNumber, ErrorSite::kSelectChannel);
  }
  if (channel->mode() != ChannelMode::kInput) {
    // Differs on purpose from select_output(), where the wrong mode raises kBadFileMode.
    raise_error(ErrorNumber::kInputPastEndOfFile, ErrorSite::kSelectChannel);
  }
  return *channel;
}

PrintTarget& Channels::select_output(int number) {
  Channel* channel = find(number);
  if (channel == nullptr) {
    raise_error(ErrorNumber::kBadFileNameOrNumber, ErrorSite::kSelectChannel);
  }
  if (channel->mode() != ChannelMode::kOutput) {
    raise_error(ErrorNumber::kBadFileMode, ErrorSite::kSelectChannel);
  }
  return *channel;
}

void Channels::close_channel(int number) {
  if (find(number) != nullptr) close(number, RunEnd::kNormal);
}

void Channels::abandon_channel(int number) {
  if (find(number) != nullptr) close(number, RunEnd::kFailed);
}

bool Channels::end_trial(int number) {
  Channel* channel = find(number);
  if (channel == nullptr) return false;
  // Needed because the trial's last flush can raise a stop before the record is closed.
  ClosedAtEnd closed{*channel};
  return channel->end_trial();
}

Channel& Channels::open_record(int number) {
  Channel* channel = find(number);
  if (channel == nullptr) {
    raise_error(ErrorNumber::kBadFileNameOrNumber, ErrorSite::kSelectChannel);
  }
  return *channel;
}

std::optional<LocatedFile> Channels::locate_file(std::string_view name,
                                                 ShortFormEntry short_form) {
  bool is_pipe = false;
  if (find_device(name, is_pipe) != nullptr || is_pipe) return std::nullopt;
  normalise_file_name(name, file_name_);
  host_root_.check(file_name_);
  LocatedFile located;
  disk_.resolve_output(file_name_, short_form, located.target);
  // The folder's identity is filled in only when the host can describe it; otherwise it stays
  // unset and the target is still returned.
  FileInfo folder;
  if (file_system_.describe_path(std::string(located.target.folder()),
                                 folder) == 0) {
    located.folder = folder.identity;
  }
  return located;
}

int Channels::other_writer(int number) {
  Channel* channel = find(number);
  return channel == nullptr ? 0 : disk_.other_writer(channel->output_path());
}

void Channels::close_channels_together(const std::vector<int>& numbers) {
  // Every output is flushed and closed under its temporary name before any takes its final one. If
  // the disk fills up on the third of three files, the error comes while the first two targets are
  // still untouched. Each open number given must be an output channel with a replacement, since
  // seal() does not check.
  for (int number : numbers) {
    if (Channel* channel = find(number)) channel->seal();
  }
  for (int number : numbers) close_channel(number);
}

Match Channels::found_as(int number) { return open_record(number).found_as(); }

// The reference points into the record, so the next open of this number changes the text behind
// it.
const std::string& Channels::host_path(int number) {
  return open_record(number).host_path();
}

// The caller must have found the number open, as the record is used here without a test.
void Channels::close(int number, RunEnd end) {
  Channel& channel = *channels_[static_cast<std::size_t>(number)];
  ClosedAtEnd closed{channel};
  if (end == RunEnd::kFailed) {
    channel.abandon();
    return;
  }
  // The connection can still be read after complete(): closing drops the handle and the
  // replacement but keeps the path and the new file's place until the next reset().
  if (channel.complete()) disk_.note_new_file(channel.connection());
}

void Channels::close_all_channels(RunEnd end) {
  // Goes from the lowest number up. With kFailed nothing raises, so all are closed; with kNormal
  // the first error leaves the higher numbers open for a later call.
  for (int number = 1; number <= highest_opened_; ++number) {
    if (find(number) != nullptr) close(number, end);
  }
}

}  // namespace korveld

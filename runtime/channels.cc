#include "runtime/channels.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/errors.h"

namespace korveld {
namespace {

constexpr std::size_t kDeviceNameLength = 5;  // "KYBD:"

struct DeviceName {
  const char* name;
  Device device;
  bool allows_input;
  bool allows_output;
  const char* host_path;  // nullptr: the console
};

constexpr DeviceName kDevices[] = {
    {"KYBD", Device::kKeyboard, true, false, nullptr},
    {"SCRN", Device::kScreen, false, true, nullptr},
    {"CONS", Device::kScreen, false, true, nullptr},
    {"COM1", Device::kSerial, true, true, "/dev/ttyS0"},
    {"COM2", Device::kSerial, true, true, "/dev/ttyS1"},
    {"LPT1", Device::kPrinter, false, true, "/dev/lp0"},
    {"LPT2", Device::kPrinter, false, true, "/dev/lp1"},
    {"LPT3", Device::kPrinter, false, true, "/dev/lp2"},
};

// A name whose fifth character is a colon names a device; "PIPE:" is one
// that is never available.
const DeviceName* find_device(std::string_view name, bool& is_pipe) {
  is_pipe = false;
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
  return nullptr;
}

bool is_lock_violation(int error) {
  return error == -ETXTBSY || error == -EAGAIN || error == -EBUSY;
}

// Errors of opening an existing file.
ErrorNumber open_error(int error) {
  switch (-error) {
    case ENOENT: return ErrorNumber::kFileNotFound;
    case ENOTDIR: return ErrorNumber::kPathNotFound;
    case EACCES: case EPERM: case EISDIR: return ErrorNumber::kPathFileAccessError;
    case EROFS: return ErrorNumber::kPermissionDenied;
    case EMFILE: case ENFILE: return ErrorNumber::kTooManyFiles;
    case EIO: return ErrorNumber::kDeviceIoError;
    default: return is_lock_violation(error) ? ErrorNumber::kPermissionDenied : ErrorNumber::kFileNotFound;
  }
}

// Errors of creating a new file.
ErrorNumber create_error(int error) {
  switch (-error) {
    case ENOENT: case ENOTDIR: return ErrorNumber::kPathNotFound;
    case EACCES: case EPERM: case EISDIR: return ErrorNumber::kPathFileAccessError;
    case EROFS: return ErrorNumber::kPermissionDenied;
    case EIO: return ErrorNumber::kDeviceIoError;
    default: return is_lock_violation(error) ? ErrorNumber::kPermissionDenied : ErrorNumber::kTooManyFiles;
  }
}

// Errors of reading, writing, closing and renaming a file.
ErrorNumber transfer_error(int error, bool device) {
  if (device) return ErrorNumber::kDeviceIoError;
  switch (-error) {
    case ENOSPC: case EDQUOT: case EFBIG: return ErrorNumber::kDiskFull;
    case EACCES: case EPERM: case EISDIR: case ENOTDIR: return ErrorNumber::kPathFileAccessError;
    case EROFS: return ErrorNumber::kPermissionDenied;
    default: return is_lock_violation(error) ? ErrorNumber::kPermissionDenied : ErrorNumber::kDeviceIoError;
  }
}

ErrorNumber folder_error(int error) {
  switch (-error) {
    case ENOENT: case ENOTDIR: return ErrorNumber::kPathNotFound;
    case EACCES: case EPERM: return ErrorNumber::kPathFileAccessError;
    default: return ErrorNumber::kDeviceIoError;
  }
}

}  // namespace

// ---- Channel -------------------------------------------------------------

int Channel::peek_byte_slowly() {
  if (!data_available_) return kEndOfData;
  if (position_ == count_) {
    fill();
    if (count_ == 0) return kEndOfData;
  }
  unsigned char byte = static_cast<unsigned char>(buffer_[position_]);
  if (byte == 0x1A && is_disk_file()) {
    data_available_ = false;
    return kEndOfData;
  }
  return byte;
}

void Channel::fill() {
  position_ = 0;
  count_ = 0;
  // The keyboard shares the console's input buffer with the typed line.
  long count = device_ == Device::kKeyboard
                   ? console_->read_keyboard(buffer_.data(), buffer_size_)
                   : file_system_->read(handle_, buffer_.data(), buffer_size_);
  if (count < 0) fail(transfer_error(static_cast<int>(count), !is_disk_file()),
                      ErrorSite::kReadData);
  if (count == 0) {
    data_available_ = false;
    return;
  }
  count_ = static_cast<std::size_t>(count);
}

void Channel::write_bytes(std::string_view bytes) {
  if (device_ == Device::kScreen) {
    for (char byte : bytes) {
      if (byte != 0x1A) console_->write_bytes(std::string_view(&byte, 1));
    }
    return;
  }
  if (is_disk_file()) {
    // Whole pieces at a time; a full buffer is flushed only when more
    // bytes follow.
    while (!bytes.empty()) {
      if (count_ == buffer_size_) flush();
      std::size_t piece = std::min(buffer_size_ - count_, bytes.size());
      std::memcpy(buffer_.data() + count_, bytes.data(), piece);
      count_ += piece;
      bytes.remove_prefix(piece);
    }
    return;
  }
  for (char byte : bytes) {
    if (byte == 0x1A) continue;
    if (count_ == buffer_size_) flush();
    buffer_[count_++] = byte;
  }
}

void Channel::flush() {
  if (count_ == 0 || device_ == Device::kScreen) return;
  long written = file_system_->write(handle_, buffer_.data(), count_);
  if (written < 0) {
    fail(transfer_error(static_cast<int>(written), !is_disk_file()),
         ErrorSite::kWriteData);
  }
  if (static_cast<std::size_t>(written) < count_) {
    fail(is_disk_file() ? ErrorNumber::kDiskFull : ErrorNumber::kDeviceIoError, ErrorSite::kWriteData);
  }
  count_ = 0;
}

void Channel::write_pending_quietly() {
  if (count_ > 0 && handle_ >= 0) {
    file_system_->write(handle_, buffer_.data(), count_);
  }
  count_ = 0;
}

void Channel::discard() {
  if (handle_ >= 0 && device_ != Device::kKeyboard) file_system_->close(handle_);
  if (!temporary_path_.empty()) file_system_->remove(temporary_path_);
  handle_ = -1;
  temporary_path_.clear();
  open_ = false;
}

void Channel::fail(ErrorNumber number, ErrorSite site) {
  discard();
  raise_error(number, site);
}

// ---- Channels ------------------------------------------------------------

Channels::Channels(FileSystem& file_system, Console& console)
    : file_system_(file_system),
      console_(console),
      folders_(file_system),
      host_root_(file_system),
      temporary_suffix_(".korveld-" +
                        std::to_string(file_system.process_id())) {
  for (Channel& channel : channels_) {
    channel.file_system_ = &file_system;
    channel.console_ = &console;
  }
}

void Channels::open_channel(std::string_view name, int number,
                            int record_length, ChannelMode mode) {
  // The screen output so far goes out before the file work it announces:
  // once per sheet, so that a transcript cut off by a kill is never more
  // than the current sheet behind the files.
  console_.flush();
  if (name.empty()) raise_error(ErrorNumber::kBadFileNameOrNumber, ErrorSite::kOpenChannel);
  bool is_pipe = false;
  const DeviceName* device = find_device(name, is_pipe);
  if (is_pipe) raise_error(ErrorNumber::kDeviceUnavailable, ErrorSite::kOpenChannel);
  if (device != nullptr) {
    bool allowed = mode == ChannelMode::kInput ? device->allows_input
                                               : device->allows_output;
    if (!allowed) raise_error(ErrorNumber::kBadFileMode, ErrorSite::kOpenChannel);
  } else {
    normalise_file_name(name, name_);
    host_root_.check(name_);
  }
  Channel& channel = open_slot(number, record_length);
  channel.mode_ = mode;
  channel.position_ = 0;
  channel.count_ = 0;
  channel.column = 0;
  channel.has_identity_ = false;
  channel.identity_pending_ = false;
  channel.target_path_.clear();
  channel.temporary_path_.clear();
  if (device != nullptr) {
    open_device(channel, device->device, mode,
                device->host_path == nullptr ? "" : device->host_path);
  } else if (mode == ChannelMode::kInput) {
    open_disk_input(channel);
  } else {
    open_disk_output(channel);
  }
  channel.data_available_ = true;
  channel.open_ = true;
}

Channel& Channels::open_slot(int number, int record_length) {
  if (number < 1 || number > kHighestChannel) {
    raise_error(ErrorNumber::kBadFileNameOrNumber, ErrorSite::kOpenChannel);
  }
  Channel& channel = channels_[static_cast<std::size_t>(number)];
  if (channel.open_) raise_error(ErrorNumber::kFileAlreadyOpen, ErrorSite::kOpenChannel);
  if (record_length != kDefaultRecordLength && record_length <= 0) {
    raise_error(ErrorNumber::kIllegalFunctionCall, ErrorSite::kOpenChannel);
  }
  if (number > highest_opened_) highest_opened_ = number;
  return channel;
}

void Channels::open_device(Channel& channel, Device device, ChannelMode mode,
                           std::string_view host_path) {
  channel.device_ = device;
  channel.buffer_size_ = 1;
  channel.width = device == Device::kScreen ? kScreenWidth : kUnlimitedWidth;
  switch (device) {
    case Device::kKeyboard:
      channel.handle_ = kStandardInput;
      return;
    case Device::kScreen:
      channel.handle_ = -1;
      return;
    default:
      break;
  }
  path_.assign(host_path);
  int handle = file_system_.open_device(path_, mode == ChannelMode::kOutput);
  if (handle < 0) raise_error(ErrorNumber::kDeviceUnavailable, ErrorSite::kOpenChannel);
  channel.handle_ = handle;
}

void Channels::open_disk_input(Channel& channel) {
  int status = folders_.resolve_folder(name_.folder(), folder_);
  if (status != 0) raise_error(folder_error(status), ErrorSite::kOpenChannel);
  path_ = folder_;
  path_.append(name_.file());
  int handle = file_system_.open_for_reading(path_);
  if (handle == -ENOENT) {
    std::string_view entry = folders_.find_entry(folder_, name_.file());
    if (!entry.empty()) {
      path_ = folder_;
      path_.append(entry);
      handle = file_system_.open_for_reading(path_);
    }
  }
  if (handle < 0) raise_error(open_error(handle), ErrorSite::kOpenChannel);
  channel.handle_ = handle;
  channel.width = kUnlimitedWidth;

  // A regular file by the folder's listing is neither a folder nor a
  // device, so the host need not be asked what it is.
  std::string_view opened = std::string_view(path_).substr(folder_.size());
  if (folders_.lists_regular_file(folder_, opened)) {
    channel.identity_pending_ = true;
    channel.use_host_file(false);
    return;
  }
  FileInfo info;
  status = file_system_.describe(handle, info);
  if (status != 0 || info.is_directory) {
    channel.handle_ = -1;
    file_system_.close(handle);
    raise_error(status != 0 ? ErrorNumber::kDeviceIoError
                                   : ErrorNumber::kPathFileAccessError, ErrorSite::kOpenChannel);
  }
  channel.identity_ = info;
  channel.has_identity_ = true;
  channel.use_host_file(info.is_character_device);
}

void Channels::open_disk_output(Channel& channel) {
  int status = folders_.resolve_folder(name_.folder(), folder_);
  if (status != 0) raise_error(folder_error(status), ErrorSite::kOpenChannel);
  path_ = folder_;
  path_.append(name_.file());
  FileInfo target;
  // A folder's listing tells at once that a name is new; only a name it
  // holds, in some letter case or short form, needs looking at.
  std::string_view entry = folders_.find_entry(folder_, name_.file());
  status = -ENOENT;
  if (!entry.empty() || !folders_.knows_every_entry(folder_)) {
    status = file_system_.describe_path(path_, target);
    if (status == -ENOENT && !entry.empty()) {
      path_ = folder_;
      path_.append(entry);
      status = file_system_.describe_path(path_, target);
    }
  }
  bool exists = status == 0;
  if (!exists && status != -ENOENT) {
    raise_error(open_error(status), ErrorSite::kOpenChannel);
  }
  if (is_open_elsewhere(channel, exists, target)) {
    raise_error(ErrorNumber::kFileAlreadyOpen, ErrorSite::kOpenChannel);
  }
  channel.width = kUnlimitedWidth;
  channel.target_path_ = path_;
  channel.target_file_start_ = folder_.size();
  channel.target_is_new_ = !exists;
  channel.has_identity_ = exists;
  channel.identity_ = target;

  if (exists) {
    if (target.is_directory) raise_error(ErrorNumber::kPathFileAccessError, ErrorSite::kOpenChannel);
    if (!target.is_regular_file) {
      // A device or pipe is written in place, never replaced.
      int handle = file_system_.open_device(path_, true);
      if (handle < 0) raise_error(open_error(handle), ErrorSite::kOpenChannel);
      channel.handle_ = handle;
      channel.use_host_file(target.is_character_device);
      return;
    }
    status = file_system_.check_writable(path_);
    if (status != 0) raise_error(open_error(status), ErrorSite::kOpenChannel);
  }

  channel.use_host_file(false);
  // The temporary file is hidden beside its target: ".A1.TFW.korveld-<pid>",
  // or ".korveld-<pid>" where the target's name leaves no room for more.
  std::string& temporary = channel.temporary_path_;
  bool with_name = true;
  for (int attempt = 0;; ++attempt) {
    temporary = folder_;
    if (with_name) {
      temporary.push_back('.');
      temporary.append(name_.file());
    }
    temporary.append(temporary_suffix_);
    if (attempt > 0) {
      temporary.push_back('-');
      temporary.append(std::to_string(attempt));
    }
    int handle = file_system_.create_new_file(temporary);
    if (handle >= 0) {
      channel.handle_ = handle;
      return;
    }
    if (handle == -ENAMETOOLONG && with_name) {
      with_name = false;
      continue;
    }
    if (handle != -EEXIST || attempt == 100) {
      temporary.clear();
      raise_error(create_error(handle), ErrorSite::kOpenChannel);
    }
  }
}

bool Channels::is_open_elsewhere(const Channel& candidate, bool exists,
                                 const FileInfo& target) {
  for (int number = 1; number <= highest_opened_; ++number) {
    Channel& channel = channels_[static_cast<std::size_t>(number)];
    if (!channel.open_ || &channel == &candidate) continue;
    if (exists && channel.identity_pending_) {
      channel.identity_pending_ = false;
      channel.has_identity_ =
          file_system_.describe(channel.handle_, channel.identity_) == 0;
    }
    if (exists && channel.has_identity_ &&
        channel.identity_.device == target.device &&
        channel.identity_.inode == target.inode) {
      return true;
    }
    if (channel.mode_ == ChannelMode::kOutput &&
        !channel.target_path_.empty() &&
        equal_ignoring_case(channel.target_path_, path_)) {
      return true;
    }
  }
  return false;
}

Channel& Channels::existing(int number) {
  if (number < 1 || number > kHighestChannel ||
      !channels_[static_cast<std::size_t>(number)].open_) {
    raise_error(ErrorNumber::kBadFileNameOrNumber, ErrorSite::kSelectChannel);
  }
  return channels_[static_cast<std::size_t>(number)];
}

bool Channels::at_end_of_file(int number) {
  if (number < 1 || number > kHighestChannel ||
      !channels_[static_cast<std::size_t>(number)].open_) {
    raise_error(ErrorNumber::kBadFileNameOrNumber, ErrorSite::kEndOfFileTest);
  }
  Channel& channel = channels_[static_cast<std::size_t>(number)];
  if (channel.mode_ == ChannelMode::kOutput) {
    raise_error(ErrorNumber::kBadFileMode, ErrorSite::kEndOfFileTest);
  }
  return channel.peek_byte() == kEndOfData;
}

Channel& Channels::select_input(int number) {
  Channel& channel = existing(number);
  if (channel.mode_ != ChannelMode::kInput) {
    raise_error(ErrorNumber::kInputPastEndOfFile, ErrorSite::kSelectChannel);
  }
  return channel;
}

PrintTarget& Channels::select_output(int number) {
  Channel& channel = existing(number);
  if (channel.mode_ != ChannelMode::kOutput) {
    raise_error(ErrorNumber::kBadFileMode, ErrorSite::kSelectChannel);
  }
  return channel;
}

void Channels::close_channel(int number) {
  if (number < 1 || number > kHighestChannel) return;
  Channel& channel = channels_[static_cast<std::size_t>(number)];
  if (channel.open_) release(channel, true);
}

void Channels::abandon_channel(int number) {
  if (number < 1 || number > kHighestChannel) return;
  Channel& channel = channels_[static_cast<std::size_t>(number)];
  if (channel.open_) release(channel, false);
}

bool Channels::holds_file(std::string_view name) {
  bool is_pipe = false;
  if (find_device(name, is_pipe) != nullptr || is_pipe) return false;
  normalise_file_name(name, name_);
  if (folders_.resolve_folder(name_.folder(), folder_) != 0) return false;
  // As for an output file: a folder's listing tells at once that a name is
  // not there; only a name it holds needs looking at.
  std::string_view entry = folders_.find_entry(folder_, name_.file());
  if (entry.empty() && folders_.knows_every_entry(folder_)) return false;
  path_ = folder_;
  path_.append(name_.file());
  FileInfo info;
  int status = file_system_.describe_path(path_, info);
  if (status == -ENOENT && !entry.empty()) {
    path_ = folder_;
    path_.append(entry);
    status = file_system_.describe_path(path_, info);
  }
  return status == 0 && info.is_regular_file;
}

void Channels::release(Channel& channel, bool keep_output) {
  if (channel.mode_ == ChannelMode::kInput ||
      channel.device_ == Device::kScreen) {
    channel.discard();
    return;
  }
  if (!keep_output) {
    // A device or a file written in place keeps what was printed to it;
    // a file under a temporary name is removed unfinished.
    if (channel.temporary_path_.empty()) channel.write_pending_quietly();
    channel.discard();
    return;
  }
  channel.flush();
  int handle = channel.handle_;
  channel.handle_ = -1;
  int status = file_system_.close(handle);
  if (status != 0) {
    channel.fail(transfer_error(status, !channel.is_disk_file()),
                 ErrorSite::kCloseChannel);
  }
  if (channel.temporary_path_.empty()) {
    channel.discard();
    return;
  }
  status = file_system_.rename(channel.temporary_path_, channel.target_path_);
  if (status != 0) {
    channel.fail(transfer_error(status, false), ErrorSite::kCloseChannel);
  }
  channel.temporary_path_.clear();
  if (channel.target_is_new_) {
    std::string_view target = channel.target_path_;
    folders_.add_entry(target.substr(0, channel.target_file_start_),
                       target.substr(channel.target_file_start_));
  }
  channel.discard();
}

void Channels::close_all_channels(RunEnd end) {
  for (Channel& channel : channels_) {
    if (channel.open_) release(channel, end == RunEnd::kNormal);
  }
}

}  // namespace korveld

#include "runtime/disk_opening.h"

#include "runtime/errors.h"
#include "runtime/path_parts.h"
#include "runtime/replacement.h"

namespace korveld {
namespace {

// Temporaries already in the way are skipped this many times.
constexpr int kMostTemporaryAttempts = 100;

}  // namespace

ShortFormEntry short_form_entry_beside(Match input_found_as) {
  return input_found_as == Match::kShortForm ? ShortFormEntry::kTaken
                                             : ShortFormEntry::kLeft;
}

DiskOpener::DiskOpener(FileSystem& file_system, bool durable)
    : file_system_(file_system),
      host_(file_system.host_table()),
      folders_(file_system),
      temporary_mark_(
          temporary_mark(file_system.process_id(), file_system.machine_name())),
      durable_(durable) {}

void DiskOpener::fail(HostOperation operation, int failure) const {
  raise_error(host_.error_number(operation, failure), ErrorSite::kOpenChannel);
}

void DiskOpener::resolve_folder(std::string_view written,
                                std::string& resolved) {
  // The current folder, where a list names its sheets' files, is itself.
  if (written.empty()) {
    resolved.clear();
    return;
  }
  int status = folders_.resolve_folder(written, resolved);
  if (status != 0) fail(HostOperation::kFolderListing, status);
}

void DiskOpener::open_input(const FileName& name, Connection& connection) {
  std::string& path = connection.path;
  resolve_folder(name.folder(), path);
  const std::size_t folder_size = path.size();
  path.append(name.file());
  int handle = file_system_.open_for_reading(path);
  Match match = Match::kAsWritten;
  ListedAs kind = ListedAs::kUnknown;
  HostCondition condition = host_.condition(handle);
  if (condition == HostCondition::kNotFound ||
      condition == HostCondition::kNameTooLong) {
    FoundEntry entry = folders_.find_entry(
        std::string_view(path).substr(0, folder_size), name.file());
    if (entry.match != Match::kNone) {
      path.replace(folder_size, std::string::npos, entry.name);
      handle = file_system_.open_for_reading(path);
      match = entry.match;
      kind = entry.kind;
    }
  } else {
    kind = folders_.listed_as(std::string_view(path).substr(0, folder_size),
                              name.file());
  }
  if (handle < 0) fail(HostOperation::kOpenForInput, handle);

  connection.handle = handle;
  connection.found_as = match;
  // A regular file by the folder's listing is neither a folder nor a
  // device, so the host need not be asked what it is.
  if (kind == ListedAs::kRegularFile) {
    connection.identity_on_request = true;
    return;
  }
  // A folder, FIFO or socket cannot be read as a file: one that never
  // delivers data would make the run wait for ever.
  FileInfo info;
  int status = file_system_.describe(handle, info);
  if (status != 0 || !(info.is_regular_file || info.is_character_device)) {
    file_system_.close(handle);
    raise_error(status != 0 ? ErrorNumber::kDeviceIoError
                            : ErrorNumber::kPathFileAccessError,
                ErrorSite::kOpenChannel);
  }
  connection.device =
      info.is_character_device ? Device::kHostDevice : Device::kDisk;
  connection.identity = info.identity;
}

void DiskOpener::resolve_output(const FileName& name, ShortFormEntry short_form,
                                OutputTarget& target) {
  target.existing.reset();
  target.place = {};
  resolve_folder(name.folder(), target.path);
  target.file_start = target.path.size();
  target.path.append(name.file());
  if (short_form == ShortFormEntry::kWhole &&
      name.file().size() > host_.longest_name) {
    raise_error(ErrorNumber::kBadFileName, ErrorSite::kOpenChannel);
  }
  // A folder's listing tells at once that a name is new; only a name it
  // holds, in some letter case or short form, needs looking at.
  FoundEntry entry = folders_.find_entry(target.folder(), name.file(),
                                         target.place, name.file_is_dos_name);
  if (entry.match == Match::kShortForm &&
      short_form != ShortFormEntry::kTaken) {
    entry = FoundEntry{};
  }
  if (entry.match == Match::kNone &&
      folders_.knows_every_entry(target.folder())) {
    new_target(target, short_form);
    return;
  }
  FileInfo info;
  int status = file_system_.describe_path(target.path, info);
  HostCondition condition = host_.condition(status);
  if ((condition == HostCondition::kNotFound ||
       condition == HostCondition::kNameTooLong) &&
      entry.match != Match::kNone) {
    target.path.replace(target.file_start, std::string::npos, entry.name);
    target.place = {};
    status = file_system_.describe_path(target.path, info);
    condition = host_.condition(status);
  }
  if (status != 0 && condition != HostCondition::kNotFound &&
      condition != HostCondition::kNameTooLong) {
    fail(HostOperation::kOpenForInput, status);
  }
  // The look-up above told what the listing shows the entry to be; the
  // name as written is another entry when the entry differs from it.
  follow_link(target,
              entry.name == target.file() ? entry.kind : ListedAs::kUnknown);
  if (status != 0) {
    new_target(target, short_form);
    return;
  }
  target.existing = info;
}

void DiskOpener::follow_link(OutputTarget& target, ListedAs listed) {
  // The listing tells a plain file from a link without asking the host.
  if (listed == ListedAs::kRegularFile) return;
  std::string final_path;
  int status = file_system_.resolve_link(target.path, final_path);
  if (status != 0) fail(HostOperation::kOpenForInput, status);
  if (final_path == target.path) return;
  target.path = std::move(final_path);
  target.file_start = file_start(target.path);
  target.place = {};
}

void DiskOpener::new_target(OutputTarget& target, ShortFormEntry rule) const {
  std::string_view file = target.file();
  // A link's target, named by the link, may be too long too; a whole name
  // is then refused as the name itself would be.
  if (file.size() > host_.longest_name) {
    if (rule == ShortFormEntry::kWhole) {
      raise_error(ErrorNumber::kBadFileName, ErrorSite::kOpenChannel);
    }
    target.path.replace(target.file_start, std::string::npos, short_form(file));
    target.place = {};
  }
}

void DiskOpener::open_output(const OutputTarget& target, OutputUse use,
                             Connection& connection) {
  connection.path = target.path;
  connection.file_start = target.file_start;
  connection.new_file_place = target.place;
  connection.trial = use == OutputUse::kTrial;
  if (target.existing) {
    const FileInfo& info = *target.existing;
    connection.identity = info.identity;
    if (!info.is_regular_file) {
      if (use == OutputUse::kReplaceWhole) {
        raise_error(ErrorNumber::kPathFileAccessError, ErrorSite::kOpenChannel);
      }
      open_in_place(target, connection);
      return;
    }
    int status = file_system_.check_writable(target.path);
    if (status != 0) fail(HostOperation::kOpenForInput, status);
  }
  int handle =
      create_temporary(target, connection.replacement.temporary_room());
  if (handle < 0) {
    // A folder that refuses new entries may still hold a writable file,
    // which is then rewritten where it is, as DOS did (not atomically).
    if (!target.existing || use == OutputUse::kReplaceWhole ||
        host_.condition(handle) != HostCondition::kRefused) {
      fail(HostOperation::kCreate, handle);
    }
    // Opening it for rewriting cuts it; a trial stops at the check above
    // that it is writable.
    if (connection.trial) return;
    handle = file_system_.open_for_rewriting(target.path);
    if (handle < 0) fail(HostOperation::kOpenForInput, handle);
    connection.handle = handle;
    return;
  }
  // The replacement keeps what the file was: its permissions, owner and
  // group, as far as this process may set them.
  if (target.existing) file_system_.copy_attributes(*target.existing, handle);
  connection.handle = handle;
  connection.replacement.begin(target.path, !target.existing, durable_);
}

void DiskOpener::open_in_place(const OutputTarget& target,
                               Connection& connection) {
  const FileInfo& info = *target.existing;
  // A folder, FIFO or socket is no file to write: opening a FIFO that no
  // one reads would wait for ever.
  if (!info.is_character_device) {
    raise_error(ErrorNumber::kPathFileAccessError, ErrorSite::kOpenChannel);
  }
  // A device is written in place, never replaced.
  int handle = file_system_.open_device(target.path, true);
  if (handle < 0) fail(HostOperation::kOpenForInput, handle);
  connection.handle = handle;
  connection.device = Device::kHostDevice;
}

int DiskOpener::create_temporary(const OutputTarget& target,
                                 std::string& temporary) {
  TemporaryName form = TemporaryName::kWithTargetName;
  for (int attempt = 0;; ++attempt) {
    write_temporary_path(target.folder(), target.file(), temporary_mark_, form,
                         attempt, temporary);
    int handle = file_system_.create_new_file(temporary);
    if (handle >= 0) return handle;
    HostCondition condition = host_.condition(handle);
    if (condition == HostCondition::kNameTooLong &&
        form == TemporaryName::kWithTargetName) {
      form = TemporaryName::kShort;
      continue;
    }
    if (condition != HostCondition::kAlreadyExists ||
        attempt == kMostTemporaryAttempts) {
      return handle;
    }
  }
}

int DiskOpener::other_writer(std::string_view path) {
  std::string_view file = file_of(path);
  // The marks of the temporaries named after the target: "." + the target
  // + the mark.
  std::vector<std::string> marks;
  auto take = [&](const FolderEntry& entry) {
    std::string_view name = entry.name;
    if (name.size() > file.size() + 1 && name.front() == '.' &&
        name.substr(1, file.size()) == file) {
      marks.emplace_back(name.substr(file.size() + 1));
    }
  };
  if (list_folder_with(file_system_, std::string(folder_of(path)), take) != 0) {
    return 0;
  }
  const std::string machine = file_system_.machine_name();
  const int own = file_system_.process_id();
  int lowest = 0;
  for (const std::string& mark : marks) {
    int owner = temporary_owner(mark, machine);
    if (owner != 0 && owner != own && (lowest == 0 || owner < lowest) &&
        file_system_.process_is_running(owner)) {
      lowest = owner;
    }
  }
  return lowest;
}

void DiskOpener::note_new_file(const Connection& connection) {
  const std::string_view path = connection.path;
  if (connection.new_file_place.known()) {
    folders_.add_entry(connection.new_file_place,
                       path.substr(connection.file_start));
  } else {
    folders_.add_entry(folder_of(path), file_of(path));
  }
}

}  // namespace korveld

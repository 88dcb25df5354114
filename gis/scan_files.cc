/*
 * Finds the scan beside a world file by joining the world file's stem to each scan extension, and
 * reads or replaces the sidecar named after that scan. Names are looked up in the folder index
 * shared with the run's channels, and the file system is asked directly where the index does not
 * show a regular file. A failed read is only noted, as a state that raise_read_failure() can turn
 * into an error later, whereas a failed write raises at once.
 */
#include "gis/scan_files.h"

#include "gis/sidecar.h"
#include "runtime/channel.h"
#include "runtime/errors.h"
#include "runtime/path_parts.h"

namespace korveld {
namespace {

// The order is a precedence in find_scan(): with both K1.tif and K1.tiff present, K1.tif is
// returned and the second extension is not tried.
constexpr std::string_view kScanExtensions[] = {".tif", ".tiff"};

}  // namespace

ScanFiles::ScanFiles(Channels& channels)
    : file_system_(channels.console().file_system()),
      console_(channels.console()),
      opener_(channels.disk()),
      folders_(channels.disk().folders()) {}

void ScanFiles::fail(HostOperation operation, int failure,
                     ErrorSite site) const {
  raise_error(file_system_.host_table().error_number(operation, failure), site);
}

std::string ScanFiles::find_scan(std::string_view world_file) {
  std::string_view folder = folder_of(world_file);
  std::string_view stem = stem_of(file_of(world_file));
  for (std::string_view extension : kScanExtensions) {
    scratch_.assign(stem);
    scratch_.append(extension);
    FoundEntry entry = folders_.find_entry(folder, scratch_);
    // A short form stands for a longer name only where DOS made it; a scan
    // is a file of the GIS's world.
    if (entry.match != Match::kAsWritten &&
        entry.match != Match::kIgnoringCase) {
      continue;
    }
    std::string path(folder);
    path.append(entry.name);
    if (is_scan(folder, entry.name, path)) return path;
  }
  return "";
}

void ScanFiles::find_scans(std::string_view world_file,
                           std::vector<std::string>& scans) {
  scans.clear();
  std::string first = find_scan(world_file);
  if (first.empty()) return;
  scans.push_back(first);
  std::string_view folder = folder_of(world_file);
  std::string_view stem = stem_of(file_of(world_file));
  for (std::string_view extension : kScanExtensions) {
    scratch_.assign(stem);
    scratch_.append(extension);
    spellings_.clear();
    folders_.add_spellings(folder, scratch_, spellings_);
    for (const std::string& name : spellings_) {
      std::string path(folder);
      path.append(name);
      // The first scan comes up again among the spellings and is skipped by its path, so that it
      // is listed just once.
      if (path != first && is_scan(folder, name, path)) scans.push_back(path);
    }
  }
}

bool ScanFiles::is_scan(std::string_view folder, std::string_view name,
                        const std::string& path) {
  // A listing that already shows a regular file saves a call to the host. Any other answer of the
  // index is settled by describing the path itself, where a failure counts as no scan.
  if (folders_.listed_as(folder, name) != FolderIndex::ListedAs::kRegularFile) {
    FileInfo info;
    if (file_system_.describe_path(path, info) != 0 || !info.is_regular_file) {
      return false;
    }
  }
  return true;
}

void ScanFiles::raise_if_unlisted(std::string_view world_file) {
  std::string_view folder = folder_of(world_file);
  if (int failure = folders_.listing_failure(folder)) {
    fail(HostOperation::kFolderListing, failure, ErrorSite::kOpenChannel);
  }
}

void ScanFiles::add_spellings(std::string_view folder, std::string_view name,
                              std::vector<std::string>& paths) {
  std::size_t first = paths.size();
  folders_.add_spellings(folder, name, paths);
  // Only the names just added get the folder in front; entries the caller already had in paths
  // stay as they are.
  for (std::size_t i = first; i < paths.size(); ++i) {
    paths[i].insert(0, folder);
  }
}

bool ScanFiles::holds_file(const std::string& path) {
  FileInfo info;
  return file_system_.describe_path(path, info) == 0 && info.is_regular_file;
}

SidecarState ScanFiles::read_sidecar(const std::string& scan,
                                     std::string& text) {
  text.clear();
  std::string path = sidecar_name(scan);
  int handle = file_system_.open_for_reading(path);
  if (handle < 0) {
    // Only a name that is not found means no sidecar. Any other failure, such as a refused
    // permission, is kept as an error, so that a caller does not mistake an existing sidecar for
    // none.
    if (file_system_.host_table().condition(handle) ==
        HostCondition::kNotFound) {
      return SidecarState::kAbsent;
    }
    return unreadable(HostOperation::kOpenForInput, handle,
                      ErrorSite::kOpenChannel);
  }
  // A folder, FIFO or device of that name is no sidecar, and one that never
  // delivers data would make the run wait for ever.
  FileInfo info;
  int status = file_system_.describe(handle, info);
  if (status != 0 || !info.is_regular_file) {
    file_system_.close(handle);
    read_failure_ = {status != 0 ? ErrorNumber::kDeviceIoError
                                 : ErrorNumber::kPathFileAccessError,
                     ErrorSite::kOpenChannel};
    return SidecarState::kUnreadable;
  }
  char buffer[4096];
  for (;;) {
    long count = file_system_.read(handle, buffer, sizeof buffer);
    if (count < 0) {
      file_system_.close(handle);
      text.clear();
      return unreadable(HostOperation::kTransfer, static_cast<int>(count),
                        ErrorSite::kReadData);
    }
    if (count == 0) break;
    // Tested before the append, so text never grows past the limit of 16777216 bytes: exactly that
    // many are read, one more gives kTooLarge. Counting what arrives also covers a file that grows
    // while it is read.
    if (text.size() + static_cast<std::size_t>(count) > kLargestSidecar) {
      file_system_.close(handle);
      text.clear();
      return SidecarState::kTooLarge;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  file_system_.close(handle);
  return SidecarState::kRead;
}

SidecarState ScanFiles::unreadable(HostOperation operation, int failure,
                                   ErrorSite site) {
  read_failure_ = {file_system_.host_table().error_number(operation, failure),
                   site};
  return SidecarState::kUnreadable;
}

void ScanFiles::raise_read_failure() const {
  raise_error(read_failure_.number, read_failure_.site);
}

bool ScanFiles::write_sidecar(const std::string& scan, std::string_view text) {
  stop_if_requested(file_system_);
  OutputTarget target;
  target.path = sidecar_name(scan);
  target.file_start = file_start(target.path);
  std::string final_path;
  int status = file_system_.resolve_link(target.path, final_path);
  if (status != 0)
    fail(HostOperation::kOpenForInput, status, ErrorSite::kOpenChannel);
  // The link is followed here so that the checks and the output below work on the file it leads
  // to, and the link itself survives. file_start is derived from the path and must be taken again.
  if (final_path != target.path) {
    target.path = std::move(final_path);
    target.file_start = file_start(target.path);
  }
  FileInfo info;
  status = file_system_.describe_path(target.path, info);
  if (status == 0) {
    // Never the scan under another name.
    FileInfo scan_info;
    // Identity is compared and not the path, since a link can make two different names the same
    // file, and replacing that file would destroy the scan.
    if (file_system_.describe_path(scan, scan_info) == 0 &&
        scan_info.identity == info.identity) {
      return false;
    }
    target.existing = info;
  } else if (file_system_.host_table().condition(status) !=
             HostCondition::kNotFound) {
    fail(HostOperation::kOpenForInput, status, ErrorSite::kOpenChannel);
  }
  // The steps of a world file's channel: data under a temporary, which
  // takes the sidecar's name when complete and is removed on a failure.
  Channel channel(file_system_, console_);
  opener_.open_output(target, OutputUse::kWrite, channel.connection_to_open());
  channel.open(ChannelMode::kOutput);
  channel.write_bytes(text);
  if (channel.complete()) opener_.note_new_file(channel.connection());
  return true;
}

}  // namespace korveld

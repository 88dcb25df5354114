// A sheet's scan and the scan's sidecar on the disk, found and written
// through the file-system seam. The scan itself is only ever looked for,
// never opened here, and never written.
#ifndef KORVELD_GIS_SCAN_FILES_H_
#define KORVELD_GIS_SCAN_FILES_H_

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/disk_opening.h"
#include "runtime/file_system.h"
#include "runtime/folder_index.h"

namespace korveld {

// A sidecar larger than this is no file korveld reads or rewrites.
inline constexpr std::size_t kLargestSidecar = 16 << 20;

enum class SidecarState {
  kAbsent,      // the scan has none
  kRead,        // read whole
  kTooLarge,    // larger than kLargestSidecar
  kUnreadable,  // no regular file, or the host failed to open or read it
};

class ScanFiles {
 public:
  // With `durable`, a written sidecar survives a power loss, as world files
  // do with --sync.
  ScanFiles(FileSystem& file_system, bool durable);

  // The host path of the scan beside the world file at host path
  // `world_file` (its folder resolved): the regular file named like the
  // world file with the extension .tif or .tiff, in any letter case, as the
  // folder lists it; "" when there is none, or when the folder cannot be
  // listed.
  //   "maps/K3120001.TFW" with "maps/k3120001.TIF" -> "maps/k3120001.TIF"
  std::string find_scan(std::string_view world_file);
  // Raises the run-time error of listing the folder of `world_file` when
  // it could not be listed: only a folder listed whole shows that a sheet
  // has no scan, one that could not be may hold it.
  void raise_if_unlisted(std::string_view world_file);

  // The names in `folder` (a resolved folder, "" the current one), as the
  // folder listed them once; none when it cannot be listed.
  const std::vector<std::string>& entries(std::string_view folder);

  // True when a regular file is at host path `path`.
  bool holds_file(const std::string& path);

  // Reads the sidecar of the scan at `scan` (named exactly after it) into
  // `text`, and says how that went; `text` is empty unless kRead.
  SidecarState read_sidecar(const std::string& scan, std::string& text);
  // Raises the run-time error of the last read that was kUnreadable.
  [[noreturn]] void raise_read_failure() const;

  // Writes `text` as the sidecar of the scan at `scan`, through a temporary
  // renamed onto it, with the permissions of the sidecar it replaces; a
  // sidecar that is a link is replaced where the link leads. Returns false,
  // writing nothing, when the sidecar's name leads to the scan itself.
  // Raises the run-time error of a failure.
  bool write_sidecar(const std::string& scan, std::string_view text);

 private:
  [[noreturn]] void fail(HostOperation operation, int failure,
                         ErrorSite site) const;
  // Notes the run-time error of a failed read: kUnreadable.
  SidecarState unreadable(HostOperation operation, int failure, ErrorSite site);

  struct ReadFailure {
    ErrorNumber number = ErrorNumber::kDeviceIoError;
    ErrorSite site = ErrorSite::kOpenChannel;
  };

  FileSystem& file_system_;
  FolderIndex folders_;
  DiskOpener opener_;
  std::unordered_map<std::string, std::vector<std::string>> entries_;
  ReadFailure read_failure_;
  std::string scratch_;
};

}  // namespace korveld

#endif  // KORVELD_GIS_SCAN_FILES_H_

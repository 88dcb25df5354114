// A sheet's scan and the scan's sidecar, found through the run's one folder
// index and written through the same channel steps as a world file. The
// scan itself is only ever looked for here, never opened, and never
// written.
#ifndef KORVELD_GIS_SCAN_FILES_H_
#define KORVELD_GIS_SCAN_FILES_H_

#include <string>
#include <string_view>
#include <vector>

#include "runtime/channels.h"
#include "runtime/file_system.h"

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
  // The files of the run whose channels are `channels`: its folder index,
  // its opener (and so its durability, as with --sync) and its console.
  explicit ScanFiles(Channels& channels);

  // The host path of the scan beside the world file at host path
  // `world_file` (its folder resolved): the regular file named like the
  // world file with the extension .tif or .tiff, in any letter case, as the
  // folder lists it; "" when there is none, or when the folder cannot be
  // listed.
  //   "maps/K3120001.TFW" with "maps/k3120001.TIF" -> "maps/k3120001.TIF"
  std::string find_scan(std::string_view world_file);
  // Every file that GDAL would open as the scan beside the world file at
  // `world_file`: each spelling of NAME.tif and NAME.tiff in any letter
  // case that a case-sensitive host holds, each a regular file, into
  // `scans` (emptied first), find_scan()'s first.
  //   "K1.TFW" with "K1.tif", "K1.TIF" and "k1.tiff" -> all three
  void find_scans(std::string_view world_file, std::vector<std::string>& scans);
  // Raises the run-time error of listing the folder of `world_file` when
  // it could not be listed: only a folder listed whole shows that a sheet
  // has no scan, one that could not be may hold it.
  void raise_if_unlisted(std::string_view world_file);

  // Adds to `paths` the host path of every entry of `folder` (a resolved
  // folder) whose name equals `name` ignoring letter case.
  void add_spellings(std::string_view folder, std::string_view name,
                     std::vector<std::string>& paths);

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
  // Raises the run-time error of a failure, leaving the sidecar as it was.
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
  Console& console_;
  DiskOpener& opener_;
  FolderIndex& folders_;
  // True when the entry `name` of `folder`, at `path`, is a regular file.
  bool is_scan(std::string_view folder, std::string_view name,
               const std::string& path);

  ReadFailure read_failure_;
  std::string scratch_;
  std::vector<std::string> spellings_;
};

}  // namespace korveld

#endif  // KORVELD_GIS_SCAN_FILES_H_

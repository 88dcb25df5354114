// GDAL's file access through the program's file system: a GDAL virtual
// file system handler (cpl_vsi.h's VSIInstallPluginHandler) under a prefix
// of the program's own, so that GDAL reads what the program's FileSystem
// holds, from its root, with the same fault injection and host tables as
// every other file, and never the host behind its back.
//
// The handler opens regular files only, for reading only: a folder, FIFO,
// socket or device is refused at its open, which never waits (a FIFO
// without a writer opens and is then refused), and GDAL can write, rename
// or remove nothing. It lists no folder: a scan's sibling files come from
// the run's one folder index.
//   "maps/A1.tif" -> GDAL opens "/vsikorveld/./maps/A1.tif"
#ifndef KORVELD_GIS_GDAL_FILE_ACCESS_H_
#define KORVELD_GIS_GDAL_FILE_ACCESS_H_

#include <string>
#include <string_view>

#include "runtime/errors.h"
#include "runtime/file_system.h"
#include "runtime/folder_index.h"

namespace korveld {

// The prefix of the paths GDAL opens through the handler; a literal, ended
// by its NUL.
inline constexpr std::string_view kGdalFilePrefix = "/vsikorveld/";

// While one lives, GDAL reads the paths under kGdalFilePrefix through
// `file_system` and finds sibling files in `folders`. Several may live at
// once for the parts of one run, all with its file system and index; the
// first one's are used until the last is gone.
class GdalFileAccess {
 public:
  GdalFileAccess(FileSystem& file_system, FolderIndex& folders);
  ~GdalFileAccess();
  GdalFileAccess(const GdalFileAccess&) = delete;
  GdalFileAccess& operator=(const GdalFileAccess&) = delete;

  // The name by which GDAL opens the file at host path `path`:
  //   "maps/A1.tif" -> "/vsikorveld/./maps/A1.tif"
  //   "/data/A1.tif" -> "/vsikorveld//data/A1.tif"
  static std::string gdal_path(std::string_view path);

  // Raises the run-time error of the first host failure that GDAL met
  // through the handler since the last call (a name that is not there is
  // none), so that a fault reaches the run as it does from every other
  // file, instead of GDAL taking a file it could not read for one it did
  // not find.
  void raise_failure();

  // The file system GDAL reads through, for a look at a file before GDAL
  // is given it.
  FileSystem& file_system();
};

}  // namespace korveld

#endif  // KORVELD_GIS_GDAL_FILE_ACCESS_H_

// The parts of a host path, with '/' between its components, taken in one
// place instead of by hand at every use:
//   file_start("maps/A1.TFW") -> 5   file_start("A1.TFW") -> 0
//   folder_of("maps/A1.TFW") -> "maps/"   folder_of("A1.TFW") -> ""
//   file_of("maps/A1.TFW") -> "A1.TFW"
//   stem_of("A1.tif") -> "A1"   stem_of("A1.tif.aux.xml") -> "A1.tif.aux"
//   stem_of("README") -> "README"
#ifndef KORVELD_RUNTIME_PATH_PARTS_H_
#define KORVELD_RUNTIME_PATH_PARTS_H_

#include <cstddef>
#include <string_view>

namespace korveld {

// Where the file's own name begins: after the last '/', else at 0.
inline std::size_t file_start(std::string_view path) {
  return path.rfind('/') + 1;  // npos + 1 == 0
}

// The folder, with its last '/'; "" for a file of the root folder.
inline std::string_view folder_of(std::string_view path) {
  return path.substr(0, file_start(path));
}

// The file's own name.
inline std::string_view file_of(std::string_view path) {
  return path.substr(file_start(path));
}

// A file name without its last extension (the one after its last '.').
inline std::string_view stem_of(std::string_view file) {
  return file.substr(0, file.rfind('.'));
}

}  // namespace korveld

#endif  // KORVELD_RUNTIME_PATH_PARTS_H_

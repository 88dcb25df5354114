// The floor of an annotated run: only opening every listed sheet's scan
// (NAME.tif in the current folder) and reading its size, as --annotations
// does, with nothing else of a conversion.
//
//   scan_open_floor LIST
#include <fstream>
#include <iostream>
#include <string>

#include "gis/gdal_file_access.h"
#include "gis/scan_probe.h"
#include "runtime/folder_index.h"
#include "runtime/host_file_system.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: scan_open_floor LIST\n";
    return 2;
  }
  // Through the program's file system, as a run reads them.
  korveld::HostFileSystem file_system;
  korveld::FolderIndex folders(file_system);
  korveld::GdalFileAccess files(file_system, folders);
  std::ifstream list(argv[1]);
  std::string name;
  long long pixels = 0;
  int scans = 0;
  while (std::getline(list, name)) {
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (name.empty()) continue;
    if (name[0] == '\x1A') break;  // the DOS end of the list
    std::optional<korveld::ScanSize> size =
        korveld::read_scan_size(files, name + ".tif");
    if (!size) {
      std::cerr << name << ".tif: no size\n";
      return 1;
    }
    pixels += static_cast<long long>(size->width) * size->height;
    ++scans;
  }
  std::cout << scans << " scans, " << pixels << " pixels\n";
  return 0;
}

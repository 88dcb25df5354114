// The GDAL module linked into the program (the tests and fuzz targets).
#include "app/gis_module.h"

extern "C" const korveld::GisModule* korveld_gis_module();

namespace korveld {

const GisModule* find_gis_module(FileSystem&, std::string&) {
  return korveld_gis_module();
}

}  // namespace korveld

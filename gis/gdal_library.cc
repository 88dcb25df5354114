#include "gis/gdal_library.h"

#include <cpl_error.h>
#include <gdal.h>

namespace korveld {

void start_gdal() {
  static const bool started = [] {
    // GDAL prints "ERROR 1: ..." on stderr by default, for instance at
    // every registration table it tries to read as a MapInfo file.
    CPLSetErrorHandler(CPLQuietErrorHandler);
    GDALAllRegister();
    return true;
  }();
  static_cast<void>(started);
}

std::string gdal_release() { return GDALVersionInfo("RELEASE_NAME"); }

}  // namespace korveld

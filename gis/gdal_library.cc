#include "gis/gdal_library.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <string_view>

namespace korveld {
namespace {

// The drivers GDAL keeps: the GeoTIFF driver, which opens every scan, its
// overviews and masks, and HFA, which reads a scan's NAME.aux sidecar.
// Every other driver is dropped, so that no file beside a scan, whatever
// it holds, is read as a service description that names an address, a
// virtual data set that names other files, or anything but a TIFF.
constexpr std::string_view kKeptDrivers[] = {"GTiff", "HFA"};

bool is_kept(const char* name) {
  for (std::string_view kept : kKeptDrivers) {
    if (kept == name) return true;
  }
  return false;
}

void drop_other_drivers() {
  for (int index = GDALGetDriverCount() - 1; index >= 0; --index) {
    GDALDriverH driver = GDALGetDriver(index);
    if (is_kept(GDALGetDriverShortName(driver))) continue;
    GDALDeregisterDriver(driver);
    GDALDestroyDriver(driver);
  }
}

}  // namespace

void start_gdal() {
  static const bool started = [] {
    // GDAL prints "ERROR 1: ..." on stderr by default, for instance at
    // every registration table it tries to read as a MapInfo file.
    CPLSetErrorHandler(CPLQuietErrorHandler);
    // No driver plug-in from a folder the environment names.
    CPLSetConfigOption("GDAL_DRIVER_PATH", "disable");
    GDALAllRegister();
    drop_other_drivers();
    // PROJ fetches no grid or database from the network, whatever
    // PROJ_NETWORK says.
    OSRSetPROJEnableNetwork(FALSE);
    return true;
  }();
  static_cast<void>(started);
}

std::string gdal_release() { return GDALVersionInfo("RELEASE_NAME"); }

}  // namespace korveld

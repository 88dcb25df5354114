/*
 * Opens a scan in GDAL, takes the CRS found there out as WKT and compares it with an expected one.
 */
#include "gis/scan_crs.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include "gis/gdal_library.h"
#include "gis/tiff_signature.h"

namespace korveld {
namespace {

// The WKT of the CRS GDAL reads for the scan GDAL opens as `gdal_path`, or
// "" when it reads none.
std::string crs_wkt_of(const std::string& gdal_path) {
  const char* drivers[] = {"GTiff", nullptr};
  GDALDatasetH dataset =
      GDALOpenEx(gdal_path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers,
                 nullptr, nullptr);
  if (dataset == nullptr) return "";
  std::string wkt;
  // The CRS handle belongs to the dataset, so its text is copied into wkt before the dataset is
  // closed.
  if (OGRSpatialReferenceH crs = GDALGetSpatialRef(dataset)) {
    char* text = nullptr;
    if (OSRExportToWkt(crs, &text) == OGRERR_NONE && text != nullptr) {
      wkt = text;
    }
    CPLFree(text);
  }
  GDALClose(dataset);
  return wkt;
}

}  // namespace

bool gdal_reads_crs(GdalFileAccess& files, const std::string& path,
                    const CoordinateSystem& crs) {
  stop_if_requested(files.file_system());
  if (!starts_as_tiff(files.file_system(), path)) return false;
  start_gdal();
  std::string wkt = crs_wkt_of(GdalFileAccess::gdal_path(path));
  // Comes before the comparison, so that a host read error surfaces as itself and not as a scan
  // without a CRS.
  files.raise_failure();
  return !wkt.empty() && crs.same_as(wkt);
}

}  // namespace korveld

// Scans made with GDAL for the tests, and what GDAL itself, opened as a
// GIS opens it, reports of one: small TIFFs of a few pixels.
#ifndef KORVELD_TESTS_GIS_SCANS_H_
#define KORVELD_TESTS_GIS_SCANS_H_

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <array>
#include <optional>
#include <string>

namespace korveld::testing {

using Transform = std::array<double, 6>;

// Writes a one-band TIFF of `width` by `height` pixels at `path`; with
// `tags`, a GeoTIFF that places itself by them.
inline void make_scan(const std::string& path, int width, int height,
                      const Transform* tags = nullptr) {
  GDALAllRegister();
  CPLSetErrorHandler(CPLQuietErrorHandler);
  GDALDatasetH scan = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(),
                                 width, height, 1, GDT_Byte, nullptr);
  if (tags != nullptr) {
    Transform copy = *tags;
    GDALSetGeoTransform(scan, copy.data());
  }
  GDALClose(scan);
}

// What GDAL reports of a scan, opened as any GDAL program opens it.
struct GdalReport {
  bool opened = false;
  std::optional<Transform> geotransform;
  std::string crs_authority;  // "EPSG:31467", or "" without a CRS
  // The first axis of the CRS's data is its easting ("2,1" for a CRS whose
  // authority puts northing first).
  bool x_is_east = false;
  std::string metadata_a;  // the metadata item "a", if any
};

inline GdalReport gdal_report(const std::string& path) {
  GDALAllRegister();
  CPLSetErrorHandler(CPLQuietErrorHandler);
  GdalReport report;
  GDALDatasetH scan = GDALOpen(path.c_str(), GA_ReadOnly);
  if (scan == nullptr) return report;
  report.opened = true;
  Transform transform{};
  if (GDALGetGeoTransform(scan, transform.data()) == CE_None) {
    report.geotransform = transform;
  }
  if (OGRSpatialReferenceH crs = GDALGetSpatialRef(scan)) {
    const char* authority = OSRGetAuthorityName(crs, nullptr);
    const char* code = OSRGetAuthorityCode(crs, nullptr);
    if (authority != nullptr && code != nullptr) {
      report.crs_authority = std::string(authority) + ":" + code;
    }
    int count = 0;
    const int* mapping = OSRGetDataAxisToSRSAxisMapping(crs, &count);
    bool northing_first = OSREPSGTreatsAsNorthingEasting(crs) != 0;
    report.x_is_east = count >= 2 && mapping[0] == (northing_first ? 2 : 1);
  }
  if (const char* item = GDALGetMetadataItem(scan, "a", nullptr)) {
    report.metadata_a = item;
  }
  GDALClose(scan);
  return report;
}

// The CRS as GDAL writes it, WKT 1.
inline std::string wkt_of(const char* text) {
  OGRSpatialReferenceH crs = OSRNewSpatialReference(nullptr);
  OSRSetFromUserInput(crs, text);
  char* wkt = nullptr;
  const char* options[] = {"FORMAT=WKT1", nullptr};
  OSRExportToWktEx(crs, &wkt, options);
  std::string result = wkt;
  CPLFree(wkt);
  OSRDestroySpatialReference(crs);
  return result;
}

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_GIS_SCANS_H_

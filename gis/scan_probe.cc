#include "gis/scan_probe.h"

#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "gis/gdal_library.h"
#include "gis/tiff_signature.h"
#include "runtime/path_parts.h"

namespace korveld {
namespace {

struct DatasetCloser {
  void operator()(void* dataset) const { GDALClose(dataset); }
};

// The header of the TIFF at host path `path`; see read_scan_header().
std::optional<ScanHeader> header_of(const std::string& path) {
  const char* drivers[] = {"GTiff", nullptr};
  // The files beside it, as GDAL asks: the scan alone, so that it neither
  // lists the folder on every scan nor looks for a sidecar, overview or
  // mask. An empty list would not do: GDAL takes it for no list at all.
  const std::string file(file_of(path));
  const char* siblings[] = {file.c_str(), nullptr};
  std::unique_ptr<void, DatasetCloser> dataset(GDALOpenEx(
      GdalFileAccess::gdal_path(path).c_str(),
      GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, siblings));
  if (dataset == nullptr) return std::nullopt;
  ScanHeader header;
  header.size = {GDALGetRasterXSize(dataset.get()),
                 GDALGetRasterYSize(dataset.get())};
  header.bands = GDALGetRasterCount(dataset.get());
  header.bytes = header.bands > 0;
  for (int band = 1; band <= header.bands; ++band) {
    GDALRasterBandH handle = GDALGetRasterBand(dataset.get(), band);
    if (GDALGetRasterDataType(handle) != GDT_Byte) header.bytes = false;
  }
  GDALColorTableH table =
      header.bands > 0
          ? GDALGetRasterColorTable(GDALGetRasterBand(dataset.get(), 1))
          : nullptr;
  for (int k = 0; table != nullptr && k < GDALGetColorEntryCount(table); ++k) {
    const GDALColorEntry* entry = GDALGetColorEntry(table, k);
    header.colours.push_back({static_cast<std::uint8_t>(entry->c1),
                              static_cast<std::uint8_t>(entry->c2),
                              static_cast<std::uint8_t>(entry->c3),
                              static_cast<std::uint8_t>(entry->c4)});
  }
  return header;
}

}  // namespace

std::optional<ScanHeader> read_scan_header(GdalFileAccess& files,
                                           const std::string& path) {
  // A stop asked for ends the run before GDAL's work; only a TIFF by its
  // first bytes is given to GDAL.
  stop_if_requested(files.file_system());
  if (!starts_as_tiff(files.file_system(), path)) return std::nullopt;
  start_gdal();
  std::optional<ScanHeader> header = header_of(path);
  files.raise_failure();
  return header;
}

std::optional<ScanSize> read_scan_size(GdalFileAccess& files,
                                       const std::string& path) {
  std::optional<ScanHeader> header = read_scan_header(files, path);
  if (!header) return std::nullopt;
  return header->size;
}

GeoTransform geotransform_of_world_file(const std::array<double, 6>& values) {
  const auto& [a, d, b, e, c, f] = values;
  return {c - 0.5 * a - 0.5 * b, a, b, f - 0.5 * d - 0.5 * e, d, e};
}

double corner_distance_px(const GeoTransform& reference,
                          const GeoTransform& other, int width, int height) {
  double farthest = 0;
  for (int corner = 0; corner < 4; ++corner) {
    double col = (corner & 1) != 0 ? width : 0;
    double row = (corner & 2) != 0 ? height : 0;
    double dx = (other[0] + col * other[1] + row * other[2]) -
                (reference[0] + col * reference[1] + row * reference[2]);
    double dy = (other[3] + col * other[4] + row * other[5]) -
                (reference[3] + col * reference[4] + row * reference[5]);
    farthest = std::max(farthest, std::hypot(dx, dy));
  }
  double pixel = std::hypot(reference[1], reference[4]);
  return pixel > 0 ? farthest / pixel : INFINITY;
}

}  // namespace korveld

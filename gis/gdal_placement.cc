#include "gis/gdal_placement.h"

#include <cpl_string.h>
#include <gdal.h>

#include <memory>
#include <string_view>

#include "gis/gdal_library.h"
#include "gis/tiff_signature.h"
#include "runtime/dos_name.h"

namespace korveld {
namespace {

struct DatasetCloser {
  void operator()(void* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

struct SourceOption {
  const char* option;
  PlacementSource source;
};

// The default order, named so that a GDAL_GEOREF_SOURCES setting of this
// process does not change what is found; then each source alone.
constexpr const char* kDefaultOrder =
    "GEOREF_SOURCES=PAM,INTERNAL,TABFILE,WORLDFILE";
constexpr SourceOption kSources[] = {
    {"GEOREF_SOURCES=PAM", PlacementSource::kSidecar},
    {"GEOREF_SOURCES=INTERNAL", PlacementSource::kScanTags},
    {"GEOREF_SOURCES=TABFILE", PlacementSource::kMapInfoTable},
    {"GEOREF_SOURCES=WORLDFILE", PlacementSource::kWorldFile},
};

// The endings of the files each source reads, in any letter case.
constexpr std::string_view kSidecarEndings[] = {".aux.xml", ".aux"};
constexpr std::string_view kTableEndings[] = {".tab"};
constexpr std::string_view kWorldFileEndings[] = {".tfw", ".tifw", ".tiffw",
                                                  ".wld"};

std::string_view file_part(std::string_view path) {
  return path.substr(path.rfind('/') + 1);  // npos + 1 == 0
}

template <std::size_t count>
bool ends_with_one_of(std::string_view name,
                      const std::string_view (&endings)[count]) {
  for (std::string_view ending : endings) {
    if (name.size() > ending.size() &&
        equal_ignoring_case(name.substr(name.size() - ending.size()), ending)) {
      return true;
    }
  }
  return false;
}

template <std::size_t count>
std::string listed_file(GDALDatasetH dataset,
                        const std::string_view (&endings)[count]) {
  std::string found;
  char** files = GDALGetFileList(dataset);
  for (char** file = files; file != nullptr && *file != nullptr; ++file) {
    std::string_view name = file_part(*file);
    if (ends_with_one_of(name, endings)) {
      found = name;
      break;
    }
  }
  CSLDestroy(files);
  return found;
}

Dataset open_scan(const std::string& gdal_path, const char* source_option) {
  const char* drivers[] = {"GTiff", nullptr};
  const char* options[] = {source_option, nullptr};
  return Dataset(GDALOpenEx(gdal_path.c_str(),
                            GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, options,
                            nullptr));
}

bool is_placed(GDALDatasetH dataset) {
  double transform[6];
  return GDALGetGeoTransform(dataset, transform) == CE_None ||
         GDALGetGCPCount(dataset) > 0;
}

// The file that `source` took the placement from, in `dataset` opened with
// that source alone.
std::string file_of_source(GDALDatasetH dataset, PlacementSource source,
                           const std::string& gdal_path) {
  switch (source) {
    case PlacementSource::kSidecar:
      return listed_file(dataset, kSidecarEndings);
    case PlacementSource::kScanTags:
      return std::string(file_part(gdal_path));
    case PlacementSource::kMapInfoTable:
      return listed_file(dataset, kTableEndings);
    case PlacementSource::kWorldFile:
      return listed_file(dataset, kWorldFileEndings);
    case PlacementSource::kNone:
      break;
  }
  return "";
}

}  // namespace

std::optional<GdalPlacement> gdal_placement(const std::string& gdal_path) {
  start_gdal();
  Dataset dataset = open_scan(gdal_path, kDefaultOrder);
  if (dataset == nullptr) return std::nullopt;
  GdalPlacement placement;
  placement.width = GDALGetRasterXSize(dataset.get());
  placement.height = GDALGetRasterYSize(dataset.get());
  GeoTransform transform{};
  if (GDALGetGeoTransform(dataset.get(), transform.data()) == CE_None) {
    placement.geotransform = transform;
  }
  placement.has_control_points = GDALGetGCPCount(dataset.get()) > 0;
  if (!placement.geotransform && !placement.has_control_points) {
    return placement;
  }
  // GDAL takes the first source of its order that places the scan.
  for (const SourceOption& source : kSources) {
    Dataset alone = open_scan(gdal_path, source.option);
    if (alone == nullptr || !is_placed(alone.get())) continue;
    placement.source = source.source;
    placement.file = file_of_source(alone.get(), source.source, gdal_path);
    break;
  }
  return placement;
}

std::optional<GdalPlacement> probe_scan(GdalFileAccess& files,
                                        const std::string& path) {
  // A stop asked for ends the run before GDAL's work, which reads regular
  // files only and so never waits; only a TIFF by its first bytes is given
  // to GDAL.
  stop_if_requested(files.file_system());
  if (!starts_as_tiff(files.file_system(), path)) return std::nullopt;
  std::optional<GdalPlacement> placement =
      gdal_placement(GdalFileAccess::gdal_path(path));
  // Every dataset is closed: a file GDAL could not read fails the sheet.
  files.raise_failure();
  return placement;
}

}  // namespace korveld

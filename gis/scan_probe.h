// What GDAL, and so a GIS built on it such as QGIS, makes of a scan: its
// header and size, and the geotransforms of its placement.
#ifndef KORVELD_GIS_SCAN_PROBE_H_
#define KORVELD_GIS_SCAN_PROBE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gis/gdal_file_access.h"

namespace korveld {

// GDAL's geotransform: the map position of pixel (col, row) is
// (t[0] + col*t[1] + row*t[2], t[3] + col*t[4] + row*t[5]), with (0, 0) the
// outer corner of the upper-left pixel.
using GeoTransform = std::array<double, 6>;

// A scan's size in pixels.
struct ScanSize {
  int width = 0;
  int height = 0;
};

// What a scan's header says of its pixels.
struct ScanHeader {
  ScanSize size;
  int bands = 0;
  bool bytes = false;  // every band of bytes
  // The first band's colour table, entries c1 to c4; empty without one.
  std::vector<std::array<std::uint8_t, 4>> colours;
};

// The header of the TIFF at host path `path` as GDAL reads it, through
// `files`, from the file alone: no sidecar, world file or other file beside
// it is looked for, and the folder is not listed. Nothing when GDAL cannot
// read it as a TIFF; a host failure of its reads is raised.
std::optional<ScanHeader> read_scan_header(GdalFileAccess& files,
                                           const std::string& path);

// Its size alone.
std::optional<ScanSize> read_scan_size(GdalFileAccess& files,
                                       const std::string& path);

// The geotransform GDAL makes of a world file's six values (A, D, B, E,
// C, F), whose origin is the centre of the upper-left pixel.
GeoTransform geotransform_of_world_file(const std::array<double, 6>& values);

// How far, in pixels, the scan's corners lie apart under two
// geotransforms: the largest distance at the four corners of a `width` by
// `height` scan, divided by `reference`'s pixel size.
double corner_distance_px(const GeoTransform& reference,
                          const GeoTransform& other, int width, int height);

}  // namespace korveld

#endif  // KORVELD_GIS_SCAN_PROBE_H_

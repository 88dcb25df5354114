// Where GDAL, and so a GIS built on it such as QGIS, takes a scan's
// placement from, found by asking GDAL itself: the scan is opened with its
// default order of sources, and then with each source alone, and the first
// that places it is the one GDAL took. Nothing is guessed from the names
// GDAL lists among the scan's files, which hold metadata files too.
#ifndef KORVELD_GIS_GDAL_PLACEMENT_H_
#define KORVELD_GIS_GDAL_PLACEMENT_H_

#include <optional>
#include <string>

#include "gis/scan_probe.h"

namespace korveld {

// GDAL's sources of a scan's placement, in its default order.
enum class PlacementSource {
  kNone,          // GDAL places the scan by nothing
  kSidecar,       // NAME.tif.aux.xml (or NAME.aux): a GeoTransform or GCPs
  kScanTags,      // the TIFF's own tags
  kMapInfoTable,  // a MapInfo NAME.tab
  kWorldFile,     // a world file: NAME.tfw, NAME.tifw, NAME.wld
};

struct GdalPlacement {
  int width = 0;  // in pixels
  int height = 0;
  PlacementSource source = PlacementSource::kNone;
  // The name of the file the placement comes from, without its folder, as
  // GDAL found it ("K3120001.TFW", "K3120001.tif.aux.xml", the scan's own
  // name for its tags); empty for kNone.
  std::string file;
  // GDAL's geotransform, when it has one; a scan placed by control points
  // has none.
  std::optional<GeoTransform> geotransform;
  bool has_control_points = false;
};

// What GDAL makes of the scan it opens as `gdal_path`, with the GeoTIFF
// driver alone; nothing when it cannot open it.
//   "K3120001.tif" beside "K3120001.TFW" and "METADATA.DIM"
//     -> kWorldFile, "K3120001.TFW"
//   with a sidecar whose <GeoTransform> GDAL cannot read -> the world file
//   with a sidecar holding GCPs -> kSidecar, "K3120001.tif.aux.xml"
std::optional<GdalPlacement> gdal_placement(const std::string& gdal_path);

// The same of the scan at host path `path`, which GDAL reads, with every
// file beside it, through `files`; nothing, without asking GDAL, when it is
// no TIFF by its first bytes. A host failure of those reads is raised once
// GDAL is done.
std::optional<GdalPlacement> probe_scan(GdalFileAccess& files,
                                        const std::string& path);

}  // namespace korveld

#endif  // KORVELD_GIS_GDAL_PLACEMENT_H_

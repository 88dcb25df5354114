// The sheet index of a batch for map-library catalogues (--index): a
// GeoJSON FeatureCollection (RFC 7946) of one polygon per sheet in the
// OpenIndexMaps 1.0 form, which GeoBlacklight reads.
//
// Each polygon is the sheet's neatline taken to WGS84 longitude and
// latitude through PROJ, with as many points along each edge as keep it
// within a metre of the true edge, its exterior ring counter-clockwise,
// each position with 9 decimals (a tenth of a millimetre; 6 would miss by
// up to 4 cm). Its properties:
//   "label"      the sheet's name
//   "fileName"   its scan's file name, when it has one
//   "west", "east", "north", "south"   the polygon's bounds, in degrees
//   "available"  whether the sheet has a scan that its world file places
//   "iiifUrl"    its scan's IIIF image service, with --image-service
#ifndef KORVELD_GIS_SHEET_INDEX_H_
#define KORVELD_GIS_SHEET_INDEX_H_

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>

#include "check/json_writer.h"
#include "conversion/affine_fit.h"
#include "gis/wgs84_positions.h"
#include "runtime/print_target.h"

namespace korveld {

// One sheet of the index.
struct IndexSheet {
  std::string_view label;
  std::string_view file_name;  // "" without a scan
  // The map positions of points 1, 3, 4 and 2, shift added.
  std::array<MapPoint, 4> neatline;
  bool available = false;
  std::string_view iiif_url;  // "" for none
};

// Writes the index to its file a feature at a time, so that a batch of
// any size never has it whole in memory.
class SheetIndex {
 public:
  // Writes the document's start to `file`.
  SheetIndex(const Wgs84Positions& positions, PrintTarget& file);

  // Writes the sheet's feature; a name already in the index is not written
  // again. False when the sheet has no position on the earth.
  bool add(const IndexSheet& sheet);

  // Writes the document's end.
  void finish();

 private:
  const Wgs84Positions& positions_;
  PrintTarget& file_;
  JsonWriter json_;  // one feature
  bool empty_ = true;
  std::unordered_set<std::string> labels_;  // in capitals
  std::vector<LonLat> ring_;                // scratch space
};

}  // namespace korveld

#endif  // KORVELD_GIS_SHEET_INDEX_H_

// Map positions of a CRS taken to WGS84 longitude and latitude through
// PROJ, as GeoJSON (RFC 7946) and catalogues want them: longitude first.
#ifndef KORVELD_GIS_WGS84_POSITIONS_H_
#define KORVELD_GIS_WGS84_POSITIONS_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/affine_fit.h"
#include "gis/coordinate_system.h"

namespace korveld {

// A position on the earth in degrees, WGS84 (EPSG:4326).
struct LonLat {
  double longitude = 0;
  double latitude = 0;
};

class Wgs84Positions {
 public:
  // PROJ's operation from `crs` (x east, y north) to WGS84; nothing, with
  // `message` saying why, when PROJ has none.
  static std::optional<Wgs84Positions> from(const CoordinateSystem& crs,
                                            std::string& message);

  Wgs84Positions(Wgs84Positions&&) noexcept;
  Wgs84Positions& operator=(Wgs84Positions&&) noexcept;
  ~Wgs84Positions();

  // The map position `point` in WGS84; nothing when it has none (a
  // position the projection cannot take back to the earth).
  //   EPSG:3857, (0, 0)          -> (0, 0)
  //   EPSG:3857, (20037508.34, 0) -> (180, 0)
  std::optional<LonLat> to_wgs84(MapPoint point) const;

  // The map position of `position` in the CRS; nothing when it has none.
  std::optional<MapPoint> to_map(LonLat position) const;

  // The edge from `from` to `to` (straight in the map) as points in WGS84,
  // `from` first and `to` left out, so that edges join into a ring: as
  // many points, evenly spaced in the map, as keep every straight piece
  // between them, taken back to the map, within `within_m` of the edge.
  // False, `points` unchanged, when a point has no WGS84 position.
  bool append_edge(MapPoint from, MapPoint to, double within_m,
                   std::vector<LonLat>& points) const;

 private:
  struct Handles;
  Wgs84Positions();

  std::unique_ptr<Handles> handles_;
};

}  // namespace korveld

#endif  // KORVELD_GIS_WGS84_POSITIONS_H_

/*
 * Converts positions between a map CRS and WGS84 with two OGR transformations, one for each
 * direction. from() makes both or returns nothing, so the position methods need not test for them.
 * append_edge() uses the pair together: forward for the points, inverse to measure how far a
 * straight piece strays in the map. A moved-from object has lost its handles and must not be asked
 * for positions.
 */
#include "gis/wgs84_positions.h"

#include <cpl_error.h>
#include <ogr_srs_api.h>

#include <cmath>

#include "gis/coordinate_system_handles.h"

namespace korveld {

// Owns the OGR objects. Each is tested before release because from() may give up with only some of
// them made.
struct Wgs84Positions::Handles {
  OGRSpatialReferenceH wgs84 = nullptr;
  OGRCoordinateTransformationH forward = nullptr;
  OGRCoordinateTransformationH inverse = nullptr;

  ~Handles() {
    if (inverse != nullptr) OCTDestroyCoordinateTransformation(inverse);
    if (forward != nullptr) OCTDestroyCoordinateTransformation(forward);
    if (wgs84 != nullptr) OSRDestroySpatialReference(wgs84);
  }
};

namespace {

// The distance of `point` from the straight line through `from` and `to`
// (from `from` when they are one point).
double distance_from_line(MapPoint point, MapPoint from, MapPoint to) {
  double dx = to.x - from.x;
  double dy = to.y - from.y;
  double length = std::hypot(dx, dy);
  if (length == 0) return std::hypot(point.x - from.x, point.y - from.y);
  // The cross product is the area of a parallelogram, so dividing by its base gives the height:
  // from (0, 0) to (10, 0), the point (3, 4) gives |10 * 4 - 0 * 3| / 10 = 4.
  return std::fabs(dx * (point.y - from.y) - dy * (point.x - from.x)) / length;
}

// Pieces an edge is cut into at most: 4096 keep a sheet of a whole zone's
// width within a metre.
constexpr int kMostPieces = 4096;

}  // namespace

// Defined here with the moves and the destructor, since the unique_ptr needs the complete Handles
// type, which the header only declares.
Wgs84Positions::Wgs84Positions() : handles_(std::make_unique<Handles>()) {}
Wgs84Positions::Wgs84Positions(Wgs84Positions&&) noexcept = default;
Wgs84Positions& Wgs84Positions::operator=(Wgs84Positions&&) noexcept = default;
Wgs84Positions::~Wgs84Positions() = default;

std::optional<Wgs84Positions> Wgs84Positions::from(const CoordinateSystem& crs,
                                                   std::string& message) {
  Wgs84Positions positions;
  Handles& handles = *positions.handles_;
  handles.wgs84 = OSRNewSpatialReference(nullptr);
  // Clears any message of an earlier GDAL call, which would otherwise be quoted below as the
  // reason.
  CPLErrorReset();
  if (OSRImportFromEPSG(handles.wgs84, 4326) == OGRERR_NONE) {
    // Longitude first, as GeoJSON has it, whatever EPSG's axis order.
    OSRSetAxisMappingStrategy(handles.wgs84, OAMS_TRADITIONAL_GIS_ORDER);
    handles.forward =
        OCTNewCoordinateTransformation(crs.handles_->crs, handles.wgs84);
    handles.inverse =
        OCTNewCoordinateTransformation(handles.wgs84, crs.handles_->crs);
  }
  if (handles.forward == nullptr || handles.inverse == nullptr) {
    message = "PROJ finds no way from " + crs.name() + " to WGS84";
    std::string reason = CPLGetLastErrorMsg();
    if (!reason.empty()) message += " (" + reason + ")";
    return std::nullopt;
  }
  return positions;
}

std::optional<LonLat> Wgs84Positions::to_wgs84(MapPoint point) const {
  double x = point.x;
  double y = point.y;
  if (OCTTransform(handles_->forward, 1, &x, &y, nullptr) == 0 ||
      !std::isfinite(x) || !std::isfinite(y)) {
    return std::nullopt;
  }
  return LonLat{x, y};
}

std::optional<MapPoint> Wgs84Positions::to_map(LonLat position) const {
  double x = position.longitude;
  double y = position.latitude;
  if (OCTTransform(handles_->inverse, 1, &x, &y, nullptr) == 0 ||
      !std::isfinite(x) || !std::isfinite(y)) {
    return std::nullopt;
  }
  return MapPoint{x, y};
}

bool Wgs84Positions::append_edge(MapPoint from, MapPoint to, double within_m,
                                 std::vector<LonLat>& points) const {
  std::vector<LonLat> edge;
  // Doubles the pieces and starts the edge afresh each time: 1, 2, 4 and so on. The round with
  // 4096 is the last, and its points are taken whether or not they are close enough.
  for (int pieces = 1;; pieces *= 2) {
    edge.clear();
    for (int k = 0; k <= pieces; ++k) {
      double t = static_cast<double>(k) / pieces;
      std::optional<LonLat> position = to_wgs84(
          {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)});
      if (!position) return false;
      edge.push_back(*position);
    }
    // A piece strays furthest from the edge about its middle.
    bool close = true;
    for (int k = 0; k < pieces && close; ++k) {
      std::optional<MapPoint> middle =
          to_map({(edge[k].longitude + edge[k + 1].longitude) / 2,
                  (edge[k].latitude + edge[k + 1].latitude) / 2});
      // A middle with no map position counts as too far, so the edge is cut finer.
      close = middle && distance_from_line(*middle, from, to) <= within_m;
    }
    if (close || pieces >= kMostPieces) break;
  }
  // Appended only once the whole edge is done. Four pieces make five points, of which the first
  // four go in; the next edge supplies the fifth.
  points.insert(points.end(), edge.begin(), edge.end() - 1);
  return true;
}

}  // namespace korveld

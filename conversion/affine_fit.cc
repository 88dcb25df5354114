#include "conversion/affine_fit.h"

#include <cmath>

namespace korveld {
namespace {

// The fit's normal equations count as singular when their determinant is
// this small a part of the product of their diagonal: the pixel positions
// then lie on one line (or nearly), and no plane can be fitted.
constexpr double kSingularPart = 1e-12;

// A GIS inverts a world file, from map positions back to pixels; it can do
// so with a clear margin only when, on the map, a row of pixels and a
// column of pixels lie at least 1 degree from parallel (the sine of the
// angle between them at least this). A scan's are near 90 degrees.
constexpr double kLeastSine = 0.0175;

// The orientation of c seen from the line a -> b: > 0 left, < 0 right.
double orientation(MapPoint a, MapPoint b, MapPoint c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool segments_cross(MapPoint a, MapPoint b, MapPoint c, MapPoint d) {
  return orientation(a, b, c) * orientation(a, b, d) < 0 &&
         orientation(c, d, a) * orientation(c, d, b) < 0;
}

// The ring 1 -> 3 -> 4 -> 2 of some positions given in point order, each
// taken relative to the first so that the products stay exact enough.
std::array<MapPoint, 4> ring_of(const std::array<MapPoint, 4>& by_point) {
  MapPoint base = by_point[0];
  auto relative = [&](int k) {
    return MapPoint{by_point[k].x - base.x, by_point[k].y - base.y};
  };
  return {relative(0), relative(2), relative(3), relative(1)};
}

// True when one of the ring's two pairs of opposite sides cross.
bool crosses(const std::array<MapPoint, 4>& ring) {
  return segments_cross(ring[0], ring[1], ring[2], ring[3]) ||
         segments_cross(ring[1], ring[2], ring[3], ring[0]);
}

}  // namespace

FitPositions fit_positions(const std::array<ControlPoint, 4>& points,
                           Shift shift) {
  FitPositions positions;
  for (std::size_t k = 0; k < 4; ++k) {
    positions.map[k] = {double{points[k].x} + double{shift.dx},
                        double{points[k].y} + double{shift.dy}};
    positions.pixel[k] = {points[k].px, points[k].py};
  }
  return positions;
}

double AffineFit::column_scale() const {
  return std::hypot(x_per_column, y_per_column);
}

double AffineFit::row_scale() const { return std::hypot(x_per_row, y_per_row); }

MapPoint AffineFit::offset(MapPoint pixel, MapPoint map) const {
  double u = pixel.x - mean_pixel.x;
  double v = pixel.y - mean_pixel.y;
  return {x_per_column * u + x_per_row * v - (map.x - mean_map.x),
          y_per_column * u + y_per_row * v - (map.y - mean_map.y)};
}

// From positions centred on their means the constant terms drop out, and
// the two slopes of each coordinate solve a 2 x 2 system.
std::optional<AffineFit> fit_affine(const FitPositions& positions) {
  AffineFit fit;
  for (std::size_t k = 0; k < 4; ++k) {
    fit.mean_pixel.x += positions.pixel[k].x / 4;
    fit.mean_pixel.y += positions.pixel[k].y / 4;
    fit.mean_map.x += positions.map[k].x / 4;
    fit.mean_map.y += positions.map[k].y / 4;
  }
  double suu = 0;
  double suv = 0;
  double svv = 0;
  double sux = 0;
  double svx = 0;
  double suy = 0;
  double svy = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    double u = positions.pixel[k].x - fit.mean_pixel.x;
    double v = positions.pixel[k].y - fit.mean_pixel.y;
    double x = positions.map[k].x - fit.mean_map.x;
    double y = positions.map[k].y - fit.mean_map.y;
    suu += u * u;
    suv += u * v;
    svv += v * v;
    sux += u * x;
    svx += v * x;
    suy += u * y;
    svy += v * y;
  }
  double determinant = suu * svv - suv * suv;
  if (!(determinant > kSingularPart * suu * svv)) return std::nullopt;
  fit.x_per_column = (sux * svv - svx * suv) / determinant;
  fit.x_per_row = (svx * suu - sux * suv) / determinant;
  fit.y_per_column = (suy * svv - svy * suv) / determinant;
  fit.y_per_row = (svy * suu - suy * suv) / determinant;
  return fit;
}

double fit_max_residual_px(const AffineFit& fit,
                           const FitPositions& positions) {
  double column_scale = fit.column_scale();
  double row_scale = fit.row_scale();
  double largest = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    MapPoint off = fit.offset(positions.pixel[k], positions.map[k]);
    double distance = std::hypot(off.x / column_scale, off.y / row_scale);
    // A distance that could not be formed (NaN) stays.
    if (std::isnan(largest)) break;
    if (std::isnan(distance) || distance > largest) largest = distance;
  }
  return largest;
}

bool can_be_inverted(const WorldFileValues& values) {
  const double a = values[0], d = values[1], b = values[2], e = values[3];
  // The signed area of a pixel on the map, against that of a square pixel
  // of the same sides: the sine of the angle between its row and column.
  return std::fabs(a * e - b * d) >=
         kLeastSine * std::hypot(a, d) * std::hypot(b, e);
}

bool ring_crosses_itself(const FitPositions& positions) {
  return crosses(ring_of(positions.map)) || crosses(ring_of(positions.pixel));
}

WorldFileValues fitted_world_file(const AffineFit& fit, PixelIs pixel_is) {
  double centre = pixel_is == PixelIs::kArea ? 0.5 : 0.0;
  double u = centre - fit.mean_pixel.x;
  double v = centre - fit.mean_pixel.y;
  return {fit.x_per_column,
          fit.y_per_column,
          fit.x_per_row,
          fit.y_per_row,
          fit.mean_map.x + (fit.x_per_column * u + fit.x_per_row * v),
          fit.mean_map.y + (fit.y_per_column * u + fit.y_per_row * v)};
}

}  // namespace korveld

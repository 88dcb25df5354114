// The least-squares affine fit of a sheet's four control points: the map
// position as a plane over the pixel position,
//   x = A*px + B*py + C,   y = D*px + E*py + F,
// which is what a world file of six values can hold. Everything is in
// double precision, from the control points as stored (singles) with the
// sheet's shift added to every map position.
#ifndef KORVELD_CONVERSION_AFFINE_FIT_H_
#define KORVELD_CONVERSION_AFFINE_FIT_H_

#include <array>
#include <optional>
#include <string_view>

#include "conversion/conversion.h"
#include "runtime/print_target.h"

namespace korveld {

// A position in the map's plane, or a pixel position (x the column, y the
// row).
struct MapPoint {
  double x = 0;
  double y = 0;
};

// The six values of a world file in the order of its lines: A (pixel size
// x), D, B (the rotation terms), E (minus pixel size y), C, F (the origin).
using WorldFileValues = std::array<double, 6>;

// The map positions of the four points, shift added, and their pixel
// positions, in point order.
struct FitPositions {
  std::array<MapPoint, 4> map;
  std::array<MapPoint, 4> pixel;
};
FitPositions fit_positions(const std::array<ControlPoint, 4>& points,
                           Shift shift);

// The fit, kept centred on the means of the positions, where it is formed:
//   x = mean_x + x_per_column*(px - mean_px) + x_per_row*(py - mean_py)
// and likewise for y.
struct AffineFit {
  MapPoint mean_pixel;
  MapPoint mean_map;
  double x_per_column = 0;  // A
  double x_per_row = 0;     // B
  double y_per_column = 0;  // D
  double y_per_row = 0;     // E

  // The map distance of one pixel step along a row (a column step), and
  // along a column (a row step).
  double column_scale() const;
  double row_scale() const;

  // The fit's map position minus `map`, at pixel position `pixel`.
  MapPoint offset(MapPoint pixel, MapPoint map) const;
};

// The fit of the four positions; nothing when the pixel positions lie on
// one line (or so nearly that the fit would be noise).
// A 1000 x 800 pixel sheet of 2.5 m with point 1 at (3456000, 5678000)
// and pixel (0, 0) -> A = 2.5, B = D = 0, E = -2.5.
std::optional<AffineFit> fit_affine(const FitPositions& positions);

// The largest distance, in pixels, of a point from the fit: each offset
// measured in the fit's pixel steps (column scale across, row scale down).
// 0 when the four points agree exactly.
double fit_max_residual_px(const AffineFit& fit, const FitPositions& positions);

// True when the four points are out of order: the ring of points
// 1 -> 3 -> 4 -> 2 (upper left, upper right, lower right, lower left)
// crosses itself on the map or in the pixels.
bool ring_crosses_itself(const FitPositions& positions);

// True when a GIS can invert the world file `values`, from map positions
// back to pixels, with a clear margin: on the map a row and a column of
// pixels lie at least 1 degree from parallel. False for one that maps the
// sheet (nearly) onto a line, as four map positions on one line that fit
// exactly give, and for NaN values.
//   {2.5, 0, 0, -2.5, ...} -> true   {2.5, -2.5, 2.5, -2.5, ...} -> false
bool can_be_inverted(const WorldFileValues& values);

// The world file of the fit: A, D, B, E as fitted; C, F the fit's map
// position at the centre of the upper-left pixel, (0, 0) for kPoint and
// (0.5, 0.5) for kArea.
WorldFileValues fitted_world_file(const AffineFit& fit, PixelIs pixel_is);

// The text of one value of a fitted world file: the shortest decimal that
// reads back as the same double, with a "." whatever the locale, written
// without an exponent below 1e15 and up to 24 characters.
//   2.5 -> "2.5"   -2.5 -> "-2.5"   3456000 -> "3456000"   -0 -> "0"
//   1.2e-05 -> "0.000012"   0.1 + 0.2 -> "0.30000000000000004"
//   1e23 -> "1e+23"   5e-324 -> "5e-324"
struct ValueText {
  char bytes[32];
  int size = 0;
  std::string_view view() const { return {bytes, std::size_t(size)}; }
};
ValueText fitted_value_text(double value);

// Prints the six values of a fitted world file, one to a line, each line
// ended by CR LF; no closing line follows.
//   {2.5, 0, 0, -2.5, 3456000, 5678000}
//     -> "2.5\r\n0\r\n0\r\n-2.5\r\n3456000\r\n5678000\r\n"
void print_fitted_world_file(PrintTarget& file, const WorldFileValues& values);

}  // namespace korveld

#endif  // KORVELD_CONVERSION_AFFINE_FIT_H_

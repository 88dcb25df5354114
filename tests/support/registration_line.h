// Registration lines (the first line of NAME.tab) built for tests: four
// control points right-aligned in their fixed columns.
#ifndef KORVELD_TESTS_SUPPORT_REGISTRATION_LINE_H_
#define KORVELD_TESTS_SUPPORT_REGISTRATION_LINE_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korveld::testing {

// The four slices of a control point, in their order on the line.
enum class Slice { kX, kY, kPx, kPy };

// The 1-based first column of `slice` of point `point` (1 to 4):
// x at 106, y at 117, px at 130, py at 139, each next point 59 columns on.
//   slice_column(1, Slice::kX) -> 106
//   slice_column(4, Slice::kPy) -> 316
int slice_column(int point, Slice slice);
// The width of `slice`: 10 for the coordinates x and y (kilometres), 8 for
// the pixel column px and row py.
std::size_t slice_width(Slice slice);

// One control point as the texts of its four slices.
struct PointTexts {
  std::string x;   // kilometres
  std::string y;   // kilometres
  std::string px;  // pixel column
  std::string py;  // pixel row
};

// A line of exactly 323 characters, the last column that counts: `header`
// in columns 1 to 105 (cut there), then the texts of the four points
// right-aligned in their slices, blanks elsewhere. A text longer than its
// slice is cut to the slice's width.
std::string registration_line(const std::array<PointTexts, 4>& points,
                              std::string_view header = "");

// `line` with `text` written over it from the 1-based `column` on, as it
// is (not aligned); the line is padded with blanks to reach it.
//   with_text_at(line, 106, "     1E400") puts "1E400" in point 1's x.
std::string with_text_at(std::string line, int column, std::string_view text);

// `line` with `text` right-aligned in `slice` of point `point` (1 to 4).
std::string with_slice(std::string line, int point, Slice slice,
                       std::string_view text);

// The line of a sheet whose upper-left corner is at (x_km, y_km), with
// pixels of 2.5 m: point 2 lies 1 km below point 1 at pixel row 400,
// point 3 1 km east of it at pixel column 400, point 4 at both. The
// kilometres are written with three decimals.
//   sheet_registration(3456.789, 5678.901) gives the world file
//   world_file(" 3456789.00", " 5678901.00") (transcript.h).
std::string sheet_registration(double x_km, double y_km);

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_REGISTRATION_LINE_H_

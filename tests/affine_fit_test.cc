// The fitted world file of a sheet: its six values against the exact
// least-squares fit in rational arithmetic (GMP), what decides that it is
// written, and its text, checked against the C library's own reading and
// printing of doubles.
#include "conversion/affine_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/sheet_pass.h"
#include "tests/corner_points.h"
#include "tests/support/case_name.h"
#if defined(KORVELD_HAVE_GMP)
#include "tests/exact_reference.h"
#endif

namespace korveld {
namespace {

using testing::corners;
using testing::point;

// A scan turned by `degrees` whose point 1 lies at pixel (`column`, `row`):
// each point's map position rounded to the centimetre, as a table holds it.
std::array<ControlPoint, 4> turned(double degrees, double column, double row) {
  // The pixel position is taken before the assignment below overwrites the point, so the margin is
  // added once. At 0 degrees the formulas give x = 3456000 + 2.5 u and y = 5678000 - 2.5 v: rows
  // count downwards while map y grows upwards.
  double angle = degrees * 3.14159265358979323846 / 180;
  std::array<ControlPoint, 4> points = corners();
  for (ControlPoint& p : points) {
    double u = p.px + column;
    double v = p.py + row;
    double x = 3456000 + 2.5 * (u * std::cos(angle) + v * std::sin(angle));
    double y = 5678000 + 2.5 * (u * std::sin(angle) - v * std::cos(angle));
    p = point(std::round(x * 100) / 100, std::round(y * 100) / 100, u, v);
  }
  return points;
}

// One sheet and the two verdicts expected of it. The verdicts are independent: a sheet can fit
// perfectly and still be refused for its order.
struct Case {
  const char* name;
  std::array<ControlPoint, 4> points;
  Shift shift;
  bool disagree;  // at a tolerance of 0.5 px
  bool out_of_order;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Case. Without it a failure would show the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back({"Corners", corners(), {}, false, false});
  all.push_back({"Shifted", corners(), {12.5f, -7.25f}, false, false});
  all.push_back({"Turned", turned(0.27, 0, 0), {}, false, false});
  all.push_back({"TurnedWithAMargin",
                 turned(-0.21, 412.5, 318.25),
                 {-3.5f, 250.75f},
                 false,
                 false});
  // A wrong map coordinate in one point cannot be absorbed by a plane through four points, so it
  // shows as a disagreement. The next case has a smaller error that stays under the tolerance.
  Case typo{"TypoInPoint4", corners(), {}, true, false};
  typo.points[3].x = 3458590;
  all.push_back(typo);
  Case slight{"TypoBelowTheTolerance", corners(), {}, false, false};
  // Floats between 2^22 and 2^23 are 0.5 apart, so 5676003.5 is held exactly.
  slight.points[3].y = 5676003.5f;
  all.push_back(slight);
  // A shear is itself an affine map, which the three coefficients per axis can hold, so no
  // disagreement is expected.
  Case sheared{"Sheared", corners(), {}, false, false};
  sheared.points[1].px = 8;
  sheared.points[3].px = 1008;
  all.push_back(sheared);
  Case quarter{"QuarterPixels", corners(), {}, false, false};
  quarter.points[1].px = 0.25f;
  quarter.points[2].py = -0.5f;
  quarter.points[3].px = 999.75f;
  all.push_back(quarter);
  Case exchanged{"Points3And4Exchanged", corners(), {}, false, true};
  // Whole points are swapped, each pixel position with its map position. The fit is therefore the
  // same as for the right order, and only the check of the order can refuse the sheet.
  std::swap(exchanged.points[2], exchanged.points[3]);
  all.push_back(exchanged);
  Case upward{"RowsCountedUpwards", corners(), {}, false, true};
  // Mirrored rows still fit exactly, with a row step of +2.5 in y in place of -2.5, so this too is
  // left to the check of the order.
  for (ControlPoint& p : upward.points) p.py = -p.py;
  all.push_back(upward);
  return all;
}

class FittedWorldFile : public ::testing::TestWithParam<Case> {};

TEST_P(FittedWorldFile, IsTheExactLeastSquaresFit) {
#if !defined(KORVELD_HAVE_GMP)
  GTEST_SKIP() << "the exact reference needs GMP, which Debian has not for "
                  "this target";
#else
  using testing::q;
  const Case& c = GetParam();
  std::vector<std::array<mpq_class, 2>> pixels;
  std::vector<mpq_class> map_x;
  std::vector<mpq_class> map_y;
  for (const ControlPoint& p : c.points) {
    pixels.push_back({q(p.px), q(p.py)});
    // The shift is added as a rational, since a floating-point sum could round and the reference
    // would no longer be exact.
    map_x.push_back(q(p.x) + q(c.shift.dx));
    map_y.push_back(q(p.y) + q(c.shift.dy));
  }
  // Each plane is held as constant, change per column, change per row, as the residuals below use
  // it.
  std::array<mpq_class, 3> fx = testing::exact_plane(pixels, map_x);
  std::array<mpq_class, 3> fy = testing::exact_plane(pixels, map_y);

  // The largest offset of a point from the exact fit, squared, in pixels.
  mpq_class scale_x2 = fx[1] * fx[1] + fy[1] * fy[1];
  mpq_class scale_y2 = fx[2] * fx[2] + fy[2] * fy[2];
  mpq_class largest = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    mpq_class ox =
        fx[0] + fx[1] * pixels[k][0] + fx[2] * pixels[k][1] - map_x[k];
    mpq_class oy =
        fy[0] + fy[1] * pixels[k][0] + fy[2] * pixels[k][1] - map_y[k];
    // Map offsets are divided by the squared length of a pixel step to give squared pixels. With a
    // step of 2.5, an offset of 1 in x gives 1 / 6.25 = 0.16, which is 0.4 px. Squares are kept
    // because a rational has no exact square root in general.
    mpq_class square = ox * ox / scale_x2 + oy * oy / scale_y2;
    if (square > largest) largest = square;
  }
  // Checks the table against the exact fit before the tested code is judged by it; 0.25 is the
  // square of the 0.5 px tolerance.
  EXPECT_EQ(c.disagree, largest > q(0.25)) << "the case itself";

  for (PixelIs pixel_is : {PixelIs::kPoint, PixelIs::kArea}) {
    mpq_class centre = pixel_is == PixelIs::kArea ? q(0.5) : q(0);
    FittedSheet sheet = fit_sheet(c.points, c.shift, {true, pixel_is, 0.5});
    EXPECT_FALSE(sheet.no_fit);
    EXPECT_EQ(sheet.points_disagree, c.disagree);
    EXPECT_EQ(sheet.out_of_order, c.out_of_order);
    // The bound is absolute for squares below 1 and relative above, so a perfect fit with a
    // largest offset of 0 does not ask for a relative match with zero.
    EXPECT_NEAR(sheet.max_residual_px * sheet.max_residual_px, largest.get_d(),
                1e-9 * std::max(1.0, largest.get_d()));
    ASSERT_EQ(sheet.accepted(), !c.disagree && !c.out_of_order);
    // The values are there for a refused sheet as well, so their presence does not mean that the
    // sheet may be written; accepted() tells that.
    ASSERT_TRUE(sheet.values);
    const WorldFileValues& v = *sheet.values;
    // The order of the file's lines: x and y per column, x and y per row, then the position of the
    // first pixel's reference point. For kArea that point is half a column and half a row in:
    // 3456000 + (2.5 + 0) * 0.5 = 3456001.25.
    const mpq_class exact[6] = {fx[1],
                                fy[1],
                                fx[2],
                                fy[2],
                                fx[0] + (fx[1] + fx[2]) * centre,
                                fy[0] + (fy[1] + fy[2]) * centre};
    for (int i = 0; i < 6; ++i) {
      // A relative bound lets one limit serve steps near 2.5 and positions in the millions.
      EXPECT_LT(testing::relative_gap(v[i], exact[i]), 1e-12)
          << "value " << i << ": " << v[i] << " against " << exact[i].get_d();
    }
  }
#endif
}

// The prefix gives these tests the suite name "Sheets/FittedWorldFile". The plain TESTs below use
// the bare name with another fixture class, which GoogleTest does not allow within one suite.
INSTANTIATE_TEST_SUITE_P(Sheets, FittedWorldFile, ::testing::ValuesIn(cases()),
                         testing::CaseName());

// Collects what print statements write.
class TextTarget final : public PrintTarget {
 public:
  // No line width applies, so the compared text holds just the line ends that the world file
  // prints itself.
  TextTarget() { width = kUnlimitedWidth; }
  void write_bytes(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

TEST(FittedWorldFile, OfAFaultlessSheetHoldsTheOlderFormsValues) {
  for (PixelIs pixel_is : {PixelIs::kPoint, PixelIs::kArea}) {
    FittedSheet sheet = fit_sheet(corners(), {}, {true, pixel_is, 0.5});
    ASSERT_TRUE(sheet.accepted());
    TextTarget file;
    print_fitted_world_file(file, *sheet.values);
    // Under kArea the pixel centre (0.5, 0.5) lies half a pixel in.
    EXPECT_EQ(file.text, pixel_is == PixelIs::kPoint
                             ? "2.5\r\n0\r\n0\r\n-2.5\r\n3456000\r\n5678000\r\n"
                             : "2.5\r\n0\r\n0\r\n-2.5\r\n3456001.25\r\n"
                               "5677998.75\r\n");
  }
}

TEST(FittedWorldFile, NotWrittenWithoutAFit) {
  // The four pixels become (0, 0), (100, 100), (200, 200) and (300, 300). On one line they leave
  // the slope across it undetermined, so no plane can be chosen and the residual is NaN, not 0.
  std::array<ControlPoint, 4> line = corners();
  for (std::size_t k = 0; k < 4; ++k) {
    line[k].px = static_cast<Single>(100 * k);
    line[k].py = static_cast<Single>(100 * k);
  }
  FittedSheet sheet = fit_sheet(line, {}, {true, PixelIs::kPoint, 0.5});
  EXPECT_TRUE(sheet.no_fit);
  EXPECT_FALSE(sheet.values);
  EXPECT_TRUE(std::isnan(sheet.max_residual_px));
}

TEST(FittedWorldFile, ToleranceDecidesWhetherPointsDisagree) {
  std::array<ControlPoint, 4> points = corners();
  points[3].x += 4;  // 1.6 px off: the fit spreads it, 0.4 px at each point
  EXPECT_TRUE(fit_sheet(points, {}, {true, PixelIs::kPoint, 0.5}).accepted());
  EXPECT_FALSE(fit_sheet(points, {}, {true, PixelIs::kPoint, 0.39}).accepted());
}

// The number of significant digits of a decimal text such as "-1.25e-05"
// or "3456000" (4: 3456 thousands).
int significant_digits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    // Digits of the exponent are not significant, so counting stops at the "e".
    if (c == 'e') break;
    if (c >= '0' && c <= '9') digits += c;
  }
  // Zeros at both ends only place the decimal point. "0.000012" gives the digits 0000012, with the
  // first nonzero at 5 and the last at 6, so 2.
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 1;
  return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

TEST(FittedValueText, IsTheShortestDecimalThatReadsBack) {
  // Besides ordinary values, the list has the smallest and largest finite doubles and some that
  // need 17 digits, such as 0.1 + 0.2 = 0.30000000000000004.
  const double values[] = {2.5,
                           -2.5,
                           3456000,
                           5677998.75,
                           0.1 + 0.2,
                           1.2e-05,
                           -4.5678901234567e-06,
                           1.2498260498046875,
                           1e23,
                           5e-324,
                           1.7976931348623157e308,
                           123456789.123,
                           std::nextafter(2.5, 3.0)};
  for (double value : values) {
    std::string text(fitted_value_text(value).view());
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find_first_not_of("-.0123456789e+"), std::string::npos);
    char* end = nullptr;
    EXPECT_EQ(std::strtod(text.c_str(), &end), value);
    EXPECT_EQ(*end, '\0');
    // No decimal of fewer significant digits reads back as the value.
    int digits = significant_digits(text);
    // A precision of 0 counts as 1 for "%g", so a one-digit value would be printed as itself and
    // wrongly fail.
    if (digits > 1) {
      char shorter[400];
      std::snprintf(shorter, sizeof shorter, "%.*g", digits - 1, value);
      EXPECT_NE(std::strtod(shorter, nullptr), value) << shorter;
    }
  }
  // The loop could not see a lost or kept sign here, because -0.0 == 0.0; the text has to be
  // compared. The lines below fix when plain notation gives way to an exponent: 1e-20 is written
  // out, 1e-23 is not.
  EXPECT_EQ(fitted_value_text(-0.0).view(), "0");
  EXPECT_EQ(fitted_value_text(0.0).view(), "0");
  EXPECT_EQ(fitted_value_text(1.2e-05).view(), "0.000012");
  EXPECT_EQ(fitted_value_text(-0.0001).view(), "-0.0001");
  EXPECT_EQ(fitted_value_text(999999999999999.9).view(), "999999999999999.9");
  EXPECT_EQ(fitted_value_text(1e23).view(), "1e+23");
  EXPECT_EQ(fitted_value_text(1e-20).view(), "0.00000000000000000001");
  EXPECT_EQ(fitted_value_text(1e-23).view(), "1e-23");
}

}  // namespace
}  // namespace korveld

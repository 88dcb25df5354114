// The figures and flags of a checked sheet against a reference in exact
// rational arithmetic (GMP), written apart from the program's code: the
// residuals straight from their definition, the affine fit from its normal
// equations in the plain parameters solved by Cramer's rule, and every
// distance compared as its exact square.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "check/culprit_point.h"
#include "check/figures.h"
#include "tests/corner_points.h"
#if defined(KORVELD_HAVE_GMP)
#include "tests/exact_reference.h"
#endif

namespace korveld {
namespace {

// One sheet with the world file values written for it and the flags it must raise. The test also
// checks that flags not listed stay down.
struct Case {
  const char* what;
  std::array<ControlPoint, 4> points;  // map x, y (metres), px, py
  Shift shift;
  WorldFileValues written;
  std::vector<CheckFlag> flags;
};

// GoogleTest finds this by its name and prints the case's text instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

#if defined(KORVELD_HAVE_GMP)
using testing::q;
using testing::relative_gap;

// The least-squares (c0, c1, c2) of value = c0 + c1 px + c2 py.
std::array<mpq_class, 3> exact_fit(const std::array<ControlPoint, 4>& points,
                                   const std::array<mpq_class, 4>& values) {
  // q() turns each value into a rational, so the reference has no rounding of its own. The values
  // must be in the order of the points.
  std::vector<std::array<mpq_class, 2>> pixels;
  for (const ControlPoint& p : points) pixels.push_back({q(p.px), q(p.py)});
  return testing::exact_plane(pixels, {values.begin(), values.end()});
}
#endif

using testing::corners;
using testing::point;
// In the order of a world file's lines: the step per column, two rotation terms, the step per row,
// then the x and y of the upper-left pixel.
constexpr WorldFileValues kNorthUp = {2.5, 0, 0, -2.5, 3456000, 5678000};

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back({"points at the corners", corners(), {}, kNorthUp, {}});

  // The written origin is 3456000 - 7.25 = 3455992.75 and 5678000 + 12.5 = 5678012.5. For no flag
  // to rise, the first value in the shift's braces has to land in dy and the second in dx.
  Case shifted{"a shift added to every point",
               corners(),
               {12.5f, -7.25f},
               {2.5, 0, 0, -2.5, 3455992.75, 5678012.5},
               {}};
  all.push_back(shifted);

  Case typo{"a typo in point 4",
            corners(),
            {},
            kNorthUp,
            {CheckFlag::kResidual, CheckFlag::kInconsistent}};
  // 90 m too far east is 36 pixels off the world file's position. The affine fit spreads the error
  // over the four points, about 9 pixels each, so both flags rise.
  typo.points[3].x = 3458590;
  all.push_back(typo);

  Case slight{"a typo below the tolerance", corners(), {}, kNorthUp, {}};
  // Floats of this size are 0.5 m apart, so the literal becomes 5676001. The error is 1 m or 0.4
  // pixels, still under the tolerance of 0.5.
  slight.points[3].y = 5676000.75f;
  all.push_back(slight);

  // Turned by about 0.3 degrees: pixel positions to a quarter pixel.
  Case turned{"a rotated scan",
              corners(),
              {},
              kNorthUp,
              {CheckFlag::kResidual, CheckFlag::kRotated}};
  // The offsets keep the four positions a parallelogram (1000 - 4.25 = 995.75, 800 + 5.25 =
  // 805.25), so an affine fits exactly and kInconsistent stays down. The angle is atan(5.25 /
  // 1000), about 0.30 degrees.
  turned.points[1].px = -4.25f;
  turned.points[2].py = 5.25f;
  turned.points[3].px = 995.75f;
  turned.points[3].py = 805.25f;
  all.push_back(turned);

  Case margin{"point 1 away from the upper-left pixel",
              corners(),
              {},
              kNorthUp,
              {CheckFlag::kResidual, CheckFlag::kOrigin}};
  // The same offset at every point leaves the fit exact, but the written values still put point 1
  // at pixel (0, 0), so each point is 50.55 pixels off.
  for (ControlPoint& p : margin.points) {
    p.px += 40.5f;
    p.py += 30.25f;
  }
  all.push_back(margin);

  Case exchanged{
      "points 3 and 4 exchanged", corners(), {}, kNorthUp, {CheckFlag::kOrder}};
  // Whole points are swapped, map and pixel positions together. The pairs still agree, so no
  // residual appears and just the order is wrong.
  std::swap(exchanged.points[2], exchanged.points[3]);
  all.push_back(exchanged);

  Case mirrored{"a mirrored scan",
                corners(),
                {},
                {-2.5, 0, 0, -2.5, 3456000, 5678000},
                {CheckFlag::kRotated, CheckFlag::kOrder}};
  // The written column step is negative to match, so the residuals are zero. The fitted column
  // step points west, which atan2 reads as a turn of 180 degrees, hence kRotated.
  for (ControlPoint& p : mirrored.points) p.px = -p.px;
  all.push_back(mirrored);

  // The rows are flipped, not the columns turned: no rotation.
  Case upward{"rows counted upwards",
              corners(),
              {},
              {2.5, 0, 0, 2.5, 3456000, 5678000},
              {CheckFlag::kOrder}};
  for (ControlPoint& p : upward.points) p.py = -p.py;
  all.push_back(upward);

  // Pixels 2.5 m across and 2.5 m down, but the columns lean: an affine
  // that fits exactly, which the world file cannot hold.
  Case sheared{
      "a sheared scan", corners(), {}, kNorthUp, {CheckFlag::kResidual}};
  // Both lower points move 8 pixels, so the positions stay a parallelogram and the columns'
  // direction stays due east: no rotation. The world file misses the two lower points by 8 pixels.
  sheared.points[1].px = 8;
  sheared.points[3].px = 1008;
  all.push_back(sheared);

  Case line{"pixel positions on one line",
            corners(),
            {},
            kNorthUp,
            {CheckFlag::kResidual, CheckFlag::kInconsistent}};
  // The positions (0, 0) to (300, 300) do not span a plane, so no affine can be solved for. The
  // sheet must raise kInconsistent without a fit to measure.
  for (std::size_t k = 0; k < 4; ++k) {
    line.points[k].px = static_cast<Single>(100 * k);
    line.points[k].py = static_cast<Single>(100 * k);
  }
  all.push_back(line);
  return all;
}

constexpr double kTolerance = 0.5;

// The older form's rules with `tolerance`.
SheetRules tolerance_rules(double tolerance) {
  SheetRules rules;
  rules.tolerance = tolerance;
  return rules;
}

class CheckFigures : public ::testing::TestWithParam<Case> {};

TEST_P(CheckFigures, MatchTheExactReference) {
#if !defined(KORVELD_HAVE_GMP)
  GTEST_SKIP() << "the exact reference needs GMP, which Debian has not for "
                  "this target";
#else
  const Case& c = GetParam();
  // No text of a world file on disk is given, so kChanged has nothing to compare with and cannot
  // be expected in the table of cases.
  SheetCheck sheet = check_sheet("S", c.points, c.shift, c.written, nullptr,
                                 tolerance_rules(kTolerance));
  ASSERT_TRUE(sheet.has_figures);
  // Four of the six values are enough, as the two rotation terms are 0 in every case. A case with
  // other terms would need them in the residuals below.
  const mpq_class a = q(c.written[0]);
  const mpq_class e = q(c.written[3]);
  const mpq_class cx = q(c.written[4]);
  const mpq_class fy = q(c.written[5]);
  EXPECT_EQ(sheet.pixel_size_x, c.written[0]);
  // The row step is negative for a north-up sheet, so the pixel size is its negation: 2.5 there,
  // and -2.5 where rows count upwards.
  EXPECT_EQ(sheet.pixel_size_y, -c.written[3]);
  EXPECT_EQ(sheet.origin_x, c.written[4]);
  EXPECT_EQ(sheet.origin_y, c.written[5]);

  std::array<mpq_class, 4> map_x;
  std::array<mpq_class, 4> map_y;
  mpq_class sum = 0;
  mpq_class largest = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const ControlPoint& p = c.points[k];
    map_x[k] = q(p.x) + q(c.shift.dx);
    map_y[k] = q(p.y) + q(c.shift.dy);
    // The position the world file gives minus the shifted map position. For the typo in point 4
    // this is 3456000 + 2500 - 3458590 = -90.
    mpq_class rx = cx + a * q(p.px) - map_x[k];
    mpq_class ry = fy + e * q(p.py) - map_y[k];
    // The record keeps the coordinates as given, without the shift.
    EXPECT_EQ(sheet.points[k].x, p.x);
    EXPECT_EQ(sheet.points[k].px, p.px);
    EXPECT_NEAR(sheet.points[k].residual_x, rx.get_d(), 1e-8) << k;
    EXPECT_NEAR(sheet.points[k].residual_y, ry.get_d(), 1e-8) << k;
    // Metres become pixels by dividing by each axis's step: 8100 / 6.25 = 1296, the square of 36.
    // Squares are compared because a root is in general not rational.
    mpq_class square = rx * rx / (a * a) + ry * ry / (e * e);
    sum += square;
    if (square > largest) largest = square;
  }
  // The mean is over four points, so for the typo the square is 1296 / 4 = 324, an rms of 18
  // pixels.
  EXPECT_LT(relative_gap(sheet.rms_px * sheet.rms_px, sum / 4), 1e-9);
  EXPECT_LT(
      relative_gap(sheet.max_residual_px * sheet.max_residual_px, largest),
      1e-9);

  std::array<bool, kCheckFlagCount> expected_flags{};
  for (CheckFlag flag : c.flags) expected_flags[static_cast<int>(flag)] = true;
  // The reference's equations have no solution here either, so the case checks for NaN and skips
  // the comparison with the exact fit.
  if (std::string(c.what) == "pixel positions on one line") {
    EXPECT_TRUE(std::isnan(sheet.fit_rotation_deg));
    EXPECT_TRUE(std::isnan(sheet.fit_max_residual_px));
  } else {
    std::array<mpq_class, 3> fx = exact_fit(c.points, map_x);
    std::array<mpq_class, 3> fyy = exact_fit(c.points, map_y);
    // The length of the map step for one pixel column, squared. The next line does the same for
    // one row.
    mpq_class scale_x2 = fx[1] * fx[1] + fyy[1] * fyy[1];
    mpq_class scale_y2 = fx[2] * fx[2] + fyy[2] * fyy[2];
    EXPECT_LT(relative_gap(sheet.fit_scale_x * sheet.fit_scale_x, scale_x2),
              1e-12);
    EXPECT_LT(relative_gap(sheet.fit_scale_y * sheet.fit_scale_y, scale_y2),
              1e-12);
    // The rotation is the direction of the column step. An angle has no rational form, so this
    // comparison is made in doubles.
    EXPECT_NEAR(sheet.fit_rotation_deg,
                std::atan2(fyy[1].get_d(), fx[1].get_d()) * 180 / M_PI, 1e-9);
    mpq_class fit_largest = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const ControlPoint& p = c.points[k];
      mpq_class ox = fx[0] + fx[1] * q(p.px) + fx[2] * q(p.py) - map_x[k];
      mpq_class oy = fyy[0] + fyy[1] * q(p.px) + fyy[2] * q(p.py) - map_y[k];
      // The fit's own scales turn metres into pixels here, not the steps of the world file.
      mpq_class square = ox * ox / scale_x2 + oy * oy / scale_y2;
      if (square > fit_largest) fit_largest = square;
    }
    double fit_max = sheet.fit_max_residual_px;
    // The exact value is 0 where an affine fits perfectly, and a relative bound would then allow
    // no rounding at all. Below 1 the bound is therefore absolute.
    EXPECT_NEAR(fit_max * fit_max, fit_largest.get_d(),
                1e-9 * std::max(1.0, fit_largest.get_d()));
    // The flags of the figures, from the exact squares.
    mpq_class t2 = q(kTolerance) * q(kTolerance);
    // This tests the table of cases: the flags listed for a case must follow from the exact
    // figures, with a distance equal to the tolerance not flagged.
    EXPECT_EQ(expected_flags[0], largest > t2) << "the case itself";
    EXPECT_EQ(expected_flags[1], fit_largest > t2) << "the case itself";
  }
  for (int flag = 0; flag < kCheckFlagCount; ++flag) {
    EXPECT_EQ(sheet.has(static_cast<CheckFlag>(flag)), expected_flags[flag])
        << flag_name(static_cast<CheckFlag>(flag));
  }
  EXPECT_EQ(sheet.status,
            c.flags.empty() ? SheetStatus::kOk : SheetStatus::kFlagged);
#endif
}

// GoogleTest takes letters, digits and underscores in these names, so the rest is dropped: "a typo
// in point 4" becomes atypoinpoint4. Two cases whose texts differ just in spaces or signs would
// clash.
INSTANTIATE_TEST_SUITE_P(Sheets, CheckFigures, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& instance) {
                           std::string name;
                           for (const char* c = instance.param.what; *c != '\0';
                                ++c) {
                             // isalnum() is undefined for a negative char, hence the cast.
                             if (std::isalnum(static_cast<unsigned char>(*c)))
                               name += *c;
                           }
                           return name;
                         });

TEST(CheckFlags, ChangedComparesTheValuesOfTheWorldFileOnDisk) {
  struct DiskCase {
    std::string text;
    bool changed;
  };
  // Numbers are compared, not text: padding, \r\n, extra zeros and a trailing 1Ah byte make no
  // change. A text that does not give six numbers counts as changed.
  const DiskCase disk_cases[] = {
      {"         2.5 \r\n         0.0\r\n         0.0\r\n        -2.5 \r\n"
       "        3456000.00\r\n        5678000.00\r\n\x1A\r\n",
       false},
      {"2.5\n0\n0\n-2.50\n3456000\n5678000.000\n", false},
      {"2.5\n0\n0\n-2.5\n3456000.5\n5678000\n", true},
      {"2.5\n0\n0\n-2.5\n3456000\n", true},
      {"", true},
      {"some text\n", true},
  };
  for (const DiskCase& disk : disk_cases) {
    SheetCheck sheet = check_sheet("S", corners(), {}, kNorthUp, &disk.text,
                                   tolerance_rules(kTolerance));
    EXPECT_EQ(sheet.has(CheckFlag::kChanged), disk.changed) << disk.text;
  }
}

TEST(CheckFlags, APointIsSuspectedOnlyWhereThePointsDisagree) {
  std::array<ControlPoint, 4> points = corners();
  points[3].x += 100;  // 40 pixels: the fit leaves 10 at every point
  EXPECT_EQ(check_sheet("S", points, {}, kNorthUp, nullptr,
                        tolerance_rules(kTolerance))
                .suspect_point,
            4);
  // 1.9 pixels: the other three agree exactly and it alone lies off
  // their similarity, but the fit leaves 0.475 at every point: the points
  // agree, and nothing needs explaining.
  points[3].x = corners()[3].x + 4.75f;
  // Makes sure the search by itself does name point 4, so that the 0 below comes from check_sheet
  // leaving the suspect out and not from a search that found none.
  ASSERT_EQ(culprit_point(fit_positions(points, {}), kTolerance), 4);
  SheetCheck sheet = check_sheet("S", points, {}, kNorthUp, nullptr,
                                 tolerance_rules(kTolerance));
  EXPECT_FALSE(sheet.has(CheckFlag::kInconsistent));
  EXPECT_EQ(sheet.suspect_point, 0);
}

TEST(CheckFlags, ToleranceDecidesOrigin) {
  std::array<ControlPoint, 4> points = corners();
  // The distance lies between the two tolerances used below, so the same points pass with 0.5 and
  // are flagged with 0.35.
  for (ControlPoint& p : points) {
    p.px += 0.25f;
    p.py += 0.25f;  // 0.354 pixels from (0, 0)
  }
  EXPECT_FALSE(
      check_sheet("S", points, {}, kNorthUp, nullptr, tolerance_rules(0.5))
          .has(CheckFlag::kOrigin));
  EXPECT_TRUE(
      check_sheet("S", points, {}, kNorthUp, nullptr, tolerance_rules(0.35))
          .has(CheckFlag::kOrigin));
}

TEST(CheckFlags, AFailedSheetHasOnlyItsError) {
  SheetCheck sheet = failed_sheet("S", 53);
  EXPECT_EQ(sheet.status, SheetStatus::kFailed);
  EXPECT_EQ(sheet.error, 53);
  EXPECT_TRUE(sheet.has(CheckFlag::kFailed));
  // The figures of such a sheet hold no results, and has_figures tells a reader so.
  EXPECT_FALSE(sheet.has_figures);
}

TEST(WorldFileValues, AreTheLinesReadAsAGisReadsThem) {
  // Accepts blanks around a number, a fraction without a leading zero, an exponent, and whatever
  // follows the sixth line.
  std::optional<WorldFileValues> values = read_world_file_values(
      "         1.249826 \r\n         0.0\r\n         0.0\r\n"
      "        -.25 \r\n        456801.50\r\n        1E-08\r\n\x1A\r\n");
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (WorldFileValues{1.249826, 0, 0, -0.25, 456801.5, 1e-08}));
  // A plus sign is accepted, and the last line needs no line end.
  EXPECT_EQ(read_world_file_values("+2.5\n0\n0\n-2.5\n1\n2")->at(0), 2.5);
  // Refused are a missing sixth line, letters after a number, an empty line between values, an
  // infinity and two numbers on one line. One bad line voids the whole file, so no partial values
  // come back.
  for (const char* text : {"2.5\n0\n0\n-2.5\n1\n", "2.5x\n0\n0\n-2.5\n1\n2\n",
                           "2.5\n\n0\n-2.5\n1\n2\n", "inf\n0\n0\n-2.5\n1\n2\n",
                           "2.5 3\n0\n0\n-2.5\n1\n2\n"}) {
    EXPECT_FALSE(read_world_file_values(text)) << text;
  }
}

}  // namespace
}  // namespace korveld

// culprit_point against exact rational arithmetic (GMP): for each point
// left out, the similarity through the other three solved from its normal
// equations, and every distance compared with the tolerance through its
// exact square.
#include "check/culprit_point.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "tests/support/case_name.h"
#if defined(KORVELD_HAVE_GMP)
#include "tests/exact_reference.h"
#endif

namespace korveld {
namespace {

constexpr double kTolerance = 0.5;

// A scan of 1000 x 800 pixels of 2.5 m turned by 0.27 degrees, point 1 at
// pixel (212, 148); map positions to the centimetre, as a table holds them.
FitPositions turned_scan() {
  const double angle = 0.27 * 3.14159265358979323846 / 180;
  const std::array<MapPoint, 4> corners = {
      MapPoint{0, 0}, MapPoint{0, 800}, MapPoint{1000, 0}, MapPoint{1000, 800}};
  FitPositions positions;
  for (std::size_t k = 0; k < 4; ++k) {
    double u = corners[k].x + 212;
    double v = corners[k].y + 148;
    double x = 3456000 + 2.5 * (u * std::cos(angle) + v * std::sin(angle));
    double y = 5678000 + 2.5 * (u * std::sin(angle) - v * std::cos(angle));
    positions.pixel[k] = {u, v};
    positions.map[k] = {std::round(x * 100) / 100, std::round(y * 100) / 100};
  }
  return positions;
}

struct Case {
  const char* name;
  FitPositions positions;
  int culprit;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// `positions` with point `k` (1 to 4) moved on the map by (dx, dy) metres.
FitPositions moved(FitPositions positions, int k, double dx, double dy) {
  positions.map[k - 1].x += dx;
  positions.map[k - 1].y += dy;
  return positions;
}

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back({"Faultless", turned_scan(), 0});
  all.push_back({"Point1Wrong", moved(turned_scan(), 1, 30, -12), 1});
  all.push_back({"Point2Wrong", moved(turned_scan(), 2, -0.5, 25), 2});
  all.push_back({"Point3Wrong", moved(turned_scan(), 3, 100, 0), 3});
  all.push_back({"Point4Wrong", moved(turned_scan(), 4, 36, 0), 4});
  // 1.5 px: three points that hold it also fit a similarity within the
  // tolerance, so more than one point lies off the other three.
  all.push_back(
      {"Point4SlightlyOffIsAmbiguous", moved(turned_scan(), 4, 3.75, 0), 0});
  all.push_back({"Point4BelowTheTolerance", moved(turned_scan(), 4, 1, 0), 0});
  all.push_back(
      {"TwoPointsWrong", moved(moved(turned_scan(), 4, 36, 0), 2, 0, 20), 0});
  // Noise of up to 0.3 px at every point, and a wrong point 3.
  FitPositions noisy = turned_scan();
  const double noise[4][2] = {
      {0.6, -0.4}, {-0.75, 0.2}, {0.3, 0.7}, {-0.5, -0.6}};
  for (int k = 0; k < 4; ++k)
    noisy = moved(noisy, k + 1, noise[k][0], noise[k][1]);
  all.push_back({"NoiseAndPoint3Wrong", moved(noisy, 3, -20, 15), 3});
  all.push_back({"NoiseAlone", noisy, 0});
  // Columns counted leftwards: no similarity of (px, -py) fits three.
  FitPositions mirrored = turned_scan();
  for (MapPoint& pixel : mirrored.pixel) pixel.x = -pixel.x;
  all.push_back({"MirroredScan", mirrored, 0});
  // Pixels 2.5 m across and 2 m down: no three points agree.
  FitPositions oblong = turned_scan();
  for (std::size_t k = 0; k < 4; ++k) oblong.pixel[k].y *= 1.25;
  all.push_back({"OblongPixels", oblong, 0});
  return all;
}

class CulpritPoint : public ::testing::TestWithParam<Case> {};

TEST_P(CulpritPoint, AgreesWithTheExactFits) {
  const Case& c = GetParam();
  EXPECT_EQ(culprit_point(c.positions, kTolerance), c.culprit);
#if !defined(KORVELD_HAVE_GMP)
  GTEST_SKIP() << "the exact reference needs GMP, which Debian has not for "
                  "this target";
#else
  using testing::q;
  const mpq_class t2 = q(kTolerance) * q(kTolerance);
  int exact_culprit = 0;
  int explaining = 0;
  for (std::size_t left_out = 0; left_out < 4; ++left_out) {
    // x = a*px + b*py + c, y = b*px - a*py + d, over the other three.
    std::vector<std::vector<mpq_class>> rows;
    std::vector<mpq_class> values;
    for (std::size_t k = 0; k < 4; ++k) {
      if (k == left_out) continue;
      mpq_class px = q(c.positions.pixel[k].x);
      mpq_class py = q(c.positions.pixel[k].y);
      rows.push_back({px, py, 1, 0});
      values.push_back(q(c.positions.map[k].x));
      rows.push_back({-py, px, 0, 1});
      values.push_back(q(c.positions.map[k].y));
    }
    std::vector<mpq_class> s = testing::least_squares(rows, values);
    mpq_class scale2 = s[0] * s[0] + s[1] * s[1];
    std::array<bool, 4> used = {true, true, true, true};
    used[left_out] = false;
    std::array<double, 4> distances =
        similarity_residuals_px(c.positions, used);
    bool others_agree = true;
    bool it_lies_off = false;
    for (std::size_t k = 0; k < 4; ++k) {
      mpq_class px = q(c.positions.pixel[k].x);
      mpq_class py = q(c.positions.pixel[k].y);
      mpq_class ox = s[0] * px + s[1] * py + s[2] - q(c.positions.map[k].x);
      mpq_class oy = -s[0] * py + s[1] * px + s[3] - q(c.positions.map[k].y);
      mpq_class square = (ox * ox + oy * oy) / scale2;
      EXPECT_NEAR(distances[k] * distances[k], square.get_d(),
                  1e-9 * std::max(1.0, square.get_d()))
          << "point " << k + 1 << " without point " << left_out + 1;
      if (k == left_out) {
        it_lies_off = square > t2;
      } else if (square > t2) {
        others_agree = false;
      }
    }
    if (others_agree && it_lies_off) {
      ++explaining;
      exact_culprit = static_cast<int>(left_out) + 1;
    }
  }
  EXPECT_EQ(c.culprit, explaining == 1 ? exact_culprit : 0)
      << "the case itself";
#endif
}

INSTANTIATE_TEST_SUITE_P(Sheets, CulpritPoint, ::testing::ValuesIn(cases()),
                         testing::CaseName());

TEST(CulpritPoint, NoSimilarityThroughCoincidentPixels) {
  FitPositions positions = turned_scan();
  for (MapPoint& pixel : positions.pixel) pixel = {5, 5};
  for (double distance :
       similarity_residuals_px(positions, {true, true, true, false})) {
    EXPECT_TRUE(std::isnan(distance));
  }
  EXPECT_EQ(culprit_point(positions, kTolerance), 0);
}

}  // namespace
}  // namespace korveld

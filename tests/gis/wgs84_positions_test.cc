// Map positions to WGS84 longitude and latitude through PROJ, checked
// against the closed forms of the projections, not against PROJ itself.
#include "gis/wgs84_positions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace korveld {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

Wgs84Positions positions_of(const char* text) {
  std::string message;
  std::optional<CoordinateSystem> crs =
      CoordinateSystem::from_user_input(text, message);
  EXPECT_TRUE(crs.has_value()) << message;
  std::optional<Wgs84Positions> positions = Wgs84Positions::from(*crs, message);
  EXPECT_TRUE(positions.has_value()) << message;
  return std::move(*positions);
}

// Web Mercator's inverse, on the sphere of WGS84's major axis.
LonLat web_mercator_inverse(MapPoint point) {
  constexpr double kRadius = 6378137;
  return {point.x / kRadius / kDegree,
          (2 * std::atan(std::exp(point.y / kRadius)) - kPi / 2) / kDegree};
}

// UTM zone 32 north's inverse on the WGS84 ellipsoid, by Krueger's series
// to the third power of the third flattening (within a millimetre in the
// zone).
LonLat utm32_inverse(MapPoint point) {
  const double f = 1 / 298.257223563;
  const double n = f / (2 - f);
  const double a = 6378137 / (1 + n) * (1 + n * n / 4 + n * n * n * n / 64);
  const double k0 = 0.9996;
  const double xi = point.y / (k0 * a);
  const double eta = (point.x - 500000) / (k0 * a);
  const double beta[3] = {n / 2 - 2 * n * n / 3 + 37 * n * n * n / 96,
                          n * n / 48 + n * n * n / 15, 17 * n * n * n / 480};
  const double delta[3] = {2 * n - 2 * n * n / 3 - 2 * n * n * n,
                           7 * n * n / 3 - 8 * n * n * n / 5,
                           56 * n * n * n / 15};
  double xi1 = xi;
  double eta1 = eta;
  for (int j = 1; j <= 3; ++j) {
    xi1 -= beta[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
    eta1 -= beta[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
  }
  const double chi = std::asin(std::sin(xi1) / std::cosh(eta1));
  double latitude = chi;
  for (int j = 1; j <= 3; ++j) latitude += delta[j - 1] * std::sin(2 * j * chi);
  return {9 + std::atan2(std::sinh(eta1), std::cos(xi1)) / kDegree,
          latitude / kDegree};
}

TEST(Wgs84Positions, WebMercatorAgreesWithItsClosedForm) {
  Wgs84Positions positions = positions_of("EPSG:3857");
  for (MapPoint point : std::vector<MapPoint>{{0, 0},
                                              {20037508.342789244, 0},
                                              {-1234567.8, 6543210.9},
                                              {987654.3, -3456789.1}}) {
    std::optional<LonLat> got = positions.to_wgs84(point);
    ASSERT_TRUE(got.has_value());
    LonLat want = web_mercator_inverse(point);
    EXPECT_NEAR(got->longitude, want.longitude, 1e-10) << point.x;
    EXPECT_NEAR(got->latitude, want.latitude, 1e-10) << point.y;
  }
}

TEST(Wgs84Positions, UtmAgreesWithKruegersSeries) {
  Wgs84Positions positions = positions_of("EPSG:32632");
  for (MapPoint point : std::vector<MapPoint>{{500000, 5500000},
                                              {310000.25, 5210000.5},
                                              {690000.75, 6100000},
                                              {456789, 5678901}}) {
    std::optional<LonLat> got = positions.to_wgs84(point);
    ASSERT_TRUE(got.has_value());
    LonLat want = utm32_inverse(point);
    // 1e-8 degrees: about a millimetre.
    EXPECT_NEAR(got->longitude, want.longitude, 1e-8) << point.x;
    EXPECT_NEAR(got->latitude, want.latitude, 1e-8) << point.y;
  }
}

TEST(Wgs84Positions, LongitudeComesFirstForACrsWithLatitudeFirst) {
  // EPSG:4326 itself puts latitude first; map positions and the result
  // both have the longitude first.
  std::optional<LonLat> got =
      positions_of("EPSG:4326").to_wgs84(MapPoint{9.5, 51.25});
  ASSERT_TRUE(got.has_value());
  EXPECT_DOUBLE_EQ(got->longitude, 9.5);
  EXPECT_DOUBLE_EQ(got->latitude, 51.25);
}

TEST(Wgs84Positions, AGaussKruegerPositionGoesThereAndBack) {
  Wgs84Positions positions = positions_of("EPSG:31467");
  MapPoint point{3500000, 5700000};
  std::optional<LonLat> there = positions.to_wgs84(point);
  ASSERT_TRUE(there.has_value());
  // On zone 3's central meridian, 9 degrees east: the datum shift from
  // DHDN to WGS84 moves it by about 5 seconds of arc.
  EXPECT_NEAR(there->longitude, 9, 0.003);
  EXPECT_NEAR(there->latitude, 51.43, 0.01);
  std::optional<MapPoint> back = positions.to_map(*there);
  ASSERT_TRUE(back.has_value());
  EXPECT_NEAR(back->x, point.x, 1e-4);
  EXPECT_NEAR(back->y, point.y, 1e-4);
}

TEST(Wgs84Positions, APositionOffTheEarthHasNone) {
  EXPECT_FALSE(positions_of("EPSG:3857").to_map({0, 95}).has_value());
  EXPECT_FALSE(positions_of("EPSG:32632").to_wgs84({1e30, 1e30}).has_value());
}

// The largest distance from the straight map edge `from` to `to` of the
// middles of the pieces between `points` (`to` closing the last), taken
// back to the map by Web Mercator's closed form.
double largest_straying_m(const std::vector<LonLat>& points, MapPoint from,
                          MapPoint to) {
  constexpr double kRadius = 6378137;
  std::vector<LonLat> all = points;
  all.push_back(web_mercator_inverse(to));
  double largest = 0;
  double length = std::hypot(to.x - from.x, to.y - from.y);
  for (std::size_t k = 0; k + 1 < all.size(); ++k) {
    double longitude = (all[k].longitude + all[k + 1].longitude) / 2;
    double latitude = (all[k].latitude + all[k + 1].latitude) / 2;
    MapPoint middle{
        longitude * kDegree * kRadius,
        kRadius * std::log(std::tan(kPi / 4 + latitude * kDegree / 2))};
    double away = std::fabs((to.x - from.x) * (middle.y - from.y) -
                            (to.y - from.y) * (middle.x - from.x)) /
                  length;
    largest = std::max(largest, away);
  }
  return largest;
}

TEST(Wgs84Positions, AnEdgeGetsPointsEnoughToStayWithinAMetre) {
  Wgs84Positions positions = positions_of("EPSG:3857");
  struct Case {
    MapPoint from, to;
    std::size_t fewest, most;  // points appended
  };
  const Case cases[] = {
      // Along a parallel Web Mercator's lines are straight in degrees.
      {{1000000, 6000000}, {1300000, 6000000}, 1, 1},
      // A map sheet: a kilometre strays by far less than a metre.
      {{1000000, 6000000}, {1001000, 6001000}, 1, 1},
      // 300 km across the parallels strays by kilometres unless cut.
      {{1000000, 6000000}, {1300000, 6300000}, 16, 1024},
  };
  for (const Case& c : cases) {
    std::vector<LonLat> points;
    ASSERT_TRUE(positions.append_edge(c.from, c.to, 1.0, points));
    EXPECT_GE(points.size(), c.fewest);
    EXPECT_LE(points.size(), c.most);
    LonLat first = web_mercator_inverse(c.from);
    EXPECT_NEAR(points.front().longitude, first.longitude, 1e-10);
    EXPECT_NEAR(points.front().latitude, first.latitude, 1e-10);
    EXPECT_LE(largest_straying_m(points, c.from, c.to), 1.0);
  }
}

}  // namespace
}  // namespace korveld

// Sheets that land on each other: the width of two neatlines' overlap, and
// the pairs found in a batch, against a test of every pair.
#include "check/overlaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace korveld {
namespace {

using Ring = std::array<MapPoint, 4>;

// A rectangle's corners in the order of a sheet's points 1, 3, 4, 2.
Ring rectangle(double west, double south, double east, double north) {
  return {MapPoint{west, north}, MapPoint{east, north}, MapPoint{east, south},
          MapPoint{west, south}};
}

// M_PI is not standard C++: MinGW's <cmath> leaves it out.
constexpr double kPi = 3.14159265358979323846;

// The ring turned by `degrees` about its first corner.
Ring turned(Ring ring, double degrees) {
  double c = std::cos(degrees * kPi / 180);
  double s = std::sin(degrees * kPi / 180);
  MapPoint pivot = ring[0];
  for (MapPoint& p : ring) {
    double dx = p.x - pivot.x;
    double dy = p.y - pivot.y;
    p = {pivot.x + c * dx - s * dy, pivot.y + s * dx + c * dy};
  }
  return ring;
}

TEST(OverlapWidth, IsTheIntersectionsWidthAcrossIt) {
  struct Case {
    const char* what;
    Ring a, b;
    double width;
  };
  const Case cases[] = {
      {"apart", rectangle(0, 0, 1, 1), rectangle(2, 0, 3, 1), 0},
      {"touching along an edge", rectangle(0, 0, 1, 1), rectangle(1, 0, 2, 1),
       0},
      {"touching at a corner", rectangle(0, 0, 1, 1), rectangle(1, 1, 2, 2), 0},
      {"a quarter across", rectangle(0, 0, 1, 1), rectangle(0.75, 0, 1.75, 1),
       0.25},
      {"a corner square", rectangle(0, 0, 1, 1), rectangle(0.9, 0.8, 2, 2),
       0.1},
      {"the same sheet", rectangle(0, 0, 1000, 1000),
       rectangle(0, 0, 1000, 1000), 1000},
      {"one inside the other", rectangle(0, 0, 10, 10), rectangle(2, 3, 5, 9),
       3},
      // Points out of order make a crossing ring; its hull is taken.
      {"a crossing ring",
       {MapPoint{0, 1}, MapPoint{1, 0}, MapPoint{1, 1}, MapPoint{0, 0}},
       rectangle(0.5, 0, 1.5, 1),
       0.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(overlap_width(c.a, c.b), c.width, 1e-9) << c.what;
    EXPECT_NEAR(overlap_width(c.b, c.a), c.width, 1e-9) << c.what;
  }
  // A square on its corner dipping into another: the overlap is a right
  // triangle of hypotenuse 1, whose least width is its height, 0.5.
  Ring diamond = {MapPoint{0, 1}, MapPoint{1, 0}, MapPoint{0, -1},
                  MapPoint{-1, 0}};
  EXPECT_NEAR(overlap_width(diamond, rectangle(-2, -3, 2, -0.5)), 0.5, 1e-12);
}

// Every pair tested, the reference for find_overlaps().
std::vector<std::vector<std::size_t>> every_pair(
    const std::vector<Neatline>& sheets, double tolerance) {
  std::vector<std::vector<std::size_t>> found(sheets.size());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    for (std::size_t j = i + 1; j < sheets.size(); ++j) {
      double limit = tolerance * std::min(sheets[i].pixel, sheets[j].pixel);
      if (overlap_width(sheets[i].ring, sheets[j].ring) > limit) {
        found[i].push_back(j);
        found[j].push_back(i);
      }
    }
  }
  return found;
}

// A grid of `columns` x `rows` sheets of 1000 m at 5 m a pixel.
std::vector<Neatline> grid(int columns, int rows) {
  std::vector<Neatline> sheets;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      double west = 3456000 + 1000.0 * column;
      double north = 5679000 - 1000.0 * row;
      sheets.push_back({rectangle(west, north - 1000, west + 1000, north), 5});
    }
  }
  return sheets;
}

TEST(FindOverlaps, ACleanGridOf5000SheetsHasNone) {
  std::vector<Neatline> sheets = grid(100, 50);
  for (const std::vector<std::size_t>& others : find_overlaps(sheets, 0.5)) {
    EXPECT_TRUE(others.empty());
  }
}

TEST(FindOverlaps, ACopiedTableAndAShiftOffByASheetLand) {
  std::vector<Neatline> sheets = grid(10, 10);
  sheets[57].ring = sheets[12].ring;  // a table copied from another sheet
  for (MapPoint& p : sheets[33].ring) p.x += 1000;  // onto its neighbour
  std::vector<std::vector<std::size_t>> found = find_overlaps(sheets, 0.5);
  EXPECT_EQ(found[12], (std::vector<std::size_t>{57}));
  EXPECT_EQ(found[57], (std::vector<std::size_t>{12}));
  // Its neighbour, and the neighbour's own neighbour it now touches.
  EXPECT_EQ(found[33], (std::vector<std::size_t>{34}));
  EXPECT_EQ(found[34], (std::vector<std::size_t>{33}));
  EXPECT_TRUE(found[32].empty());
  EXPECT_TRUE(found[35].empty());
}

TEST(FindOverlaps, TheToleranceIsInPixelsOfEitherSheet) {
  // Two sheets overlapping by 2.5 m: 0.5 px of the one at 5 m a pixel, 1 px
  // of the one at 2.5 m.
  std::vector<Neatline> sheets = {{rectangle(0, 0, 1000, 1000), 5},
                                  {rectangle(997.5, 0, 2000, 1000), 2.5}};
  EXPECT_FALSE(find_overlaps(sheets, 0.99)[0].empty());
  EXPECT_TRUE(find_overlaps(sheets, 1.0)[0].empty());  // not more than 1 px
}

TEST(FindOverlaps, FindsWhatATestOfEveryPairFinds) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> jitter(-8, 8);
  std::uniform_real_distribution<double> turn(-1, 1);
  std::uniform_int_distribution<int> pick(0, 399);
  for (int round = 0; round < 5; ++round) {
    std::vector<Neatline> sheets = grid(20, 20);
    for (Neatline& sheet : sheets) {
      for (MapPoint& p : sheet.ring) {
        p.x += jitter(random);
        p.y += jitter(random);
      }
      sheet.ring = turned(sheet.ring, turn(random));
    }
    // Some sheets copied, one over many, one far away.
    for (int k = 0; k < 5; ++k)
      sheets[pick(random)].ring = sheets[pick(random)].ring;
    sheets[7].ring = rectangle(3456000, 5660000, 3470000, 5679000);
    sheets[8].ring = rectangle(0, 0, 1000, 1000);
    EXPECT_EQ(find_overlaps(sheets, 0.5), every_pair(sheets, 0.5)) << round;
  }
}

}  // namespace
}  // namespace korveld

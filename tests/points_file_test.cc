// The .points file of a checked sheet, read back as the QGIS georeferencer
// reads it: an optional "#CRS: " line, the header skipped, then one row of
// comma-separated numbers per point, the pixel row negated.
#include "check/points_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/corner_points.h"

namespace korveld {
namespace {

struct LoadedPoints {
  std::string crs;  // the WKT after "#CRS: ", or ""
  std::vector<std::vector<double>> rows;
};

// Reads `text` line by line as QGIS loads a .points file. A field that is
// not a number alone fails the test.
LoadedPoints load_as_qgis_does(const std::string& text) {
  LoadedPoints loaded;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  std::size_t next = 0;
  if (next < lines.size() && lines[next].rfind("#CRS: ", 0) == 0) {
    loaded.crs = lines[next++].substr(6);
  }
  EXPECT_LT(next, lines.size());
  EXPECT_EQ(lines[next++], "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual");
  for (; next < lines.size(); ++next) {
    std::vector<double> row;
    std::size_t field_start = 0;
    const std::string& line = lines[next];
    while (true) {
      std::size_t comma = line.find(',', field_start);
      std::string field = line.substr(field_start, comma - field_start);
      char* end = nullptr;
      double value = std::strtod(field.c_str(), &end);
      EXPECT_TRUE(!field.empty() && *end == '\0') << line;
      row.push_back(value);
      if (comma == std::string::npos) break;
      field_start = comma + 1;
    }
    loaded.rows.push_back(row);
  }
  return loaded;
}

using testing::point;

// A sheet of 2.5 m pixels whose point 4 lies 100 m east of its place,
// checked under the older world file, with a shift of (12.5, -7.25).
SheetCheck checked_sheet(PixelIs pixel_is) {
  std::array<ControlPoint, 4> points = {
      point(3456000, 5678000, 0, 0), point(3456000, 5676000, 0, 800),
      point(3458500, 5678000, 1000, 0), point(3458600, 5676000, 1000, 800)};
  return check_sheet("S", points, {-7.25f, 12.5f},
                     {2.5, 0, 0, -2.5, 3456012.5, 5677992.75}, nullptr,
                     {false, pixel_is, 0.5});
}

TEST(PointsFile, LoadsAsQgisReadsIt) {
  for (PixelIs pixel_is : {PixelIs::kPoint, PixelIs::kArea}) {
    SheetCheck sheet = checked_sheet(pixel_is);
    LoadedPoints loaded =
        load_as_qgis_does(points_file_text(sheet, pixel_is, ""));
    EXPECT_EQ(loaded.crs, "");
    ASSERT_EQ(loaded.rows.size(), 4u);
    // QGIS counts from the image's outer corner, rows negated.
    const double to_corner = pixel_is == PixelIs::kPoint ? 0.5 : 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::vector<double>& row = loaded.rows[k];
      const PointFigures& p = sheet.points[k];
      ASSERT_EQ(row.size(), 8u);
      EXPECT_EQ(row[0], p.x + 12.5) << k;
      EXPECT_EQ(row[1], p.y - 7.25) << k;
      EXPECT_EQ(row[2], p.px + to_corner) << k;
      EXPECT_EQ(row[3], -(p.py + to_corner)) << k;
      EXPECT_EQ(row[4], 1) << k;
    }
  }
}

TEST(PointsFile, HoldsTheResidualsOfTheWorldFileInPixels) {
  LoadedPoints loaded = load_as_qgis_does(
      points_file_text(checked_sheet(PixelIs::kPoint), PixelIs::kPoint, ""));
  ASSERT_EQ(loaded.rows.size(), 4u);
  // Points 1 to 3 lie where the world file puts them; point 4 lies 100 m,
  // 40 pixels, east of its place there.
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(loaded.rows[k][5], 0) << k;
    EXPECT_EQ(loaded.rows[k][6], 0) << k;
    EXPECT_EQ(loaded.rows[k][7], 0) << k;
  }
  EXPECT_EQ(loaded.rows[3][5], -40);
  EXPECT_EQ(loaded.rows[3][6], 0);
  EXPECT_EQ(loaded.rows[3][7], 40);
}

TEST(PointsFile, StartsWithTheCrsWhenOneIsKnown) {
  const std::string wkt = "PROJCRS[\"DHDN / 3-degree Gauss-Kruger zone 3\"]";
  std::string text =
      points_file_text(checked_sheet(PixelIs::kPoint), PixelIs::kPoint, wkt);
  EXPECT_EQ(text.rfind("#CRS: " + wkt + "\r\nmapX,", 0), 0u);
  LoadedPoints loaded = load_as_qgis_does(text);
  EXPECT_EQ(loaded.crs, wkt);
  EXPECT_EQ(loaded.rows.size(), 4u);
}

TEST(PointsFile, IsWrittenByteForByte) {
  EXPECT_EQ(
      points_file_text(checked_sheet(PixelIs::kPoint), PixelIs::kPoint, ""),
      "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\r\n"
      "3456012.5,5677992.75,0.5,-0.5,1,0,0,0\r\n"
      "3456012.5,5675992.75,0.5,-800.5,1,0,0,0\r\n"
      "3458512.5,5677992.75,1000.5,-0.5,1,0,0,0\r\n"
      "3458612.5,5675992.75,1000.5,-800.5,1,-40,0,40\r\n");
}

}  // namespace
}  // namespace korveld

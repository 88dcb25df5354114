// --crs as GDAL reads it, and the area of use that PROJ gives it.
#include "gis/coordinate_system.h"

#include <gtest/gtest.h>

#include <string>

namespace korveld {
namespace {

// For text that must be accepted: besides a value, it demands that the message stays empty, so
// success may not leave a warning behind.
CoordinateSystem known(const char* text) {
  std::string message;
  std::optional<CoordinateSystem> crs =
      CoordinateSystem::from_user_input(text, message);
  EXPECT_TRUE(crs.has_value()) << text << ": " << message;
  EXPECT_EQ(message, "");
  return std::move(*crs);
}

TEST(CoordinateSystem, AnEpsgCodeGivesItsNameWktAndArea) {
  CoordinateSystem crs = known("EPSG:31467");
  EXPECT_EQ(crs.name(), "DHDN / 3-degree Gauss-Kruger zone 3");
  EXPECT_EQ(crs.epsg_code(), "31467");
  // Searching backwards from position 0 can match only at the start, so this checks a prefix; the
  // rest of the WKT is free to differ between PROJ databases.
  EXPECT_EQ(
      crs.wkt().rfind("PROJCS[\"DHDN / 3-degree Gauss-Kruger zone 3\"", 0), 0u)
      << crs.wkt();
  EXPECT_NE(crs.wkt().find("AUTHORITY[\"EPSG\",\"31467\"]"), std::string::npos);
  // EPSG's area: former West Germany between 7.5 and 10.5 degrees east.
  ASSERT_TRUE(crs.area_of_use().has_value());
  EXPECT_DOUBLE_EQ(crs.area_of_use()->west, 7.5);
  EXPECT_DOUBLE_EQ(crs.area_of_use()->east, 10.51);
  EXPECT_DOUBLE_EQ(crs.area_of_use()->south, 47.27);
  EXPECT_DOUBLE_EQ(crs.area_of_use()->north, 55.09);
}

TEST(CoordinateSystem, OtherFormsGdalTakes) {
  EXPECT_EQ(known("epsg:4326").epsg_code(), "4326");
  EXPECT_EQ(known("WGS84").epsg_code(), "4326");
  // The WKT goes back in as user input and must yield the same code. The inner object lives until
  // the end of the full expression, so the pointer from c_str() holds during the outer call.
  EXPECT_EQ(known(known("EPSG:25832").wkt().c_str()).epsg_code(), "25832");
  CoordinateSystem proj = known("+proj=utm +zone=32 +ellps=GRS80 +units=m");
  EXPECT_EQ(proj.epsg_code(), "");
  EXPECT_FALSE(proj.area_of_use().has_value());
  // Easting 500000 is the central meridian of UTM zone 32, a sound position; the answer is empty
  // because there is no area to compare with, which is different from false.
  EXPECT_FALSE(proj.within_area_of_use(500000, 5500000).has_value());
}

TEST(CoordinateSystem, AnUnknownOneIsRefusedWithTheReason) {
  for (const char* text : {"EPSG:99999", "EPSG:0", "NoSuchCRS", "",
                           "no_such_file.prj", "http://example.com/crs.wkt"}) {
    std::string message;
    EXPECT_FALSE(CoordinateSystem::from_user_input(text, message).has_value())
        << text;
    // Only the start of the message is fixed, up to and including the text as given; the wording
    // of any reason after it is not compared.
    EXPECT_EQ(message.rfind("--crs needs a coordinate system GDAL knows, such "
                            "as EPSG:31467: " +
                                std::string(text),
                            0),
              0u)
        << message;
  }
}

// Gauss-Krueger zone 3: central meridian 9 degrees east at easting
// 3500 km, a degree of latitude about 111 km, a degree of longitude at 51
// degrees north about 70 km.
struct AreaCase {
  // Easting in metres, with the zone number as the millions digit: 3456789 is 43211 m west of the
  // 3500000 meridian, at 70 km a degree about 0.6 degrees, hence 8.4 E.
  double x;
  double y;
  bool within;
  const char* where;
};

TEST(CoordinateSystem, APositionLiesInTheAreaOfUseOrOutside) {
  CoordinateSystem crs = known("EPSG:31467");
  for (const AreaCase& test : {
           AreaCase{3500000, 5500000, true, "9 E, 49.6 N"},
           AreaCase{3456789, 5678901, true, "8.4 E, 51.2 N (sheet A1)"},
           AreaCase{3500000, 6200000, false, "9 E, 55.9 N: north of it"},
           AreaCase{3500000, 5200000, false, "9 E, 46.9 N: south of it"},
           AreaCase{3300000, 5600000, false, "6.2 E: west of it"},
           AreaCase{4456789, 5678901, false, "zone 4's easting: 22.5 E"},
           AreaCase{1234500, 2345250, false, "far off the zone"},
           AreaCase{3500000, 1e12, false, "no latitude at all"},
       }) {
    // The result is an optional compared with a bool: an empty one equals neither true nor false,
    // so even the row with no latitude must give a definite false.
    EXPECT_EQ(crs.within_area_of_use(test.x, test.y), test.within)
        << test.where;
  }
}

TEST(CoordinateSystem, AnAreaAcrossThe180thMeridian) {
  // PDC Mercator: 98.69 E to 68 W across the Pacific, central meridian
  // 150 E; x is the radius times the longitude from it.
  CoordinateSystem crs = known("EPSG:3832");
  ASSERT_TRUE(crs.area_of_use().has_value());
  // West exceeds east (98.69 against -68) when the area crosses the 180th meridian, so no
  // longitude could satisfy a plain west <= longitude <= east.
  EXPECT_GT(crs.area_of_use()->west, crs.area_of_use()->east);
  const double metres_per_degree = 6378137.0 * 3.14159265358979 / 180;
  EXPECT_EQ(crs.within_area_of_use(30 * metres_per_degree, 0), true) << "180 E";
  // 150 E plus 50 degrees is 200, that is 160 W: past the meridian but still short of the 68 W
  // edge.
  EXPECT_EQ(crs.within_area_of_use(50 * metres_per_degree, 0), true) << "160 W";
  // 150 E minus 150 degrees is 0 E, in the gap between 68 W and 98.69 E.
  EXPECT_EQ(crs.within_area_of_use(-150 * metres_per_degree, 0), false)
      << "0 E";
}

}  // namespace
}  // namespace korveld

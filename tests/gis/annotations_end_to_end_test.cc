// The annotation page of a batch of turned scans, read by the toolset the
// map libraries' viewers are built on: Allmaps' own parser
// (@allmaps/annotation) takes every annotation, and its transformer
// (@allmaps/project, fitting in the resourceCrs) puts each scan's corners
// where GDAL puts them through the fitted world file and PROJ. Each
// control point is the table's pixel, the mask the neatline in the image.
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/end_to_end.h"
#include "tests/gis/scans.h"
#include "tests/gis/series_batch.h"
#include "tests/support/case_name.h"
#include "tests/support/small_disk.h"

namespace korveld::testing {
namespace {

using Json = nlohmann::json;

constexpr char kTemplate[] = "https://iiif.example.org/iiif/3/{name}";
constexpr double kEarthRadiusM = 6371008.8;

// The great-circle distance between two longitude-latitude pairs, metres.
double distance_m(const Json& a, const Json& b) {
  const double to_radians = M_PI / 180;
  double lat1 = a[1].get<double>() * to_radians;
  double lat2 = b[1].get<double>() * to_radians;
  double dlat = lat2 - lat1;
  double dlon = (b[0].get<double>() - a[0].get<double>()) * to_radians;
  double h =
      std::sin(dlat / 2) * std::sin(dlat / 2) +
      std::cos(lat1) * std::cos(lat2) * std::sin(dlon / 2) * std::sin(dlon / 2);
  return 2 * kEarthRadiusM * std::asin(std::sqrt(h));
}

// EPSG:31467 positions to WGS84 longitude and latitude, as PROJ takes them.
class ToWgs84 {
 public:
  ToWgs84() {
    map_ = OSRNewSpatialReference(nullptr);
    wgs84_ = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(map_, 31467);
    OSRImportFromEPSG(wgs84_, 4326);
    OSRSetAxisMappingStrategy(map_, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(wgs84_, OAMS_TRADITIONAL_GIS_ORDER);
    transform_ = OCTNewCoordinateTransformation(map_, wgs84_);
  }
  ~ToWgs84() {
    OCTDestroyCoordinateTransformation(transform_);
    OSRDestroySpatialReference(wgs84_);
    OSRDestroySpatialReference(map_);
  }
  Json operator()(double x, double y) const {
    OCTTransform(transform_, 1, &x, &y, nullptr);
    return Json::array({x, y});
  }

 private:
  OGRSpatialReferenceH map_;
  OGRSpatialReferenceH wgs84_;
  OGRCoordinateTransformationH transform_;
};

// The pixel positions of the table's four points, read from its columns
// as decimals.
std::vector<std::array<double, 2>> table_pixels(const std::string& table) {
  std::vector<std::array<double, 2>> pixels;
  for (int k = 0; k < 4; ++k) {
    std::size_t column = 129 + 59 * static_cast<std::size_t>(k);
    pixels.push_back(
        {std::strtod(table.substr(column, 8).c_str(), nullptr),
         std::strtod(table.substr(column + 9, 8).c_str(), nullptr)});
  }
  return pixels;
}

// What Allmaps makes of the page: the script's JSON, or why there is none.
Json read_with_allmaps(const TestFolder& folder, std::string& why) {
  std::string node = find_program("node");
  if (node.empty()) {
    why = "no Node.js";
    return nullptr;
  }
  if (::access(KORVELD_ALLMAPS_FOLDER "/node_modules/@allmaps/project", R_OK) !=
      0) {
    why = "no Allmaps packages: npm ci --prefix tests/allmaps";
    return nullptr;
  }
  RunResult read = run_program(
      node, folder, "",
      {KORVELD_ALLMAPS_FOLDER "/read_annotations.mjs", "page.json"});
  if (read.status != 0) {
    why = "read_annotations.mjs: " + read.errors;
    return nullptr;
  }
  return Json::parse(read.screen);
}

struct PageCase {
  const char* name;
  std::vector<std::string> options;
  double to_corner;  // what --pixel-is adds to a table's pixel
  double scale;      // --image-scale
  const char* id_member;
};

class AnnotationPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(AnnotationPage, AllmapsPlacesEveryScanWhereGdalDoes) {
  const PageCase& c = GetParam();
  TestFolder folder;
  std::string why = make_series_batch(
      folder, {6, 5, "grey,colour,palette,bit", 1, 200, "series.txt"});
  if (!why.empty()) GTEST_SKIP() << why;
  std::vector<std::string> arguments = {
      "--fit",     "--crs",           "EPSG:31467", "--annotations",
      "page.json", "--image-service", kTemplate};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.push_back("series.txt");
  RunResult run = run_korveld(folder, "", arguments);
  ASSERT_EQ(run.status, 0) << run.screen << run.errors;
  ASSERT_TRUE(nlohmann::json::accept(*folder.read("page.json")));

  Json maps = read_with_allmaps(folder, why);
  if (maps.is_null()) {
    if (why.rfind("no ", 0) == 0) GTEST_SKIP() << why;
    FAIL() << why;
  }
  ASSERT_EQ(maps.size(), 30u);
  Json page = Json::parse(*folder.read("page.json"));
  const ToWgs84 to_wgs84;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const Json& map = maps[i];
    const Json& annotation = page["items"][i];
    std::string name = annotation["target"]["source"][c.id_member];
    name = name.substr(name.rfind('/') + 1);
    SCOPED_TRACE(name);
    ASSERT_EQ(map["id"],
              "https://iiif.example.org/iiif/3/" + name + "#georeference");

    // The served image's size: the scan's, times the scale.
    GdalReport scan = gdal_report(folder.path_of(name + ".tif"));
    ASSERT_TRUE(scan.geotransform.has_value());
    const Transform& t = *scan.geotransform;
    int width = 0, height = 0;
    {
      GDALDatasetH dataset =
          GDALOpen(folder.path_of(name + ".tif").c_str(), GA_ReadOnly);
      width = GDALGetRasterXSize(dataset);
      height = GDALGetRasterYSize(dataset);
      GDALClose(dataset);
    }
    const long served_width = std::lround(width * c.scale);
    const long served_height = std::lround(height * c.scale);
    EXPECT_EQ(map["resource"]["width"], served_width);
    EXPECT_EQ(map["resource"]["height"], served_height);

    // Each point the table's pixel, exactly; the mask the ring 1, 3, 4, 2.
    std::vector<std::array<double, 2>> pixels =
        table_pixels(*folder.read(name + ".tab"));
    ASSERT_EQ(map["gcps"].size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      const Json& resource = map["gcps"][k]["resource"];
      EXPECT_EQ(resource[0].get<double>(),
                (pixels[k][0] + c.to_corner) * c.scale);
      EXPECT_EQ(resource[1].get<double>(),
                (pixels[k][1] + c.to_corner) * c.scale);
    }
    const std::size_t ring[] = {0, 2, 3, 1};
    ASSERT_EQ(map["resourceMask"].size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      const Json& corner = map["resourceMask"][k];
      EXPECT_EQ(corner, map["gcps"][ring[k]]["resource"]);
      EXPECT_GE(corner[0].get<double>(), 0);
      EXPECT_GE(corner[1].get<double>(), 0);
      EXPECT_LE(corner[0].get<double>(), served_width);
      EXPECT_LE(corner[1].get<double>(), served_height);
    }
    const std::string value = annotation["target"]["selector"]["value"];
    long svg_width = 0;
    long svg_height = 0;
    int points_at = 0;
    ASSERT_EQ(std::sscanf(value.c_str(),
                          "<svg width=\"%ld\" height=\"%ld\"><polygon "
                          "points=\"%n",
                          &svg_width, &svg_height, &points_at),
              2)
        << value;
    ASSERT_GT(points_at, 0) << value;
    const std::string end = "\"/></svg>";
    ASSERT_GE(value.size(), points_at + end.size()) << value;
    ASSERT_EQ(value.substr(value.size() - end.size()), end) << value;
    const std::string points = value.substr(
        static_cast<std::size_t>(points_at),
        value.size() - end.size() - static_cast<std::size_t>(points_at));
    // Four points x,y of plain decimals, one space between them.
    EXPECT_EQ(points.find_first_not_of("0123456789., "), std::string::npos)
        << value;
    EXPECT_EQ(std::count(points.begin(), points.end(), ' '), 3) << value;
    EXPECT_EQ(std::count(points.begin(), points.end(), ','), 4) << value;
    EXPECT_EQ(svg_width, served_width);
    EXPECT_EQ(svg_height, served_height);

    // The corners of the served image, in the scan's pixels, where GDAL
    // puts them by the fitted world file, taken to WGS84 by PROJ.
    const double corners[4][2] = {
        {0, 0},
        {static_cast<double>(served_width) / c.scale, 0},
        {static_cast<double>(served_width) / c.scale,
         static_cast<double>(served_height) / c.scale},
        {0, static_cast<double>(served_height) / c.scale}};
    for (int k = 0; k < 4; ++k) {
      double col = corners[k][0];
      double row = corners[k][1];
      Json gdal = to_wgs84(t[0] + col * t[1] + row * t[2],
                           t[3] + col * t[4] + row * t[5]);
      EXPECT_LT(distance_m(map["cornersInCrs"][k], gdal), 1.0)
          << "corner " << k << ": " << map["cornersInCrs"][k] << " " << gdal;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Batches, AnnotationPage,
    ::testing::Values(
        PageCase{"PixelIsPoint", {}, 0.5, 1, "id"},
        PageCase{"PixelIsArea", {"--pixel-is", "area"}, 0, 1, "id"},
        PageCase{"ReducedCopiesOfImageApi2",
                 {"--image-scale", "0.25", "--image-service-type", "2"},
                 0.5,
                 0.25,
                 "@id"}),
    CaseName());

// Small sheets: A1 and B2, whose points lie at pixels 0 and 400.
class AnnotationRun : public SheetFolderTest {
 protected:
  void SetUp() override {
    SheetFolderTest::SetUp();
    folder_.write("list.txt", "A1\r\nB2\r\n");
  }
  RunResult run(std::vector<std::string> more) {
    std::vector<std::string> arguments = {"--crs",           "EPSG:31467",
                                          "--annotations",   "page.json",
                                          "--image-service", kTemplate};
    arguments.insert(arguments.end(), more.begin(), more.end());
    arguments.push_back("list.txt");
    return run_korveld(folder_, "", arguments);
  }
  Json page() const { return Json::parse(folder_.read("page.json").value()); }
  std::string path(const char* name) const { return folder_.path_of(name); }
};

const std::string kListScreen = screen_start("list.txt", " 1 ");

TEST_F(AnnotationRun, ASheetWithoutAScanHasNoneAndItsLineSaysSo) {
  make_scan(path("A1.tif"), 401, 401);
  RunResult conversion = run({});
  EXPECT_EQ(conversion.status, 0) << conversion.errors;
  EXPECT_EQ(conversion.screen, kListScreen + echo_lines("A1") +
                                   "A1.tif.aux.xml\r\n" + echo_lines("B2") +
                                   "B2: no scan, no sidecar\r\n"
                                   "B2: no annotation: no scan\r\n");
  ASSERT_EQ(page()["items"].size(), 1u);
  EXPECT_EQ(page()["items"][0]["target"]["source"]["id"],
            "https://iiif.example.org/iiif/3/A1");
  EXPECT_EQ(page()["items"][0]["target"]["selector"]["value"],
            "<svg width=\"401\" height=\"401\"><polygon points=\"0.5,0.5 "
            "400.5,0.5 400.5,400.5 0.5,400.5\"/></svg>");

  RunResult check = run({"--check"});
  EXPECT_NE(check.screen.find("B2        flagged  max 0.00 px  rotation "
                              "0.000 deg  outside  no annotation: no "
                              "scan\r\n"),
            std::string::npos)
      << check.screen;
  EXPECT_EQ(page()["items"].size(), 1u);
}

// Each reason a sheet with a scan has no annotation ends the run with 1;
// the world file is written all the same.
TEST_F(AnnotationRun, ASheetWithAScanButNoAnnotationEndsTheRunWith1) {
  struct Case {
    const char* name;
    std::string table;
    int width;
    std::vector<std::string> options;
    const char* line;
  };
  const Case cases[] = {
      {"outside",
       kTableA1,
       400,
       {},
       "A1: no annotation: point 2 lies "
       "outside the scan\r\n"},
      {"inconsistent",
       kTableA1Point4East,
       401,
       {},
       "A1: no annotation: inconsistent\r\n"},
      {"not a TIFF",
       kTableA1,
       0,
       {},
       "A1: no annotation: A1.tif has no "
       "size\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.write("A1.tab", c.table);
    if (c.width > 0) {
      make_scan(path("A1.tif"), c.width, c.width);
    } else {
      folder_.write("A1.tif", "no TIFF");
    }
    make_scan(path("B2.tif"), 401, 401);
    RunResult conversion = run(c.options);
    EXPECT_EQ(conversion.status, 1) << conversion.errors;
    EXPECT_NE(conversion.screen.find(c.line), std::string::npos)
        << conversion.screen;
    EXPECT_TRUE(folder_.exists("A1.TFW"));
    ASSERT_EQ(page()["items"].size(), 1u);
    EXPECT_EQ(page()["items"][0]["target"]["source"]["id"],
              "https://iiif.example.org/iiif/3/B2");
  }
  // Pixel (0, 0) as the corner: the points then lie within 400 pixels.
  make_scan(path("A1.tif"), 400, 400);
  folder_.write("A1.tab", kTableA1);
  EXPECT_EQ(run({"--pixel-is", "area"}).status, 0);
  EXPECT_EQ(page()["items"].size(), 2u);
}

// The page is an output like every other: never one of the run's inputs,
// scans included, by any name, and written whole or not at all.
TEST_F(AnnotationRun, ThePageIsGuardedAsEveryOutput) {
  make_scan(path("A1.tif"), 401, 401);
  const std::string scan = *folder_.read("A1.tif");
  ASSERT_EQ(::symlink("A1.tif", path("page.json").c_str()), 0);
  RunResult linked = run({});
  EXPECT_EQ(linked.status, 2);
  EXPECT_EQ(linked.errors,
            "korveld: --annotations page.json: is a sheet's scan: A1.tif\n");
  EXPECT_EQ(folder_.read("A1.tif"), scan);
  EXPECT_FALSE(folder_.exists("A1.TFW"));
  ::unlink(path("page.json").c_str());

  RunResult same = run({"--check", "--report", "PAGE.json"});
  EXPECT_EQ(same.status, 2);
  EXPECT_EQ(same.errors,
            "korveld: --annotations page.json: is the same file as --report "
            "PAGE.json\n");

  // A failed run leaves the page that was there.
  folder_.write("page.json", "earlier");
  folder_.write("list.txt", "A1\r\nC3\r\n");
  RunResult failed = run({});
  EXPECT_EQ(failed.status, 53);
  EXPECT_EQ(folder_.read("page.json"), "earlier");
}

// A page that cannot be written whole ends the run with the write's error
// once the sheets are done, and leaves the page there before.
TEST_F(AnnotationRun, AFullDiskLeavesTheEarlierPage) {
  make_scan(path("A1.tif"), 401, 401);
  make_scan(path("B2.tif"), 401, 401);
  std::string list;
  for (int i = 0; i < 20; ++i) list += "A1\r\nB2\r\n";  // 40 annotations
  folder_.write("list.txt", list);
  folder_.make_folder("disk");
  SmallDisk disk(folder_.path_of("disk"), "16k");
  if (!disk.mounted()) GTEST_SKIP() << kNoSmallDisk;
  folder_.write("disk/page.json", "earlier");
  disk.fill("filler");
  RunResult run =
      run_korveld(folder_, "",
                  {"--keep-going", "--crs", "EPSG:31467", "--annotations",
                   "disk/page.json", "--image-service", kTemplate, "list.txt"});
  EXPECT_EQ(run.status, 61) << run.screen;
  const std::string end =
      "40 sheets converted, 0 failed\r\n" + report("Disk full", "0274");
  ASSERT_GE(run.screen.size(), end.size());
  EXPECT_EQ(run.screen.substr(run.screen.size() - end.size()), end);
  EXPECT_EQ(folder_.read("disk/page.json"), "earlier");
  EXPECT_EQ(folder_.entries("disk"),
            (std::vector<std::string>{"filler", "page.json"}));
  EXPECT_EQ(folder_.read("A1.TFW"), kWorldFileA1);
}

}  // namespace
}  // namespace korveld::testing

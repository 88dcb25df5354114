// The GIS parts run whole, on small scans made with GDAL: --crs puts the
// CRS into each scan's sidecar, and GDAL itself then places every scan by
// its world file in that CRS; the check flags each way in which GDAL would
// place a scan by something else, and each sheet outside the CRS's area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/end_to_end.h"
#include "tests/gis/scans.h"

namespace korveld::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The geotransform of a world file's text, computed here: its six lines
// read as numbers, the origin moved from the upper-left pixel's centre to
// its outer corner.
Transform geotransform_of(const std::string& world_file) {
  std::istringstream lines(world_file);
  double a = 0;
  double d = 0;
  double b = 0;
  double e = 0;
  double c = 0;
  double f = 0;
  lines >> a >> d >> b >> e >> c >> f;
  return {c - a / 2 - b / 2, a, b, f - d / 2 - e / 2, d, e};
}

void expect_near(const Transform& actual, const Transform& expected,
                 const std::string& what) {
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-9 * (1 + std::fabs(expected[i])))
        << what << " term " << i;
  }
}

// "<", ">" and "&" as a sidecar's text holds them.
std::string xml_escaped(const std::string& text) {
  std::string escaped;
  for (char byte : text) {
    if (byte == '&') {
      escaped += "&amp;";
    } else if (byte == '<') {
      escaped += "&lt;";
    } else if (byte == '>') {
      escaped += "&gt;";
    } else {
      escaped += byte;
    }
  }
  return escaped;
}

const std::string kListScreen = screen_start("list.txt", " 1 ");

class GisRun : public SheetFolderTest {
 protected:
  void SetUp() override {
    SheetFolderTest::SetUp();
    folder_.write("list.txt", "A1\r\nB2\r\n");
  }
  std::string path(const char* name) const { return folder_.path_of(name); }
};

TEST_F(GisRun, EachScanGetsTheCrsAndGdalPlacesItByItsWorldFile) {
  make_scan(path("A1.tif"), 400, 400);
  const std::string scan = *folder_.read("A1.tif");
  const std::string sidecar =
      "<PAMDataset>\n"
      "  <Metadata>\n"
      "    <MDI key=\"a\">b</MDI>\n"
      "  </Metadata>\n"
      "</PAMDataset>\n";
  folder_.write("A1.tif.aux.xml", sidecar);
  RunResult run = run_korveld(folder_, "", {"--crs", "EPSG:31467", "list.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, kListScreen + echo_lines("A1") + "A1.tif.aux.xml\r\n" +
                            echo_lines("B2") + "B2: no scan, no sidecar\r\n");
  Files expected = sheet_folder({{"list.txt", "A1\r\nB2\r\n"}});
  expected["A1.TFW"] = kWorldFileA1;
  expected["B2.TFW"] = kWorldFileB2;
  expected["A1.tif"] = scan;  // never written
  // The CRS first, then all the sidecar held.
  expected["A1.tif.aux.xml"] = "<PAMDataset>\n  <SRS>" +
                               xml_escaped(wkt_of("EPSG:31467")) + "</SRS>\n" +
                               sidecar.substr(13);
  EXPECT_EQ(files_in(folder_), expected);

  GdalReport gdal = gdal_report(path("A1.tif"));
  ASSERT_TRUE(gdal.opened);
  ASSERT_TRUE(gdal.geotransform.has_value());
  expect_near(*gdal.geotransform, geotransform_of(kWorldFileA1), "A1");
  EXPECT_EQ(gdal.crs_authority, "EPSG:31467");
  EXPECT_TRUE(gdal.x_is_east);
  EXPECT_EQ(gdal.metadata_a, "b");

  // A second run finds the CRS there and writes nothing new.
  run = run_korveld(folder_, "", {"--crs", "EPSG:31467", "list.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find("A1.tif.aux.xml holds the CRS\r\n"),
            std::string::npos)
      << run.screen;
  EXPECT_EQ(files_in(folder_), expected);
}

TEST_F(GisRun, TheScanIsFoundInAnyLetterCaseAsTifOrTiff) {
  make_scan(path("a1.TIFF"), 4, 4);
  make_scan(path("B2.Tif"), 4, 4);
  RunResult run = run_korveld(folder_, "", {"--crs", "EPSG:4326", "list.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, kListScreen + echo_lines("A1") + "a1.TIFF.aux.xml\r\n" +
                            echo_lines("B2") + "B2.Tif.aux.xml\r\n");
  EXPECT_EQ(gdal_report(path("a1.TIFF")).crs_authority, "EPSG:4326");
  EXPECT_EQ(gdal_report(path("B2.Tif")).crs_authority, "EPSG:4326");
}

TEST_F(GisRun, ASidecarThatPlacesTheScanIsLeftAndTheRunEndsWith1) {
  make_scan(path("A1.tif"), 4, 4);
  const std::string sidecar =
      "<PAMDataset><GeoTransform>0, 1, 0, 0, 0, -1</GeoTransform>"
      "</PAMDataset>";
  folder_.write("A1.tif.aux.xml", sidecar);
  RunResult run = run_korveld(folder_, "", {"--crs", "EPSG:31467", "list.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.screen,
            kListScreen + echo_lines("A1") +
                "A1.tif.aux.xml left as it is, shadowed: its GeoTransform "
                "overrides the world file\r\n" +
                echo_lines("B2") + "B2: no scan, no sidecar\r\n" +
                "1 sidecar left as it was\r\n");
  EXPECT_EQ(folder_.read("A1.tif.aux.xml"), sidecar);
  EXPECT_EQ(folder_.read("A1.TFW"), kWorldFileA1);
}

TEST_F(GisRun, ASidecarThatCannotBeWrittenFailsItsSheetWhichKeepsItsWorldFile) {
  make_scan(path("A1.tif"), 4, 4);
  folder_.make_folder("A1.tif.aux.xml");
  folder_.write("A1.TFW", "earlier");
  RunResult run = run_korveld(
      folder_, "", {"--keep-going", "--crs", "EPSG:31467", "list.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.screen, kListScreen + echo_lines("A1") +
                            report("Path/File access error", "0112") +
                            echo_lines("B2") + "B2: no scan, no sidecar\r\n" +
                            "1 sheet converted, 1 failed:\r\n" +
                            "  A1  75 Path/File access error: "
                            "A1.tif.aux.xml\r\n");
  EXPECT_EQ(folder_.read("A1.TFW"), "earlier");
  EXPECT_EQ(folder_.read("B2.TFW"), kWorldFileB2);
}

TEST_F(GisRun, AConversionWithoutCrsWritesNoSidecar) {
  make_scan(path("A1.tif"), 4, 4);
  RunResult run = run_korveld(folder_, "", {"list.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, kListScreen + echo_lines("A1") + echo_lines("B2"));
  EXPECT_FALSE(folder_.exists("A1.tif.aux.xml"));
}

// A folder holding the example batch, and a 9400 x 9400 scan of every
// sheet in it; the names of those sheets.
std::vector<std::string> examples_with_scans(const TestFolder& folder) {
  for (const auto& entry : fs::directory_iterator(KORVELD_EXAMPLES)) {
    if (entry.is_regular_file()) {
      fs::copy_file(entry.path(),
                    fs::path(folder.path()) / entry.path().filename());
    }
  }
  std::vector<std::string> sheets;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".tab") {
      sheets.push_back(name.substr(0, name.size() - 4));
      make_scan(folder.path_of(sheets.back() + ".tif"), 9400, 9400);
    }
  }
  return sheets;
}

// GDAL places the scan of `sheet` by its world file, in EPSG:31467 with x
// east; `placement` gets the geotransform of that world file.
void expect_placed_by_world_file(const TestFolder& folder,
                                 const std::string& sheet,
                                 Transform* placement) {
  std::optional<std::string> world_file = folder.read(sheet + ".TFW");
  ASSERT_TRUE(world_file.has_value()) << sheet;
  GdalReport gdal = gdal_report(folder.path_of(sheet + ".tif"));
  ASSERT_TRUE(gdal.geotransform.has_value()) << sheet;
  *placement = geotransform_of(*world_file);
  expect_near(*gdal.geotransform, *placement, sheet);
  EXPECT_EQ(gdal.crs_authority, "EPSG:31467") << sheet;
  EXPECT_TRUE(gdal.x_is_east) << sheet;
}

// The example batch converted with --crs EPSG:31467: GDAL places every
// scan by the world file korveld wrote, in that CRS.
TEST(GisExamples, GdalPlacesEveryScanByItsWorldFileInTheCrs) {
  TestFolder folder;
  const std::vector<std::string> sheets = examples_with_scans(folder);
  RunResult run = run_korveld(
      folder, "", {"--keep-going", "--crs", "EPSG:31467", "sheets.txt"});
  EXPECT_EQ(run.screen.find("ERROR"), std::string::npos) << run.screen;
  int placed = 0;
  for (const std::string& sheet : sheets) {
    if (!folder.exists(sheet + ".tif.aux.xml")) continue;  // not listed
    Transform placement{};
    ASSERT_NO_FATAL_FAILURE(
        expect_placed_by_world_file(folder, sheet, &placement));
    ++placed;
  }
  EXPECT_EQ(placed, 7) << run.screen;
}

// The same with --fit: GDAL places every scan by its fitted world file,
// rotation terms and all; a sheet whose fit is not written gets no sidecar.
TEST(GisExamples, GdalPlacesEveryScanByItsFittedWorldFileInTheCrs) {
  TestFolder folder;
  const std::vector<std::string> sheets = examples_with_scans(folder);
  RunResult run = run_korveld(
      folder, "",
      {"--fit", "--keep-going", "--crs", "EPSG:31467", "sheets.txt"});
  EXPECT_EQ(run.screen.find("ERROR"), std::string::npos) << run.screen;
  int placed = 0;
  int rotated = 0;
  for (const std::string& sheet : sheets) {
    if (!folder.exists(sheet + ".tif.aux.xml")) continue;
    Transform placement{};
    ASSERT_NO_FATAL_FAILURE(
        expect_placed_by_world_file(folder, sheet, &placement));
    if (placement[2] != 0 || placement[4] != 0) ++rotated;
    ++placed;
  }
  EXPECT_GT(placed, 0) << run.screen;
  EXPECT_GT(rotated, 0) << "the fit holds the scans' rotation";
  // Every sheet the run converted got its sidecar.
  EXPECT_NE(run.screen.find(std::to_string(placed) + " sheets converted"),
            std::string::npos)
      << run.screen;
}

// One case of what GDAL might place a scan by.
struct ShadowCase {
  std::string name;
  std::function<void(const TestFolder&)> lay_out;
  bool shadowed;
  std::string scan;           // the report's scan
  std::string georef_source;  // and the file GDAL places it by
};

class Shadowing : public ::testing::TestWithParam<ShadowCase> {};

// Lays out a 40 x 30 scan named `scan` (none when it is empty) and the
// files and folders of `beside`.
std::function<void(const TestFolder&)> scan_beside(const std::string& scan,
                                                   const Files& beside) {
  return [=](const TestFolder& folder) {
    if (!scan.empty()) make_scan(folder.path_of(scan), 40, 30);
    write_files(folder, beside);
  };
}

// A MapInfo raster table with Unix line ends, which korveld reads as one
// line of nonsense and GDAL as the scan's placement.
const std::string kMapInfoTable =
    "!table\n!version 300\n!charset WindowsLatin1\n\n"
    "Definition Table\n  File \"A1.tif\"\n  Type \"RASTER\"\n"
    "  (3456789,5678901) (0,0) Label \"Pt 1\",\n"
    "  (3456889,5678901) (40,0) Label \"Pt 2\",\n"
    "  (3456789,5678826) (0,30) Label \"Pt 3\"\n"
    "  CoordSys NonEarth Units \"m\"\n  Units \"m\"\n";

TEST_P(Shadowing, IsFlaggedAndTheReportNamesTheSource) {
  const ShadowCase& test = GetParam();
  TestFolder folder;
  write_files(folder, sheet_folder({{"list.txt", "A1"}}));
  test.lay_out(folder);
  Files before = files_in(folder);
  RunResult run =
      run_korveld(folder, "", {"--check", "--report", "r.json", "list.txt"});
  // GDAL, too, wrote nothing: no sidecar of its own.
  Files after = files_in(folder);
  after.erase("r.json");
  EXPECT_EQ(after, before);
  EXPECT_EQ(run.screen.find("ERROR"), std::string::npos) << run.screen;
  Json record = Json::parse(*folder.read("r.json")).at(0);
  std::vector<std::string> flags = record["flags"];
  bool shadowed =
      std::find(flags.begin(), flags.end(), "shadowed") != flags.end();
  EXPECT_EQ(shadowed, test.shadowed) << run.screen;
  EXPECT_EQ(run.screen.find(" shadowed") != std::string::npos, test.shadowed)
      << run.screen;
  // An empty field is null.
  auto field = [](const std::string& text) {
    return text.empty() ? Json() : Json(text);
  };
  EXPECT_EQ(record["scan"], field(test.scan));
  // Of two spellings GDAL takes whichever the folder lists first.
  if (test.name.rfind("WithAnotherSpelling", 0) != 0) {
    EXPECT_EQ(record["georef_source"], field(test.georef_source));
  }
  if (!test.scan.empty() && test.name != "UnreadableScan") {
    EXPECT_EQ(record["scan_width"], 40);
    EXPECT_EQ(record["scan_height"], 30);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Shadowing,
    ::testing::Values(
        ShadowCase{"ByTheWorldFile",
                   scan_beside("A1.tif", {{"A1.TFW", kWorldFileA1}}), false,
                   "A1.tif", "A1.TFW"},
        ShadowCase{"ByTheWorldFileNotYetWritten", scan_beside("A1.tif", {}),
                   false, "A1.tif", ""},
        ShadowCase{"ByTheWorldFileWithTheCrsInTheSidecar",
                   scan_beside("A1.tif", {{"A1.TFW", kWorldFileA1},
                                          {"A1.tif.aux.xml",
                                           "<PAMDataset><SRS>EPSG:31467</SRS>"
                                           "</PAMDataset>"}}),
                   false, "A1.tif", "A1.TFW"},
        // korveld rewrites it; it is changed, not shadowed.
        ShadowCase{"ByAnEarlierWorldFile",
                   scan_beside("A1.tif", {{"A1.TFW", kWorldFileB2}}), false,
                   "A1.tif", "A1.TFW"},
        ShadowCase{"BySidecarGeoTransform",
                   scan_beside("A1.tif",
                               {{"A1.TFW", kWorldFileA1},
                                {"A1.tif.aux.xml",
                                 "<PAMDataset><GeoTransform>3456788, 2.5, 0, "
                                 "5678902, 0, -2.5</GeoTransform>"
                                 "</PAMDataset>"}}),
                   true, "A1.tif", "A1.tif.aux.xml"},
        ShadowCase{
            "BySidecarGcps",
            scan_beside("A1.tif",
                        {{"A1.TFW", kWorldFileA1},
                         {"A1.tif.aux.xml",
                          "<PAMDataset><GCPList><GCP Id=\"1\" Pixel=\"0\" "
                          "Line=\"0\" X=\"3456789\" Y=\"5678901\"/><GCP "
                          "Id=\"2\" Pixel=\"40\" Line=\"0\" X=\"3456889\" "
                          "Y=\"5678901\"/><GCP Id=\"3\" Pixel=\"0\" "
                          "Line=\"30\" X=\"3456789\" Y=\"5678826\"/>"
                          "</GCPList></PAMDataset>"}}),
            true, "A1.tif", "A1.tif.aux.xml"},
        ShadowCase{"ByTheScansOwnTags",
                   [](const TestFolder& folder) {
                     Transform tags = {3456788, 2.5, 0, 5678902, 0, -2.5};
                     make_scan(folder.path_of("A1.tif"), 40, 30, &tags);
                     folder.write("A1.TFW", kWorldFileA1);
                   },
                   true, "A1.tif", "A1.tif"},
        ShadowCase{"ByAMapInfoTable",
                   scan_beside("A1.tif", {{"A1.tab", kMapInfoTable}}), true,
                   "A1.tif", "A1.tab"},
        ShadowCase{"ByAWldFile",
                   scan_beside("A1.tif", {{"A1.wld", kWorldFileA1}}), true,
                   "A1.tif", "A1.wld"},
        // GDAL lists metadata files among the scan's files; they place
        // nothing, and GDAL still takes korveld's world file.
        ShadowCase{"NotByMetadataFilesBeside",
                   scan_beside("A1.tif", {{"A1.TFW", kWorldFileA1},
                                          {"METADATA.DIM", "<Dimap_Document/>"},
                                          {"summary.txt", "summary"},
                                          {"A1.IMD",
                                           "BEGIN_GROUP = IMAGE_1\n"
                                           "END_GROUP = IMAGE_1\n"}}),
                   false, "A1.tif", "A1.TFW"},
        // GDAL looks for NAME.tfw before NAME.wld.
        ShadowCase{"NotByAWldBesideTheTfw",
                   scan_beside("A1.tif", {{"A1.TFW", kWorldFileA1},
                                          {"A1.wld", kWorldFileB2}}),
                   false, "A1.tif", "A1.TFW"},
        // What GDAL cannot read of a sidecar places nothing.
        ShadowCase{"NotByAMalformedGeoTransform",
                   scan_beside("A1.tif", {{"A1.TFW", kWorldFileA1},
                                          {"A1.tif.aux.xml",
                                           "<PAMDataset><GeoTransform>1, 2"
                                           "</GeoTransform></PAMDataset>"}}),
                   false, "A1.tif", "A1.TFW"},
        ShadowCase{
            "NotByAnEmptyGcpList",
            scan_beside("A1.tif", {{"A1.TFW", kWorldFileA1},
                                   {"A1.tif.aux.xml",
                                    "<PAMDataset><GCPList/></PAMDataset>"}}),
            false, "A1.tif", "A1.TFW"},
        // Whichever the folder lists first wins, and a rewrite can change
        // that: the other spelling is flagged even while GDAL takes
        // korveld's.
        ShadowCase{"WithAnotherSpellingBeside",
                   scan_beside("A1.tif", {{"A1.TFW", kWorldFileA1},
                                          {"A1.tfw", kWorldFileA1}}),
                   true, "A1.tif", ""},
        // GDAL finds a world file in any letter case in the folder's
        // listing.
        ShadowCase{"ByTheWorldFileWhenTheScansNameDiffersInCase",
                   scan_beside("a1.tif", {{"A1.TFW", kWorldFileA1}}), false,
                   "a1.tif", "A1.TFW"},
        ShadowCase{"WithAnotherSpellingInAnyCaseBeside",
                   scan_beside("A1.tif", {{"A1.TFW", kWorldFileA1},
                                          {"a1.Tfw", kWorldFileA1}}),
                   true, "A1.tif", ""},
        ShadowCase{"ATiffByTheWorldFile",
                   scan_beside("A1.TIFF", {{"A1.TFW", kWorldFileA1}}), false,
                   "A1.TIFF", "A1.TFW"},
        ShadowCase{"UnreadableScan",
                   scan_beside("", {{"A1.tif", "not a TIFF"},
                                    {"A1.TFW", kWorldFileA1}}),
                   false, "A1.tif", ""},
        // One korveld cannot read is left to GDAL, which passes over it.
        ShadowCase{"BesideASidecarThatIsAFolder",
                   scan_beside("A1.tif", {{"A1.TFW", kWorldFileA1},
                                          {"A1.tif.aux.xml/", ""}}),
                   false, "A1.tif", "A1.TFW"},
        ShadowCase{"NoScan", scan_beside("", {{"A1.TFW", kWorldFileA1}}), false,
                   "", ""}),
    CaseName());

// The line of `sheet` on a check's screen, without its line end.
std::string line_of(const std::string& screen, const std::string& sheet) {
  std::size_t start = screen.find("\r\n" + sheet + "  ");
  if (start == std::string::npos) return "";
  start += 2;
  return screen.substr(start, screen.find("\r\n", start) - start);
}

TEST_F(GisRun, ASheetOutsideTheCrsAreaOfUseIsFlaggedOutside) {
  folder_.write("A1.TFW", kWorldFileA1);
  folder_.write("B2.TFW", kWorldFileB2);
  RunResult with =
      run_korveld(folder_, "", {"--check", "--crs", "EPSG:31467", "list.txt"});
  RunResult without = run_korveld(folder_, "", {"--check", "list.txt"});
  EXPECT_EQ(with.status, 1);
  // A1 lies at 8.4 E, 51.2 N; B2 at 1234.5 km east of zone 3's false
  // origin, nowhere near it.
  EXPECT_EQ(line_of(with.screen, "A1"), line_of(without.screen, "A1"));
  EXPECT_EQ(line_of(without.screen, "B2"),
            "B2        ok       max 0.00 px  rotation 0.000 deg");
  EXPECT_EQ(line_of(with.screen, "B2"),
            "B2        flagged  max 0.00 px  rotation 0.000 deg  outside");
}

}  // namespace
}  // namespace korveld::testing

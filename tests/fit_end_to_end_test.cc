// korveld --fit run on small fixtures: each world file from the fit of its
// four points, a sheet whose fit may not be written keeping its earlier
// world file with a line that says why, and --check --fit checking the
// fitted world files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

// The fitted world file of a sheet_registration() sheet: pixels of 2.5 m,
// no rotation, and the given origin.
std::string fitted_world_file(std::string_view origin_x,
                              std::string_view origin_y) {
  return "2.5\r\n0\r\n0\r\n-2.5\r\n" + std::string(origin_x) + "\r\n" +
         std::string(origin_y) + "\r\n";
}

// The sheet at (3456.789, 5678.901) km with its points 3 and 4 exchanged,
// map and pixel positions both: they agree, but the ring crosses itself.
std::string exchanged_points() {
  std::string line = sheet_registration(3456.789, 5678.901);
  line = with_slice(line, 3, Slice::kY, "5677.901");
  line = with_slice(line, 3, Slice::kPy, "400");
  line = with_slice(line, 4, Slice::kY, "5678.901");
  return with_slice(line, 4, Slice::kPy, "0");
}

// Every point at a pixel position on the diagonal: no plane fits.
std::string points_on_a_line() {
  std::string line = sheet_registration(3456.789, 5678.901);
  const char* positions[] = {"0", "100", "200", "300"};
  for (int k = 1; k <= 4; ++k) {
    line = with_slice(line, k, Slice::kPx, positions[k - 1]);
    line = with_slice(line, k, Slice::kPy, positions[k - 1]);
  }
  return line;
}

// An empty shift list and the registration tables of A1 and B2.
class Fit : public SheetFolderTest {};

TEST_F(Fit, WritesEachWorldFileFromTheFitOfItsPoints) {
  folder_.write("list.txt", "A1,B2");
  folder_.write("A1.TFW", "earlier world file");
  RunResult run = run_korveld(folder_, "", {"--fit", "list.txt"});
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("B2") +
                            "2 sheets converted, 0 not written, 0 failed\r\n");
  EXPECT_EQ(run.status, 0);
  // A faultless sheet lies where its older world file puts it.
  EXPECT_EQ(folder_.read("A1.TFW"), fitted_world_file("3456789", "5678901"));
  EXPECT_EQ(folder_.read("B2.TFW"), fitted_world_file("1234500", "2345250"));
  EXPECT_EQ(folder_.entries(),
            (std::vector<std::string>{"A1.TFW", "A1.tab", "B2.TFW", "B2.tab",
                                      "list.txt", "shift.txt"}))
      << "no temporary file is left";
}

TEST_F(Fit, PixelIsAreaPutsTheOriginHalfAPixelIn) {
  folder_.write("list.txt", "A1");
  RunResult run =
      run_korveld(folder_, "", {"--fit", "--pixel-is", "area", "list.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder_.read("A1.TFW"),
            fitted_world_file("3456790.25", "5678899.75"));
}

TEST_F(Fit, PixelIsAreaTellsTheCheckWhereTheOlderWorldFileIsOff) {
  folder_.write("list.txt", "A1");
  // Under area the older world file puts point 1's map position on the
  // centre of pixel (0, 0), half a pixel off in both directions.
  RunResult run =
      run_korveld(folder_, "", {"--check", "--pixel-is", "area", "list.txt"});
  EXPECT_EQ(run.screen,
            std::string(kPrompt) + "list.txt\r\n" +
                "A1        flagged  max 0.71 px  rotation 0.000 deg  "
                "residual\r\n"
                "1 sheet: 0 ok, 1 flagged, 0 failed\r\n");
  EXPECT_EQ(run.status, 1);
  run = run_korveld(folder_, "",
                    {"--check", "--fit", "--pixel-is", "area", "list.txt"});
  EXPECT_EQ(run.screen, std::string(kPrompt) + "list.txt\r\n" +
                            "A1        ok       max 0.00 px  rotation 0.000 "
                            "deg\r\n"
                            "1 sheet: 1 ok, 0 flagged, 0 failed\r\n");
  EXPECT_EQ(run.status, 0);
}

TEST_F(Fit, AddsTheShift) {
  folder_.write("shift.txt", "\"A1\",-7.25,12.5\r\n");
  folder_.write("list.txt", "A1");
  RunResult run = run_korveld(folder_, "", {"--fit", "list.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder_.read("A1.TFW"),
            fitted_world_file("3456801.5", "5678893.75"));
}

TEST_F(Fit, ASheetWhoseFitMayNotBeWrittenKeepsItsWorldFile) {
  folder_.write("C3.tab", kTableA1Point4East);
  folder_.write("D4.tab", exchanged_points() + "\r\n");
  folder_.write("E5.tab", points_on_a_line() + "\r\n");
  folder_.write("list.txt", "A1,C3,D4,E5,B2");
  for (const char* kept : {"C3.TFW", "D4.TFW", "E5.TFW"}) {
    folder_.write(kept, "earlier world file");
  }
  RunResult run = run_korveld(folder_, "", {"--fit", "list.txt"});
  const std::string c3 = "C3        not written  fit max 9.52 px  inconsistent";
  const std::string d4 = "D4        not written  fit max 0.00 px  order";
  const std::string e5 = "E5        not written  no fit  inconsistent";
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("C3") + c3 + "\r\n" + echo_lines("D4") +
                            d4 + "\r\n" + echo_lines("E5") + e5 + "\r\n" +
                            echo_lines("B2") +
                            "2 sheets converted, 3 not written, 0 failed:\r\n"
                            "  " +
                            c3 + "\r\n  " + d4 + "\r\n  " + e5 + "\r\n");
  EXPECT_EQ(run.status, 1);
  for (const char* kept : {"C3.TFW", "D4.TFW", "E5.TFW"}) {
    EXPECT_EQ(folder_.read(kept), "earlier world file") << kept;
  }
  EXPECT_EQ(folder_.read("B2.TFW"), fitted_world_file("1234500", "2345250"));
}

// A refused fit never opens the world file, in the check as in the
// conversion: a folder in its place fails neither.
TEST_F(Fit, ARefusedFitLeavesAFolderInTheWorldFilesPlaceAloneInBothRuns) {
  folder_.write("C3.tab", kTableA1Point4East);
  folder_.make_folder("C3.TFW");
  folder_.write("list.txt", "C3");
  const std::string c3 = "C3        not written  fit max 9.52 px  inconsistent";
  RunResult run =
      run_korveld(folder_, "", {"--fit", "--keep-going", "list.txt"});
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("C3") +
                            c3 + "\r\n" +
                            "0 sheets converted, 1 not written, 0 failed:\r\n"
                            "  " +
                            c3 + "\r\n");
  EXPECT_EQ(run.status, 1);
  run = run_korveld(folder_, "", {"--check", "--fit", "list.txt"});
  EXPECT_EQ(run.screen,
            std::string(kPrompt) + "list.txt\r\n" +
                "C3        flagged  max 9.52 px  rotation 0.000 deg  "
                "residual inconsistent  point 4?\r\n"
                "1 sheet: 0 ok, 1 flagged, 0 failed\r\n");
  EXPECT_EQ(run.status, 1);
  // Without --fit both fail the sheet on its world file.
  run = run_korveld(folder_, "", {"--check", "list.txt"});
  EXPECT_NE(run.screen.find("C3        failed   75 Path/File access error: "
                            "C3.TFW\r\n"),
            std::string::npos)
      << run.screen;
}

TEST_F(Fit, ToleranceDecidesWhetherPointsDisagree) {
  folder_.write("C3.tab", kTableA1Point4East);
  folder_.write("list.txt", "C3");
  RunResult run =
      run_korveld(folder_, "", {"--fit", "--tolerance", "9.6", "list.txt"});
  EXPECT_EQ(run.status, 0);
  // Columns 2.625 m wide, leaning by 0.125 m a row, point 1 25 m west.
  EXPECT_EQ(folder_.read("C3.TFW"),
            "2.625\r\n0\r\n0.125\r\n-2.5\r\n3456764\r\n5678901\r\n");
}

TEST_F(Fit, AFailedSheetEndsTheRunUnlessItKeepsGoing) {
  folder_.write("list.txt", "A1,C3,B2");
  RunResult run = run_korveld(folder_, "", {"--fit", "list.txt"});
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("C3") +
                            report("File not found", "0112"));
  EXPECT_EQ(run.status, 53);
  EXPECT_FALSE(folder_.read("B2.TFW"));

  run = run_korveld(folder_, "", {"--fit", "--keep-going", "list.txt"});
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("C3") +
                            report("File not found", "0112") +
                            echo_lines("B2") +
                            "2 sheets converted, 0 not written, 1 failed:\r\n"
                            "  C3  53 File not found: C3.tab\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(folder_.read("B2.TFW"), fitted_world_file("1234500", "2345250"));
}

TEST_F(Fit, CheckFitChecksTheFittedWorldFiles) {
  folder_.write("C3.tab", kTableA1Point4East);
  folder_.write("list.txt", "A1,C3,B2");
  ASSERT_EQ(run_korveld(folder_, "", {"--fit", "list.txt"}).status, 1);
  // The fitted world files on disk are what the check expects: not changed.
  RunResult run = run_korveld(folder_, "", {"--check", "--fit", "list.txt"});
  EXPECT_EQ(run.screen,
            std::string(kPrompt) + "list.txt\r\n" +
                "A1        ok       max 0.00 px  rotation 0.000 deg\r\n"
                "C3        flagged  max 9.52 px  rotation 0.000 deg  "
                "residual inconsistent  point 4?\r\n"
                "B2        ok       max 0.00 px  rotation 0.000 deg\r\n"
                "3 sheets: 2 ok, 1 flagged, 0 failed\r\n");
  EXPECT_EQ(run.status, 1);
}

// ---- a batch as scanned ------------------------------------------------

// `value` with `decimals`, as a table holds it.
std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The name of batch sheet `i`: "S1001" to "S1040".
std::string batch_sheet(int i) { return "S" + std::to_string(1001 + i); }

// 40 map sheets of 2.5 x 2 km as scanned: each scan turned by 0.2 to 0.3
// degrees, the sheet's upper-left corner up to 400 pixels into it, pixels
// of 2.5 m, every pixel position read to 0.3 pixels. The map position of
// sheet S1018's point 3 was written 30 m (12 pixels) east.
void write_scanned_batch(TestFolder& folder) {
  unsigned state = 12345;
  auto noise = [&state] {  // uniform in [-0.3, 0.3] pixels
    state = state * 1103515245u + 12345u;
    return ((state >> 8) % 601u) / 1000.0 - 0.3;
  };
  const double pi = 3.14159265358979323846;
  std::string list;
  for (int i = 0; i < 40; ++i) {
    const double angle = (0.2 + 0.1 * (i % 11) / 10) * pi / 180;
    const double column0 = 10.0 * (i % 41);
    const double row0 = 7.5 * ((i * 7) % 41);
    const double west = 3500 + 2.5 * (i % 8);
    const double north = 5800 - 2.0 * (i / 8);
    // The sheet's corners as km offsets from its upper-left one.
    const double offsets[4][2] = {{0, 0}, {0, -2}, {2.5, 0}, {2.5, -2}};
    std::array<PointTexts, 4> points;
    for (int k = 0; k < 4; ++k) {
      double dx = offsets[k][0] * 1000;
      double dy = offsets[k][1] * 1000;
      double column = column0 +
                      (dx * std::cos(angle) + dy * std::sin(angle)) / 2.5 +
                      noise();
      double row =
          row0 + (dx * std::sin(angle) - dy * std::cos(angle)) / 2.5 + noise();
      double misread = i == 17 && k == 2 ? 0.030 : 0;
      points[k] = {fixed(west + offsets[k][0] + misread, 3),
                   fixed(north + offsets[k][1], 3), fixed(column, 2),
                   fixed(row, 2)};
    }
    folder.write(batch_sheet(i) + ".tab", registration_line(points) + "\r\n");
    list += batch_sheet(i) + "\r\n";
  }
  folder.write("shift.txt", "");
  folder.write("batch.txt", list);
}

TEST(FitBatch, FixesEverySheetButTheOneWithAWrongPoint) {
  TestFolder folder;
  write_scanned_batch(folder);
  // The older world files: every sheet is off.
  RunResult check = run_korveld(folder, "", {"--check", "batch.txt"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.screen.find("40 sheets: 0 ok, 40 flagged, 0 failed\r\n"),
            std::string::npos)
      << check.screen;

  RunResult fit = run_korveld(folder, "", {"--fit", "batch.txt"});
  EXPECT_EQ(fit.status, 1);
  EXPECT_NE(fit.screen.find("39 sheets converted, 1 not written, 0 failed:\r\n"
                            "  S1018     not written  fit max 3.06 px  "
                            "inconsistent\r\n"),
            std::string::npos)
      << fit.screen;
  EXPECT_FALSE(folder.read("S1018.TFW"));

  // The fitted world files: only the sheet with the wrong point is off,
  // and the point is named there alone, not on sheets whose noise lets a
  // point stand out.
  RunResult refit = run_korveld(folder, "", {"--check", "--fit", "batch.txt"});
  EXPECT_EQ(refit.status, 1);
  EXPECT_NE(refit.screen.find("40 sheets: 39 ok, 1 flagged, 0 failed\r\n"),
            std::string::npos)
      << refit.screen;
  EXPECT_NE(refit.screen.find("\r\nS1018     flagged  max 3.06 px  rotation "
                              "0.252 deg  residual inconsistent  point 3?\r\n"),
            std::string::npos)
      << refit.screen;
  EXPECT_EQ(refit.screen.find("?\r\n"), refit.screen.rfind("?\r\n"));
}

// ---- the example batch, read by GDAL -----------------------------------

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr const char* kNoGdal =
    "the build machine's GDAL (Linux) cannot be started from Windows";
#else
constexpr const char* kNoGdal =
    "GDAL's gdalinfo and gdal_create are not "
    "installed";
#endif

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The numbers of a text's lines, each read as the nearest double.
std::vector<double> line_values(const std::string& text) {
  std::vector<double> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    values.push_back(std::strtod(line.c_str(), nullptr));
  }
  return values;
}

TEST(FitExamples, GdalPlacesEachScanByItsFittedWorldFile) {
  const std::string gdalinfo = find_program("gdalinfo");
  const std::string gdal_create = find_program("gdal_create");
  if (gdalinfo.empty() || gdal_create.empty()) GTEST_SKIP() << kNoGdal;
  TestFolder folder;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(KORVELD_EXAMPLES)) {
    if (entry.is_regular_file()) {
      folder.write(entry.path().filename().string(), read_file(entry.path()));
    }
  }
  const std::vector<std::string> sheets = {"K3120001", "K3120002", "L4050003",
                                           "L4050004", "M5200101", "K3140009"};
  for (const std::string& sheet : sheets) {
    ASSERT_EQ(run_program(
                  gdal_create, folder, "",
                  {"-q", "-of", "GTiff", "-outsize", "8", "8", sheet + ".tif"})
                  .status,
              0);
  }
  RunResult run = run_korveld(folder, "", {"--fit", "sheets.txt"});
  ASSERT_EQ(run.status, 1) << "K3130017's points disagree";
  EXPECT_FALSE(folder.read("K3130017.TFW"));
  for (const std::string& sheet : sheets) {
    SCOPED_TRACE(sheet);
    std::vector<double> world = line_values(*folder.read(sheet + ".TFW"));
    ASSERT_EQ(world.size(), 6u);
    RunResult info =
        run_program(gdalinfo, folder, "", {"-json", sheet + ".tif"});
    ASSERT_EQ(info.status, 0);
    nlohmann::json described = nlohmann::json::parse(
        info.screen.substr(info.screen.find('{')), nullptr, false);
    ASSERT_TRUE(described.contains("geoTransform")) << info.screen;
    std::vector<double> gt = described["geoTransform"];
    // GDAL's origin is the outer corner of the upper-left pixel, half a
    // pixel from the world file's centre.
    const double a = world[0], d = world[1], b = world[2], e = world[3];
    const double expected[6] = {world[4] - (a + b) / 2, a, b,
                                world[5] - (d + e) / 2, d, e};
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(gt[i], expected[i],
                  1e-12 * std::max(1.0, std::fabs(expected[i])))
          << i;
    }
  }
}

}  // namespace
}  // namespace korveld::testing

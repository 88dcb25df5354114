// korveld --fit run on small fixtures: each world file from the fit of its
// four points, a sheet whose fit may not be written keeping its earlier
// world file with a line that says why, and --check --fit checking the
// fitted world files.
#include <gtest/gtest.h>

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
class Fit : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("shift.txt", "");
    folder_.write("A1.tab", sheet_registration(3456.789, 5678.901) + "\r\n");
    folder_.write("B2.tab", sheet_registration(1234.5, 2345.25) + "\r\n");
  }
  TestFolder folder_;
};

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

TEST_F(Fit, AddsTheShift) {
  folder_.write("shift.txt", "\"A1\",-7.25,12.5\r\n");
  folder_.write("list.txt", "A1");
  RunResult run = run_korveld(folder_, "", {"--fit", "list.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder_.read("A1.TFW"),
            fitted_world_file("3456801.5", "5678893.75"));
}

TEST_F(Fit, ASheetWhoseFitMayNotBeWrittenKeepsItsWorldFile) {
  // Point 4 100 m east: the fit leaves a quarter of it, 25 m, at each
  // point, 9.52 of the fit's 2.625 m columns.
  folder_.write("C3.tab", with_slice(sheet_registration(3456.789, 5678.901), 4,
                                     Slice::kX, "3457.889") +
                              "\r\n");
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

TEST_F(Fit, ToleranceDecidesWhetherPointsDisagree) {
  folder_.write("C3.tab", with_slice(sheet_registration(3456.789, 5678.901), 4,
                                     Slice::kX, "3457.889") +
                              "\r\n");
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
  folder_.write("C3.tab", with_slice(sheet_registration(3456.789, 5678.901), 4,
                                     Slice::kX, "3457.889") +
                              "\r\n");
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

}  // namespace
}  // namespace korveld::testing

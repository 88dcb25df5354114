// korveld --check --points on small fixtures: a NAME.points file beside the
// table of every flagged sheet, written as a world file is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

// An empty shift list, the faultless A1 and C3 with its point 4 100 m east.
class Points : public ::testing::Test {
 protected:
  void SetUp() override {
    write_files(folder_, {{"shift.txt", ""},
                          {"A1.tab", kTableA1},
                          {"C3.tab", kTableA1Point4East}});
  }
  TestFolder folder_;
};

// C3's points under its older world file: point 4 40 pixels east.
constexpr std::string_view kC3Points =
    "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\r\n"
    "3456789,5678901,0.5,-0.5,1,0,0,0\r\n"
    "3456789,5677901,0.5,-400.5,1,0,0,0\r\n"
    "3457789,5678901,400.5,-0.5,1,0,0,0\r\n"
    "3457889,5677901,400.5,-400.5,1,-40,0,40\r\n";

TEST_F(Points, AreWrittenBesideEachFlaggedSheetsTable) {
  folder_.write("list.txt", "A1,C3");
  folder_.write("C3.points", "earlier points");
  RunResult run = run_korveld(folder_, "", {"--check", "--points", "list.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.screen.find("C3        flagged"), std::string::npos)
      << run.screen;
  EXPECT_EQ(folder_.read("C3.points"), std::string(kC3Points));
  EXPECT_EQ(folder_.entries(),
            (std::vector<std::string>{"A1.tab", "C3.points", "C3.tab",
                                      "list.txt", "shift.txt"}))
      << "none for the sheet that is ok, and no temporary left";
}

TEST_F(Points, NeverReplaceTheList) {
  folder_.write("C3.points", "A1,C3");
  RunResult run =
      run_korveld(folder_, "", {"--check", "--points", "C3.points"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.screen.find("C3        failed   55 File already open: "
                            "C3.points\r\n"),
            std::string::npos)
      << run.screen;
  EXPECT_EQ(folder_.read("C3.points"), "A1,C3");
}

TEST_F(Points, NeedTheCheck) {
  folder_.write("list.txt", "A1,C3");
  RunResult run = run_korveld(folder_, "", {"--points", "list.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(
      folder_.entries(),
      (std::vector<std::string>{"A1.tab", "C3.tab", "list.txt", "shift.txt"}));
}

}  // namespace
}  // namespace korveld::testing

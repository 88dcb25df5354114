// korveld --keep-going run on small fixtures: a sheet that fails is
// reported as the default run reports its error, the run goes on with the
// next sheet, and the summary at the end names every failed sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

// An empty shift list and the registration tables of A1 and B2.
class KeepGoing : public SheetFolderTest {};

TEST_F(KeepGoing, ReportsAFailedSheetAndConvertsTheRest) {
  folder_.write("list.txt", "A1,C3,B2");
  folder_.write("C3.TFW", "earlier world file");
  RunResult run = run_korveld(folder_, "", {"--keep-going", "list.txt"});
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("C3") +
                            report("File not found", "0112") +
                            echo_lines("B2") +
                            "2 sheets converted, 1 failed:\r\n"
                            "  C3  53 File not found: C3.tab\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(folder_.read("A1.TFW"), world_file(" 3456789.00", " 5678901.00"));
  EXPECT_EQ(folder_.read("B2.TFW"), world_file(" 1234500.00", " 2345250.00"));
  EXPECT_EQ(folder_.read("C3.TFW"), "earlier world file");
}

TEST_F(KeepGoing, KeepsTheEarlierWorldFileOfASheetThatFailsLater) {
  folder_.write("list.txt", "A1,B2");
  folder_.write("A1.tab", "");
  folder_.write("A1.TFW", "earlier world file");
  RunResult run = run_korveld(folder_, "", {"--keep-going", "list.txt"});
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            report("Input past end of file", "02F8") +
                            echo_lines("B2") +
                            "1 sheet converted, 1 failed:\r\n"
                            "  A1  62 Input past end of file: A1.tab\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(folder_.read("A1.TFW"), "earlier world file");
  EXPECT_EQ(folder_.entries(),
            (std::vector<std::string>{"A1.TFW", "A1.tab", "B2.TFW", "B2.tab",
                                      "list.txt", "shift.txt"}))
      << "no temporary file is left";
}

TEST_F(KeepGoing, WithoutAFailureEndsWithStatus0) {
  folder_.write("list.txt", "A1,B2");
  RunResult run = run_korveld(folder_, "", {"--keep-going", "list.txt"});
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("B2") +
                            "2 sheets converted, 0 failed\r\n");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace korveld::testing

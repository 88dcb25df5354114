// korveld --keep-going run on small fixtures: a sheet that fails is
// reported as the default run reports its error, the run goes on with the
// next sheet, and the summary at the end names every failed sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

const std::string kListScreen = screen_start("list.txt", " 1 ");
const std::vector<std::string> kKeepGoing = {"--keep-going", "list.txt"};

// Each run leaves no temporary file behind.
std::vector<RunCase> keep_going_cases() {
  return {
      {"ReportsAFailedSheetAndConvertsTheRest",
       sheet_folder(
           {{"list.txt", "A1,C3,B2"}, {"C3.TFW", "earlier world file"}}),
       "",
       kListScreen + echo_lines("A1") + echo_lines("C3") +
           report("File not found", "0112") + echo_lines("B2") +
           "2 sheets converted, 1 failed:\r\n"
           "  C3  53 File not found: C3.tab\r\n",
       1,
       {{"A1.TFW", kWorldFileA1}, {"B2.TFW", kWorldFileB2}},
       kKeepGoing},
      {"KeepsTheEarlierWorldFileOfASheetThatFailsLater",
       sheet_folder({{"list.txt", "A1,B2"},
                     {"A1.tab", ""},
                     {"A1.TFW", "earlier world file"}}),
       "",
       kListScreen + echo_lines("A1") +
           report("Input past end of file", "02F8") + echo_lines("B2") +
           "1 sheet converted, 1 failed:\r\n"
           "  A1  62 Input past end of file: A1.tab\r\n",
       1,
       {{"B2.TFW", kWorldFileB2}},
       kKeepGoing},
      {"WithoutAFailureEndsWithStatus0",
       sheet_folder({{"list.txt", "A1,B2"}}),
       "",
       kListScreen + echo_lines("A1") + echo_lines("B2") +
           "2 sheets converted, 0 failed\r\n",
       0,
       {{"A1.TFW", kWorldFileA1}, {"B2.TFW", kWorldFileB2}},
       kKeepGoing},
  };
}

INSTANTIATE_TEST_SUITE_P(KeepGoing, WholeRun,
                         ::testing::ValuesIn(keep_going_cases()), CaseName());

}  // namespace
}  // namespace korveld::testing

// The whole program run in a temporary folder: transcript, exit status and
// files, byte for byte.
#include <gtest/gtest.h>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("shift.txt", "");
    folder_.write("A1.tab", sheet_registration(3456.789, 5678.901) + "\r\n");
    folder_.write("B2.tab", sheet_registration(1234.5, 2345.25) + "\r\n");
  }
  TestFolder folder_;
};

TEST_F(EndToEnd, ConvertsEverySheetOfTheList) {
  folder_.write("list.txt", "A1\r\nB2\r\n");
  RunResult run = run_korveld(folder_, "list.txt\r\n");
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("B2"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder_.read("A1.TFW"), world_file(" 3456789.00", " 5678901.00"));
  EXPECT_EQ(folder_.read("B2.TFW"), world_file(" 1234500.00", " 2345250.00"));
  EXPECT_EQ(folder_.entries(),
            (std::vector<std::string>{"A1.TFW", "A1.tab", "B2.TFW", "B2.tab",
                                      "list.txt", "shift.txt"}));
}

TEST_F(EndToEnd, EmptyListConvertsNothing) {
  folder_.write("list.txt", "");
  RunResult run = run_korveld(folder_, "list.txt\n");
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 "));
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(folder_.exists("A1.TFW"));
}

TEST_F(EndToEnd, MissingRegistrationTableEndsTheRunAfterItsEchoLines) {
  folder_.write("list.txt", "A1,C3,B2");
  RunResult run = run_korveld(folder_, "list.txt\n");
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("C3") +
                            report("File not found", "0112"));
  EXPECT_EQ(run.status, 53);
  EXPECT_EQ(folder_.read("A1.TFW"), world_file(" 3456789.00", " 5678901.00"));
  EXPECT_FALSE(folder_.exists("C3.TFW"));
  EXPECT_FALSE(folder_.exists("B2.TFW"));
  EXPECT_EQ(folder_.entries().size(), 5u) << "no temporary file is left";
}

TEST_F(EndToEnd, FailureAfterOpeningTheWorldFileKeepsTheEarlierOne) {
  folder_.write("A1.TFW", "earlier world file");
  folder_.write("A1.tab", "");
  folder_.write("list.txt", "A1");
  RunResult run = run_korveld(folder_, "list.txt\n");
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            report("Input past end of file", "02F8"));
  EXPECT_EQ(run.status, 62);
  EXPECT_EQ(folder_.read("A1.TFW"), "earlier world file");
  EXPECT_EQ(folder_.entries(),
            (std::vector<std::string>{"A1.TFW", "A1.tab", "B2.tab",
                                      "list.txt", "shift.txt"}));
}

TEST_F(EndToEnd, SuccessfulRunReplacesAnEarlierWorldFile) {
  folder_.write("A1.TFW", std::string(2000, 'x'));
  folder_.write("list.txt", "A1");
  RunResult run = run_korveld(folder_, "list.txt\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder_.read("A1.TFW"), world_file(" 3456789.00", " 5678901.00"));
}

TEST_F(EndToEnd, MissingShiftListEndsTheRunAfterThePrompt) {
  ::unlink(folder_.path_of("shift.txt").c_str());
  folder_.write("list.txt", "A1");
  RunResult run = run_korveld(folder_, "list.txt\n");
  EXPECT_EQ(run.screen, std::string(kPrompt) + "list.txt\r\n" +
                            report("File not found", "0112"));
  EXPECT_EQ(run.status, 53);
}

TEST_F(EndToEnd, MissingListFile) {
  RunResult run = run_korveld(folder_, "nolist.txt\n");
  EXPECT_EQ(run.screen, screen_start("nolist.txt", " 1 ") +
                            report("File not found", "0112"));
  EXPECT_EQ(run.status, 53);
}

TEST_F(EndToEnd, ListInAMissingFolder) {
  RunResult run = run_korveld(folder_, "nodir\\list.txt\n");
  EXPECT_EQ(run.screen, screen_start("nodir\\list.txt", " 1 ") +
                            report("Path not found", "0112"));
  EXPECT_EQ(run.status, 76);
}

TEST_F(EndToEnd, EndOfInputBeforeTheTypedLine) {
  RunResult run = run_korveld(folder_, "");
  EXPECT_EQ(run.screen,
            std::string(kPrompt) + report("Input past end of file", "0330"));
  EXPECT_EQ(run.status, 62);
}

TEST_F(EndToEnd, EmptyTypedNameIsABadFileName) {
  RunResult run = run_korveld(folder_, "\n");
  EXPECT_EQ(run.screen, screen_start("", " 1 ") +
                            report("Bad file name or number", "0112"));
  EXPECT_EQ(run.status, 52);
}

TEST_F(EndToEnd, TypedLineKeepsItsFirstItemOnly) {
  folder_.write("list.txt", "A1");
  RunResult run = run_korveld(folder_, "  list.txt  , more\r\n");
  EXPECT_EQ(run.screen,
            screen_start("  list.txt  , more", " 1 ") + echo_lines("A1"));
  EXPECT_EQ(run.status, 0);
}

TEST_F(EndToEnd, ListNamedOnTheCommandLine) {
  folder_.write("list.txt", "A1");
  RunResult run = run_korveld(folder_, "", {"list.txt"});
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1"));
  EXPECT_EQ(run.status, 0);
}

TEST_F(EndToEnd, HelpAndVersionWriteNoFiles) {
  RunResult help = run_korveld(folder_, "", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.screen.find("Usage: korveld [--sync] [LIST]"),
            std::string::npos);
  RunResult version = run_korveld(folder_, "", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.screen.rfind("korveld ", 0), 0u);
  EXPECT_EQ(folder_.entries().size(), 3u);
}

TEST_F(EndToEnd, TwoArgumentsAreAUsageError) {
  folder_.write("list.txt", "A1");
  RunResult run = run_korveld(folder_, "", {"list.txt", "other.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.screen, "");  // the usage goes to standard error
  EXPECT_FALSE(folder_.exists("A1.TFW"));
}

TEST_F(EndToEnd, No87ValueIsShownAtStartUp) {
  folder_.write("list.txt", "");
  RunResult shown =
      run_korveld(folder_, "list.txt\n", {}, {"NO87=  no coprocessor"});
  EXPECT_EQ(shown.screen,
            "  no coprocessor\r\n" + screen_start("list.txt", " 1 "));
  RunResult blank = run_korveld(folder_, "list.txt\n", {}, {"NO87=   "});
  EXPECT_EQ(blank.screen, screen_start("list.txt", " 1 "));
}

TEST_F(EndToEnd, NamesResolveIgnoringLetterCase) {
  folder_.write("list.txt", "a1");
  RunResult run = run_korveld(folder_, "LIST.TXT\n");
  EXPECT_EQ(run.screen, screen_start("LIST.TXT", " 1 ") + echo_lines("a1"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder_.read("a1.TFW"), world_file(" 3456789.00", " 5678901.00"));
}

TEST_F(EndToEnd, ExistingWorldFileIsReplacedUnderItsOwnName) {
  folder_.write("a1.tfw", "old");
  folder_.write("list.txt", "A1");
  RunResult run = run_korveld(folder_, "list.txt\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder_.read("a1.tfw"), world_file(" 3456789.00", " 5678901.00"));
  EXPECT_FALSE(folder_.exists("A1.TFW"));
}

TEST_F(EndToEnd, BadSheetNameIsReported) {
  folder_.write("list.txt", "A+1");
  RunResult run = run_korveld(folder_, "list.txt\n");
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A+1") +
                            report("Bad file name", "0112"));
  EXPECT_EQ(run.status, 64);
}

TEST_F(EndToEnd, ListOfMoreThan5000NamesConvertsTheFirst5000) {
  std::string list;
  for (int i = 0; i < 5001; ++i) list += "A1\r\n";
  list.replace(list.size() - 4, 2, "C3");  // the 5001st would fail
  folder_.write("list.txt", list);
  RunResult run = run_korveld(folder_, "list.txt\n");
  EXPECT_EQ(run.status, 0);
  std::string expected = screen_start("list.txt", " 1 ");
  for (int i = 0; i < 5000; ++i) expected += echo_lines("A1");
  EXPECT_EQ(run.screen, expected);
}

}  // namespace
}  // namespace korveld::testing

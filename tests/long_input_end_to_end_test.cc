// Whole runs over inputs longer than the longest string: a list field, a
// registration line and a typed name keep their first 32767 bytes.
#include <gtest/gtest.h>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

constexpr std::size_t kLongestString = 32767;

// Compared with == so that a failure does not print the long texts.
#define EXPECT_SAME_TEXT(actual, expected) \
  EXPECT_TRUE((actual) == (expected))      \
      << "lengths " << (actual).size() << " and " << (expected).size()

class LongInput : public ::testing::Test {
 protected:
  void SetUp() override { folder_.write("shift.txt", ""); }
  TestFolder folder_;
};

TEST_F(LongInput, ALongListFieldIsShownCutAndFailsAtTheJoin) {
  folder_.write("list.txt", std::string(100'000, 'L') + "\r\nA1\r\n");
  RunResult run = run_korveld(folder_, "list.txt\n");
  EXPECT_SAME_TEXT(run.screen, screen_start("list.txt", " 1 ") +
                                   std::string(kLongestString, 'L') + "\r\n" +
                                   report("Illegal function call", "03A4"));
  EXPECT_EQ(run.status, 5);
}

// 32,764 bytes and ".tab" are one byte too many for a string: that sheet
// fails, and a run that keeps going goes on.
TEST_F(LongInput, AListFieldTooLongForItsFilesFailsOnlyItsSheet) {
  const std::string name(kLongestString - 3, 'L');
  folder_.write("A1.tab", sheet_registration(3456.789, 5678.901) + "\r\n");
  folder_.write("list.txt", "A1\r\n" + name + "\r\nA1\r\n");

  RunResult kept_going = run_korveld(folder_, "", {"--keep-going", "list.txt"});
  EXPECT_SAME_TEXT(kept_going.screen,
                   screen_start("list.txt", " 1 ") + echo_lines("A1") + name +
                       "\r\n" + report("Illegal function call", "03A4") +
                       echo_lines("A1") +
                       "2 sheets converted, 1 failed:\r\n  " + name +
                       "  5 Illegal function call\r\n");
  EXPECT_EQ(kept_going.status, 1);

  RunResult checked = run_korveld(folder_, "", {"--check", "list.txt"});
  const std::string ok =
      "A1        ok       max 0.00 px  rotation 0.000 deg\r\n";
  EXPECT_SAME_TEXT(checked.screen,
                   std::string(kPrompt) + "list.txt\r\n" + ok + name +
                       "  failed   5 Illegal function call\r\n" + ok +
                       "A1        listed 2 times\r\n"
                       "3 sheets: 2 ok, 0 flagged, 1 failed\r\n");
  EXPECT_EQ(checked.status, 1);
}

TEST_F(LongInput, ALongRegistrationLineKeepsItsControlPoints) {
  // The line has no line end: it runs to the end of the file.
  folder_.write("A1.tab", sheet_registration(3456.789, 5678.901) +
                              std::string(300'000, '9'));
  folder_.write("list.txt", "A1\r\n");
  RunResult run = run_korveld(folder_, "list.txt\n");
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder_.read("A1.TFW"), world_file(" 3456789.00", " 5678901.00"));
}

// Its DOS short form, NNNNNNNN.NNN, names no file.
TEST_F(LongInput, ALongTypedNameIsEchoedCut) {
  RunResult run = run_korveld(folder_, std::string(100'000, 'n') + "\r\n");
  EXPECT_SAME_TEXT(run.screen,
                   screen_start(std::string(kLongestString, 'n'), " 1 ") +
                       report("File not found", "0112"));
  EXPECT_EQ(run.status, 53);
}

}  // namespace
}  // namespace korveld::testing

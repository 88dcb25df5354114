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

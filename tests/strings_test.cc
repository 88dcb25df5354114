// String operations on byte strings, with their errors.
#include "runtime/strings.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"
#include "tests/support/raised.h"

namespace korveld {
namespace {

using testing::raised;

// Built from a braced list so that the leading NUL counts as a byte; a string literal passed as a
// C string would end there and give an empty string. The other bytes catch code that treats 0x1A,
// a byte with its high bit set or a space specially.
const std::string kBytes{'\0', '\x1A', '\xFF', 'A', ' '};

TEST(LeftPart, TakesUpToCountBytes) {
  struct Case {
    std::string text;
    int count;
    std::string result;
  };
  // A count above the length is clipped to the text, and 0 gives an empty string. The kBytes row
  // shows that a NUL inside the counted part does not end the result.
  const Case cases[] = {
      {"ABCDE", 4, "ABCD"},  {"AB", 4, "AB"},
      {"AB", 2, "AB"},       {"AB", 0, ""},
      {"", 3, ""},           {"", 0, ""},
      {"ABC", 32767, "ABC"}, {kBytes, 3, kBytes.substr(0, 3)},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(left_part(test.text, test.count), test.result)
        << test.text << ' ' << test.count;
  }
}

TEST(MidPart, TakesUpToCountBytesFromAPosition) {
  struct Case {
    std::string text;
    int start;
    int count;
    std::string result;
  };
  // Positions start at 1, so start 2 on kBytes matches substr(1, 3). A start past the end, such as
  // 4 on "ABC", gives an empty string and raises nothing.
  const Case cases[] = {
      {"ABC", 4, 2, ""},      {"ABC", 2, 10, "BC"},
      {"ABC", 1, 2, "AB"},    {"ABC", 3, 1, "C"},
      {"ABC", 2, 0, ""},      {"ABC", 1, 3, "ABC"},
      {"ABC", 3, 32767, "C"}, {"ABC", 32767, 1, ""},
      {"", 1, 1, ""},         {kBytes, 2, 3, kBytes.substr(1, 3)},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(mid_part(test.text, test.start, test.count), test.result)
        << test.text << ' ' << test.start << ' ' << test.count;
  }
}

TEST(MidPart, ReturnsAViewIntoItsText) {
  std::string line = "0123456789";
  // Position 4 is offset 3, hence data() + 3 below. The text is a named variable because the view
  // points into it and must not outlive it.
  std::string_view part = mid_part(line, 4, 3);
  EXPECT_EQ(part.data(), line.data() + 3);
  EXPECT_EQ(part, "345");
}

TEST(Join, PutsOneStringAfterTheOther) {
  EXPECT_EQ(join("A1", ".tab"), "A1.tab");
  EXPECT_EQ(join("", ""), "");
  EXPECT_EQ(join("", "B"), "B");
  EXPECT_EQ(join(kBytes, kBytes), kBytes + kBytes);
  // 16383 + 16384 = 32767 bytes, the longest result that join accepts here; the error cases below
  // go one byte further.
  std::string half(16383, 'a');
  EXPECT_EQ(join(half, half + "b").size(), 32767u);
  EXPECT_EQ(join(std::string(32767, 'a'), "").size(), 32767u);
}

TEST(TrimRight, RemovesOnlyTrailingSpaces) {
  struct Case {
    std::string text;
    std::string result;
  };
  // Only the space byte is trimmed: a tab, a line end, a NUL and 0xA0 each stop the trimming. The
  // rows with a NUL give explicit lengths, since a plain literal would be cut at it.
  const Case cases[] = {
      {"  A  ", "  A"},
      {"   ", ""},
      {"", ""},
      {"A", "A"},
      {"A\t", "A\t"},
      {"A \r\n", "A \r\n"},
      {std::string("A \0", 3), std::string("A \0", 3)},
      {std::string("A\0  ", 4), std::string("A\0", 2)},
      {"A\xA0", "A\xA0"},
      {" 2.5", " 2.5"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(trim_right(test.text), test.result) << '"' << test.text << '"';
  }
}

TEST(CharString, IsTheOneByteOfACode) {
  EXPECT_EQ(char_string(26), "\x1A");
  EXPECT_EQ(char_string(0), std::string(1, '\0'));
  EXPECT_EQ(char_string(65), "A");
  EXPECT_EQ(char_string(255), "\xFF");
}

TEST(StringOperations, RaiseIllegalFunctionCall) {
  std::string longest(32767, 'a');
  struct Case {
    const char* operation;
    void (*call)(const std::string& longest);
  };
  // The row with start 5 and count -1 shows that a bad count raises even where the start alone
  // would give an empty string. The last row joins 16384 + 16384 = 32768 bytes, one more than the
  // limit.
  const Case cases[] = {
      {"left_part(\"AB\", -1)",
       [](const std::string&) { left_part("AB", -1); }},
      {"left_part(\"\", -32768)",
       [](const std::string&) { left_part("", -32768); }},
      {"mid_part(\"ABC\", 0, 1)",
       [](const std::string&) { mid_part("ABC", 0, 1); }},
      {"mid_part(\"ABC\", -1, 1)",
       [](const std::string&) { mid_part("ABC", -1, 1); }},
      {"mid_part(\"ABC\", 1, -1)",
       [](const std::string&) { mid_part("ABC", 1, -1); }},
      {"mid_part(\"ABC\", 5, -1)",
       [](const std::string&) { mid_part("ABC", 5, -1); }},
      {"char_string(256)", [](const std::string&) { char_string(256); }},
      {"char_string(-1)", [](const std::string&) { char_string(-1); }},
      {"join(32767, \"b\")", [](const std::string& text) { join(text, "b"); }},
      {"join(\"b\", 32767)", [](const std::string& text) { join("b", text); }},
      {"join(32767, 32767)", [](const std::string& text) { join(text, text); }},
      {"join(16384, 16384)",
       [](const std::string& text) {
         join(text.substr(0, 16384), text.substr(0, 16384));
       }},
  };
  for (const Case& test : cases) {
    // The rows are plain function pointers and can capture nothing, so the long string is passed
    // in as an argument.
    RuntimeError error = raised([&] { test.call(longest); });
    EXPECT_EQ(error.number(), 5) << test.operation;
    EXPECT_EQ(error.site(), ErrorSite::kStringOperation) << test.operation;
  }
}

}  // namespace
}  // namespace korveld

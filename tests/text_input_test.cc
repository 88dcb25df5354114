// Input statements: comma-separated fields and whole lines from a file, and
// the typed answer to the prompt.
#include "runtime/text_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/channels.h"
#include "runtime/errors.h"
#include "runtime/file_system_wrapper.h"
#include "runtime/real_arith.h"
#include "runtime/strings.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/raised.h"

namespace korveld::testing {
namespace {

using Fields = std::vector<std::string>;

class TextInputTest : public ::testing::Test {
 protected:
  ~TextInputTest() override { channels_.close_all_channels(RunEnd::kFailed); }

  // Channel 1 open on a file in memory holding `bytes`.
  Channel& file(std::string_view bytes) {
    channels_.close_channel(1);
    files_.memory().add_file("data.txt", std::string(bytes));
    channels_.open_channel("data.txt", 1, kDefaultRecordLength,
                           ChannelMode::kInput);
    return channels_.select_input(1);
  }
  // Every string field of `bytes`, read while the file has data, as the
  // sheet loop reads its list.
  Fields string_fields(std::string_view bytes) {
    file(bytes);
    Fields fields;
    while (!channels_.at_end_of_file(1)) {
      fields.emplace_back();
      read_string_field(channels_.select_input(1), fields.back());
    }
    return fields;
  }
  // Every name of a list that holds `bytes`, read as the sheet loop reads
  // them.
  Fields list_names(std::string_view bytes) {
    file(bytes);
    Fields names;
    while (!channels_.at_end_of_file(1)) {
      names.emplace_back();
      read_list_name(channels_.select_input(1), names.back());
    }
    return names;
  }
  // Every line of `bytes`, read while the file has data.
  Fields lines(std::string_view bytes) {
    file(bytes);
    Fields lines;
    while (!channels_.at_end_of_file(1)) {
      lines.emplace_back();
      read_line(channels_.select_input(1), lines.back());
    }
    return lines;
  }

  // The same, each line lent by read_line_view().
  Fields lent_lines(std::string_view bytes) {
    file(bytes);
    Fields lines;
    std::string scratch;
    while (!channels_.at_end_of_file(1)) {
      lines.emplace_back(read_line_view(channels_.select_input(1), scratch));
    }
    return lines;
  }

  FakeFileSystem files_;
  Console console_{files_};
  Channels channels_{files_, console_};
};

// ---- String fields --------------------------------------------------------

struct FieldCase {
  std::string bytes;
  Fields fields;
};

const FieldCase kStringFields[] = {
    {"A1", {"A1"}},
    {"A1,B2", {"A1", "B2"}},
    {"A1\r\nB2\r\n", {"A1", "B2"}},
    {"A1\rB2\r", {"A1", "B2"}},
    {"A1\r\n\r\nB2", {"A1", "", "B2"}},
    {"A1,,B2", {"A1", "", "B2"}},
    {"A1,", {"A1"}},
    {"A1,\r\nB2", {"A1", "", "B2"}},
    // Spaces: skipped before a field, dropped after an unquoted one.
    {"   A1", {"A1"}},
    {"  A1  ,  B2  \r\n  C3", {"A1", "B2", "C3"}},
    {"A 1 , B\t2", {"A 1", "B\t2"}},
    {"\tA1", {"\tA1"}},
    {"A1   \r\nB2", {"A1", "B2"}},
    // Quoted fields keep commas and spaces, and end at the closing quote.
    {"\"A, B \",x", {"A, B ", "x"}},
    {"  \"  lead\"", {"  lead"}},
    {"\"A1  \"  ,B2", {"A1  ", "B2"}},
    {"\"A1\"\r\nB2", {"A1", "B2"}},
    {"\"A1\"B2,C3", {"A1", "B2", "C3"}},
    {"\"\",B2", {"", "B2"}},
    {"\"line\r\nend\"", {"line\r\nend"}},
    {"\"open, to the end  ", {"open, to the end  "}},
    {"A\"B\",C", {"A\"B\"", "C"}},
    // A line feed alone is dropped, with further ones and a CR after them,
    // and the field goes on.
    {"A\nB,C", {"AB", "C"}},
    {"A\n\n\nB", {"AB"}},
    {"A\n\rB", {"AB"}},
    {"A\n\r\nB", {"AB"}},
    {"A1\nB2\n", {"A1B2"}},
    {"A1\r\n\nB2", {"A1", "B2"}},
    // Zero bytes are dropped.
    {std::string{'A', '\0', '1', ',', '\0', 'B', '2'}, {"A1", "B2"}},
    {std::string("\0\0", 2), {""}},
    // Byte 1Ah ends the data.
    {"A1\x1AZ2,Z3", {"A1"}},
    {"A1,B2\x1A,C3", {"A1", "B2"}},
    {"\"A1\x1AZ2\",Z3", {"A1"}},
};

TEST_F(TextInputTest, ReadsStringFields) {
  for (const FieldCase& test : kStringFields) {
    EXPECT_EQ(string_fields(test.bytes), test.fields) << test.bytes;
  }
}

// A list's names: a line feed ends a name as CR LF does.
const FieldCase kListNames[] = {
    {"A1\nB2\n", {"A1", "B2"}},       {"A\nB,C", {"A", "B", "C"}},
    {"A\n\n\nB", {"A", "", "", "B"}}, {"A\n\rB", {"A", "", "B"}},
    {"A\n\r\nB", {"A", "", "B"}},     {"A1\r\n\nB2", {"A1", "", "B2"}},
    {"A1  \n  B2", {"A1", "B2"}},     {"\"A1\"\n\"B2\"\n", {"A1", "B2"}},
    {"\"A1\"  \nB2", {"A1", "B2"}},   {"\"line\nend\"", {"line\nend"}},
    {"A1\nB2\x1A\nC3", {"A1", "B2"}},
};

TEST_F(TextInputTest, ALineFeedEndsAListName) {
  for (const FieldCase& test : kListNames) {
    EXPECT_EQ(list_names(test.bytes), test.fields) << test.bytes;
  }
}

// Without a line feed alone, a list reads as string fields, byte for byte.
TEST_F(TextInputTest, AListWithoutLoneLineFeedsReadsAsStringFields) {
  for (const FieldCase& test : kStringFields) {
    bool lone_line_feed = false;
    for (std::size_t at = 0; at < test.bytes.size(); ++at) {
      if (test.bytes[at] == '\n' && (at == 0 || test.bytes[at - 1] != '\r')) {
        lone_line_feed = true;
      }
    }
    if (lone_line_feed) continue;
    EXPECT_EQ(list_names(test.bytes), test.fields) << test.bytes;
  }
}

TEST_F(TextInputTest, AFieldIsNotLimitedTo255Bytes) {
  std::string long_field;
  for (int i = 0; i < 1000; ++i)
    long_field.push_back(static_cast<char>('a' + i % 26));
  for (std::size_t length : {255u, 256u, 511u, 512u, 513u, 1000u}) {
    std::string field = long_field.substr(0, length);
    EXPECT_EQ(string_fields(field + "," + field + "\r\nx"),
              (Fields{field, field, "x"}))
        << length;
    EXPECT_EQ(string_fields("\"" + field + "\""), Fields{field}) << length;
  }
}

// A field is taken a run of plain bytes at a time; the bytes that end a run
// (a zero byte, spaces before the field's end, 1Ah) keep their rules where
// they meet the end of the 512-byte buffer.
TEST_F(TextInputTest, AFieldKeepsItsRulesAcrossTheBuffersEnd) {
  for (std::size_t length : {1u, 509u, 510u, 511u, 512u, 513u, 1400u}) {
    const std::string field(length, 'f');
    EXPECT_EQ(string_fields(field + std::string("\0g,h", 4)),
              (Fields{field + "g", "h"}))
        << length;
    EXPECT_EQ(string_fields(field + "  \r\nh"), (Fields{field, "h"})) << length;
    EXPECT_EQ(string_fields(field + " g ,h"), (Fields{field + " g", "h"}))
        << length;
    EXPECT_EQ(string_fields(field + "\x1Ag,h"), Fields{field}) << length;
  }
}

// ---- A field whole in the buffer and the same field byte by byte ---------

// A host that hands over at most one byte per read, so that no field lies
// whole in a channel's buffer and every field is scanned byte by byte.
class OneByteReads final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  long read(int handle, char* buffer, std::size_t size) override {
    return FileSystemWrapper::read(handle, buffer, size == 0 ? 0 : 1);
  }
};

enum class FieldRead { kString, kListName, kReal };

// Every field of `bytes` on a file (or the keyboard), the nth read as
// `kinds[n % 3]`: a text as it is, a real as its bits, and the error that
// ended the reading, if any.
Fields fields_read(const std::string& bytes, bool keyboard,
                   const FieldRead (&kinds)[3], bool byte_by_byte) {
  FakeFileSystem fake;
  OneByteReads slow(fake);
  FileSystem& files = byte_by_byte ? static_cast<FileSystem&>(slow) : fake;
  Console console(files);
  Channels channels(files, console);
  if (keyboard) {
    fake.type(bytes);
    channels.open_channel("KYBD:", 1, kDefaultRecordLength,
                          ChannelMode::kInput);
  } else {
    fake.memory().add_file("DATA.TXT", bytes);
    channels.open_channel("data.txt", 1, kDefaultRecordLength,
                          ChannelMode::kInput);
  }
  Fields fields;
  const RuntimeError error = raised([&] {
    for (std::size_t n = 0; !channels.at_end_of_file(1); ++n) {
      Channel& channel = channels.select_input(1);
      std::string text;
      switch (kinds[n % 3]) {
        case FieldRead::kString:
          read_string_field(channel, text);
          break;
        case FieldRead::kListName:
          read_list_name(channel, text);
          break;
        case FieldRead::kReal: {
          Single value = 0;
          read_real_field(channel, value);
          std::uint32_t bits = 0;
          std::memcpy(&bits, &value, sizeof bits);
          text = std::to_string(bits);
          break;
        }
      }
      fields.push_back(std::move(text));
    }
  });
  if (error.number() != 0) {
    fields.push_back("error " + std::to_string(error.number()));
  }
  channels.close_all_channels(RunEnd::kFailed);
  return fields;
}

// Every text of up to `length` bytes over an alphabet that holds each byte
// with a rule of its own.
std::vector<std::string> texts_up_to(std::size_t length) {
  constexpr std::string_view kBytes("1 \",\r\n\0\x1A", 8);
  std::vector<std::string> texts{""};
  for (std::size_t at = 0; at < texts.size(); ++at) {
    if (texts[at].size() == length) continue;
    for (char byte : kBytes) texts.push_back(texts[at] + byte);
  }
  return texts;
}

// A field that lies whole in the buffer is taken in one step; read byte by
// byte it must come out the same, and so must everything after it: every
// text of up to 5 bytes, alone and where it meets the end of the 512-byte
// buffer, from a file and from the keyboard, in every kind of field.
TEST_F(TextInputTest, AFieldTakenWholeIsTheFieldReadByteByByte) {
  constexpr FieldRead kString = FieldRead::kString;
  constexpr FieldRead kName = FieldRead::kListName;
  constexpr FieldRead kReal = FieldRead::kReal;
  const FieldRead kKinds[][3] = {{kString, kString, kString},
                                 {kName, kName, kName},
                                 {kReal, kReal, kReal},
                                 {kString, kName, kReal}};
  for (const std::string& text : texts_up_to(5)) {
    for (std::size_t lead : {0u, 508u}) {
      const std::string bytes = std::string(lead, 'p') + "," + text + ",q\r\n";
      for (const auto& kinds : kKinds) {
        for (bool keyboard : {false, true}) {
          if (keyboard && lead > 0) continue;
          ASSERT_EQ(fields_read(bytes, keyboard, kinds, false),
                    fields_read(bytes, keyboard, kinds, true))
              << ::testing::PrintToString(bytes);
        }
      }
    }
  }
}

// A text of `length` bytes that shows where it was cut.
std::string counting_text(std::size_t length) {
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>('a' + i % 26);
  }
  return text;
}

TEST_F(TextInputTest, AFieldKeepsItsFirst32767BytesAndSkipsTheRest) {
  const std::string kept = counting_text(kLongestString);
  for (std::size_t length :
       {kLongestString, kLongestString + 1, std::size_t{100'000}}) {
    const std::string field = counting_text(length);
    // Compared as a whole, so that a failure does not print the texts.
    EXPECT_TRUE(string_fields(field + "\r\nB2") == (Fields{kept, "B2"}))
        << length;
    EXPECT_TRUE(string_fields("\"" + field + "\",B2") == (Fields{kept, "B2"}))
        << length;
    EXPECT_TRUE(string_fields(field + ",\"B2\"\r\n") == (Fields{kept, "B2"}))
        << length;
  }
  // Trailing spaces are dropped from what is kept.
  EXPECT_EQ(string_fields("A" + std::string(40'000, ' ') + "B,C"),
            (Fields{"A", "C"}));
}

TEST_F(TextInputTest, ALongFieldHoldsNoMoreThanTheLongestString) {
  file(std::string(1 << 20, 'x') + ",y");
  std::string field;
  read_string_field(channels_.select_input(1), field);
  EXPECT_EQ(field.size(), kLongestString);
  EXPECT_LE(field.capacity(), 4 * kLongestString);
}

TEST_F(TextInputTest, ALongRealFieldIsReadFromItsFirst32767Bytes) {
  // A 1 and 40,000 zeros is read as 1E32766, which overflows as well.
  Channel& channel = file("1" + std::string(40'000, '0') + ",7");
  Single value = 0;
  EXPECT_EQ(raised([&] { read_real_field(channel, value); }).number(), 6);
  Channel& next = file("0." + std::string(40'000, '5') + "9,7");
  read_real_field(next, value);
  EXPECT_EQ(value, 5.0f / 9.0f);
  read_real_field(next, value);
  EXPECT_EQ(value, 7.0f);
}

TEST_F(TextInputTest, TheEndOfTheDataBeforeAFieldIsError62) {
  const std::string cases[] = {"",       "   ",  "A1,",     "A1\r\n",
                               "A1,   ", "\x1A", "A1\x1AZ2"};
  for (const std::string& bytes : cases) {
    Channel& channel = file(bytes);
    std::string field;
    while (!channels_.at_end_of_file(1) && channel.peek_byte() != ' ') {
      read_string_field(channel, field);
    }
    RuntimeError error = raised([&] { read_string_field(channel, field); });
    EXPECT_EQ(error.number(), 62) << bytes;
    EXPECT_EQ(error.site(), ErrorSite::kFieldInput) << bytes;
    Single value = 0;
    EXPECT_EQ(raised([&] { read_real_field(channel, value); }).number(), 62)
        << bytes;
  }
}

TEST_F(TextInputTest, ReadsTheRecordsOfAShiftList) {
  Channel& channel = file("K312,12.5,-3\r\nAB12 , 1.5 , 2\r\n");
  std::string key;
  Single dy = 0;
  Single dx = 0;
  read_string_field(channel, key);
  read_real_field(channel, dy);
  read_real_field(channel, dx);
  EXPECT_EQ(key, "K312");
  EXPECT_EQ(dy, 12.5f);
  EXPECT_EQ(dx, -3.0f);
  read_string_field(channel, key);
  read_real_field(channel, dy);
  read_real_field(channel, dx);
  EXPECT_EQ(key, "AB12");
  EXPECT_EQ(dy, 1.5f);
  EXPECT_EQ(dx, 2.0f);
  EXPECT_TRUE(channels_.at_end_of_file(1));
}

// ---- Real fields ----------------------------------------------------------

struct RealCase {
  std::string bytes;
  std::vector<Single> values;
};

const RealCase kRealFields[] = {
    {"1.5,2", {1.5f, 2.0f}},
    {"  1.5  ,  -2  \r\n3", {1.5f, -2.0f, 3.0f}},
    {"1.5 2", {1.5f, 2.0f}},  // a space ends a real field
    {"1.5   2\r\n", {1.5f, 2.0f}},
    {"1.5\n2", {1.5f, 2.0f}},  // and so does a line feed
    {"1.5\r\n\n2", {1.5f, 0.0f, 2.0f}},
    {"12abc,3", {12.0f, 3.0f}},  // the leading number
    {"abc,3", {0.0f, 3.0f}},     // no number
    {",3", {0.0f, 3.0f}},
    {"-,+", {0.0f, 0.0f}},
    {std::string{'1', '\0', '2', '.', '5', ',', '3'}, {12.5f, 3.0f}},
    {"2.5\x1A,7", {2.5f}},
    {"1E38,-1E38", {1E38f, -1E38f}},
    {"1E-50", {0.0f}},
    {".1", {0.1f}},
};

TEST_F(TextInputTest, ReadsRealFields) {
  for (const RealCase& test : kRealFields) {
    file(test.bytes);
    std::vector<Single> values;
    while (!channels_.at_end_of_file(1)) {
      values.push_back(-99);
      read_real_field(channels_.select_input(1), values.back());
    }
    EXPECT_EQ(values, test.values) << test.bytes;
  }
}

TEST_F(TextInputTest, ARealBeyondTheSingleRangeIsAnOverflow) {
  for (const char* bytes : {"1E39", "-3.5E38,1", "1E300", "1E400"}) {
    Channel& channel = file(bytes);
    Single value = 7;
    EXPECT_EQ(raised([&] { read_real_field(channel, value); }).number(), 6)
        << bytes;
    EXPECT_EQ(value, 7.0f) << bytes;
  }
}

TEST_F(TextInputTest, AQuoteIsNoDelimiterForARealField) {
  Channel& channel = file("\"1,5\"");
  Single value = 7;
  std::string rest;
  read_real_field(channel, value);
  read_string_field(channel, rest);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(rest, "5\"");
}

// ---- Fields from the keyboard ----------------------------------------------

TEST_F(TextInputTest, KeyboardFieldsEndLikeFileFields) {
  files_.type("A1\r\nB2, C3\r\n");
  channels_.open_channel("KYBD:", 2, kDefaultRecordLength, ChannelMode::kInput);
  Fields fields;
  while (!channels_.at_end_of_file(2)) {
    fields.emplace_back();
    read_string_field(channels_.select_input(2), fields.back());
  }
  EXPECT_EQ(fields, (Fields{"A1", "B2", "C3"}));
}

// ---- Whole lines ----------------------------------------------------------

const FieldCase kLines[] = {
    {"one", {"one"}},
    {"one\r\ntwo\r\n", {"one", "two"}},
    {"one\rtwo\r", {"one", "two"}},
    {"a, \"b\" ,c  \r\nnext", {"a, \"b\" ,c  ", "next"}},
    {"  lead\r\n", {"  lead"}},
    {"\r\n\r\nx", {"", "", "x"}},
    // Line feeds alone stay in the line, with a CR right after them.
    {"one\ntwo\nthree\n", {"one\ntwo\nthree\n"}},
    {"one\n\n\rtwo\r\nx", {"one\n\n\rtwo", "x"}},
    {"one\n\r\ntwo", {"one\n\r\ntwo"}},
    {"one\r\n\ntwo\r\n", {"one", "\ntwo"}},
    // Zero bytes are dropped; 1Ah ends the data.
    {std::string("a\0b\r\n\0", 6), {"ab", ""}},
    {"ab\x1Ayz\r\n", {"ab"}},
    {"ab\r\n\x1Ayz", {"ab"}},
};

TEST_F(TextInputTest, ReadsWholeLines) {
  for (const FieldCase& test : kLines) {
    EXPECT_EQ(lines(test.bytes), test.fields) << test.bytes;
  }
}

TEST_F(TextInputTest, ALineIsNotLimitedTo255Bytes) {
  std::string line;
  for (int i = 0; i < 1400; ++i)
    line.push_back(static_cast<char>('!' + i % 90));
  for (std::size_t length : {323u, 400u, 511u, 512u, 1400u}) {
    std::string text = line.substr(0, length);
    EXPECT_EQ(lines(text + "\r\nnext line\r\n"), (Fields{text, "next line"}))
        << length;
    EXPECT_EQ(lines(text), Fields{text}) << length;
  }
}

TEST_F(TextInputTest, ALineKeepsItsFirst32767BytesAndSkipsTheRest) {
  const std::string kept = counting_text(kLongestString);
  for (std::size_t length :
       {kLongestString, kLongestString + 1, std::size_t{100'000}}) {
    const std::string line = counting_text(length);
    EXPECT_TRUE(lines(line + "\r\nnext\r\n") == (Fields{kept, "next"}))
        << length;
    EXPECT_TRUE(lines(line) == Fields{kept}) << length;
    // Line feeds alone do not end a line, and count among its bytes.
    EXPECT_TRUE(lines("a\n" + line + "\rnext") ==
                (Fields{("a\n" + kept).substr(0, kLongestString), "next"}))
        << length;
  }
  file(std::string(1 << 20, 'x'));
  std::string line;
  read_line(channels_.select_input(1), line);
  EXPECT_EQ(line.size(), kLongestString);
  EXPECT_LE(line.capacity(), 4 * kLongestString);
}

TEST_F(TextInputTest, TheEndOfTheDataBeforeALineIsError62) {
  for (const char* bytes : {"", "last\r\n", "\x1Ayz"}) {
    Channel& channel = file(bytes);
    std::string line = "unchanged";
    while (!channels_.at_end_of_file(1)) read_line(channel, line);
    RuntimeError error = raised([&] { read_line(channel, line); });
    EXPECT_EQ(error.number(), 62) << bytes;
    EXPECT_EQ(error.site(), ErrorSite::kLineInput) << bytes;
  }
}

// A line lent from the buffer is the line read_line() reads, also where its
// line end meets the end of the 512-byte buffer.
TEST_F(TextInputTest, ALineLentInPlaceIsTheLineReadLineReads) {
  std::vector<std::string> texts;
  for (const FieldCase& test : kLines) texts.emplace_back(test.bytes);
  for (std::size_t length : {0u, 359u, 509u, 510u, 511u, 512u, 513u, 1400u}) {
    const std::string line(length, 'x');
    for (std::string_view end :
         {std::string_view("\r\n"), std::string_view("\r"),
          std::string_view("\n"), std::string_view("\r\r\n"),
          std::string_view("\x1A"), std::string_view("\0", 1)}) {
      texts.push_back(line + std::string(end) + "next\r\n");
    }
  }
  for (const std::string& text : texts) {
    EXPECT_EQ(lent_lines(text), lines(text)) << text.size();
  }
}

// A line lent in place is checked for the bytes with a rule of their own
// sixteen at a time: each such byte, and a few bytes around 20h and 80h,
// at every place of lines that end within a block, at its edge and far
// beyond, gives the line read_line() reads.
TEST_F(TextInputTest, ALineLentInPlaceKeepsTheRuleOfEveryByte) {
  constexpr std::string_view kBytes("\0\x01\t\n\r\x1A\x1F \x7F\x80\xFF", 11);
  for (std::size_t length :
       {1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 49u, 359u}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char byte : kBytes) {
        std::string text(length, 'x');
        text[at] = byte;
        text += "\r\nnext\r\n";
        ASSERT_EQ(lent_lines(text), lines(text))
            << length << " " << at << " " << int{byte};
      }
    }
  }
}

TEST_F(TextInputTest, ALineAndFieldsShareTheChannel) {
  Channel& channel = file("header, \"x\"\r\nA1,B2\r\n");
  std::string line;
  std::string field;
  read_line(channel, line);
  EXPECT_EQ(line, "header, \"x\"");
  read_string_field(channel, field);
  EXPECT_EQ(field, "A1");
  read_line(channel, line);
  EXPECT_EQ(line, "B2");
}

// ---- The typed answer -----------------------------------------------------

constexpr std::string_view kPrompt = "enter filename of mapsheet list";

class PromptInputTest : public TextInputTest {
 protected:
  // The answer to the prompt; its screen is files_.screen().
  std::string answer(const std::string* typed_answer = nullptr) {
    std::string target = "unchanged";
    prompt_input(console_, kPrompt, typed_answer, target);
    console_.flush();
    return target;
  }
};

TEST_F(PromptInputTest, TakesTheFirstItemOfTheTypedLineAndEchoesIt) {
  struct Case {
    std::string typed;
    std::string answer;
    std::string echo;
  };
  const Case cases[] = {
      {"list.txt\r\n", "list.txt", "list.txt"},
      {"list.txt\n", "list.txt", "list.txt"},
      {"list.txt", "list.txt", "list.txt"},
      {"list.txt\r", "list.txt", "list.txt"},
      {"  list.txt  \n", "list.txt", "  list.txt  "},
      {"a.txt,b.txt\n", "a.txt", "a.txt,b.txt"},
      {"\"my list.txt\",x\r\n", "my list.txt", "\"my list.txt\",x"},
      {"\"a,b\n", "a,b", "\"a,b"},
      {"a\rb\n", "a", "a\rb"},
      {"\n", "", ""},
      {"   \n", "", "   "},
      {"first\nsecond\n", "first", "first"},
  };
  for (const Case& test : cases) {
    FakeFileSystem files;
    Console console(files);
    files.type(test.typed);
    std::string target;
    prompt_input(console, kPrompt, nullptr, target);
    console.flush();
    EXPECT_EQ(target, test.answer) << test.typed;
    EXPECT_EQ(files.screen(), std::string(kPrompt) + test.echo + "\r\n")
        << test.typed;
  }
}

TEST_F(PromptInputTest,
       TheTypedLineIsEchoedUnlessInputAndOutputAreOneTerminal) {
  struct Case {
    bool input_terminal;
    bool output_terminal;
    bool same_terminal;
    bool echoed;
  };
  const Case cases[] = {
      {true, true, true, false},  // the terminal echoes the typing
      {true, false, true, true},  // the output is redirected
      {true, true, false, true},  // input and output on two terminals
      {false, true, true, true}, {false, false, true, true},
  };
  for (const Case& test : cases) {
    FakeFileSystem files;
    Console console(files);
    files.set_terminals(test.input_terminal, test.output_terminal,
                        test.same_terminal);
    files.type("list.txt\n");
    std::string target;
    prompt_input(console, kPrompt, nullptr, target);
    console.flush();
    EXPECT_EQ(target, "list.txt");
    EXPECT_EQ(files.screen(),
              std::string(kPrompt) + (test.echoed ? "list.txt\r\n" : ""))
        << test.input_terminal << test.output_terminal << test.same_terminal;
  }
}

TEST_F(PromptInputTest, TakesAnAnswerGivenBeforehand) {
  files_.type("typed.txt\n");
  const std::string given = "\"given list\"";
  EXPECT_EQ(answer(&given), "given list");
  EXPECT_EQ(files_.screen(), std::string(kPrompt) + given + "\r\n");
  // It is cut like a typed line.
  const std::string long_given(40'000, 'g');
  const std::string kept(kLongestString, 'g');
  EXPECT_TRUE(answer(&long_given) == kept);
  EXPECT_TRUE(files_.screen() == std::string(kPrompt) + given + "\r\n" +
                                     std::string(kPrompt) + kept + "\r\n");
}

TEST_F(PromptInputTest, TheEndOfInputBeforeALineIsError62) {
  RuntimeError error = raised([&] { answer(); });
  EXPECT_EQ(error.number(), 62);
  EXPECT_EQ(error.site(), ErrorSite::kConsoleInput);
  console_.flush();
  EXPECT_EQ(files_.screen(), kPrompt);
}

TEST_F(PromptInputTest, CtrlCWritesBreakAfterTheTypedText) {
  files_.type("lis");
  files_.press_break_after_typing();
  EXPECT_THROW(answer(), UserBreak);
  EXPECT_EQ(files_.screen(), std::string(kPrompt) + "lis*Break*");
}

TEST_F(PromptInputTest, TheTypedLineKeepsItsFirst32767Bytes) {
  const std::string kept = counting_text(kLongestString);
  struct Case {
    std::string typed;
    std::string answer;
  };
  const Case cases[] = {
      {kept + "\r\n", kept},
      {kept + "\n", kept},
      {kept + "x\r\n", kept},
      {kept + "\r" + "x\n", kept},
      {counting_text(100'000) + "\r\n", kept},
      // The quote counts among the bytes kept; the closing one is cut off.
      {"\"" + counting_text(100'000) + "\"\n",
       kept.substr(0, kLongestString - 1)},
  };
  for (const Case& test : cases) {
    FakeFileSystem files;
    Console console(files);
    files.type(test.typed + "A1\r\n");
    std::string target;
    prompt_input(console, kPrompt, nullptr, target);
    console.flush();
    EXPECT_TRUE(target == test.answer) << test.typed.size();
    std::string typed_line = test.typed.substr(0, test.typed.find('\n'));
    EXPECT_TRUE(files.screen() == std::string(kPrompt) +
                                      typed_line.substr(0, kLongestString) +
                                      "\r\n")
        << test.typed.size();
    // What follows the line is left for the keyboard.
    Channels channels(files, console);
    channels.open_channel("KYBD:", 1, kDefaultRecordLength,
                          ChannelMode::kInput);
    std::string next;
    read_string_field(channels.select_input(1), next);
    EXPECT_EQ(next, "A1") << test.typed.size();
  }
}

TEST_F(PromptInputTest, TheKeyboardReadsOnAfterTheTypedLine) {
  files_.type("KYBD:\r\nA1\r\n");
  std::string list = answer();
  EXPECT_EQ(list, "KYBD:");
  channels_.open_channel(list, 1, kDefaultRecordLength, ChannelMode::kInput);
  std::string sheet;
  read_string_field(channels_.select_input(1), sheet);
  EXPECT_EQ(sheet, "A1");
  EXPECT_TRUE(channels_.at_end_of_file(1));
}

}  // namespace
}  // namespace korveld::testing

// Print statements: the bytes that items and separators write, the print
// column, and where a screen line is broken.
#include "runtime/print.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/channels.h"
#include "runtime/strings.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/test_folder.h"

namespace korveld::testing {
namespace {

// A target that keeps what is written to it.
class Recorder final : public PrintTarget {
 public:
  // width belongs to PrintTarget, so it is assigned in the body; an initializer list cannot name a
  // base class's member.
  explicit Recorder(int target_width) { width = target_width; }
  // Appends, so a test sees the joined bytes whether an item arrives in one call or in several.
  void write_bytes(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

constexpr Separator kContinue = Separator::kContinue;
constexpr Separator kEnd = Separator::kEndOfStatement;

// The real brings its own leading space: eight spaces and " 2.5 " make nine spaces before the 2.
TEST(Print, IndentThenRealEndsWithOneSpaceAndALineEnd) {
  Recorder file(kUnlimitedWidth);
  print_text(file, "        ", kContinue);
  print_real(file, 2.5f, kEnd);
  EXPECT_EQ(file.bytes(), "         2.5 \r\n");
  EXPECT_EQ(file.column, 0);
}

TEST(Print, ARealIsItsTextAndOneSpace) {
  // A number that is not negative gets a space where the minus sign would stand, and so does -0. A
  // fraction below 1 has no zero before its point, and 12345678 is rounded to seven digits with an
  // exponent.
  const std::pair<Single, const char*> cases[] = {
      {2.5f, " 2.5 "},
      {-1.0f, "-1 "},
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {1000.0f, " 1000 "},
      {0.25f, " .25 "},
      {12345678.0f, " 1.234568E+07 "},
  };
  for (auto [value, printed] : cases) {
    Recorder file(kUnlimitedWidth);
    print_real(file, value, kContinue);
    EXPECT_EQ(file.bytes(), printed) << value;
    EXPECT_EQ(file.column, static_cast<int>(std::string_view(printed).size()));
  }
}

TEST(Print, SeparatorsAndLineEnds) {
  Recorder file(kUnlimitedWidth);
  print_text(file, "A", kContinue);
  print_text(file, "B", kEnd);
  // An empty item still ends its statement, which gives the blank line between "AB" and "C".
  print_text(file, "", kEnd);
  print_text(file, "C", kContinue);
  print_end_line(file);
  EXPECT_EQ(file.bytes(), "AB\r\n\r\nC\r\n");
  EXPECT_EQ(file.column, 0);
}

TEST(Print, WritesEveryByteUnchanged) {
  Recorder file(kUnlimitedWidth);
  // The length is given because the bytes start with a NUL; built from the literal alone, the
  // string would be empty.
  const std::string bytes("\0\x1A\r\n\xFF\"", 6);
  print_text(file, bytes, kContinue);
  print_text(file, char_string(0x1A), kEnd);
  EXPECT_EQ(file.bytes(), bytes + "\x1A\r\n");
}

// A break comes before an item when the column is above 0, the item is not empty, and column plus
// length exceeds 80. So 70 + 10 = 80 stays on the line and 70 + 11 = 81 does not. At column 0 a
// break would gain nothing, and an item of 100 bytes runs on past the edge.
TEST(Print, AnItemThatDoesNotFitTheScreenLineStartsANewOne) {
  struct Case {
    int column;  // where the item starts
    int length;
    bool new_line;
  };
  const Case cases[] = {
      {70, 10, false}, {70, 11, true}, {79, 1, false},  {79, 2, true},
      {0, 80, false},  {1, 80, true},  {0, 100, false},  // as it is
      {80, 1, true},   {80, 0, false}, {0, 256, false}, {5, 256, true},
      {100, 1, true},  {0, 0, false},
  };
  for (const Case& test : cases) {
    Recorder screen(kScreenWidth);
    std::string before(static_cast<std::size_t>(test.column), 'x');
    std::string item(static_cast<std::size_t>(test.length), 'y');
    // Starts at column 0, so it goes out unbroken even at 100 bytes and leaves the column exactly
    // at test.column.
    print_text(screen, before, kContinue);
    print_text(screen, item, kContinue);
    EXPECT_EQ(screen.bytes(), before + (test.new_line ? "\r\n" : "") + item)
        << test.column << ' ' << test.length;
    // After a break only the item counts: 70 and 11 end at column 11. Without one the sum stands,
    // even at 80 or above; filling the line does not itself break it.
    EXPECT_EQ(screen.column,
              test.new_line ? test.length : test.column + test.length)
        << test.column << ' ' << test.length;
  }
}

// At width 1000 both lengths would fit after the "x", ending at 256 and 257. Only the item of 256
// bytes is moved to a new line, so its length alone decides here.
TEST(Print, AnItemOf256BytesStartsANewLineAtAnyLimitedWidth) {
  for (int length : {255, 256}) {
    Recorder wide(1000);
    std::string item(static_cast<std::size_t>(length), 'y');
    // Moves the column off 0, where no item gets a break before it.
    print_text(wide, "x", kContinue);
    print_text(wide, item, kContinue);
    EXPECT_EQ(wide.bytes(),
              "x" + std::string(length == 256 ? "\r\n" : "") + item);
  }
}

// The trailing space counts: 75 + 5 = 80 fits and 76 + 5 = 81 breaks. Measured without that space,
// the real would still fit at column 76.
TEST(Print, ARealCountsItsSpaceInTheWidthRule) {
  for (int column : {75, 76}) {
    Recorder screen(kScreenWidth);
    std::string before(static_cast<std::size_t>(column), 'x');
    print_text(screen, before, kContinue);
    print_real(screen, 2.5f, kContinue);  // " 2.5 ", five bytes
    EXPECT_EQ(screen.bytes(), before + (column == 76 ? "\r\n" : "") + " 2.5 ")
        << column;
  }
}

TEST(Print, OnlyPrintableBytesAdvanceTheColumn) {
  struct Case {
    std::string bytes;
    int column;
  };
  // Bytes from 0x20 up advance the column by one, 0x7F and those above it included. A carriage
  // return sets it to 0, and the other control bytes leave it alone, the tab too.
  const Case cases[] = {
      {"abc", 3},
      {"ab\rcd", 2},
      {"abc\r", 0},
      {"ab\n", 2},  // a line feed alone keeps the column
      {std::string("a\0\a\t\x1A\x1B\x1F", 7), 1},
      {" \x7F\x80\xFF", 4},
  };
  for (const Case& test : cases) {
    Recorder screen(kScreenWidth);
    print_text(screen, test.bytes, kContinue);
    EXPECT_EQ(screen.column, test.column);
  }
}

TEST(Print, ACarriageReturnMakesRoomOnTheScreenLine) {
  Recorder screen(kScreenWidth);
  // Column 70, back to 0 at the carriage return, then 5. The 75 bytes that follow end exactly at
  // 80, so they need no break; the "z" after them is the first byte that does.
  print_text(screen, std::string(70, 'x') + "\r" + std::string(5, 'x'),
             kContinue);
  print_text(screen, std::string(75, 'y'), kContinue);
  EXPECT_EQ(screen.bytes().find("\r\n"), std::string::npos);
  print_text(screen, "z", kContinue);
  EXPECT_EQ(screen.bytes().substr(screen.bytes().size() - 3), "\r\nz");
}

// The later items exceed 256 bytes and the column runs far beyond 80, so neither the width rule
// nor the rule for long items may apply to an unlimited target.
TEST(Print, AnUnlimitedTargetNeverBreaksALine) {
  Recorder file(kUnlimitedWidth);
  std::string expected;
  for (int i = 0; i < 10; ++i) {
    std::string item(static_cast<std::size_t>(40 * i),
                     static_cast<char>('a' + i));
    print_text(file, item, kContinue);
    print_real(file, 1234.5678f, kContinue);
    expected += item + " 1234.568 ";
  }
  print_text(file, std::string(300, 'z'), kEnd);
  EXPECT_EQ(file.bytes(), expected + std::string(300, 'z') + "\r\n");
}

// An item given in two parts writes what the parts joined write: the same
// line break before it, bytes and column, the line end after it.
TEST(Print, AnItemInTwoPartsPrintsAsThePartsJoined) {
  // The carriage returns, here and in "\r.t", restart the column in the middle of an item, in
  // either part.
  const std::string firsts[] = {"", "K3120001", std::string(76, 'x'),
                                std::string(300, 'n'), "a\rb"};
  for (const std::string& first : firsts) {
    for (std::string_view second : {"", ".tfw", "\r.t"}) {
      // The break must be decided on both parts together. At column 79 an empty first part fits,
      // but with ".tfw" the item would reach 83, so the line end has to come before it.
      for (int column : {0, 5, 75, 76, 79}) {
        for (Separator separator : {kContinue, kEnd}) {
          Recorder joined(kScreenWidth);
          Recorder parts(kScreenWidth);
          // Set directly rather than by printing a lead-in, so bytes() holds just what the item
          // wrote.
          joined.column = column;
          parts.column = column;
          print_text(joined, first + std::string(second), separator);
          print_text(parts, first, second, separator);
          EXPECT_EQ(parts.bytes(), joined.bytes()) << first << column;
          EXPECT_EQ(parts.column, joined.column) << first << column;
        }
      }
    }
  }
}

// Statements put together beforehand write what printing their items one
// by one would, on a screen line that is already partly used, too.
TEST(Print, StatementsPutTogetherPrintAsTheirItems) {
  // Only the first item can meet a partly used line; the others start at column 0 after a line
  // end. At column 79 "first" needs a break, at 20 it does not. Taken as one item, the 87 bytes of
  // lines would wrongly break at column 5 already.
  const std::string items[] = {"first", std::string(70, 'x'), "", "last"};
  std::string lines;
  for (const std::string& item : items) lines += item + "\r\n";
  for (int column : {0, 5, 20, 79}) {
    for (int width : {kScreenWidth, kUnlimitedWidth}) {
      Recorder one_by_one(width);
      Recorder together(width);
      one_by_one.column = column;
      together.column = column;
      for (const std::string& item : items) print_text(one_by_one, item, kEnd);
      print_statements(together, lines);
      EXPECT_EQ(together.bytes(), one_by_one.bytes()) << column << " " << width;
      EXPECT_EQ(together.column, 0);
    }
  }
}

// The same rules on the targets that channels make.
class PrintToChannels : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the channels are closed while the console and file
  // system they use still exist, even when a test ends early.
  ~PrintToChannels() override { channels_.close_all_channels(RunEnd::kFailed); }
  void open_output(std::string_view name, int number) {
    channels_.open_channel(name, number, kDefaultRecordLength,
                           ChannelMode::kOutput);
  }

  // The order matters: each member below is built from ones above it and is destroyed before them.
  TestFolder folder_;
  FakeFileSystem files_{folder_};
  Console console_{files_};
  Channels channels_{files_, console_};
};

TEST_F(PrintToChannels, Byte1AReachesADiskFileButNoDevice) {
  open_output("A1.TFW", 3);
  open_output("SCRN:", 4);
  print_text(channels_.select_output(3), char_string(0x1A), kEnd);
  print_text(channels_.select_output(4), char_string(0x1A), kEnd);
  // Closing comes before the file is read and flushing before the screen is, so that no output
  // still held back is missed.
  channels_.close_all_channels(RunEnd::kNormal);
  console_.flush();
  EXPECT_EQ(folder_.read("A1.TFW"), "\x1A\r\n");
  EXPECT_EQ(files_.screen(), "\r\n");
}

// A line that the disk buffer takes whole goes in at once; one that
// crosses the buffer's end is written in pieces, the same bytes either way.
TEST_F(PrintToChannels, LinesReachADiskFileWholeAcrossItsBuffer) {
  open_output("A1.TFW", 3);
  std::string expected;
  // The channel stays open throughout, so each line starts wherever the one before left the
  // buffer. Neighbouring lines have different letters, which shows a piece that is lost, repeated
  // or out of place.
  for (std::size_t length : {100, 300, 110, 0, 508, 509, 510, 1500, 7}) {
    const std::string line(length, static_cast<char>('a' + length % 26));
    print_text(channels_.select_output(3), line, kEnd);
    expected += line + "\r\n";
  }
  channels_.close_all_channels(RunEnd::kNormal);
  EXPECT_EQ(folder_.read("A1.TFW"), expected);
}

TEST_F(PrintToChannels, TheScreenIs80ColumnsWideAndADiskFileUnlimited) {
  open_output("A1.TFW", 3);
  open_output("SCRN:", 4);
  const std::string half(60, 'h');
  // Two halves make 120 columns: the file takes them on one line, while the screen breaks before
  // the second. The second half ends its line, so the pair printed through screen() below starts
  // at column 0 and the screen shows four lines.
  for (int number : {3, 4}) {
    print_text(channels_.select_output(number), half, kContinue);
    print_text(channels_.select_output(number), half, kEnd);
  }
  print_text(channels_.screen(), half, kContinue);
  print_text(channels_.screen(), half, kEnd);
  channels_.close_all_channels(RunEnd::kNormal);
  console_.flush();
  EXPECT_EQ(folder_.read("A1.TFW"), half + half + "\r\n");
  EXPECT_EQ(files_.screen(),
            half + "\r\n" + half + "\r\n" + half + "\r\n" + half + "\r\n");
}

}  // namespace
}  // namespace korveld::testing

// The registration reader and the world file writer through the whole
// program: which line of a .tab file is read and how, the exact bytes of
// the world file, the faults of a bad table, and which world files a run
// leaves behind. The forms of the slices themselves are tested on
// read_control_points (conversion_test.cc).
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

const std::string kEnd(kWorldFileEnd);

// The four points of sheet_registration(3456.789, 5678.901).
const std::array<PointTexts, 4> kPoints = {{
    {"3456.789", "5678.901", "0", "0"},
    {"3456.789", "5677.901", "0", "400"},
    {"3457.789", "5678.901", "400", "0"},
    {"3457.789", "5677.901", "400", "400"},
}};

std::string with_point(std::array<PointTexts, 4> points, int k,
                       const PointTexts& point) {
  points[static_cast<std::size_t>(k)] = point;
  return registration_line(points);
}

const std::string kLine = registration_line(kPoints);

TEST(RegistrationLine, HelperLineHoldsExactly323Characters) {
  ASSERT_EQ(kLine.size(), 323u);
  EXPECT_EQ(kLine.substr(315), "     400");  // py(4), columns 316 to 323
  EXPECT_EQ(sheet_registration(3456.789, 5678.901), kLine);
}

// One sheet "A1" whose table holds `table`; the run succeeds.
struct GoodTableCase {
  const char* name;
  std::string table;  // the bytes of A1.tab
  std::string world_file;
};

RunCase run_of(const GoodTableCase& c) {
  return {c.name,
          {{"shift.txt", ""}, {"list.txt", "A1\r\n"}, {"A1.tab", c.table}},
          "list.txt\r\n",
          screen_start("list.txt", " 1 ") + echo_lines("A1"),
          0,
          {{"A1.TFW", c.world_file}}};
}

std::vector<GoodTableCase> good_table_cases() {
  std::array<PointTexts, 4> y_rises = kPoints;
  y_rises[1].y = "5679.901";
  y_rises[3].y = "5679.901";
  std::array<PointTexts, 4> fractions = kPoints;
  fractions[0] = {"3456.789", "5678.901", "412.25", "388.50"};
  fractions[1] = {"3456.789", "5667.651", "405.75", "9390.25"};
  fractions[2] = {"3468.039", "5678.901", "9413.50", "395.00"};
  return {
      {"LineOfExactly323Characters", kLine + "\r\n", kWorldFileA1},
      {"LineWithoutLineEnd", kLine, kWorldFileA1},
      {"LongerLine",
       kLine + ", \"rms 0.42 px\", 12.5, \"ok\"" + std::string(400, '-') +
           "\r\n",
       kWorldFileA1},
      // The line is read whole, not as fields.
      {"HeaderWithCommasAndQuotes",
       registration_line(kPoints,
                         "A1,\"Rotenfels, Blatt \"\"Nord\"\"\",\"EPSON "
                         "GT-15000\",14.03.1998,\"1:25,000\",") +
           "\r\n",
       kWorldFileA1},
      {"SecondLineIsIgnored",
       kLine + "\r\n" + std::string(200, ' ') + "1E39, \"x\", 0\r\nmore\r\n",
       kWorldFileA1},
      {"LineFeedOnlyFileIsOneLine",
       kLine + "\n" + std::string(200, ' ') + "second line 1E39\n",
       kWorldFileA1},
      {"LineEndedByTheDosEndOfFileByte", kLine + "\x1A" + "1E39", kWorldFileA1},
      {"ZeroBytesAreDropped",
       std::string("\0\0", 2) + kLine.substr(0, 200) + std::string(1, '\0') +
           kLine.substr(200) + "\r\n",
       kWorldFileA1},
      // y rises with the pixel row: pixel_size_y is negative and line 4
      // positive.
      {"YRisingWithThePixelRow", registration_line(y_rises) + "\r\n",
       "         2.5 \r\n         0.0\r\n         0.0\r\n         2.5 \r\n"
       "         3456789.00\r\n         5678901.00\r\n" +
           kEnd},
      // x and y the same at every point: sizes of 0, and line 4 prints the
      // negative zero of 0 times -1 as " 0".
      {"ZeroPixelSizes",
       registration_line({{{"3456.789", "5678.901", "0", "0"},
                           {"3456.789", "5678.901", "0", "400"},
                           {"3456.789", "5678.901", "400", "0"},
                           {"", "", "", ""}}}) +
           "\r\n",
       "         0 \r\n         0.0\r\n         0.0\r\n         0 \r\n"
       "         3456789.00\r\n         5678901.00\r\n" +
           kEnd},
      // 11250 / 9001.25 and 11250 / 9001.75, each rounded once to a single.
      {"PixelSizesThatAreNotWhole", registration_line(fractions) + "\r\n",
       "         1.249826 \r\n         0.0\r\n         0.0\r\n"
       "        -1.249757 \r\n"
       "         3456789.00\r\n         5678901.00\r\n" +
           kEnd},
  };
}

// One sheet "A1" whose table ends the run; no world file is left.
struct BadTableCase {
  const char* name;
  bool present;
  std::string table;
  int status;
  std::string report;
};

RunCase run_of(const BadTableCase& c) {
  RunCase run{c.name,
              {{"shift.txt", ""},
               {"list.txt", "A1\r\nB2\r\n"},
               {"B2.tab", kLine + "\r\n"}},
              "list.txt\r\n",
              screen_start("list.txt", " 1 ") + echo_lines("A1") + c.report,
              c.status};
  if (c.present) run.files["A1.tab"] = c.table;
  return run;
}

std::vector<BadTableCase> bad_table_cases() {
  const std::string overflow = report("Overflow", "03DE");
  const std::string division = report("Division by zero", "03DE");
  return {
      {"MissingTable", false, "", 53, report("File not found", "0112")},
      {"EmptyTable", true, "", 62, report("Input past end of file", "02F8")},
      {"TableOfTheEndOfFileByteOnly", true, "\x1A\r\n", 62,
       report("Input past end of file", "02F8")},
      // Every slice is blank, so both pixel sizes are 0 / 0.
      {"AllBlankLine", true, std::string(323, ' ') + "\r\n", 6, overflow},
      {"EmptyFirstLine", true, "\r\n" + kLine + "\r\n", 6, overflow},
      {"LineShorterThanColumn130", true,
       "A1,\"header only\",3456.789,5678.901\r\n", 6, overflow},
      // Columns 106 on in a second line do not count.
      {"ColumnsOnTheSecondLine", true,
       std::string(50, ' ') + "\r\n" + kLine + "\r\n", 6, overflow},
      {"EqualPixelColumnsWithDifferentX", true,
       with_point(kPoints, 2, {"3457.789", "5678.901", "0", "0"}) + "\r\n", 11,
       division},
      {"EqualPixelRowsWithDifferentY", true,
       with_point(kPoints, 1, {"3456.789", "5677.901", "0", "0"}) + "\r\n", 11,
       division},
      {"EqualPixelColumnsAndEqualX", true,
       with_point(kPoints, 2, {"3456.789", "5678.901", "0", "0"}) + "\r\n", 6,
       overflow},
      // The unused slices are converted too, the last one at columns 316
      // to 323 included.
      {"UnusedLastSliceBeyondTheSingleRange", true,
       with_slice(kLine, 4, Slice::kPy, "1E39") + "\r\n", 6, overflow},
      {"UnusedCoordinateTimes1000BeyondTheSingleRange", true,
       with_slice(kLine, 4, Slice::kX, "1E36") + "\r\n", 6, overflow},
      {"SliceBeyondTheDoubleRange", true,
       with_slice(kLine, 1, Slice::kX, "1E400") + "\r\n", 6,
       report("Overflow", "036A")},
  };
}

// Origin lines 5 and 6 for point 1 and a shift. Point 3 is fixed at x =
// 5000 km and point 2 at y = 0, so the pixel sizes stay finite whatever
// point 1 is.
struct OriginCase {
  const char* name;
  std::string x_km;   // column 106
  std::string y_km;   // column 117
  std::string shift;  // dy,dx of the sheet's row, or "" for none
  std::string line_5;
  std::string line_6;
};

// Shown by the test runner as the case name alone.
void PrintTo(const OriginCase& c, std::ostream* out) { *out << c.name; }

std::vector<OriginCase> origin_cases() {
  return {
      {"WholeNumbers", "3456.789", "5678.901", "", " 3456789.00",
       " 5678901.00"},
      {"WholeNumbersAfterTheShift", "3456.789", "5678.901", "-1,11",
       " 3456800.00", " 5678900.00"},
      // real_text " 123456.5" holds a fraction: two decimals instead.
      {"FractionFromTheShift", "123.456", "234.567", "0.25,0.5", " 123456.50",
       " 234567.25"},
      {"FractionFromTheSlice", "123.4565", "0.00075", "", " 123456.50",
       " 0.75"},
      // real_text " 123456.3" for 123456.25: the two decimals are exact.
      {"FractionBeyondSevenDigits", "123.45625", "567.89125", "", " 123456.25",
       " 567891.25"},
      // 456801.625 and 0.125 lie halfway: ties go to the even digit.
      {"TiesToEven", "456.789", "0.000125", "0,12.625", " 456801.62", " 0.12"},
      {"TiesToEvenUpwards", "456.789", "0.000375", "0,12.375", " 456801.38",
       " 0.38"},
      // real_text " 1.234568E+07": the 8th digit comes back.
      {"EightDigits", "12345.678", "10000", "", " 12345678.00", " 10000000.00"},
      // Above 2^24 singles are 2 apart, and the product is formed in
      // extended precision from the double nearest to the slice and rounded
      // once: that double is a little below 16777.227 (16777226) and a
      // little above 16777.217 (16777218). A product rounded to double
      // first would be the whole number itself, a tie, and give 16777228
      // and 16777216.
      {"BeyondTheSinglesWholeNumbers", "16777.227", "16777.217", "",
       " 16777226.00", " 16777218.00"},
      // 32456789 lies beyond 2^24 and ends as 32456790: the product of the
      // double nearest to 32456.789 (a little above it) is rounded once; a
      // product rounded to double first would tie and give 32456788.
      {"ZonePrefixedEasting", "32456.789", "5623.456", "0,2", " 32456792.00",
       " 5623456.00"},
      {"NegativeWholeNumbers", "-12.345", "-0.001", "", "-12345.00", "-1.00"},
      {"NegativeWithAFraction", "-567.89125", "-0.00025", "", "-567891.25",
       "-0.25"},
      {"NegativeAfterTheShift", "0.001", "0.002", "-4.5,-3", "-2.00", "-2.50"},
      {"Zero", "0", "-0", "", " 0.00", " 0.00"},
      {"ZeroAfterTheShift", "0.003", "0.0045", "-4.5,-3", " 0.00", " 0.00"},
      // real_text " 1.5E-07" and "-1.5E-07"; the sign follows the value.
      {"SmallValuesInExponentForm", "1.5E-10", "-1.5E-10", "", " 0.00",
       "-0.00"},
      // A 7-digit value with a fraction prints as the whole number that
      // real_text rounds it to (" 3456782"), and a whole-number printed
      // form only gets ".00" added.
      {"SevenDigitsWithAFraction", "3456.789", "5678.901", "12.5,-7.25",
       " 3456782.00", " 5678914.00"},
      // 5512341.25 lies halfway between two singles: it is stored as
      // 5512341.
      {"ShiftRoundedAtTheStore", "462.289", "5512.345", "-3.75,12.5",
       " 462301.50", " 5512341.00"},
  };
}

class Origin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(Origin, LinesFiveAndSix) {
  const OriginCase& c = GetParam();
  TestFolder folder;
  folder.write("shift.txt", c.shift.empty() ? "" : "S001," + c.shift + "\r\n");
  folder.write("list.txt", "S0010001\r\n");
  folder.write("S0010001.tab", registration_line({{{c.x_km, c.y_km, "0", "0"},
                                                   {c.x_km, "0", "0", "400"},
                                                   {"5000", c.y_km, "400", "0"},
                                                   {"", "", "", ""}}}) +
                                   "\r\n");
  RunResult run = run_korveld(folder, "list.txt\r\n");
  ASSERT_EQ(run.status, 0) << run.screen;
  std::optional<std::string> file = folder.read("S0010001.TFW");
  ASSERT_TRUE(file.has_value());
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = file->find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(file->substr(start, end - start));
  }
  ASSERT_EQ(start, file->size()) << "every line ends with CR LF";
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4], "        " + c.line_5);
  EXPECT_EQ(lines[5], "        " + c.line_6);
  EXPECT_EQ(lines[6], "\x1A");
}

INSTANTIATE_TEST_SUITE_P(Cases, Origin, ::testing::ValuesIn(origin_cases()),
                         CaseName());

// What a run of B2 and then A1 leaves of an A1.TFW that was there before
// it; B2's world file is complete in any case.
struct EarlierFileCase {
  const char* name;
  std::string earlier;  // the earlier A1.TFW
  bool table_present;
  std::string table;  // A1.tab
  int status;
  std::string report;  // the screen's end, after A1's echo lines
  std::string after;   // A1.TFW after the run
};

RunCase run_of(const EarlierFileCase& c) {
  RunCase run{c.name,
              {{"shift.txt", ""},
               {"list.txt", "B2\r\nA1\r\n"},
               {"B2.tab", sheet_registration(123.456, 234.567) + "\r\n"},
               {"A1.TFW", c.earlier}},
              "list.txt\r\n",
              screen_start("list.txt", " 1 ") + echo_lines("B2") +
                  echo_lines("A1") + c.report,
              c.status,
              {{"B2.TFW", world_file(" 123456.00", " 234567.00")},
               {"A1.TFW", c.after}}};
  if (c.table_present) run.files["A1.tab"] = c.table;
  return run;
}

std::vector<EarlierFileCase> earlier_file_cases() {
  return {
      {"LongerFileReplacedBySuccess", std::string(2000, 'x'), true,
       kLine + "\r\n", 0, "", kWorldFileA1},
      {"ShorterFileReplacedBySuccess", "x", true, kLine + "\r\n", 0, "",
       kWorldFileA1},
      {"EmptyFileReplacedBySuccess", "", true, kLine + "\r\n", 0, "",
       kWorldFileA1},
      {"UntouchedWhenTheTableIsMissing", "earlier\r\n", false, "", 53,
       report("File not found", "0112"), "earlier\r\n"},
      {"UntouchedWhenTheTableIsEmpty", "earlier\r\n", true, "", 62,
       report("Input past end of file", "02F8"), "earlier\r\n"},
      {"UntouchedWhenTheLineIsBlank", "earlier\r\n", true,
       std::string(323, ' ') + "\r\n", 6, report("Overflow", "03DE"),
       "earlier\r\n"},
      {"UntouchedOnDivisionByZero", world_file(" 1.00", " 2.00"), true,
       with_point(kPoints, 2, {"3457.789", "5678.901", "0", "0"}) + "\r\n", 11,
       report("Division by zero", "03DE"), world_file(" 1.00", " 2.00")},
  };
}

std::vector<RunCase> registration_table_runs() {
  std::vector<RunCase> runs = {
      // The shift of K3120001 is added to the origin of K3130001 too.
      {"SheetWithoutAShiftAfterOneWithKeepsIt",
       {{"shift.txt", "\"K312\",12.5,-7.25\r\n"},
        {"list.txt", "K3120001\r\nK3130001\r\n"},
        {"K3120001.tab", sheet_registration(456.789, 5512.345) + "\r\n"},
        {"K3130001.tab", sheet_registration(123.456, 234.567) + "\r\n"}},
       "list.txt\r\n",
       screen_start("list.txt", " 2 ") + echo_lines("K3120001") +
           echo_lines("K3130001"),
       0,
       {{"K3120001.TFW", world_file(" 456781.75", " 5512358.00")},
        {"K3130001.TFW", world_file(" 123448.75", " 234579.50")}}},
  };
  for (const GoodTableCase& c : good_table_cases()) runs.push_back(run_of(c));
  for (const BadTableCase& c : bad_table_cases()) runs.push_back(run_of(c));
  for (const EarlierFileCase& c : earlier_file_cases()) {
    runs.push_back(run_of(c));
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(RegistrationTable, WholeRun,
                         ::testing::ValuesIn(registration_table_runs()),
                         CaseName());

TEST(WorldFileRun, Of5001NamesExactly5000WorldFilesAreWritten) {
  TestFolder folder;
  folder.write("shift.txt", "");
  const std::string table = kLine + "\r\n";
  std::string list;
  auto name = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "N%04d", i);
    return std::string(text);
  };
  for (int i = 1; i <= 5001; ++i) {
    list += name(i) + "\r\n";
    folder.write(name(i) + ".tab", table);
  }
  folder.write("list.txt", list);
  folder.write("N5001.TFW", "earlier");
  RunResult run = run_korveld(folder, "list.txt\r\n");
  EXPECT_EQ(run.status, 1);  // the name left is told on standard error
  std::string screen = screen_start("list.txt", " 1 ");
  for (int i = 1; i <= 5000; ++i) screen += echo_lines(name(i));
  EXPECT_EQ(run.screen, screen);
  int world_files = 0;
  for (const std::string& entry : folder.entries()) {
    if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".TFW") == 0) {
      ++world_files;
    }
  }
  EXPECT_EQ(world_files, 5001);  // 5000 new ones and the earlier N5001.TFW
  EXPECT_EQ(folder.entries().size(), 5001u * 2 + 2);
  for (int i = 1; i <= 5000; i += 833) {
    EXPECT_EQ(folder.read(name(i) + ".TFW"), kWorldFileA1) << name(i);
  }
  EXPECT_EQ(folder.read("N5000.TFW"), kWorldFileA1);
  EXPECT_EQ(folder.read("N5001.TFW"), "earlier");
}

TEST(WorldFileRun, EveryWorldFileEndsWithTheEndOfFileByteAndCrLf) {
  TestFolder folder;
  folder.write("shift.txt", "");
  std::string list;
  const std::vector<std::pair<double, double>> corners = {{3456.789, 5678.901},
                                                          {-12.345, 0.001},
                                                          {12345.678, 0.5},
                                                          {0, 0},
                                                          {123.456, -234.567}};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    std::string sheet = "A" + std::to_string(i);
    list += sheet + ",";
    folder.write(
        sheet + ".tab",
        sheet_registration(corners[i].first, corners[i].second) + "\r\n");
  }
  folder.write("list.txt", list);
  RunResult run = run_korveld(folder, "list.txt\r\n");
  ASSERT_EQ(run.status, 0) << run.screen;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    std::optional<std::string> file =
        folder.read("A" + std::to_string(i) + ".TFW");
    ASSERT_TRUE(file.has_value());
    ASSERT_GE(file->size(), 3u);
    EXPECT_EQ(file->substr(file->size() - 3), kEnd);
    EXPECT_EQ(file->find('\x1A'), file->size() - 3);
    // CR only before LF, LF only after CR.
    for (std::size_t at = 0; at < file->size(); ++at) {
      if ((*file)[at] == '\r') {
        EXPECT_EQ((*file)[at + 1], '\n');
      }
      if ((*file)[at] == '\n') {
        EXPECT_EQ((*file)[at - 1], '\r');
      }
    }
  }
}

}  // namespace
}  // namespace korveld::testing

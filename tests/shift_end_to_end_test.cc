// The shift table through the whole program (its rows 0 to 101 hold up to
// 100 records): the count on the screen, which row a sheet finds, the shift
// kept from sheet to sheet, and the faults of a malformed shift.txt.
//
// Every sheet here has the same registration table, whose point 1 lies at
// (100000, 200000) m, so lines 5 and 6 of its world file show the shift:
// a shift of dy = 3, dx = 4 gives " 100004.00" and " 200003.00".
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

const std::string kTable = sheet_registration(100, 200) + "\r\n";

// One sheet of a run and the origin its world file must show.
struct SheetShift {
  std::string sheet;
  std::string origin_x;  // line 5 without its 8 spaces: 100000 + dx
  std::string origin_y;  // line 6 without its 8 spaces: 200000 + dy
};

constexpr const char* kNoShiftX = " 100000.00";
constexpr const char* kNoShiftY = " 200000.00";

struct ShiftCase {
  const char* name;
  std::string shift_txt;
  std::string count;  // the screen's count line without its CR LF
  std::vector<SheetShift> sheets;
};

// Shown by the test runner as the case name alone.
void PrintTo(const ShiftCase& c, std::ostream* out) { *out << c.name; }

// Records "R001,1,-1" to "Rnnn,n,-n", one to a line.
std::string numbered_records(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char record[64];
    std::snprintf(record, sizeof record, "R%03d,%d,%d\r\n", i, i, -i);
    text += record;
  }
  return text;
}

std::vector<ShiftCase> shift_cases() {
  return {
      {"EmptyShiftListGivesCountOneAndNoShift", "", " 1 ",
       {{"ABCD", kNoShiftX, kNoShiftY}}},
      {"ShiftListEndingWithTheDosEndOfFileByte", "ABCD,3,4\r\n\x1A", " 2 ",
       {{"ABCD", " 100004.00", " 200003.00"}}},
      {"ThreeRecordsGiveCountFour",
       "K312,12.5,-7.25\r\nK313,1,2\r\nL405,-3.75,0.5\r\n", " 4 ",
       {{"K3120001", " 99992.75", " 200012.50"},
        {"K3130001", " 100002.00", " 200001.00"},
        {"L4050001", " 100000.50", " 199996.25"}}},
      {"HundredRecordsAllLoad", numbered_records(100), " 101 ",
       {{"R0011", " 99999.00", " 200001.00"},
        {"R1001", " 99900.00", " 200100.00"},
        // No key matches: the scan runs to the never-filled row 101.
        {"X1", " 99900.00", " 200100.00"}}},
      {"RecordsAfterTheHundredthAreNotRead", numbered_records(120), " 101 ",
       {{"R1011", kNoShiftX, kNoShiftY},
        {"R1201", kNoShiftX, kNoShiftY},
        {"R1001", " 99900.00", " 200100.00"},
        {"R1011", " 99900.00", " 200100.00"}}},
      {"RecordAfterTheHundredthIsNotReadEvenWhenCutShort",
       numbered_records(100) + "R101", " 101 ",
       {{"R1001", " 99900.00", " 200100.00"}}},
      {"DuplicateKeysFirstWins", "ABCD,1,2\r\nABCD,5,6\r\n", " 3 ",
       {{"ABCD", " 100002.00", " 200001.00"}}},
      {"KeysOfThreeFourAndFiveCharacters",
       "ABCDE,9,9\r\nABCD,1,2\r\nABC,3,4\r\n", " 4 ",
       // The five-character key never matches; "ABCDE" is cut to "ABCD".
       {{"ABCDE", " 100002.00", " 200001.00"},
        // "ABC" is its own first four characters and matches "ABC" only.
        {"ABC", " 100004.00", " 200003.00"},
        {"ABCX", " 100004.00", " 200003.00"}}},
      {"ThreeCharacterKeyDoesNotMatchALongerName", "ABC,3,4\r\n", " 2 ",
       {{"ABCX", kNoShiftX, kNoShiftY}, {"ABC", " 100004.00", " 200003.00"}}},
      {"LetterCaseMatters", "ABCD,1,2\r\n", " 2 ",
       {{"abcd", kNoShiftX, kNoShiftY}, {"Abcd2", kNoShiftX, kNoShiftY},
        {"ABCD1", " 100002.00", " 200001.00"}}},
      {"ShiftIsKeptUntilAnotherSheetMatches", "K312,1,2\r\nL405,3,4\r\n", " 3 ",
       {{"K3120001", " 100002.00", " 200001.00"},
        {"K3130001", " 100002.00", " 200001.00"},
        {"L4050001", " 100004.00", " 200003.00"},
        {"K3130002", " 100004.00", " 200003.00"},
        {"K3120002", " 100002.00", " 200001.00"}}},
      {"SheetBeforeAnyMatchHasNoShift", "K312,1,2\r\n", " 2 ",
       {{"X1", kNoShiftX, kNoShiftY},
        {"K3120001", " 100002.00", " 200001.00"}}},
      {"RecordSplitAcrossLines", "K312\r\n12.5\r\n-7.25\r\nL405\r\n1\r\n2\r\n",
       " 3 ",
       {{"K3120001", " 99992.75", " 200012.50"},
        {"L4050001", " 100002.00", " 200001.00"}}},
      {"SeveralRecordsOnOneLine", "K312,12.5,-7.25,L405,1,2,M520,3,4", " 4 ",
       {{"M5200001", " 100004.00", " 200003.00"},
        {"L4050001", " 100002.00", " 200001.00"}}},
      {"SpacesAroundFieldsAreSkipped", "  K312 ,  12.5 ,  -7.25  \r\n", " 2 ",
       {{"K3120001", " 99992.75", " 200012.50"}}},
      {"QuotedKeysMayHoldCommas",
       "\"A,BC\",9,9\r\n\"K,31\",8,8\r\n\"K312\",1,2\r\n", " 4 ",
       {{"K3120001", " 100002.00", " 200001.00"}}},
      {"QuotedKeyKeepsItsSpaces", "\"K31 \",1,2\r\n\"K31\",3,4\r\n", " 3 ",
       {{"K31", " 100004.00", " 200003.00"},
        {"K31 A", " 100002.00", " 200001.00"}}},
      {"NonNumericShiftFieldIsZero", "K312,abc,-7.25\r\nL405,1,north\r\n",
       " 3 ",
       {{"K3120001", " 99992.75", kNoShiftY},
        {"L4050001", kNoShiftX, " 200001.00"}}},
      // A real field is never quoted: "12.5" in quotes holds no number.
      {"QuotedShiftFieldsAreNoNumbers", "\"K312\",\"12.5\",\"-7.25\"\r\n",
       " 2 ", {{"K3120001", kNoShiftX, kNoShiftY}}},
      {"ShiftInExponentForm", "K312,1.25E1,-725D-2\r\n", " 2 ",
       {{"K3120001", " 99992.75", " 200012.50"}}},
      // A line feed ends a real field and is taken with it, so a list
      // written on Unix loads too.
      {"LineFeedOnlyShiftList", "K312,12.5,-7.25\nL405,1,2\n", " 3 ",
       {{"L4050001", " 100002.00", " 200001.00"},
        {"K3120001", " 99992.75", " 200012.50"}}},
      {"ShiftFieldKeepsItsLeadingNumber", "K312,12.5m,-7.25m\r\n", " 2 ",
       {{"K3120001", " 99992.75", " 200012.50"}}},
  };
}

class ShiftTableRun : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftTableRun, EverySheetFindsItsShift) {
  const ShiftCase& c = GetParam();
  TestFolder folder;
  folder.write("shift.txt", c.shift_txt);
  std::string list;
  std::string screen = screen_start("list.txt", c.count);
  for (const SheetShift& sheet : c.sheets) {
    list += sheet.sheet + "\r\n";
    screen += echo_lines(sheet.sheet);
    folder.write(sheet.sheet + ".tab", kTable);
  }
  folder.write("list.txt", list);

  // A sheet listed twice is converted twice: the world file that remains,
  // and is checked, is that of its last listing.
  RunResult run = run_korveld(folder, "list.txt\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, screen);
  for (std::size_t i = 0; i < c.sheets.size(); ++i) {
    const SheetShift& sheet = c.sheets[i];
    bool listed_later = false;
    for (std::size_t j = i + 1; j < c.sheets.size(); ++j) {
      listed_later = listed_later || c.sheets[j].sheet == sheet.sheet;
    }
    if (listed_later) continue;
    EXPECT_EQ(folder.read(sheet.sheet + ".TFW"),
              world_file(sheet.origin_x, sheet.origin_y))
        << "sheet " << sheet.sheet;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShiftTableRun, ::testing::ValuesIn(shift_cases()),
    [](const ::testing::TestParamInfo<ShiftCase>& instance) {
      return std::string(instance.param.name);
    });

// A shift list that cannot be loaded ends the run before the count line;
// the list was already named at the prompt and no world file is written.
struct FaultCase {
  const char* name;
  std::string shift_txt;
  int status;
  std::string report;
};

// Shown by the test runner as the case name alone.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

std::vector<FaultCase> fault_cases() {
  return {
      {"RecordCutShortBeforeDx", "K312,12.5", 62,
       report("Input past end of file", "02B6")},
      {"RecordCutShortBeforeDy", "K312,1,2\r\nL405\r\n", 62,
       report("Input past end of file", "02B6")},
      // The blank line is data: it starts a record with an empty key, and
      // its dy is past the end.
      {"BlankLineAfterTheLastRecord", "K312,1,2\r\n\r\n", 62,
       report("Input past end of file", "02B6")},
      {"ShiftBeyondTheSingleRange", "K312,1E39,2\r\n", 6,
       report("Overflow", "03DE")},
      {"MissingShiftList", "", 53, report("File not found", "0112")},
  };
}

class ShiftTableFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ShiftTableFault, EndsTheRunBeforeTheCount) {
  const FaultCase& c = GetParam();
  TestFolder folder;
  if (c.status != 53) folder.write("shift.txt", c.shift_txt);
  folder.write("list.txt", "K3120001\r\n");
  folder.write("K3120001.tab", kTable);
  std::vector<std::string> before = folder.entries();
  RunResult run = run_korveld(folder, "list.txt\r\n");
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.screen, std::string(kPrompt) + "list.txt\r\n" + c.report);
  EXPECT_EQ(folder.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShiftTableFault, ::testing::ValuesIn(fault_cases()),
    [](const ::testing::TestParamInfo<FaultCase>& instance) {
      return std::string(instance.param.name);
    });

// An empty sheet name can be read (a quoted empty field, or nothing before
// a comma) and is looked up, but its registration table ".tab" is no DOS
// file name: the run ends after its echo lines with 64.
TEST(ShiftTableEmptySheetName, EndsTheRunAtTheOpenOfItsTable) {
  for (std::string list : {"\"\"\r\n", ",K3120001\r\n"}) {
    TestFolder folder;
    folder.write("shift.txt", "\"\",1,2\r\n");
    folder.write("list.txt", list);
    folder.write("K3120001.tab", kTable);
    RunResult run = run_korveld(folder, "list.txt\r\n");
    EXPECT_EQ(run.status, 64) << list;
    EXPECT_EQ(run.screen, screen_start("list.txt", " 2 ") + echo_lines("") +
                              report("Bad file name", "0112"))
        << list;
    EXPECT_FALSE(folder.exists("K3120001.TFW"));
  }
}

// The count line of a shift list of 89, 90 and 99 records: the sizes at
// which the old program's table of 91 rows overflowed.
TEST(ShiftTableCount, CountsAroundTheOldTableEnd) {
  for (int records : {89, 90, 91, 99}) {
    TestFolder folder;
    folder.write("shift.txt", numbered_records(records));
    folder.write("list.txt", "X1\r\n");
    folder.write("X1.tab", kTable);
    RunResult run = run_korveld(folder, "list.txt\r\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.screen, screen_start("list.txt",
                                       " " + std::to_string(records + 1) + " ") +
                              echo_lines("X1"));
    EXPECT_EQ(folder.read("X1.TFW"), world_file(kNoShiftX, kNoShiftY));
  }
}

}  // namespace
}  // namespace korveld::testing

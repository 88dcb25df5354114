// The shift table through the whole program (its rows 0 to 101 hold up to
// 100 records): what a shift.txt loads, the count on the screen, the shift
// kept from sheet to sheet, and the faults of a malformed shift.txt. The
// rules of the lookup itself are tested on the table (conversion_test.cc).
//
// Every sheet here has the same registration table, whose point 1 lies at
// (100000, 200000) m, so lines 5 and 6 of its world file show the shift:
// a shift of dy = 3, dx = 4 gives " 100004.00" and " 200003.00".
#include <gtest/gtest.h>

#include <string>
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

// A run of the list of `sheets` after `shift_txt`, which must show `count`.
struct ShiftCase {
  std::string name;
  std::string shift_txt;
  std::string count;  // the screen's count line without its CR LF
  std::vector<SheetShift> sheets;
};

RunCase run_of(const ShiftCase& c) {
  RunCase run{c.name,
              {{"shift.txt", c.shift_txt}},
              "list.txt\r\n",
              screen_start("list.txt", c.count),
              0};
  std::string list;
  for (const SheetShift& sheet : c.sheets) {
    list += sheet.sheet + "\r\n";
    run.screen += echo_lines(sheet.sheet);
    run.files[sheet.sheet + ".tab"] = kTable;
    // A sheet listed twice is converted twice: the world file that remains
    // is that of its last listing.
    run.written[sheet.sheet + ".TFW"] =
        world_file(sheet.origin_x, sheet.origin_y);
  }
  run.files["list.txt"] = list;
  return run;
}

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
  std::vector<ShiftCase> cases = {
      {"EmptyShiftListGivesCountOneAndNoShift",
       "",
       " 1 ",
       {{"ABCD", kNoShiftX, kNoShiftY}}},
      {"ShiftListEndingWithTheDosEndOfFileByte",
       "ABCD,3,4\r\n\x1A",
       " 2 ",
       {{"ABCD", " 100004.00", " 200003.00"}}},
      {"ThreeRecordsGiveCountFour",
       "K312,12.5,-7.25\r\nK313,1,2\r\nL405,-3.75,0.5\r\n",
       " 4 ",
       {{"K3120001", " 99992.75", " 200012.50"},
        {"K3130001", " 100002.00", " 200001.00"},
        {"L4050001", " 100000.50", " 199996.25"}}},
      {"HundredRecordsAllLoad",
       numbered_records(100),
       " 101 ",
       {{"R0011", " 99999.00", " 200001.00"},
        {"R1001", " 99900.00", " 200100.00"},
        // No key matches: the scan runs to the never-filled row 101.
        {"X1", " 99900.00", " 200100.00"}}},
      {"RecordsAfterTheHundredthAreNotRead",
       numbered_records(120),
       " 101 ",
       {{"R1011", kNoShiftX, kNoShiftY},
        {"R1201", kNoShiftX, kNoShiftY},
        {"R1001", " 99900.00", " 200100.00"},
        {"R1011", " 99900.00", " 200100.00"}}},
      {"RecordAfterTheHundredthIsNotReadEvenWhenCutShort",
       numbered_records(100) + "R101",
       " 101 ",
       {{"R1001", " 99900.00", " 200100.00"}}},
      {"ShiftIsKeptUntilAnotherSheetMatches",
       "K312,1,2\r\nL405,3,4\r\n",
       " 3 ",
       {{"K3120001", " 100002.00", " 200001.00"},
        {"K3130001", " 100002.00", " 200001.00"},
        {"L4050001", " 100004.00", " 200003.00"},
        {"K3130002", " 100004.00", " 200003.00"},
        {"K3120002", " 100002.00", " 200001.00"}}},
      {"SheetBeforeAnyMatchHasNoShift",
       "K312,1,2\r\n",
       " 2 ",
       {{"X1", kNoShiftX, kNoShiftY},
        {"K3120001", " 100002.00", " 200001.00"}}},
      {"RecordSplitAcrossLines",
       "K312\r\n12.5\r\n-7.25\r\nL405\r\n1\r\n2\r\n",
       " 3 ",
       {{"K3120001", " 99992.75", " 200012.50"},
        {"L4050001", " 100002.00", " 200001.00"}}},
      {"SeveralRecordsOnOneLine",
       "K312,12.5,-7.25,L405,1,2,M520,3,4",
       " 4 ",
       {{"M5200001", " 100004.00", " 200003.00"},
        {"L4050001", " 100002.00", " 200001.00"}}},
      {"SpacesAroundFieldsAreSkipped",
       "  K312 ,  12.5 ,  -7.25  \r\n",
       " 2 ",
       {{"K3120001", " 99992.75", " 200012.50"}}},
      {"QuotedKeysMayHoldCommas",
       "\"A,BC\",9,9\r\n\"K,31\",8,8\r\n\"K312\",1,2\r\n",
       " 4 ",
       {{"K3120001", " 100002.00", " 200001.00"}}},
      {"QuotedKeyKeepsItsSpaces",
       "\"K31 \",1,2\r\n\"K31\",3,4\r\n",
       " 3 ",
       {{"K31", " 100004.00", " 200003.00"},
        {"K31 A", " 100002.00", " 200001.00"}}},
      {"NonNumericShiftFieldIsZero",
       "K312,abc,-7.25\r\nL405,1,north\r\n",
       " 3 ",
       {{"K3120001", " 99992.75", kNoShiftY},
        {"L4050001", kNoShiftX, " 200001.00"}}},
      // A real field is never quoted: "12.5" in quotes holds no number.
      {"QuotedShiftFieldsAreNoNumbers",
       "\"K312\",\"12.5\",\"-7.25\"\r\n",
       " 2 ",
       {{"K3120001", kNoShiftX, kNoShiftY}}},
      {"ShiftInExponentForm",
       "K312,1.25E1,-725D-2\r\n",
       " 2 ",
       {{"K3120001", " 99992.75", " 200012.50"}}},
      // A line feed ends a real field and is taken with it, so a list
      // written on Unix loads too.
      {"LineFeedOnlyShiftList",
       "K312,12.5,-7.25\nL405,1,2\n",
       " 3 ",
       {{"L4050001", " 100002.00", " 200001.00"},
        {"K3120001", " 99992.75", " 200012.50"}}},
      {"ShiftFieldKeepsItsLeadingNumber",
       "K312,12.5m,-7.25m\r\n",
       " 2 ",
       {{"K3120001", " 99992.75", " 200012.50"}}},
  };
  // The sizes at which the old program's table of 91 rows overflowed.
  for (int records : {89, 90, 91, 99}) {
    cases.push_back({"CountAfter" + std::to_string(records) + "Records",
                     numbered_records(records),
                     " " + std::to_string(records + 1) + " ",
                     {{"X1", kNoShiftX, kNoShiftY}}});
  }
  return cases;
}

// A shift list that cannot be loaded ends the run before the count line;
// the list was already named at the prompt and no world file is written.
struct FaultCase {
  const char* name;
  std::string shift_txt;
  int status;
  std::string report;
};

RunCase run_of(const FaultCase& c) {
  RunCase run{c.name,
              {{"list.txt", "K3120001\r\n"}, {"K3120001.tab", kTable}},
              "list.txt\r\n",
              std::string(kPrompt) + "list.txt\r\n" + c.report,
              c.status};
  if (c.status != 53) run.files["shift.txt"] = c.shift_txt;
  return run;
}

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

// An empty sheet name can be read (a quoted empty field, or nothing before
// a comma) and is looked up, but its registration table ".tab" is no DOS
// file name: the run ends after its echo lines with 64.
RunCase empty_name_run(const char* name, const char* list) {
  return {name,
          {{"shift.txt", "\"\",1,2\r\n"},
           {"list.txt", list},
           {"K3120001.tab", kTable}},
          "list.txt\r\n",
          screen_start("list.txt", " 2 ") + echo_lines("") +
              report("Bad file name", "0112"),
          64};
}

std::vector<RunCase> shift_list_runs() {
  std::vector<RunCase> runs = {
      empty_name_run("EmptyQuotedSheetName", "\"\"\r\n"),
      empty_name_run("NothingBeforeAComma", ",K3120001\r\n"),
  };
  for (const ShiftCase& c : shift_cases()) runs.push_back(run_of(c));
  for (const FaultCase& c : fault_cases()) runs.push_back(run_of(c));
  return runs;
}

INSTANTIATE_TEST_SUITE_P(ShiftList, WholeRun,
                         ::testing::ValuesIn(shift_list_runs()), CaseName());

}  // namespace
}  // namespace korveld::testing

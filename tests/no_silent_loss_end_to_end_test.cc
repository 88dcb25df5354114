// Whole runs in which a sheet or a file could be lost without a word: lists
// as Linux tools make them, lists longer than 5000 names, a shift kept from
// the sheet before, outputs whose 8.3 short form names another file, an
// output that leads to a scan, a fit that cannot be inverted, and the small
// texts that say what a run did. Each case is one row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

// A file a case expects to be made or replaced with any bytes.
const std::string kAnyBytes = "<any bytes>";

struct LossCase {
  std::string name;
  Files files;
  std::vector<std::string> arguments;
  int status;
  // Texts the screen shows, each somewhere in it; "" for a whole screen
  // that is not looked at.
  std::vector<std::string> screen_shows;
  // What standard error shows, whole.
  std::string errors;
  // The files made or replaced (kAnyBytes: with any bytes); every other
  // file stays as it was.
  Files written = {};
  // Symbolic links made before the run: the link's name, then its target.
  std::vector<std::pair<std::string, std::string>> links = {};
  bool needs_gdal = false;
};

void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }

class NoSilentLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(NoSilentLoss, EveryNameAndFileIsTakenOrTold) {
  const LossCase& c = GetParam();
  if (c.needs_gdal && !kKorveldHasGdal) GTEST_SKIP() << "built without GDAL";
#if defined(_WIN32)
  if (!c.links.empty()) GTEST_SKIP() << "links are a POSIX test";
#endif
  TestFolder folder;
  write_files(folder, c.files);
#if !defined(_WIN32)
  for (const auto& [link, target] : c.links) {
    ASSERT_EQ(::symlink(target.c_str(), folder.path_of(link).c_str()), 0);
  }
#endif
  RunResult run = run_korveld(folder, "", c.arguments);
  EXPECT_EQ(run.status, c.status) << run.screen << run.errors;
  for (const std::string& text : c.screen_shows) {
    EXPECT_NE(run.screen.find(text), std::string::npos)
        << "screen lacks: " << text << "\n"
        << run.screen;
  }
  EXPECT_EQ(run.errors, c.errors);
  Files expected = c.files;
  for (const auto& [name, bytes] : c.written) expected[name] = bytes;
  Files found = files_in(folder);
  for (auto& [name, bytes] : found) {
    auto wanted = expected.find(name);
    if (wanted != expected.end() && wanted->second == kAnyBytes) {
      bytes = kAnyBytes;
    }
  }
  for (const auto& [link, target] : c.links) {
    expected[link] = expected.count(target) != 0 ? expected[target] : "";
  }
  EXPECT_EQ(found, expected);
}

// A list of `count` names, each "A1", ended as `line_end` ends them.
std::string repeated_list(int count, const std::string& line_end) {
  std::string list;
  for (int i = 0; i < count; ++i) list += "A1" + line_end;
  return list;
}

// A1's table with point 4's pixel column 0.001 off: a residual that two
// places show as 0.00.
const std::string kTableA1Slightly =
    with_slice(sheet_registration(3456.789, 5678.901), 4, Slice::kPx,
               "400.001") +
    "\r\n";

// Four map positions on one line that fit the pixel rectangle exactly:
// x and y both step along px + py, so the fit has rank 1.
const std::string kTableOnOneLine =
    registration_line({{{"3456.000", "5678.000", "0", "0"},
                        {"3457.000", "5677.000", "0", "400"},
                        {"3457.000", "5677.000", "400", "0"},
                        {"3458.000", "5676.000", "400", "400"}}}) +
    "\r\n";

const std::string kCheckA1Line =
    "A1        ok       max 0.00 px  rotation 0.000 deg\r\n";
const std::string kShiftA1 = "\"A1\",5,7\r\n";

std::vector<LossCase> list_cases() {
  const std::string long_list = repeated_list(5001, "\r\n");
  std::string every_sheet;
  for (int i = 0; i < 5001; ++i) every_sheet += kCheckA1Line;
  return {
      {"LineFeedsEndNames",
       sheet_folder({{"list.txt", "A1\nB2\n"}}),
       {"list.txt"},
       0,
       {echo_lines("A1") + echo_lines("B2")},
       "",
       {{"A1.TFW", kWorldFileA1}, {"B2.TFW", kWorldFileB2}}},
      {"LineFeedsEndQuotedNames",
       sheet_folder({{"list.txt", "\"A1\"\n\"B2\""}}),
       {"list.txt"},
       0,
       {echo_lines("A1") + echo_lines("B2")},
       "",
       {{"A1.TFW", kWorldFileA1}, {"B2.TFW", kWorldFileB2}}},
      {"MixedLineEndsEndNames",
       sheet_folder({{"list.txt", "A1\nB2\r\n"}}),
       {"list.txt"},
       0,
       {echo_lines("A1") + echo_lines("B2")},
       "",
       {{"A1.TFW", kWorldFileA1}, {"B2.TFW", kWorldFileB2}}},
      {"CheckTakesLineFeedNames",
       sheet_folder({{"list.txt", "A1\nB2\n"}}),
       {"--check", "list.txt"},
       0,
       {kCheckA1Line, "2 sheets: 2 ok, 0 flagged, 0 failed\r\n"},
       ""},
      {"PlainRunTellsTheNamesLeftAfter5000",
       sheet_folder({{"list.txt", long_list + "B2\r\nB2\r\n"}}),
       {"list.txt"},
       1,
       {},
       "korveld: 3 names of the list after the first 5000 were not "
       "converted, the first of them A1 (--keep-going converts every "
       "name)\n",
       {{"A1.TFW", kWorldFileA1}}},
      {"KeepGoingTakesEveryName",
       sheet_folder({{"list.txt", long_list + "B2\r\n"}}),
       {"--keep-going", "list.txt"},
       0,
       {"5002 sheets converted, 0 failed\r\n"},
       "",
       {{"A1.TFW", kWorldFileA1}, {"B2.TFW", kWorldFileB2}}},
      {"FitTakesEveryName",
       sheet_folder({{"list.txt", long_list + "B2\r\n"}}),
       {"--fit", "list.txt"},
       0,
       {"5002 sheets converted, 0 not written, 0 failed\r\n"},
       "",
       {{"A1.TFW", kAnyBytes}, {"B2.TFW", kAnyBytes}}},
      {"CheckTakesEveryName",
       sheet_folder({{"list.txt", long_list}}),
       {"--check", "list.txt"},
       0,
       // The one name is said to be listed again and again, once.
       {every_sheet + "A1        listed 5001 times\r\n"
                      "5001 sheets: 5001 ok, 0 flagged, 0 failed\r\n"},
       ""},
      {"CheckGuardsEveryName",
       sheet_folder({{"list.txt", long_list + "B2\r\n"}}),
       {"--check", "--report", "r.csv", "list.txt"},
       2,
       {},
       "korveld: --report r.csv: is an input of this run: B2.tab\n",
       {},
       {{"r.csv", "B2.tab"}}},
  };
}

std::vector<LossCase> shift_cases() {
  return {
      {"AKeptShiftIsFlaggedAndNamed",
       sheet_folder({{"shift.txt", kShiftA1}, {"list.txt", "A1\r\nB2\r\n"}}),
       {"--check", "--report", "r.csv", "list.txt"},
       1,
       {"B2        flagged  max 0.00 px  rotation 0.000 deg  shift  kept the "
        "shift of A1\r\n",
        "2 sheets: 1 ok, 1 flagged, 0 failed\r\n"},
       "",
       {{"r.csv", kAnyBytes}}},
      {"NoShiftBeforeTheFirstMatchIsNoFlag",
       sheet_folder({{"shift.txt", kShiftA1}, {"list.txt", "B2\r\nA1\r\n"}}),
       {"--check", "list.txt"},
       0,
       {"2 sheets: 2 ok, 0 flagged, 0 failed\r\n"},
       ""},
      {"AConversionKeepsTheShiftAsItAlwaysHas",
       sheet_folder({{"shift.txt", kShiftA1}, {"list.txt", "A1\r\nB2\r\n"}}),
       {"list.txt"},
       0,
       {},
       "",
       {{"A1.TFW", world_file(" 3456796.00", " 5678906.00")},
        {"B2.TFW", world_file(" 1234507.00", " 2345255.00")}}},
  };
}

std::vector<LossCase> output_name_cases() {
  return {
      {"AnOverviewIsNotCutOntoItsShortForm",
       sheet_folder({{"overview.svg", "earlier"}, {"list.txt", "A1"}}),
       {"--check", "--overview", "overview_after.svg", "list.txt"},
       0,
       {},
       "",
       {{"overview_after.svg", kAnyBytes}}},
      {"AReportIsNotCutOntoItsShortForm",
       sheet_folder({{"REPORTLO.CSV", "earlier"}, {"list.txt", "A1"}}),
       {"--check", "--report", "reportlong.csv", "list.txt"},
       0,
       {},
       "",
       {{"reportlong.csv", kAnyBytes}}},
      {"APointsFileIsNotCutOntoTheList",
       sheet_folder({{"shift.txt", kShiftA1}, {"B2.POI", "A1\r\nB2\r\n"}}),
       {"--check", "--points", "B2.POI"},
       1,
       {"shift  kept the shift of A1"},
       "",
       {{"B2.points", kAnyBytes}}},
      {"AnOutputNameTooLongForTheHostIsRefused",
       sheet_folder({{"list.txt", "A1"}}),
       {"--check", "--report", std::string(300, 'r') + ".csv", "list.txt"},
       64,
       {"Bad file name in module KORVELD"},
       "korveld: --report " + std::string(300, 'r') +
           ".csv: is no valid file name: 64 Bad file name\n"},
      {"AnOutputLinkedToAScanIsRefused",
       sheet_folder(
           {{"A1.tif", std::string("II*\0scan", 8)}, {"list.txt", "A1"}}),
       {"--check", "--report", "r.csv", "list.txt"},
       2,
       {},
       "korveld: --report r.csv: is a sheet's scan: A1.tif\n",
       {},
       {{"r.csv", "A1.tif"}},
       true},
      {"AnOutputLinkedToAFileGdalReadsBesideAScanIsRefused",
       sheet_folder({{"A1.tif", std::string("II*\0scan", 8)},
                     {"A1.aux", "aux"},
                     {"list.txt", "A1"}}),
       {"--check", "--footprints", "f.geojson", "list.txt"},
       2,
       {},
       "korveld: --footprints f.geojson: is read beside a sheet's scan: "
       "A1.aux\n",
       {},
       {{"f.geojson", "A1.aux"}},
       true},
  };
}

std::vector<LossCase> small_cases() {
  return {
      {"AFitThatCannotBeInvertedIsNotWritten",
       sheet_folder({{"A1.tab", kTableOnOneLine}, {"list.txt", "A1"}}),
       {"--fit", "list.txt"},
       1,
       {"A1        not written  fit max 0.00 px  order\r\n"},
       ""},
      {"AFitThatCannotBeInvertedIsFlagged",
       sheet_folder({{"A1.tab", kTableOnOneLine}, {"list.txt", "A1"}}),
       {"--check", "--fit", "list.txt"},
       1,
       {"  order\r\n", "1 sheet: 0 ok, 1 flagged, 0 failed\r\n"},
       ""},
      {"ToleranceZeroShowsTheResidual",
       sheet_folder({{"A1.tab", kTableA1Slightly}, {"list.txt", "A1"}}),
       {"--check", "--tolerance", "0", "list.txt"},
       1,
       {"A1        flagged  max 0.001 px"},
       ""},
      {"ToleranceZeroShowsTheFitResidual",
       sheet_folder({{"A1.tab", kTableA1Slightly}, {"list.txt", "A1"}}),
       {"--fit", "--tolerance", "0", "list.txt"},
       1,
       {"A1        not written  fit max 0.0003 px  inconsistent\r\n"},
       ""},
      {"DashHGivesTheHelp",
       sheet_folder({}),
       {"-h"},
       0,
       {"Usage: korveld", "  --help                this text (also -h)\n"},
       ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Lists, NoSilentLoss, ::testing::ValuesIn(list_cases()),
                         CaseName());
INSTANTIATE_TEST_SUITE_P(Shifts, NoSilentLoss,
                         ::testing::ValuesIn(shift_cases()), CaseName());
INSTANTIATE_TEST_SUITE_P(OutputNames, NoSilentLoss,
                         ::testing::ValuesIn(output_name_cases()), CaseName());
INSTANTIATE_TEST_SUITE_P(Small, NoSilentLoss,
                         ::testing::ValuesIn(small_cases()), CaseName());

}  // namespace
}  // namespace korveld::testing

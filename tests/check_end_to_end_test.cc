// korveld --check run on the example batch of deliberate faults and on small
// fixtures: screen, exit status, report, footprints, and the files it leaves
// alone. The expected screen and report of the example batch were derived
// by examples/tools/make_example.py with exact rational arithmetic,
// independently of the program's code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// KORVELD_EXAMPLES must come from the build as something a path can be made of. Both paths are set
// at run time before main, in the order they stand here, so kExpected has to stay below kExamples.
const fs::path kExamples = KORVELD_EXAMPLES;
const fs::path kExpected = kExamples / "expected" / "check";

// Binary mode keeps the CR LF ends that the expected screens and reports are compared with. A file
// that cannot be opened gives an empty string and no error, so a missing expected file shows up as
// a mismatch in the caller.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The rows of a CSV text with CR LF line ends and fields quoted by '"'.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  // One pass over the bytes with a single state, inside or outside quotes. The text a,"b,""c"""
  // with CR LF after it gives one row of two fields: a and b,"c".
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char byte = text[i];
    if (quoted) {
      // This test must come before the one for a closing quote: a doubled quote stands for one
      // quote in the field, and the extra step of i keeps its second half from being taken as the
      // end.
      if (byte == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (byte == '"') {
        quoted = false;
      } else {
        field += byte;
      }
    } else if (byte == '"') {
      quoted = true;
    } else if (byte == ',') {
      row.push_back(field);
      // A comma or CR LF inside quotes is data and does not get this far. Outside quotes, a CR or
      // LF that is not part of a CR LF pair falls through to the last branch and stays in the
      // field.
      field.clear();
    } else if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      ++i;
    } else {
      field += byte;
    }
  }
  // A row is stored when its CR LF is met, so an unfinished last line would be missing from the
  // result. This reports what is left over as a test failure, but still returns the finished rows.
  EXPECT_TRUE(row.empty() && field.empty()) << "the last line ends";
  return rows;
}

// The whole text has to be consumed: "53" is a number, while "N6010001" and "12px" are not,
// although the second leaves 12 in value. An empty text is ruled out first because strtod would
// stop at its start, which is also its end, and it would pass.
bool is_number(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// The same value within what double rounding of the program's order of
// operations can move it: 1e-7 map units or pixels, plus 1e-12 of it.
void expect_same_value(const std::string& actual, const std::string& expected,
                       const std::string& where) {
  // The expected text decides how to compare. If it is a number, 3456789 for example, the actual
  // one may differ by 1e-7 + 3.456789e-6, about 3.6e-6. Otherwise, also when it is empty, the
  // texts must be identical. The ASSERT leaves this helper but not its caller, which goes on to
  // the next field.
  double a = 0;
  double e = 0;
  if (is_number(expected, e)) {
    ASSERT_TRUE(is_number(actual, a)) << where << ": " << actual;
    EXPECT_NEAR(a, e, 1e-7 + 1e-12 * std::fabs(e)) << where;
  } else {
    EXPECT_EQ(actual, expected) << where;
  }
}

// A JSON value as its CSV field: null empty, a list joined with ';'.
std::string as_csv_field(const Json& value) {
  // Lets one expected CSV file serve for the JSON records too. The list ["changed","overlap"]
  // becomes changed;overlap, and an empty list becomes the same empty field as null.
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string joined;
    for (const Json& item : value) {
      if (!joined.empty()) joined += ';';
      joined += item.get<std::string>();
    }
    return joined;
  }
  // Seventeen significant digits are enough to read the same double back, so the conversion to
  // text adds no error of its own to the comparison. Whole numbers pass through double as well and
  // print without a point, as 53.
  std::ostringstream text;
  text.precision(17);
  text << value.get<double>();
  return text.str();
}

// Checks that `records` (a JSON list) holds the rows of the expected CSV
// report, field by field and in the same order of fields.
void expect_records_as_expected(const Json& records) {
  // Row 0 of the CSV holds the field names, hence one row more than there are records, and record
  // row - 1 for row. The sizes are asserted first because the loops index both sides without
  // further checks.
  auto expected = csv_rows(read_file(kExpected / "report.csv"));
  ASSERT_EQ(records.size() + 1, expected.size());
  for (std::size_t row = 1; row < expected.size(); ++row) {
    const Json& record = records[row - 1];
    ASSERT_EQ(record.size(), expected[0].size());
    std::size_t column = 0;
    // Comparing names by column works because Json is the ordered kind, which keeps fields in the
    // order of the file. The plain nlohmann::json would sort them by name and break this.
    for (const auto& [name, value] : record.items()) {
      EXPECT_EQ(name, expected[0][column]);
      expect_same_value(as_csv_field(value), expected[row][column],
                        expected[row][0] + " " + name);
      ++column;
    }
  }
}

// Runs the program on a copy of the example batch, so that the tests may add or change files
// without touching the originals. GoogleTest makes a new fixture for each test, so no test sees
// another's reports.
class CheckExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const fs::directory_entry& entry : fs::directory_iterator(kExamples)) {
      // Subfolders are skipped, so the expected results do not get into the folder the program
      // works in.
      if (entry.is_regular_file()) {
        inputs_.push_back(entry.path().filename().string());
        folder_.write(inputs_.back(), read_file(entry.path()));
      }
    }
    // A directory iterator gives its entries in no set order. The sorted names can be compared
    // with the folder's own listing after a run.
    std::sort(inputs_.begin(), inputs_.end());
  }
  RunResult check(std::vector<std::string> options) {
    // The list name goes last, after the options and their values: check({"--report",
    // "report.csv"}) runs --check --report report.csv faults.txt. The vector is taken by value, so
    // the caller's is not changed.
    options.insert(options.begin(), "--check");
    options.emplace_back("faults.txt");
    return run_korveld(folder_, "", options);
  }
  TestFolder folder_;
  std::vector<std::string> inputs_;
};

TEST_F(CheckExamples, ScreenShowsEverySheetAndTheCountsAndWritesNothing) {
  RunResult run = check({});
  EXPECT_EQ(run.screen, read_file(kExpected / "screen.txt"));
  // Status 1 tells that the run went through but found flagged or failed sheets. A flag alone is
  // enough, as the overlap test below shows with no failed sheet.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(folder_.entries(), inputs_) << "no world file is written";
  // The listing above compares names and would miss a world file rewritten in place, so the
  // contents of one that the batch brings along are compared as well.
  EXPECT_EQ(folder_.read("N6010005.TFW"),
            read_file(kExamples / "N6010005.TFW"));
}

// Runs no program: it looks at the expected screen itself. Since the test before demands that very
// screen, this makes sure that the batch still exercises these flags when the example is made
// anew. The leading space ties a match to the start of a word.
TEST_F(CheckExamples, EveryFlagIsShown) {
  std::string screen = read_file(kExpected / "screen.txt");
  for (const char* flag : {" residual", " inconsistent", " rotated", " origin",
                           " order", " changed", " failed"}) {
    EXPECT_NE(screen.find(flag), std::string::npos) << flag;
  }
  EXPECT_NE(screen.find(" ok "), std::string::npos);
}

TEST_F(CheckExamples, CsvReportHoldsTheIndependentFigures) {
  RunResult run = check({"--report", "report.csv"});
  EXPECT_EQ(run.status, 1);
  auto actual = csv_rows(*folder_.read("report.csv"));
  auto expected = csv_rows(read_file(kExpected / "report.csv"));
  // The row counts, and below the field counts, are asserted before indexing, so a short report
  // ends the test instead of being read past its end.
  ASSERT_EQ(actual.size(), expected.size());
  EXPECT_EQ(actual[0], expected[0]) << "the field names";
  for (std::size_t row = 1; row < expected.size(); ++row) {
    ASSERT_EQ(actual[row].size(), expected[0].size());
    for (std::size_t column = 0; column < expected[0].size(); ++column) {
      expect_same_value(actual[row][column], expected[row][column],
                        expected[row][0] + " " + expected[0][column]);
    }
  }
}

TEST_F(CheckExamples, JsonReportHoldsTheSameRecords) {
  // The ending of the file name chooses the format, .json here and .csv in the test before. This
  // run also covers the spelling with an equals sign between option and value.
  ASSERT_EQ(check({"--report=report.json"}).status, 1);
  Json records = Json::parse(*folder_.read("report.json"));
  ASSERT_TRUE(records.is_array());
  expect_records_as_expected(records);
  EXPECT_TRUE(records[7]["error"] == 53);
  EXPECT_TRUE(records[7]["rms_px"].is_null()) << "a failed sheet's figures";
  EXPECT_TRUE(records[0]["error"].is_null()) << "a sheet that did not fail";
}

TEST_F(CheckExamples, FootprintsArePolygonsOfTheShiftedPointsWithTheRecords) {
  ASSERT_EQ(check({"--footprints", "batch.geojson"}).status, 1);
  Json collection = Json::parse(*folder_.read("batch.geojson"));
  EXPECT_EQ(collection["type"], "FeatureCollection");
  EXPECT_FALSE(collection.contains("crs")) << "only with --crs";
  const Json& features = collection["features"];
  ASSERT_EQ(features.size(), 8u) << "the missing table has no footprint";
  // Gathers the properties of the features in their order, to be compared at the end with the
  // records of a JSON report.
  Json records = Json::array();
  for (const Json& feature : features) {
    EXPECT_EQ(feature["type"], "Feature");
    EXPECT_EQ(feature["geometry"]["type"], "Polygon");
    const Json& ring = feature["geometry"]["coordinates"][0];
    // Four corners and the first one again, as a GeoJSON ring has to be closed.
    ASSERT_EQ(ring.size(), 5u);
    EXPECT_EQ(ring[0], ring[4]) << "closed";
    const Json& record = feature["properties"];
    // Starts at point 1 and runs 1, 2, 4, 3: counterclockwise for a sheet
    // in the usual order. No sheet of this batch has a shift.
    EXPECT_EQ(ring[0][0].get<double>(), record["x_1"].get<double>());
    EXPECT_EQ(ring[0][1].get<double>(), record["y_1"].get<double>());
    // Ring positions 1, 2 and 3 hold points 2, 4 and 3, so ring[2] is compared with y_4 and
    // ring[3] with x_3. N6010007 is left out here and needs only a closed ring that starts at its
    // point 1. The figures come from the same run, so they are compared exactly.
    if (record["sheet"] != "N6010007") {
      EXPECT_EQ(ring[1][0].get<double>(), record["x_2"].get<double>());
      EXPECT_EQ(ring[2][1].get<double>(), record["y_4"].get<double>());
      EXPECT_EQ(ring[3][0].get<double>(), record["x_3"].get<double>());
    }
    records.push_back(record);
  }
  Json expected_records = Json::array();
  // The records of the sheets that have footprints: all but N6010008.
  Json all = Json::parse(*([&] {
    // The check has to run before its report is read, hence a lambda that does both in turn. It is
    // a second run in the same folder, so this also shows that footprints and report give equal
    // records in separate runs.
    check({"--report", "all.json"});
    return folder_.read("all.json");
  }()));
  for (const Json& record : all) {
    if (record["status"] != "failed") expected_records.push_back(record);
  }
  EXPECT_EQ(records, expected_records);
}

TEST_F(CheckExamples, CrsNamesTheCoordinateSystem) {
  ASSERT_EQ(
      check({"--footprints", "batch.geojson", "--crs", "EPSG:31467"}).status,
      1);
  Json collection = Json::parse(*folder_.read("batch.geojson"));
  EXPECT_EQ(collection["crs"]["type"], "name");
  // The number after EPSG: goes to the end of the URN. The empty place between the two colons is
  // that of the version, which is left out.
  EXPECT_EQ(collection["crs"]["properties"]["name"],
            "urn:ogc:def:crs:EPSG::31467");
}

#if defined(_WIN32)
constexpr const char* kNoOgrinfo =
    "the build machine's GDAL (Linux) cannot be started from Windows";
#else
constexpr const char* kNoOgrinfo = "GDAL's ogrinfo is not installed";
#endif

TEST_F(CheckExamples, GdalReadsTheFootprints) {
  std::string ogrinfo = find_program("ogrinfo");
  // Skipped, not failed, where the tool cannot be found, so the other tests do not depend on
  // GDAL's programs.
  if (ogrinfo.empty()) GTEST_SKIP() << kNoOgrinfo;
  ASSERT_EQ(
      check({"--footprints", "batch.geojson", "--crs", "EPSG:31467"}).status,
      1);
  // Opens the file read-only and prints a summary of all its layers without listing the features.
  // The count of 8 is the batch's nine sheets less the missing table, and the Real field shows
  // that the record's figures arrive as numbers.
  RunResult info =
      run_program(ogrinfo, folder_, "", {"-ro", "-al", "-so", "batch.geojson"});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.screen.find("Feature Count: 8"), std::string::npos)
      << info.screen;
  EXPECT_NE(info.screen.find("Geometry: Polygon"), std::string::npos);
  EXPECT_NE(info.screen.find("ID[\"EPSG\",31467]"), std::string::npos);
  EXPECT_NE(info.screen.find("fit_max_residual_px: Real"), std::string::npos);
}

// A table copied from its neighbour and one shifted by a sheet's width:
// each is consistent in itself, and lands on another sheet.
TEST_F(CheckExamples, SheetsThatLandOnEachOtherAreFlaggedOverlap) {
  folder_.write("N6010009.tab", *folder_.read("N6010003.tab"));
  folder_.write("X6010004.tab", *folder_.read("N6010004.tab"));
  std::string shifts = *folder_.read("shift.txt");
  // The line has to go in before the Ctrl-Z byte, the DOS end-of-file mark, as what follows the
  // mark would not count as part of the list. The shift file must have that mark: without it find
  // gives npos and insert throws.
  shifts.insert(shifts.find('\x1a'), "X601,0,2000\r\n");  // 2 km east
  folder_.write("shift.txt", shifts);
  // The order matters. N6010001 stands first, before X6010004 brings in its shift, and so is ok;
  // its two repeats come after and are flagged. With the four overlapping sheets that makes 1 ok
  // and 6 flagged of 7.
  folder_.write("land.txt",
                "N6010001\r\nN6010003\r\nN6010009\r\nN6010005\r\nX6010004\r\n"
                "N6010001\r\nN6010001\r\n");
  RunResult run =
      run_korveld(folder_, "", {"--check", "--report", "r.json", "land.txt"});
  EXPECT_EQ(run.status, 1);
  const std::string end =
      "N6010001  listed 3 times\r\n"
      "N6010003  overlap  N6010009\r\n"
      "N6010009  overlap  N6010003\r\n"
      "N6010005  overlap  X6010004\r\n"
      "X6010004  overlap  N6010005\r\n"
      // The two listed after X6010004 keep its shift: flagged shift.
      "7 sheets: 1 ok, 6 flagged, 0 failed\r\n";
  // Without this the subtraction below would wrap around on a screen shorter than the expected
  // end, and substr would throw.
  ASSERT_GE(run.screen.size(), end.size());
  EXPECT_EQ(run.screen.substr(run.screen.size() - end.size()), end)
      << run.screen;
  Json records = Json::parse(*folder_.read("r.json"));
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0]["status"], "ok");
  // Being listed three times is reported in a line of its own and does not count as the sheet
  // overlapping itself.
  EXPECT_EQ(records[0]["overlaps"], Json::array());
  EXPECT_EQ(records[1]["status"], "flagged");
  EXPECT_EQ(records[1]["flags"], Json::array({"overlap"}));
  EXPECT_EQ(records[1]["overlaps"], Json::array({"N6010009"}));
  // The flag changed comes from the world file that the example folder already holds for this
  // sheet. A sheet can carry several flags, and overlap is added to the others.
  EXPECT_EQ(records[3]["flags"], Json::array({"changed", "overlap"}));
  EXPECT_EQ(records[4]["overlaps"], Json::array({"N6010005"}));

  // Without the two, the same sheets touch along their edges: no overlap.
  folder_.write("land.txt", "N6010001\r\nN6010003\r\nN6010005\r\nN6010004\r\n");
  run = run_korveld(folder_, "", {"--check", "land.txt"});
  EXPECT_EQ(run.screen.find("overlap"), std::string::npos) << run.screen;
}

TEST_F(CheckExamples, ToleranceDecidesTheFlagsOfTheFigures) {
  // A tolerance of 100 pixels clears the flags of N6010002, N6010004 and N6010006. N6010005 and
  // N6010007 stay flagged, and the missing table still fails, which gives 6 + 2 + 1 = 9 sheets.
  RunResult run = check({"--tolerance", "100"});
  EXPECT_EQ(run.status, 1);
  for (const char* line : {"N6010002  ok ", "N6010004  ok ", "N6010006  ok ",
                           "N6010005  flagged", "N6010007  flagged"}) {
    EXPECT_NE(run.screen.find(line), std::string::npos) << line;
  }
  EXPECT_NE(run.screen.find("9 sheets: 6 ok, 2 flagged, 1 failed\r\n"),
            std::string::npos);
}

// ---- small fixtures ------------------------------------------------------

class CheckRun : public SheetFolderTest {};

TEST_F(CheckRun, SheetsThatCannotBeReadAreRecordedAndTheCheckGoesOn) {
  folder_.write("E.tab", "");
  folder_.write("Z.tab", std::string(323, ' ') + "\r\n");
  // The three bad sheets stand between two good ones, so the line for B2 shows that the run
  // carries on after each kind of failure. This list is parted by commas, others here by line
  // ends.
  folder_.write("list.txt", "A1,E,M,Z,B2");
  RunResult run =
      run_korveld(folder_, "", {"--check", "--report", "r.json", "list.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.screen,
            std::string(kPrompt) +
                "list.txt\r\n"
                "A1        ok       max 0.00 px  rotation 0.000 deg\r\n"
                "E         failed   62 Input past end of file: E.tab\r\n"
                "M         failed   53 File not found: M.tab\r\n"
                "Z         failed   6 Overflow: Z.tab\r\n"
                "B2        ok       max 0.00 px  rotation 0.000 deg\r\n"
                "5 sheets: 2 ok, 0 flagged, 3 failed\r\n");
  Json records = Json::parse(*folder_.read("r.json"));
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[1]["error"], 62);
  EXPECT_EQ(records[1]["error_text"], "Input past end of file");
  // A failed sheet has failed among its flags in the report, yet the closing line counts it under
  // failed and not under flagged.
  EXPECT_EQ(records[1]["flags"], Json::array({"failed"}));
  EXPECT_TRUE(records[1]["x_1"].is_null());
  EXPECT_EQ(records[4]["origin_x"], 1234500.0);
  EXPECT_FALSE(folder_.exists("A1.TFW"));
}

// The check tries the world file as a conversion writes it, so a world
// file that is a folder fails its sheet in both, and the check leaves it.
TEST_F(CheckRun, AWorldFileThatCannotBeWrittenFailsItsSheetAsInAConversion) {
  folder_.write("list.txt", "A1,B2");
  folder_.make_folder("A1.TFW");
  RunResult checked = run_korveld(folder_, "", {"--check", "list.txt"});
  EXPECT_EQ(checked.screen,
            std::string(kPrompt) +
                "list.txt\r\n"
                "A1        failed   75 Path/File access error: A1.TFW\r\n"
                "B2        ok       max 0.00 px  rotation 0.000 deg\r\n"
                "2 sheets: 1 ok, 0 flagged, 1 failed\r\n");
  EXPECT_EQ(checked.status, 1);
  // A1.TFW is still there, and there is no B2.TFW although B2 passed.
  EXPECT_EQ(folder_.entries(),
            (std::vector<std::string>{"A1.TFW", "A1.tab", "B2.tab", "list.txt",
                                      "shift.txt"}));

  // The conversion must come after the listing above, because it writes the world file of B2. It
  // meets the same error 75 on A1, shows it, and goes on to B2.
  RunResult kept_going = run_korveld(folder_, "", {"--keep-going", "list.txt"});
  EXPECT_EQ(kept_going.screen,
            screen_start("list.txt", " 1 ") + echo_lines("A1") +
                report("Path/File access error", "0112") + echo_lines("B2") +
                "1 sheet converted, 1 failed:\r\n"
                "  A1  75 Path/File access error: A1.TFW\r\n");
  EXPECT_EQ(kept_going.status, 1);
}

TEST_F(CheckRun, AnErrorBeforeTheFirstSheetEndsTheRunAsInAConversion) {
  ::unlink(folder_.path_of("shift.txt").c_str());
  folder_.write("list.txt", "A1");
  RunResult run = run_korveld(folder_, "", {"--check", "list.txt"});
  // An error that ends the run makes its own number the exit status, here 53, in contrast to the 1
  // of a check that finished with failed sheets.
  EXPECT_EQ(run.status, 53);
  EXPECT_EQ(run.screen, std::string(kPrompt) + "list.txt\r\n" +
                            report("File not found", "0112"));
}

TEST_F(CheckRun, AReportThatCannotBeWrittenIsRefusedBeforeTheFirstSheet) {
  folder_.write("list.txt", "A1");
  // The folder "none" does not exist. The screen has no line for A1, so the report's path is tried
  // before any sheet is read; the screen shows the plain error text, and the error stream names
  // the option and file.
  RunResult run = run_korveld(
      folder_, "", {"--check", "--report", "none/r.csv", "list.txt"});
  EXPECT_EQ(run.status, 76);
  EXPECT_EQ(run.screen, std::string(kPrompt) + "list.txt\r\n" +
                            report("Path not found", "0112"));
  EXPECT_EQ(run.errors,
            "korveld: --report none/r.csv: its folder does not exist\n");
}

TEST_F(CheckRun, AnEmptyListIsOk) {
  folder_.write("list.txt", "");
  // No list is named among the arguments, so its name is typed at the prompt. The screen comes out
  // the same as when the name is given as an argument.
  RunResult run = run_korveld(folder_, "list.txt\r\n", {"--check"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, std::string(kPrompt) + "list.txt\r\n" +
                            "0 sheets: 0 ok, 0 flagged, 0 failed\r\n");
}

TEST_F(CheckRun, AWorldFileWithTheSameValuesIsNotChanged) {
  folder_.write("list.txt", "A1,B2");
  // The same values in other texts, as another program may write them.
  folder_.write("a1.tfw", "2.5\n0\n0.0\n-2.50\n3456789\n5678901.000\n");
  // The first value is the origin_x that B2 has in its report, so it is the second that differs
  // and brings the flag changed, while the fit itself stays at 0.00 px.
  folder_.write("B2.TFW", world_file(" 1234500.00", " 2345250.50"));
  RunResult run = run_korveld(folder_, "", {"--check", "list.txt"});
  EXPECT_NE(run.screen.find("A1        ok "), std::string::npos) << run.screen;
  EXPECT_NE(run.screen.find("B2        flagged  max 0.00 px  rotation 0.000 "
                            "deg  changed\r\n"),
            std::string::npos)
      << run.screen;
}

TEST_F(CheckRun, UsageErrorsEndWithStatus2AndRunNothing) {
  folder_.write("list.txt", "A1");
  // Covers options that need --check, a report ending that is not known, tolerances that are
  // negative, not a number or missing, options that exclude each other, EPSG numbers that are not
  // positive, repeats, a value for an option that takes none, an unknown option and a second list.
  // Each case needs at least two arguments, because the failure message below prints the first
  // two.
  std::vector<std::vector<std::string>> cases = {
      {"--tolerance", "1", "list.txt"},
      {"--report", "r.csv", "list.txt"},
      {"--check", "--report", "r.txt", "list.txt"},
      {"--check", "--tolerance", "-1", "list.txt"},
      {"--check", "--tolerance", "half", "list.txt"},
      {"--check", "--tolerance"},
      {"--check", "--keep-going", "list.txt"},
      {"--check", "--footprints", "f.json", "--crs", "EPSG:000", "list.txt"},
      {"--check", "--footprints", "f.json", "--crs", "EPSG:0", "list.txt"},
      {"--check", "--footprints", "f.json", "--crs", "EPSG:-1", "list.txt"},
      {"--sync", "--sync", "list.txt"},
      {"--check", "--report", "a.csv", "--report", "a.csv", "list.txt"},
      {"--check=yes", "list.txt"},
      {"--bogus", "list.txt"},
      {"list.txt", "other.txt"},
  };
  // What --crs accepts depends on the build. Without GDAL a name such as WGS84 is refused, and so
  // is EPSG:31467 without --footprints, although the tests above use that number together with it.
  if (kKorveldHasGdal) {
    cases.push_back({"--check", "--crs", "EPSG:99999", "list.txt"});
    cases.push_back({"--crs", "NoSuchCRS", "list.txt"});
  } else {
    cases.push_back({"--check", "--crs", "EPSG:31467", "list.txt"});
    cases.push_back(
        {"--check", "--footprints", "f.geojson", "--crs", "WGS84", "list.txt"});
    cases.push_back({"--crs", "EPSG:31467", "list.txt"});
  }
  for (const std::vector<std::string>& arguments : cases) {
    RunResult run = run_korveld(folder_, "", arguments);
    EXPECT_EQ(run.status, 2) << arguments[0] << " " << arguments[1];
    EXPECT_EQ(run.screen, "");
    // rfind from position 0 can match at the start only, so this demands that the message begins
    // with the program's name.
    EXPECT_EQ(run.errors.rfind("korveld: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("\n\nUsage: korveld "), std::string::npos)
        << run.errors;
  }
  // The two tables and the shift list come from the fixture, and list.txt from this test. None of
  // the reports or footprints named in the cases may have been made.
  EXPECT_EQ(
      folder_.entries(),
      (std::vector<std::string>{"A1.tab", "B2.tab", "list.txt", "shift.txt"}));
}

TEST_F(CheckRun, ARepeatedOptionIsAUsageErrorThatNamesIt) {
  folder_.write("list.txt", "A1");
  struct Case {
    std::vector<std::string> arguments;
    const char* first_line;
  };
  // Repeats are refused whether they stand side by side or apart, use the spelling with an equals
  // sign, or give a different value the second time.
  const Case cases[] = {
      {{"--sync", "--sync", "list.txt"}, "korveld: --sync given twice\n"},
      {{"--keep-going", "list.txt", "--keep-going"},
       "korveld: --keep-going given twice\n"},
      {{"--check", "--tolerance", "1", "--tolerance=1", "list.txt"},
       "korveld: --tolerance given twice\n"},
      {{"--check", "--report", "a.csv", "--report", "b.json", "list.txt"},
       "korveld: --report given twice\n"},
  };
  for (const Case& test : cases) {
    RunResult run = run_korveld(folder_, "", test.arguments);
    EXPECT_EQ(run.status, 2) << test.first_line;
    EXPECT_EQ(run.screen, "");
    // Takes the first line with its line feed. If there is none, npos + 1 is 0 and the empty
    // result fails the comparison.
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n') + 1), test.first_line);
  }
  EXPECT_EQ(
      folder_.entries(),
      (std::vector<std::string>{"A1.tab", "B2.tab", "list.txt", "shift.txt"}));
}

TEST_F(CheckRun, HelpListsEveryOption) {
  RunResult help = run_korveld(folder_, "", {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--check", "--tolerance PX", "--report FILE", "--footprints FILE",
        kKorveldHasGdal ? "--crs CRS" : "--crs EPSG:N", "--overview FILE",
        "--keep-going", "--help", "--version"}) {
    // The two spaces in front match an option where its help entry starts, not a mention of it
    // within a sentence. Help goes to the screen with status 0, unlike the usage text after an
    // error, which goes to the error stream with status 2.
    EXPECT_NE(help.screen.find(std::string("  ") + option), std::string::npos)
        << option;
  }
}

}  // namespace
}  // namespace korveld::testing

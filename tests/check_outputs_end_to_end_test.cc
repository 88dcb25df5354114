// The check's files and screen stay valid for any input: a figure too large
// for its usual form, a point thousands of kilometres off, -0, names with
// bytes above 7Fh. Each row runs korveld --check with every output on and
// reads each file as its reader would.
#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/end_to_end.h"
#include "tests/support/output_checks.h"

namespace korveld::testing {
namespace {

using Json = nlohmann::ordered_json;

struct Sheet {
  std::string name;
  std::string table;  // the registration line, or "" for no table
};

struct Row {
  const char* name;
  const char* what;
  std::vector<Sheet> sheets;
  // Texts that each file (screen, CSV, JSON, GeoJSON, SVG) must hold.
  std::vector<std::string> screen_holds;
  std::vector<std::string> files_hold;
  std::vector<std::string> csv_lacks;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.what; }

// A sheet of 1 km by 1 km at (3456.789 km, 5678.901 km) with one slice of
// one point replaced.
std::string sheet_with(int point, Slice slice, std::string_view text) {
  return with_slice(sheet_registration(3456.789, 5678.901), point, slice, text);
}

std::string all_points(const std::array<PointTexts, 4>& points) {
  return registration_line(points);
}

// "K\x81\xE9" in code page 437 is K, u umlaut, capital theta.
const std::string kHighName = "K\x81\xE9";
const std::string kHighNameUtf8 = "K\xC3\xBC\xCE\x98";
const std::string kHighMissing = "M\x9A";  // M, capital U umlaut
const std::string kHighMissingUtf8 = "M\xC3\x9C";

const Row kRows[] = {
    {"FarPoint",
     "a point thousands of kilometres off beside an ordinary sheet",
     {{"A1", sheet_registration(3456.789, 5678.901)},
      {"FAR", sheet_with(1, Slice::kX, "3.4E+35")}},
     {"FAR       flagged  max 400.00 px  rotation 180.000 deg"},
     {},
     {}},
    {"HugeResiduals",
     "residuals too large for the two-decimal form",
     {{"A1", sheet_registration(3456.789, 5678.901)},
      {"BIG", all_points({{{"3456.789", "5678.901", "0", "0"},
                           {"3456.789", "5677.901", "0", "3.4E+38"},
                           {"3457.789", "5678.901", "3.4E+38", "0"},
                           {"3457.789", "5677.901", "3.4E+38", "3.4E+38"}}})}},
     {"BIG       flagged  max 7.98e+31 px  rotation 0.000 deg  residual"},
     {},
     {}},
    {"ResidualsPastAFixedBuffer",
     "residuals with more digits than a fixed buffer holds",
     {{"WIDE", all_points({{{"0", "5678.901", "0", "0"},
                            {"3.4E+35", "5677.901", "0", "400"},
                            {"0.000001", "5678.901", "3.4E+38", "0"},
                            {"3.4E+35", "5677.901", "3.4E+38", "400"}}})}},
     {"WIDE      flagged  max 1.16e+80 px  rotation 0.000 deg  residual "
      "inconsistent\r\n"},
     {},
     {}},
    {"EdgeOfSingle",
     "every point at the edge of a single",
     {{"EDGE", all_points({{{"3.4E+35", "3.4E+35", "0", "0"},
                            {"3.4E+35", "-3.4E+35", "0", "400"},
                            {"-3.4E+35", "3.4E+35", "400", "0"},
                            {"-3.4E+35", "-3.4E+35", "400", "400"}}})}},
     {"EDGE      flagged  max 0.00 px  rotation 180.000 deg  rotated order"},
     {},
     {}},
    {"MinusZero",
     "map positions of -0 are written as 0",
     {{"Z", all_points({{{"-0", "-0", "0", "0"},
                         {"-0", "-1", "0", "400"},
                         {"1", "-0", "400", "0"},
                         {"1", "-1", "400", "400"}}})}},
     {"Z         ok       max 0.00 px  rotation 0.000 deg"},
     {},
     {",-0,", ",-0\r\n"}},
    {"HighBytes",
     "names with bytes above 7Fh are spelled alike in every file",
     {{kHighName, sheet_registration(3456.789, 5678.901)},
      {kHighMissing, ""},
      {"A1", sheet_registration(3457.789, 5678.901)}},
     {kHighName + "       ok ", kHighMissing + "        failed   53"},
     {kHighNameUtf8},
     {}},
};

class CheckOutputs : public ::testing::TestWithParam<Row> {};

TEST_P(CheckOutputs, EveryFileIsValidAndEveryFigurePrints) {
  const Row& row = GetParam();
  TestFolder folder;
  folder.write("shift.txt", "");
  std::string list;
  for (const Sheet& sheet : row.sheets) {
    if (!list.empty()) list += ',';
    list += sheet.name;
    if (!sheet.table.empty())
      folder.write(sheet.name + ".tab", sheet.table + "\r\n");
  }
  folder.write("list.txt", list);
  RunResult run =
      run_korveld(folder, "",
                  {"--check", "--report", "r.json", "--footprints", "f.geojson",
                   "--crs", "EPSG:31467", "--overview", "o.svg", "list.txt"});
  // With GDAL, --crs also flags the sheets outside the CRS's area, so the
  // CSV run takes it too; the rows' lines are those of a plain check.
  std::vector<std::string> csv_arguments = {"--check", "--report", "r.csv",
                                            "list.txt"};
  if (kKorveldHasGdal) {
    csv_arguments.insert(csv_arguments.begin() + 1, {"--crs", "EPSG:31467"});
  }
  RunResult csv_run = run_korveld(folder, "", csv_arguments);
  EXPECT_EQ(csv_run.screen, run.screen);
  EXPECT_EQ(check_screen_fault(run.screen), "") << run.screen;
  RunResult plain =
      kKorveldHasGdal ? run_korveld(folder, "", {"--check", "list.txt"}) : run;
  for (const std::string& text : row.screen_holds) {
    EXPECT_NE(plain.screen.find(text), std::string::npos) << text << "\n"
                                                          << plain.screen;
  }
  std::string csv = folder.read("r.csv").value_or("");
  std::string json = folder.read("r.json").value_or("");
  std::string geojson = folder.read("f.geojson").value_or("");
  std::string svg = folder.read("o.svg").value_or("");
  EXPECT_EQ(csv_fault(csv), "") << csv;
  EXPECT_EQ(json_report_fault(json), "") << json;
  EXPECT_EQ(geojson_fault(geojson), "");
  EXPECT_EQ(svg_fault(svg), "") << svg;
  for (const std::string& text : row.files_hold) {
    for (const std::string* file : {&csv, &json, &geojson, &svg}) {
      EXPECT_NE(file->find(text), std::string::npos) << text << " in\n"
                                                     << *file;
    }
  }
  for (const std::string& text : row.csv_lacks) {
    EXPECT_EQ(csv.find(text), std::string::npos) << text << " in\n" << csv;
    EXPECT_EQ(json.find(": -0.0"), std::string::npos) << json;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, CheckOutputs, ::testing::ValuesIn(kRows),
                         CaseName());

// A name's record in each file maps back to the same bytes: the JSON's name
// is the CSV's, and both are the code page 437 reading of the list's bytes.
TEST(CheckOutputNames, AFailedSheetIsNamedAlikeInEveryFile) {
  TestFolder folder;
  folder.write("shift.txt", "");
  folder.write("list.txt", kHighMissing);
  run_korveld(
      folder, "",
      {"--check", "--report", "r.json", "--overview", "o.svg", "list.txt"});
  run_korveld(folder, "", {"--check", "--report", "r.csv", "list.txt"});
  Json records = Json::parse(folder.read("r.json").value_or("null"));
  EXPECT_EQ(records[0]["sheet"], kHighMissingUtf8);
  std::string csv = folder.read("r.csv").value_or("");
  std::string second_line = csv.substr(csv.find("\r\n") + 2);
  EXPECT_EQ(second_line.substr(0, kHighMissingUtf8.size() + 11),
            kHighMissingUtf8 + ",failed,53,");
  EXPECT_NE(folder.read("o.svg").value_or("").find(kHighMissingUtf8 + "  53 "),
            std::string::npos);
}

#if defined(KORVELD_HAVE_GDAL)
TEST(CheckOutputNames, TheOverviewNamesTheCrsAsGdalKnowsIt) {
  TestFolder folder;
  folder.write("shift.txt", "");
  folder.write("A1.tab", sheet_registration(3456.789, 5678.901) + "\r\n");
  folder.write("list.txt", "A1");
  ASSERT_EQ(run_korveld(folder, "",
                        {"--check", "--crs", "EPSG:31467", "--overview",
                         "o.svg", "list.txt"})
                .status,
            0);
  EXPECT_NE(folder.read("o.svg").value_or("").find(
                ">CRS EPSG:31467 DHDN / 3-degree Gauss-Kruger zone 3</text>"),
            std::string::npos);
}
#endif

}  // namespace
}  // namespace korveld::testing

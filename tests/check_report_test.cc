// The texts of the check's report, footprints and overview: field order,
// quoting, number forms, empty values, the footprint ring, and the map the
// overview draws.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check/figures.h"
#include "check/footprints.h"
#include "check/overview.h"
#include "check/report.h"

namespace korveld {
namespace {

// A sheet of 1000 x 800 pixels of 2.5 m with the shift (dx 10, dy -5).
SheetCheck north_up_sheet() {
  // Points run upper left, lower left, upper right, lower right. 1000 columns of 2.5 m give the
  // 2500 m between points 1 and 3, and 800 rows give the 2000 m between points 1 and 2.
  std::array<ControlPoint, 4> points = {{{3456000, 5678000, 0, 0},
                                         {3456000, 5676000, 0, 800},
                                         {3458500, 5678000, 1000, 0},
                                         {3458500, 5676000, 1000, 800}}};
  Shift shift;
  shift.dx = 10;
  shift.dy = -5;
  // The world file's origin is point 1 with the shift added, 3456000 + 10 and 5678000 - 5, so the
  // residuals are zero and no flag rises. Tests that need a flag set it on their copy.
  return check_sheet("K3120001", points, shift,
                     {2.5, 0, 0, -2.5, 3456010, 5677995}, nullptr,
                     SheetRules{});
}

TEST(ReportFormat, ComesFromTheFileNamesEnding) {
  EXPECT_EQ(report_format("r.csv"), ReportFormat::kCsv);
  EXPECT_EQ(report_format("maps/R.CSV"), ReportFormat::kCsv);
  EXPECT_EQ(report_format("r.json"), ReportFormat::kJson);
  EXPECT_EQ(report_format("r.Json"), ReportFormat::kJson);
  // The last ending decides and needs a name before its dot: ".csv" has no stem, "csv" has no dot,
  // and "r.csv.gz" ends in gz.
  for (const char* name : {"r.txt", ".csv", "csv", "r.csv.gz", "r.jsn", ""}) {
    EXPECT_FALSE(report_format(name)) << name;
  }
}

TEST(ReportCsv, QuotesFieldsAndLeavesMissingValuesEmpty) {
  // The comma forces quotes around the name, and the quotes inside it are doubled, so A,"1"
  // becomes "A,""1""" in the record.
  std::vector<SheetCheck> sheets = {failed_sheet("A,\"1\"", 53)};
  std::string text = report_csv(sheets);
  std::string header = text.substr(0, text.find("\r\n"));
  // Sixty characters end in the middle of the seventh column's name. The test pins both ends of
  // the header and leaves the columns between to the record tests.
  EXPECT_EQ(header.substr(0, 60),
            "sheet,status,error,error_text,flags,pixel_size_x,pixel_size_");
  std::string end =
      ",py_4,residual_x_4,residual_y_4,scan,scan_width,scan_height,"
      "georef_source,suspect_point,shift_key,shift_dx,shift_dy,overlaps";
  EXPECT_EQ(header.substr(header.size() - end.size()), end);
  std::string line = text.substr(header.size() + 2);
  // A record has 48 fields: five filled up to the flags, then 40 empty ones, then the two shift
  // fields as 0 and an empty overlaps. A new column changes the count of commas here and the field
  // count in the JSON test.
  EXPECT_EQ(line, "\"A,\"\"1\"\"\",failed,53,File not found,failed" +
                      std::string(40, ',') + ",0,0,\r\n");
}

TEST(ReportCsv, NumbersAreShortestRoundTripTexts) {
  SheetCheck sheet = north_up_sheet();
  // Flags are bits numbered by the enumerator. The report names them in that order, whatever order
  // they were raised in.
  sheet.flags |= 1u << static_cast<int>(CheckFlag::kOrigin);
  sheet.flags |= 1u << static_cast<int>(CheckFlag::kChanged);
  // The status is a field of its own and does not follow from flags set by hand, so it is set here
  // too.
  sheet.status = SheetStatus::kFlagged;
  sheet.points[0].residual_x = 1e-08;
  // The float 0.1 widened to double is no longer 0.1. Its shortest text that reads back to the
  // same double is 0.10000000149011612, which the record must show in full.
  sheet.points[0].residual_y = static_cast<double>(0.1f);
  // NaN marks a figure that could not be computed. It leaves the empty field between the two zeros
  // and the two 2.5 scales in the expected text.
  sheet.fit_rotation_deg = NAN;
  std::string text = report_csv({sheet});
  std::string line = text.substr(text.find("\r\n") + 2);
  std::string start =
      "K3120001,flagged,,,origin;changed,2.5,2.5,3456010,5677995,0,0,,2.5,2.5,"
      "0,"
      "3456000,5678000,0,0,1e-08,0.10000000149011612,";
  EXPECT_EQ(line.substr(0, start.size()), start);
}

TEST(ReportJson, RecordsKeepTheFieldOrderAndUseNull) {
  // The ordered type is needed here: plain nlohmann::json sorts its keys, and the checks on the
  // first and last key would then say nothing about the order written.
  nlohmann::ordered_json records = nlohmann::ordered_json::parse(
      report_json({north_up_sheet(), failed_sheet("B\xE9", 62)}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].begin().key(), "sheet");
  // The same 48 fields as in a CSV record. Missing values stay in the record as null instead of
  // being left out.
  EXPECT_EQ(records[0].size(), 48u);
  EXPECT_EQ(records[0]["origin_x"], 3456010.0);
  // No flags is an empty array, not null, so a reader can loop over the field without a test.
  EXPECT_EQ(records[0]["flags"], nlohmann::ordered_json::array());
  EXPECT_TRUE(records[0]["error"].is_null());
  // JSON text has to be UTF-8. The bare byte E9 would make the parse above throw, so the name must
  // be converted before it is written.
  EXPECT_EQ(records[1]["sheet"], "B\xCE\x98") << "E9h in code page 437";
  EXPECT_EQ(records[1]["error_text"], "Input past end of file");
  EXPECT_TRUE(records[1]["residual_y_4"].is_null());
}

TEST(FlagNames, JoinTheRaisedFlagsInTheirOrder) {
  auto bit = [](CheckFlag flag) { return 1u << static_cast<int>(flag); };
  struct Row {
    unsigned flags;
    const char* names;
  };
  // The flags of a row are or-ed in an order unlike that of the expected names, which shows that
  // the bit number sets the order. The first row gives an empty text without a separator.
  for (const Row& row : {
           Row{0, ""},
           Row{bit(CheckFlag::kOrigin) | bit(CheckFlag::kResidual),
               "residual;origin"},
           Row{bit(CheckFlag::kFailed) | bit(CheckFlag::kOutside) |
                   bit(CheckFlag::kShadowed) | bit(CheckFlag::kChanged),
               "changed;shadowed;outside;failed"},
       }) {
    EXPECT_EQ(flag_names(row.flags, ";"), row.names);
  }
  EXPECT_EQ(flag_names(bit(CheckFlag::kOrder) | bit(CheckFlag::kRotated), " "),
            "rotated order");
}

TEST(Report, ScanSuspectPointShiftAndOverlapFieldsComeLastEmptyWhenUnknown) {
  SheetCheck found = north_up_sheet();
  found.scan = "K3120001.tif";
  found.scan_width = 1001;
  found.scan_height = 801;
  found.georef_source = "K3120001.TFW";
  found.suspect_point = 3;
  found.shift_key = "K312";
  // The joined list holds a comma from the second name, so the CSV must quote the whole field,
  // while the semicolon between the names needs no quoting itself.
  found.overlaps = {"K3120002", "K3,4"};
  std::string csv = report_csv({north_up_sheet(), found});
  std::size_t first_end = csv.find("\r\n");
  std::size_t second_end = csv.find("\r\n", first_end + 2);
  // Cuts out the first record without its line end. The second record below keeps its own, so its
  // expected text ends in \r\n.
  std::string unknown = csv.substr(first_end + 2, second_end - first_end - 2);
  std::string known = csv.substr(second_end + 2);
  // The six commas before 10 end the six fields from scan to shift_key, and the comma after -5
  // leaves overlaps empty.
  EXPECT_EQ(unknown.substr(unknown.size() - 12), ",,,,,,10,-5,");
  std::string known_end =
      ",K3120001.tif,1001,801,K3120001.TFW,3,K312,10,-5,\"K3120002;K3,4\"\r\n";
  EXPECT_EQ(known.substr(known.size() - known_end.size()), known_end);

  nlohmann::ordered_json records =
      nlohmann::ordered_json::parse(report_json({north_up_sheet(), found}));
  // What is an empty field in the CSV is null here. That includes suspect_point, whose stored
  // value for no suspect is 0.
  for (const char* field : {"scan", "scan_width", "scan_height",
                            "georef_source", "suspect_point", "shift_key"}) {
    EXPECT_TRUE(records[0][field].is_null()) << field;
  }
  EXPECT_EQ(records[0]["shift_dx"], 10.0);
  EXPECT_EQ(records[0]["shift_dy"], -5.0);
  EXPECT_EQ(records[1]["scan"], "K3120001.tif");
  EXPECT_EQ(records[1]["scan_width"], 1001);
  EXPECT_EQ(records[1]["scan_height"], 801);
  EXPECT_EQ(records[1]["georef_source"], "K3120001.TFW");
  EXPECT_EQ(records[1]["suspect_point"], 3);
  EXPECT_EQ(records[1]["shift_key"], "K312");
  EXPECT_EQ(records[0]["overlaps"], nlohmann::ordered_json::array());
  // The array keeps the names apart, so "K3,4" stays one name.
  EXPECT_EQ(records[1]["overlaps"],
            nlohmann::ordered_json::array({"K3120002", "K3,4"}));
  // end() is one past the last member, so stepping back once gives the last key.
  EXPECT_EQ((--records[1].end()).key(), "overlaps");
}

TEST(Footprints, RingStartsAtPointOneAndRunsCounterclockwise) {
  nlohmann::json collection = nlohmann::json::parse(
      footprints_geojson({north_up_sheet(), failed_sheet("X", 53)}, ""));
  // The failed sheet has no figures to place a ring with and adds no feature.
  ASSERT_EQ(collection["features"].size(), 1u);
  const nlohmann::json& ring =
      collection["features"][0]["geometry"]["coordinates"][0];
  // The ring takes the points in the order 1, 2, 4, 3 and closes on point 1. In the order 1, 2, 3,
  // 4 its sides would cross. The shift is added to each corner, as in 5676000 - 5 = 5675995.
  EXPECT_EQ(ring, nlohmann::json::parse("[[3456010,5677995],[3456010,5675995],"
                                        "[3458510,5675995],[3458510,5677995],"
                                        "[3456010,5677995]]"));
  // An empty CRS text leaves the member out altogether.
  EXPECT_FALSE(collection.contains("crs"));
}

// The opening tag of an SVG text.
std::string svg_tag(const std::string& svg) {
  // The result stops before the tag's closing bracket. It holds the viewBox, so two equal tags
  // mean drawings of the same size.
  std::size_t start = svg.find("<svg");
  return svg.substr(start, svg.find('>', start) - start);
}

TEST(Overview, APointFarOffDoesNotShrinkTheMap) {
  // Point 4 is changed after the check, so the copy keeps the figures and flags of the good sheet
  // and just the ring reaches far off.
  SheetCheck blank_point = north_up_sheet();
  blank_point.sheet = "K3120002";
  blank_point.points[3].x = 0;  // a blank point 4 reads as (0, 0)
  blank_point.points[3].y = 0;
  std::string alone = overview_svg({north_up_sheet()}, "");
  std::string both = overview_svg({north_up_sheet(), blank_point}, "");
  // Taken into the extent, the point near (0, 0) would stretch the map over thousands of
  // kilometres and change the viewBox.
  EXPECT_EQ(svg_tag(both), svg_tag(alone));
  EXPECT_NE(both.find("clip-path=\"url(#map)\""), std::string::npos)
      << "the far point's sheet is drawn, clipped to the map";
  EXPECT_NE(alone.find(">K3120001</text>"), std::string::npos);
}

TEST(Overview, NamesAreEscapedAndTheFailedListed) {
  SheetCheck odd = north_up_sheet();
  odd.sheet = "A<&>\xE9";
  // The failed sheet has no place on the map, so its name, error number and text appear in a list,
  // with the quote escaped as well.
  std::string svg = overview_svg({odd, failed_sheet("B\"1", 53)}, "");
  EXPECT_NE(svg.find("A&lt;&amp;&gt;\xCE\x98"), std::string::npos)
      << "E9h in code page 437";
  EXPECT_NE(svg.find("B&quot;1  53 File not found"), std::string::npos);
  EXPECT_NE(svg.find("failed: 1"), std::string::npos);
}

TEST(Overview, SeverityIsTheWorstThatApplies) {
  auto with = [](std::initializer_list<CheckFlag> flags) {
    SheetCheck sheet = north_up_sheet();
    for (CheckFlag flag : flags) sheet.flags |= 1u << static_cast<int>(flag);
    // Derived from the flags so that a sheet here has the status that belongs to them.
    sheet.status = sheet.flags == 0 ? SheetStatus::kOk : SheetStatus::kFlagged;
    return sheet;
  };
  struct Row {
    SheetCheck sheet;
    Severity severity;
  };
  // The rows climb from kOk to kFailed. Rows with two flags show that the worse one wins: kChanged
  // with kOrigin gives kPlacement, kOrder with kChanged gives kDisagree.
  const Row rows[] = {
      {with({}), Severity::kOk},
      {with({CheckFlag::kChanged}), Severity::kChanged},
      {with({CheckFlag::kChanged, CheckFlag::kOrigin}), Severity::kPlacement},
      {with({CheckFlag::kShadowed}), Severity::kPlacement},
      {with({CheckFlag::kOutside}), Severity::kPlacement},
      {with({CheckFlag::kRotated}), Severity::kPlacement},
      {with({CheckFlag::kResidual, CheckFlag::kInconsistent}),
       Severity::kDisagree},
      {with({CheckFlag::kOrder, CheckFlag::kChanged}), Severity::kDisagree},
      {failed_sheet("X", 53), Severity::kFailed},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(severity_of(row.sheet), row.severity)
        << flag_names(row.sheet.flags, " ");
  }
}

// The x of the first point of the first polygon of `class` in `svg`.
double first_x_of(const std::string& svg, const std::string& polygon_class) {
  // The closing quote is part of the search, so a class that merely begins with the same word does
  // not match. The class must be the polygon's first attribute.
  std::size_t at = svg.find("<polygon class=\"" + polygon_class + "\"");
  // EXPECT_NEAR fails on NaN, so a missing polygon shows as a failed check.
  if (at == std::string::npos) return NAN;
  at = svg.find("points=\"", at);
  // Skips the 8 characters of points=" and lets strtod stop at the first character after the
  // number.
  return std::strtod(svg.c_str() + at + 8, nullptr);
}

TEST(Overview, ADisplacedSheetIsDrawnWhereItsWorldFilePlacesItBesideItsRing) {
  std::string aligned = overview_svg({north_up_sheet()}, "");
  EXPECT_EQ(aligned.find("<polygon class=\"ring\""), std::string::npos)
      << "no ring where the two coincide";
  // The world file's origin 25 m east of point 1 (shift added).
  std::array<ControlPoint, 4> points = {{{3456000, 5678000, 0, 0},
                                         {3456000, 5676000, 0, 800},
                                         {3458500, 5678000, 1000, 0},
                                         {3458500, 5676000, 1000, 800}}};
  SheetCheck displaced =
      check_sheet("D", points, Shift{}, {2.5, 0, 0, -2.5, 3456025, 5678000},
                  nullptr, SheetRules{});
  std::string svg = overview_svg({displaced}, "");
  // The map spans the ring and the placed shape: 2525 m across, drawn
  // 1000 units wide, so the two lie 25 m = 9.90 units apart.
  double placed = first_x_of(svg, "placed");
  double ring = first_x_of(svg, "ring");
  // The difference is signed: the placed shape must lie to the right of the ring, as its origin
  // lies to the east.
  EXPECT_NEAR(placed - ring, 25 * 1000.0 / 2525, 0.01) << svg;
}

TEST(Overview, ASheetWithAScanIsDrawnAsTheScansOutline) {
  SheetCheck sheet = north_up_sheet();
  sheet.scan = "K3120001.tif";
  sheet.scan_width = 1000;
  sheet.scan_height = 800;
  std::string svg = overview_svg({sheet}, "");
  // The scan reaches half a pixel (1.25 m) beyond the centres of its edge
  // pixels: west of point 1 at 3456010 - 1.25. The map is 2501.25 m
  // across, from that edge.
  EXPECT_NEAR(first_x_of(svg, "placed"), 96, 0.006);
  // The ring begins 1.25 m inside the edge, which is 0.50 units at this scale, so its x is about
  // 96.50.
  EXPECT_NEAR(first_x_of(svg, "ring"), 96 + 1.25 * 1000 / 2501.25, 0.006);
}

TEST(Overview, FillsAnyWindowAndNamesItsCoordinates) {
  std::string svg = overview_svg({north_up_sheet()}, "EPSG:31467");
  std::string tag = svg_tag(svg);
  EXPECT_NE(tag.find(" viewBox=\"0 0 "), std::string::npos) << tag;
  // With a viewBox and no width the drawing scales to the window that shows it.
  EXPECT_EQ(tag.find(" width="), std::string::npos) << "no fixed size";
  EXPECT_NE(svg.find(">CRS EPSG:31467</text>"), std::string::npos);
  EXPECT_NE(overview_svg({north_up_sheet()}, "").find(">CRS not given</text>"),
            std::string::npos);
  // The map runs from x 3456010 to 3458510: ticks every 500 m.
  for (const char* tick : {">3456500</text>", ">3457000</text>",
                           ">3458500</text>", ">5677500</text>"}) {
    EXPECT_NE(svg.find(tick), std::string::npos) << tick;
  }
  EXPECT_NE(svg.find(">500 m</text>"), std::string::npos) << "a scale bar";
}

TEST(Overview, TheCrsNameIsUtf8AndSheetNamesAreCodePage437) {
  SheetCheck sheet = north_up_sheet();
  sheet.sheet = "K\x81";
  // The CRS text must pass through unchanged. Read as code page 437, its bytes C3 A9 would turn
  // into two other characters, whereas the byte 81 in the sheet's name has to become C3 BC.
  std::string svg =
      overview_svg({sheet, failed_sheet("M\x9A", 53)},
                   "EPSG:2154 RGF93 v1 / Lambert-93 \xC3\xA9t\xC3\xA9");
  EXPECT_NE(svg.find(">CRS EPSG:2154 RGF93 v1 / Lambert-93 \xC3\xA9t\xC3\xA9<"),
            std::string::npos)
      << "UTF-8 as it is";
  EXPECT_NE(svg.find(">K\xC3\xBC</text>"), std::string::npos);
  EXPECT_NE(svg.find(">M\xC3\x9C  53 File not found<"), std::string::npos);
}

TEST(Overview, WithoutASheetToDrawThereIsNoScaleBar) {
  // An empty list and a list of failed sheets both leave no extent to derive a scale or ticks
  // from, and both must still give a drawing with a message.
  for (const std::vector<SheetCheck>& sheets :
       {std::vector<SheetCheck>{},
        std::vector<SheetCheck>{failed_sheet("X", 53)}}) {
    std::string svg = overview_svg(sheets, "");
    EXPECT_EQ(svg.find("class=\"scale\""), std::string::npos);
    EXPECT_EQ(svg.find("class=\"ticks\""), std::string::npos);
    EXPECT_NE(svg.find(">no sheet could be drawn</text>"), std::string::npos);
  }
}

}  // namespace
}  // namespace korveld

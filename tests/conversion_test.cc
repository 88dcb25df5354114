// Unit tests of the conversion's own steps: the shift
// lookup, the cutting of a registration line into control points, and the
// pixel sizes and origin computed from them.
#include "conversion/conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/text_to_number.h"
#include "tests/support/case_name.h"
#include "tests/support/raised.h"
#include "tests/support/registration_line.h"

namespace korveld {
namespace {

using testing::CaseName;
using testing::PointTexts;
using testing::raised;
using testing::registration_line;
using testing::Slice;
using testing::slice_column;
using testing::with_slice;
using testing::with_text_at;

// ---- look_up_shift ---------------------------------------------------------

struct Row {
  std::string key;
  Single dy;
  Single dx;
};

// Rows 1 to n as given; the count is n + 1, as a load leaves it.
ShiftTable table_of(const std::vector<Row>& rows) {
  ShiftTable table;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    table.rows[i + 1] = {rows[i].key, rows[i].dy, rows[i].dx};
  }
  table.count = static_cast<Single>(rows.size() + 1);
  index_shift_table(table);
  return table;
}

struct LookUpCase {
  const char* name;
  std::vector<Row> rows;
  std::string sheet;
  Shift expected;  // from a current shift of dy = 7, dx = 8
};

// Shown by the test runner as the case name alone.
void PrintTo(const LookUpCase& c, std::ostream* out) { *out << c.name; }

const Shift kBefore = {7, 8};

std::vector<LookUpCase> look_up_cases() {
  return {
      {"FourCharacterKey",
       {{"K312", 12.5f, -7.25f}},
       "K3120001",
       {12.5f, -7.25f}},
      {"NameOfExactlyTheKey", {{"K312", 1, 2}}, "K312", {1, 2}},
      {"FiveCharacterNameMatchesFourCharacterKey",
       {{"ABCDE", 9, 9}, {"ABCD", 1, 2}},
       "ABCDE",
       {1, 2}},
      {"ThreeCharacterNameMatchesThreeCharacterKeyOnly",
       {{"ABCD", 1, 2}, {"ABC", 3, 4}},
       "ABC",
       {3, 4}},
      {"ThreeCharacterKeyDoesNotMatchALongerName",
       {{"ABC", 3, 4}},
       "ABCD",
       kBefore},
      {"FiveCharacterKeyNeverMatches", {{"ABCDE", 9, 9}}, "ABCDE", kBefore},
      {"LetterCaseMatters", {{"ABCD", 1, 2}}, "abcd", kBefore},
      {"LetterCaseMattersInEveryCharacter", {{"ABCD", 1, 2}}, "Abcd2", kBefore},
      {"TrailingSpaceOfAKeyCounts",
       {{"K31 ", 1, 2}, {"K31", 3, 4}},
       "K31",
       {3, 4}},
      {"SpaceInsideTheFirstFourCharacters",
       {{"K31", 3, 4}, {"K31 ", 1, 2}},
       "K31 A",
       {1, 2}},
      {"BytesAboveAscii",
       {{"\xC4"
         "BC1",
         1, 2}},
       "\xC4"
       "BC1X",
       {1, 2}},
      {"ZeroByteIsAnOrdinaryByte",
       {{std::string("A\0BC", 4), 1, 2}},
       std::string("A\0BCD", 5),
       {1, 2}},
      {"ZeroByteDiffersFromOtherBytes",
       {{std::string("A\0BC", 4), 1, 2}},
       "A BCD",
       kBefore},
      {"FirstOfTwoEqualKeysWins",
       {{"ABCD", 1, 2}, {"ABCD", 5, 6}},
       "ABCD1",
       {1, 2}},
      {"NoMatchKeepsTheCurrentShift", {{"K312", 1, 2}}, "L4050001", kBefore},
      {"EmptyTableKeepsTheCurrentShift", {}, "K3120001", kBefore},
      // An empty name compares equal to the never-filled row N...
      {"EmptyNameMatchesTheNeverFilledRow", {{"K312", 1, 2}}, "", {0, 0}},
      {"EmptyNameInAnEmptyTable", {}, "", {0, 0}},
      // ... unless an earlier row has an empty key.
      {"EmptyNameMatchesAnEmptyKey", {{"K312", 1, 2}, {"", 3, 4}}, "", {3, 4}},
      {"EmptyKeyMatchesNoOtherName", {{"", 3, 4}}, "K312", kBefore},
      {"ZeroShiftIsAShift", {{"K312", 0, 0}}, "K3120001", {0, 0}},
  };
}

class LookUp : public ::testing::TestWithParam<LookUpCase> {};

TEST_P(LookUp, SetsTheShiftOfTheFirstMatchingRow) {
  const LookUpCase& c = GetParam();
  ShiftTable table = table_of(c.rows);
  Shift shift = kBefore;
  look_up_shift(table, c.sheet, shift);
  EXPECT_EQ(shift.dy, c.expected.dy);
  EXPECT_EQ(shift.dx, c.expected.dx);
}

INSTANTIATE_TEST_SUITE_P(Cases, LookUp, ::testing::ValuesIn(look_up_cases()),
                         CaseName());

std::vector<Row> numbered_rows(int count) {
  std::vector<Row> rows;
  for (int i = 1; i <= count; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "R%03d", i);
    rows.push_back({key, static_cast<Single>(i), static_cast<Single>(-i)});
  }
  return rows;
}

TEST(LookUpFullTable, HundredRowsAreScannedToTheNeverFilledRow101) {
  ShiftTable table = table_of(numbered_rows(100));
  ASSERT_EQ(table.count, 101);
  ASSERT_GE(table.rows.size(), 102u);
  Shift shift = kBefore;
  look_up_shift(table, "R1001", shift);
  EXPECT_EQ(shift.dy, 100);
  EXPECT_EQ(shift.dx, -100);
  look_up_shift(table, "R1011", shift);  // no row 101 was loaded
  EXPECT_EQ(shift.dy, 100);
  look_up_shift(table, "", shift);  // row 101: empty key, no shift
  EXPECT_EQ(shift.dy, 0);
  EXPECT_EQ(shift.dx, 0);
}

TEST(LookUpFullTable, RowsBeyondTheCountAreNotScanned) {
  ShiftTable table = table_of({{"K312", 1, 2}});
  // Row 2 is row N, which a load never fills but the scan still compares;
  // row 3 lies beyond it.
  table.rows[2] = {"L405", 3, 4};
  table.rows[3] = {"M520", 5, 6};
  index_shift_table(table);
  Shift shift = kBefore;
  look_up_shift(table, "M5200001", shift);
  EXPECT_EQ(shift.dy, kBefore.dy);
  look_up_shift(table, "L4050001", shift);  // row N itself is compared
  EXPECT_EQ(shift.dy, 3);
}

// Keys and sheet names from a tiny alphabet that holds a zero byte, of 0 to
// 5 bytes, so that equal prefixes, trailing zero bytes, duplicate keys and
// keys too long to match are all common; every lookup must find what a
// plain first-match scan of rows 1 to the count finds.
TEST(LookUpFullTable, FindsWhatAFirstMatchScanFinds) {
  std::mt19937 random(18);
  const std::string alphabet("AB\0", 3);
  auto text = [&] {
    std::string t(random() % 6, 'A');
    for (char& c : t) c = alphabet[random() % alphabet.size()];
    return t;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<Row> rows;
    const int count = static_cast<int>(random() % 100);
    for (int i = 1; i <= count; ++i) {
      rows.push_back({text(), static_cast<Single>(i), static_cast<Single>(-i)});
    }
    const ShiftTable table = table_of(rows);
    for (int probe = 0; probe < 50; ++probe) {
      const std::string sheet = text();
      const std::string prefix = sheet.substr(0, 4);
      Shift expected = kBefore;
      for (int row = 1; row <= count + 1; ++row) {
        if (table.rows[static_cast<std::size_t>(row)].key == prefix) {
          expected = {table.rows[static_cast<std::size_t>(row)].dy,
                      table.rows[static_cast<std::size_t>(row)].dx};
          break;
        }
      }
      Shift shift = kBefore;
      look_up_shift(table, sheet, shift);
      ASSERT_EQ(shift.dy, expected.dy)
          << "round " << round << " probe " << probe;
      ASSERT_EQ(shift.dx, expected.dx);
    }
  }
}

// ---- read_control_points ---------------------------------------------------

const std::string kSheetLine = registration_line({{
    {"3456.789", "5678.901", "412.25", "388.50"},
    {"3456.789", "5667.651", "405.75", "9390.25"},
    {"3468.039", "5678.901", "9413.50", "395.00"},
    {"3468.039", "5667.651", "9407.00", "9396.75"},
}});

void expect_point(const ControlPoint& point, Single x, Single y, Single px,
                  Single py, int k) {
  EXPECT_EQ(point.x, x) << "point " << k;
  EXPECT_EQ(point.y, y) << "point " << k;
  EXPECT_EQ(point.px, px) << "point " << k;
  EXPECT_EQ(point.py, py) << "point " << k;
}

TEST(ReadControlPoints, CutsTheSixteenSlices) {
  std::array<ControlPoint, 4> points = read_control_points(kSheetLine);
  expect_point(points[0], 3456789, 5678901, 412.25f, 388.5f, 1);
  expect_point(points[1], 3456789, 5667651, 405.75f, 9390.25f, 2);
  expect_point(points[2], 3468039, 5678901, 9413.5f, 395, 3);
  expect_point(points[3], 3468039, 5667651, 9407, 9396.75f, 4);
}

TEST(ReadControlPoints, HeaderAndTextAfterColumn323DoNotCount) {
  std::string line = kSheetLine;
  line.replace(0, 105, std::string(105, '7'));
  line += "12345678901234567890";
  std::array<ControlPoint, 4> points = read_control_points(line);
  expect_point(points[0], 3456789, 5678901, 412.25f, 388.5f, 1);
  expect_point(points[3], 3468039, 5667651, 9407, 9396.75f, 4);
}

// The points of a sheet with pixels of 2.5 m, as the texts of their slices
// and as read from them.
const std::array<PointTexts, 4> kPlainTexts = {{
    {"3456.789", "5678.901", "0", "0"},
    {"3456.789", "5677.901", "0", "400"},
    {"3457.789", "5678.901", "400", "0"},
    {"3457.789", "5677.901", "400", "400"},
}};
const std::array<ControlPoint, 4> kPlainPoints = {{
    {3456789, 5678901, 0, 0},
    {3456789, 5677901, 0, 400},
    {3457789, 5678901, 400, 0},
    {3457789, 5677901, 400, 400},
}};

std::string with_point_1(const PointTexts& texts) {
  std::array<PointTexts, 4> points = kPlainTexts;
  points[0] = texts;
  return registration_line(points);
}

struct LineCase {
  const char* name;
  std::string line;
  std::array<ControlPoint, 4> points;
};

// Shown by the test runner as the case name alone.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

std::vector<LineCase> line_cases() {
  std::array<PointTexts, 4> blank_point_4 = kPlainTexts;
  blank_point_4[3] = {"", "", "", ""};
  std::array<ControlPoint, 4> no_point_4 = kPlainPoints;
  no_point_4[3] = {0, 0, 0, 0};
  return {
      {"RightAligned", registration_line(kPlainTexts), kPlainPoints},
      {"LeftAligned",
       with_point_1({"3456.789  ", "5678.901  ", "0       ", "0       "}),
       kPlainPoints},
      {"ExponentForms",
       with_point_1({"3.456789E3", "5678901D-3", "0E0", "0D1"}), kPlainPoints},
      {"JunkAfterTheNumbers",
       with_point_1({"3456.789km", "5678.901 N", "0px", "0 px"}), kPlainPoints},
      {"HeaderOfDigitsOnly",
       registration_line(kPlainTexts, std::string(105, '9')), kPlainPoints},
      {"BlankPoint4", registration_line(blank_point_4), no_point_4},
      {"LineEndingBeforePoint4", registration_line(kPlainTexts).substr(0, 282),
       no_point_4},
  };
}

class ReadLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, GivesItsPoints) {
  const LineCase& c = GetParam();
  std::array<ControlPoint, 4> points = read_control_points(c.line);
  for (int k = 0; k < 4; ++k) {
    const ControlPoint& expected = c.points[static_cast<std::size_t>(k)];
    expect_point(points[static_cast<std::size_t>(k)], expected.x, expected.y,
                 expected.px, expected.py, k + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadLine, ::testing::ValuesIn(line_cases()),
                         CaseName());

// The product of the double and 1000 is exact in extended precision and
// rounded once to a single. Rounded to double first, 16777.217, 16777.227
// and 32456.789 would give the ties 16777217, 16777227 and 32456789, and so
// 16777216, 16777228 and 32456788.
TEST(ReadControlPoints, CoordinateIsTheDoubleTimes1000RoundedOnce) {
  struct Case {
    const char* slice;
    Single x;
  } cases[] = {
      {"3456.789", 3456789},
      {"3.456789E3", 3456789},
      {"3456.789km", 3456789},
      {"  -12.345", -12345},
      {"0.00075", 0.75f},
      {"123.45625", 123456.25f},
      {"12345.678", 12345678},
      {"16777.217", 16777218},
      {"16777.227", 16777226},
      {"32456.789", 32456790},
      {"", 0},
      {"abc", 0},
      {"&H10", 16000},
      {"1.5E-10", 1.5E-7f},
  };
  for (const Case& c : cases) {
    std::string line = kSheetLine;
    std::string slice = c.slice;
    line.replace(105, 10, slice + std::string(10 - slice.size(), ' '));
    EXPECT_EQ(read_control_points(line)[0].x, c.x) << c.slice;
  }
}

TEST(ReadControlPoints, ShortLinesGiveEmptyOrCutSlices) {
  // Beyond the end of the line a slice is empty, and so 0.
  for (std::size_t length : {0u, 50u, 105u}) {
    std::array<ControlPoint, 4> points =
        read_control_points(kSheetLine.substr(0, length));
    for (int k = 0; k < 4; ++k) {
      expect_point(points[static_cast<std::size_t>(k)], 0, 0, 0, 0, k + 1);
    }
  }
  // Shorter than 130: point 1's coordinates, but every pixel slice is 0.
  std::array<ControlPoint, 4> points =
      read_control_points(kSheetLine.substr(0, 129));
  expect_point(points[0], 3456789, 5678901, 0, 0, 1);
  for (int k = 1; k < 4; ++k) {
    expect_point(points[static_cast<std::size_t>(k)], 0, 0, 0, 0, k + 1);
  }
  // py(4), columns 316 to 323, holds " 9396.75"; cut after column 320 it
  // is " 9396".
  EXPECT_EQ(read_control_points(kSheetLine.substr(0, 320))[3].py, 9396);
  EXPECT_EQ(read_control_points(kSheetLine.substr(0, 282))[3].x, 0);
  EXPECT_EQ(read_control_points(kSheetLine.substr(0, 282))[2].py, 395);
}

TEST(ReadControlPoints, EverySliceIsConverted) {
  for (int k = 1; k <= 4; ++k) {
    for (Slice slice : {Slice::kX, Slice::kY, Slice::kPx, Slice::kPy}) {
      // A coordinate slice times 1000, or a pixel slice itself, beyond the
      // single range.
      bool coordinate = slice == Slice::kX || slice == Slice::kY;
      std::string line =
          with_slice(kSheetLine, k, slice, coordinate ? "1E36" : "1E39");
      EXPECT_EQ(raised([&] { read_control_points(line); }).number(), 6)
          << "column " << slice_column(k, slice);
    }
  }
  std::string line = with_slice(kSheetLine, 1, Slice::kX, "1E400");
  EXPECT_EQ(raised([&] { read_control_points(line); }).number(), 6);
}

// What a slice of point 1 is read as: its Single, or the error it raises.
struct SliceReading {
  Single value = 0;
  int error = 0;
};

// Point 1's x or px as read_control_points reads it from `line`.
SliceReading read_point_1(const std::string& line, Slice slice) {
  SliceReading reading;
  reading.error = raised([&] {
                    const ControlPoint point = read_control_points(line)[0];
                    reading.value = slice == Slice::kX ? point.x : point.px;
                  }).number();
  return reading;
}

// The same slice by the general reading: a coordinate's double times 1000
// rounded once, a pixel's double stored.
SliceReading read_generally(std::string_view text, Slice slice) {
  SliceReading reading;
  reading.error = raised([&] {
                    const double value = general_text_to_number(text);
                    reading.value = slice == Slice::kX
                                        ? store_product(value, 1000)
                                        : store_single(value);
                  }).number();
  return reading;
}

// Point 1's x or px holding `text` as it is, the line cut after `length`
// characters; compared bit for bit, so that -0 and 0 differ.
void expect_general_reading(const std::string& text, Slice slice,
                            std::size_t length) {
  const int column = slice_column(1, slice);
  const std::string line =
      with_text_at(kSheetLine, column, text).substr(0, length);
  const std::size_t offset = static_cast<std::size_t>(column - 1);
  const std::string_view cut =
      offset < line.size()
          ? std::string_view(line).substr(offset, testing::slice_width(slice))
          : std::string_view();
  const SliceReading actual = read_point_1(line, slice);
  const SliceReading expected = read_generally(cut, slice);
  ASSERT_EQ(actual.error, expected.error) << "slice \"" << cut << "\"";
  EXPECT_EQ(std::memcmp(&actual.value, &expected.value, sizeof(Single)), 0)
      << "slice \"" << cut << "\" gave " << actual.value << ", expected "
      << expected.value;
}

// The slices' own readings (a whole number of metres at once, the plain
// decimal in one pass) give what the general reading gives on every kind
// of text: random ones, fixed-point numbers around 2^24 metres, and lines
// that end inside the slice.
TEST(ReadControlPoints, SlicesAgreeWithTheGeneralReading) {
  std::mt19937_64 random(20270101);
  const std::string kAlphabet =
      "0123456789012345678901234567890123456789"
      "   ..--+EeDd#!%&Hx,";
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::uniform_int_distribution<int> decimals(0, 5);
  std::uniform_real_distribution<double> kilometres(-20000, 20000);
  std::uniform_real_distribution<double> near_limit(16770, 16780);
  std::uniform_int_distribution<int> coin(0, 3);
  for (int i = 0; i < 100'000; ++i) {
    for (Slice slice : {Slice::kX, Slice::kPx}) {
      const std::size_t width = testing::slice_width(slice);
      std::string text(width, ' ');
      if (coin(random) == 0) {
        for (char& c : text) c = kAlphabet[pick(random)];
      } else {
        const double value =
            coin(random) == 0 ? near_limit(random) : kilometres(random);
        char written[64];
        std::snprintf(written, sizeof written, "%*.*f", static_cast<int>(width),
                      decimals(random), value);
        text = written;
      }
      const std::size_t full = static_cast<std::size_t>(
          slice_column(1, slice) - 1 + static_cast<int>(width));
      const std::size_t length =
          coin(random) == 0 ? full - static_cast<std::size_t>(i) % (width + 1)
                            : kSheetLine.size();
      expect_general_reading(text, slice, length);
      if (HasFatalFailure()) return;
    }
  }
}

// ---- compute_georeference --------------------------------------------------

struct GeoCase {
  const char* name;
  std::array<ControlPoint, 4> points;
  Shift shift;
  GeoReference expected;
};

// Shown by the test runner as the case name alone.
void PrintTo(const GeoCase& c, std::ostream* out) { *out << c.name; }

ControlPoint point(Single x, Single y, Single px, Single py) {
  return {x, y, px, py};
}

std::vector<GeoCase> geo_cases() {
  const ControlPoint unused = point(-99, 99, -99, 99);
  return {
      {"PixelsOf2_5",
       {point(3456789, 5678901, 0, 0), point(3456789, 5677901, 0, 400),
        point(3457789, 5678901, 400, 0), unused},
       {0, 0},
       {2.5f, 2.5f, 3456789, 5678901}},
      {"OnlyThePointsThatCountAreUsed",
       {point(3456789, 5678901, 0, 0), point(-1, 5677901, -5, 400),
        point(3457789, -1, 400, -5), point(1, 2, 3, 4)},
       {0, 0},
       {2.5f, 2.5f, 3456789, 5678901}},
      // 11250 / 9001.25 and 11250 / 9001.75, each rounded once.
      {"QuotientsRoundedOnce",
       {point(3456789, 5678901, 412.25f, 388.5f),
        point(3456789, 5667651, 405.75f, 9390.25f),
        point(3468039, 5678901, 9413.5f, 395), unused},
       {0, 0},
       {0x1.3ff4a0p+0f, 0x1.3ff012p+0f, 3456789, 5678901}},
      // 16777215.5 / 3: the difference is not rounded to a single (which
      // would give 16777216 / 3 = 5592405.5).
      {"DifferenceKeptInExtendedPrecision",
       {point(0.5f, 3, 0, 0), point(0, 0, 0, 1), point(16777216, 0, 3, 0),
        unused},
       {0, 0},
       {5592405, 3, 0.5f, 3}},
      {"YRisingWithThePixelRowGivesANegativeSize",
       {point(0, 1000, 0, 0), point(0, 2000, 0, 400), point(1000, 0, 400, 0),
        unused},
       {0, 0},
       {2.5f, -2.5f, 0, 1000}},
      {"XFallingWithThePixelColumnGivesANegativeSize",
       {point(1000, 1000, 0, 0), point(0, 0, 0, 400), point(0, 0, 400, 0),
        unused},
       {0, 0},
       {-2.5f, 2.5f, 1000, 1000}},
      {"ShiftAddsDxToXAndDyToY",
       {point(3456789, 5678901, 0, 0), point(0, 5677901, 0, 400),
        point(3457789, 0, 400, 0), unused},
       {12.5f, -7.25f},
       {2.5f, 2.5f, 3456781.75f, 5678913.5f}},
      // 5512341.25 is halfway between two singles: ties to even.
      {"OriginRoundedOnceToNearestEven",
       {point(456789, 5512345, 0, 0), point(0, 5511345, 0, 400),
        point(457789, 0, 400, 0), unused},
       {-3.75f, 12.625f},
       {2.5f, 2.5f, 456801.625f, 5512341}},
      // 16777217 and 16777219 lie halfway between singles 2 apart.
      {"OriginBeyond2To24",
       {point(16777216, 16777216, 0, 0), point(0, 16776216, 0, 400),
        point(16778216, 0, 400, 0), unused},
       {3, 1},
       {2.5f, 2.5f, 16777216, 16777220}},
      {"TinySizeUnderflowsSilently",
       {point(1E-30f, 0, 0, 0), point(0, -1E-30f, 0, 1E30f),
        point(2E-30f, 0, 1E30f, 0), unused},
       {0, 0},
       {0, 0, 1E-30f, 0}},
  };
}

class Georeference : public ::testing::TestWithParam<GeoCase> {};

TEST_P(Georeference, PixelSizesAndOrigin) {
  const GeoCase& c = GetParam();
  GeoReference reference = compute_georeference(c.points, c.shift);
  EXPECT_EQ(reference.pixel_size_x, c.expected.pixel_size_x);
  EXPECT_EQ(reference.pixel_size_y, c.expected.pixel_size_y);
  EXPECT_EQ(reference.origin_x, c.expected.origin_x);
  EXPECT_EQ(reference.origin_y, c.expected.origin_y);
}

INSTANTIATE_TEST_SUITE_P(Cases, Georeference, ::testing::ValuesIn(geo_cases()),
                         CaseName());

struct GeoFaultCase {
  const char* name;
  std::array<ControlPoint, 4> points;
  Shift shift;
  int error;
};

// Shown by the test runner as the case name alone.
void PrintTo(const GeoFaultCase& c, std::ostream* out) { *out << c.name; }

std::vector<GeoFaultCase> geo_fault_cases() {
  const ControlPoint unused = point(0, 0, 0, 0);
  return {
      {"AllZero", {unused, unused, unused, unused}, {0, 0}, 6},
      {"EqualPixelColumnsWithDifferentX",
       {point(0, 1000, 5, 0), point(0, 0, 0, 400), point(1000, 0, 5, 0),
        unused},
       {0, 0},
       11},
      {"EqualPixelColumnsAndEqualX",
       {point(7, 1000, 5, 0), point(0, 0, 0, 400), point(7, 0, 5, 0), unused},
       {0, 0},
       6},
      {"EqualPixelRowsWithDifferentY",
       {point(0, 1000, 0, 9), point(0, 0, 0, 9), point(1000, 0, 400, 0),
        unused},
       {0, 0},
       11},
      {"EqualPixelRowsAndEqualY",
       {point(0, 1000, 0, 9), point(0, 1000, 0, 9), point(1000, 0, 400, 0),
        unused},
       {0, 0},
       6},
      // The x size comes first: its division by zero is the one reported.
      {"XSizeBeforeYSize",
       {point(0, 0, 5, 0), point(0, 0, 0, 0), point(1000, 0, 5, 0), unused},
       {0, 0},
       11},
      {"QuotientBeyondTheSingleRange",
       {point(0, 1000, 0, 0), point(0, 0, 0, 400), point(3E38f, 0, 1E-30f, 0),
        unused},
       {0, 0},
       6},
      {"DifferenceBeyondTheSingleRange",
       {point(-3E38f, 1000, 0, 0), point(0, 0, 0, 400), point(3E38f, 0, 1, 0),
        unused},
       {0, 0},
       6},
      {"OriginBeyondTheSingleRange",
       {point(3.4E38f, 1000, 0, 0), point(0, 0, 0, 400),
        point(3.4E38f, 0, 400, 0), unused},
       {0, 3.4E38f},
       6},
  };
}

class GeoreferenceFault : public ::testing::TestWithParam<GeoFaultCase> {};

TEST_P(GeoreferenceFault, RaisesItsError) {
  const GeoFaultCase& c = GetParam();
  EXPECT_EQ(raised([&] { compute_georeference(c.points, c.shift); }).number(),
            c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, GeoreferenceFault,
                         ::testing::ValuesIn(geo_fault_cases()), CaseName());

// The whole road from the line: the example sheet K3120001 with the shift
// of its key.
TEST(Georeference, FromTheLineOfAnExampleSheet) {
  GeoReference reference =
      compute_georeference(read_control_points(kSheetLine), {12.5f, -7.25f});
  EXPECT_EQ(reference.pixel_size_x, 0x1.3ff4a0p+0f);
  EXPECT_EQ(reference.pixel_size_y, 0x1.3ff012p+0f);
  EXPECT_EQ(reference.origin_x, 3456781.75f);
  EXPECT_EQ(reference.origin_y, 5678913.5f);
}

// 42728 / (12670.56f - 0.063f), the quotient rounded to 64 bits and then
// stored: 0x1.afa5acp+1 (3.3722434). A 113-bit quotient would store as
// 0x1.afa5aep+1, the next Single up.
TEST(Georeference, QuotientRoundedTo64BitsBeforeTheStore) {
  const std::string line = registration_line({{
      {"3456.789", "5678.901", "0.063", "0"},
      {"3456.789", "5677.901", "0", "400"},
      {"3499.517", "5678.901", "12670.56", "0"},
      {"", "", "", ""},
  }});
  const GeoReference reference =
      compute_georeference(read_control_points(line), {0, 0});
  EXPECT_EQ(reference.pixel_size_x, 0x1.afa5acp+1f);
}

}  // namespace
}  // namespace korveld

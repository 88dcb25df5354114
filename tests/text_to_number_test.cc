#include "runtime/text_to_number.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "runtime/errors.h"
#include "tests/support/raised.h"

namespace korveld {
namespace {

struct NumberCase {
  std::string text;
  double value;
};

// Compares bit for bit, so that -0 and 0 differ.
void expect_same_double(double actual, double expected,
                        const std::string& text) {
  EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
      << "text \"" << text << "\" gave " << actual << ", expected " << expected;
}

TEST(TextToNumber, ReadsTheLeadingDecimalNumber) {
  const NumberCase kCases[] = {
      {"   1234.5678", 1234.5678},
      {"3456.789", 3456.789},
      {"  -2.5E3xyz", -2500},
      {"+7", 7},
      {"0.1", 0.1},
      {"1234567890123456", 1234567890123456.0},
      {"9007199254740993", 9007199254740992.0},  // a tie, to even
      {"9007199254740992E-22", 9007199254740992E-22},
      {"9007199254740993E-22", 9007199254740993E-22},
      {"1234567890123456789E3", 1234567890123456789E3},
      {"12345E-23", 12345E-23},
      {"12345E23", 12345E23},
      {".5", 0.5},
      {"5.", 5},
      {"-0", -0.0},
      // Exponents: E, e, D and d, with or without a sign.
      {"1e3", 1000},
      {"1D3", 1000},
      {"1d-2", 0.01},
      {"2.5E+2", 250},
      {"1E", 1},  // a letter without digits is not part of the number
      {"1E+", 1},
      {"1Dx", 1},
      {"1e5.3", 100000},
      // The number ends at the first character that cannot continue it.
      {"12 34", 12},
      {"1.5.3", 1.5},
      {"-  5", 0},
      {"7,8", 7},
      // No number at all.
      {"", 0},
      {"     ", 0},
      {"abc", 0},
      {"\t5", 0},  // only spaces are skipped
      {".", 0},
      {"-", 0},
      {"-.E5", 0},
      // Beyond the double range at the small end: denormals, then 0.
      {"1E-320", 1e-320},
      {"2.4703282292062328E-324", std::numeric_limits<double>::denorm_min()},
      {"2.4703282292062327E-324", 0},
      {"1E-400", 0},
      {"-1E-400", -0.0},
      {"1.7976931348623157E308", std::numeric_limits<double>::max()},
  };
  for (const auto& c : kCases) {
    expect_same_double(text_to_number(c.text), c.value, c.text);
  }
}

// Digits beyond those that decide the rounding still count by being zero or
// not, and leading zeros never crowd out significant digits.
TEST(TextToNumber, RoundsLongDigitStringsToTheNearest) {
  const std::string kTie = "9007199254740993";  // halfway between two doubles
  const std::string kZeros(3000, '0');
  const NumberCase kCases[] = {
      {kTie + "." + kZeros, 9007199254740992.0},
      {kTie + "." + kZeros + "1", 9007199254740994.0},
      {kTie + kZeros + "1E-3001", 9007199254740994.0},
      {"0." + kZeros + kTie + "E3016", 9007199254740992.0},
      {kZeros + "12.5", 12.5},
      {"1" + kZeros + "E-3000", 1},
      {"-0." + kZeros + "1", -0.0},  // too small even for a denormal
  };
  for (const auto& c : kCases) {
    expect_same_double(text_to_number(c.text), c.value, c.text);
  }
}

TEST(TextToNumber, ReadsHexadecimalAndOctalIntegers) {
  const NumberCase kCases[] = {
      {"&H1F", 31},
      {"  &h1f", 31},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&O78", 7},
      {"&H7FFF", 32767},
      {"&H8000", -32768},  // up to FFFF: 16-bit two's complement
      {"&HFFFF", -1},
      {"&O177777", -1},
      {"&H10000", 65536},  // beyond: 32-bit two's complement
      {"&HFFFFFFFF", -1},
      {"&H80000000", -2147483648.0},
      {"&HFFFF&", 65535},  // the long suffix reads 32 bits
      {"&HFFFF%", -1},
      {"&HFFFF#", -1},
      {"&H0000000000000001", 1},
      {"&", 0},
      {"&H", 0},
      {"&X1", 0},
      {"&8", 0},
      {"-&H1", 0},
  };
  for (const auto& c : kCases) {
    expect_same_double(text_to_number(c.text), c.value, c.text);
  }
}

TEST(TextToNumber, AcceptsSuffixesTheValueFits) {
  const NumberCase kCases[] = {
      {"1.5#", 1.5},
      {"1E300#", 1e300},
      {"3E38!", 3e38},
      {"1.1!", 1.1},  // checked against the single range, not rounded to it
      {"32767%", 32767},
      {"-32768%", -32768},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"12&H1F", 12},
  };
  for (const auto& c : kCases) {
    expect_same_double(text_to_number(c.text), c.value, c.text);
  }
}

struct FaultCase {
  std::string text;
  int error;
};

TEST(TextToNumber, RaisesOverflowAndTypeMismatch) {
  const FaultCase kCases[] = {
      {"1E400", 6},
      {"-1E400", 6},
      {"1.7976931348623159E308", 6},  // rounds to infinity
      {"1" + std::string(400, '0'), 6},
      {"1E400#", 6},
      {"1E39!", 6},
      {"-3.5E38!", 6},
      {"32768%", 6},
      {"-32769%", 6},
      {"2147483648&", 6},
      {"12.5%", 13},
      {"12.%", 13},
      {"1E2%", 13},
      {"1.5&", 13},
      {"&H10000%", 6},
      {"&H100000000", 6},
      {"&O40000000000", 6},
  };
  for (const auto& c : kCases) {
    RuntimeError error = testing::raised([&] { text_to_number(c.text); });
    EXPECT_EQ(error.number(), c.error) << "text \"" << c.text << "\"";
    EXPECT_EQ(error.site(), ErrorSite::kTextToNumber)
        << "text \"" << c.text << "\"";
  }
}

// What a reading of a text ends with: its value, or the error it raises.
struct Reading {
  double value = 0;
  int error = 0;
};

template <class Read>
Reading read_with(Read read, const std::string& text) {
  Reading reading;
  reading.error = testing::raised([&] { reading.value = read(text); }).number();
  return reading;
}

// The direct path for plain decimals must give what the general reading
// gives, bit for bit, and fail where it fails.
void expect_both_readings_agree(const std::string& text) {
  const Reading direct = read_with(text_to_number, text);
  const Reading general = read_with(general_text_to_number, text);
  ASSERT_EQ(direct.error, general.error) << "text \"" << text << "\"";
  if (direct.error == 0) expect_same_double(direct.value, general.value, text);
}

TEST(TextToNumber, DirectPathAgreesWithTheGeneralReadingAtTheEdges) {
  const std::string kTexts[] = {
      "",
      " ",
      "-",
      "+",
      ".",
      "-.",
      "+.",
      "0",
      "-0",
      "+0",
      "-0.000",
      "5.",
      ".5",
      "-.5",
      "  -3400.125",
      "3400.125   ",
      "007",
      "-007.50",
      "999999999999999",
      "9999999999999999",
      "99999999999999.9",
      "9999999999999.99",
      ".999999999999999",
      ".9999999999999999",
      "0.00000000000001",
      "0.000000000000001",
      "000000000000000000001",
      "123456789012345",
      "1234567890123456",
      "9007199254740993",
      "1.5E3",
      "1.5e",
      "1.5D-2",
      "1.5d",
      "12#",
      "12!",
      "12%",
      "12&",
      "12.5%",
      "1.5&",
      "32768%",
      "-2147483649&",
      "1.5.3",
      "1-2",
      "1+2",
      "12 34",
      "1,5",
      "&H1F",
      "&",
      "-&H1",
      "- 5",
      "\t5",
      "1\0"
      "5",
  };
  for (const std::string& text : kTexts) expect_both_readings_agree(text);
}

TEST(TextToNumber, DirectPathAgreesWithTheGeneralReadingOnRandomSlices) {
  std::mt19937_64 random(20261231);
  // Mostly digits, so that long plain forms come up, and every character
  // that ends, continues or changes a number.
  const std::string kAlphabet =
      "0123456789012345678901234567890123456789"
      "  ..--+EeDd#!%&Hx,";
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 20);
  for (int i = 0; i < 200'000; ++i) {
    std::string text(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : text) c = kAlphabet[pick(random)];
    expect_both_readings_agree(text);
    if (HasFatalFailure()) return;
  }
}

// Registration columns as they are written: a right-aligned fixed-point
// number. Both readings, and the C library's correctly rounded reading,
// give the same double.
TEST(TextToNumber, DirectPathReadsFixedPointColumnsAsTheNearestDouble) {
  std::mt19937_64 random(1994);
  std::uniform_real_distribution<double> magnitude(-1e7, 1e7);
  std::uniform_int_distribution<int> decimals(0, 9);
  std::uniform_int_distribution<int> width(1, 20);
  for (int i = 0; i < 200'000; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f", width(random), decimals(random),
                  magnitude(random));
    expect_both_readings_agree(text);
    expect_same_double(text_to_number(text), std::strtod(text, nullptr), text);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace korveld

// The text forms of the check's outputs: numbers in each output's form for
// any double, names in code page 437, and the layout of the JSON writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "check/dos_text.h"
#include "check/json_writer.h"
#include "check/number_forms.h"

#if defined(__linux__)
#include <iconv.h>
#endif

namespace korveld {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();

struct NumberCase {
  double value;
  const char* shortest;  // CSV
  const char* json;
  const char* screen;   // two places
  const char* picture;  // two places
};

TEST(NumberForms, EveryDoubleHasATextInEachForm) {
  const NumberCase cases[] = {
      {1.25, "1.25", "1.25", "1.25", "1.25"},
      {3456782, "3456782", "3456782.0", "3456782.00", "3456782.00"},
      {1e-08, "1e-08", "1e-08", "0.00", "0.00"},
      {0.00025, "0.00025", "0.00025", "0.00", "0.00"},
      {0.000025, "2.5e-05", "2.5e-05", "0.00", "0.00"},
      {-14.705, "-14.705", "-14.705", "-14.71", "-14.71"},
      {0, "0", "0.0", "0.00", "0.00"},
      {-0.0, "0", "0.0", "0.00", "0.00"},
      {-0.001, "-0.001", "-0.001", "0.00", "0.00"},
      {1e15, "1e+15", "1e+15", "1.00e+15", "1.00e+15"},
      {123456789012345, "123456789012345", "123456789012345.0", "1.23e+14",
       "1.23e+14"},
      {999999999.99, "999999999.99", "999999999.99", "999999999.99",
       "999999999.99"},
      {3.4e+35, "3.4e+35", "3.4e+35", "3.40e+35", "3.40e+35"},
      {-kLargest, "-1.7976931348623157e+308", "-1.7976931348623157e+308",
       "-1.80e+308", "-1.80e+308"},
      {5e-324, "5e-324", "5e-324", "0.00", "0.00"},
      {kInfinity, "", "null", "-", "0"},
      {-kInfinity, "", "null", "-", "0"},
      {NAN, "", "null", "-", "0"},
  };
  for (const NumberCase& c : cases) {
    std::string shortest;
    std::string json;
    std::string screen;
    std::string picture;
    append_shortest_number(shortest, c.value);
    append_json_number(json, c.value);
    append_screen_figure(screen, c.value, 2);
    append_picture_number(picture, c.value);
    EXPECT_EQ(shortest, c.shortest) << c.value;
    EXPECT_EQ(json, c.json) << c.value;
    EXPECT_EQ(screen, c.screen) << c.value;
    EXPECT_EQ(picture, c.picture) << c.value;
  }
}

// Plain decimals: every digit of the shortest text, never an exponent, and
// with places asked for, as many zeros as they lack.
TEST(NumberForms, PlainDecimalsHaveNoExponent) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0.5, 0, "0.5"},
      {1600, 0, "1600"},
      {-0.0, 0, "0"},
      {1e-08, 0, "0.00000001"},
      {3.4e+20, 0, "340000000000000000000"},
      {9.5, 8, "9.50000000"},
      {9, 8, "9.00000000"},
      {-0.0, 8, "0.00000000"},
      {9.123456789012, 8, "9.123456789012"},
      {-51.2345678901234, 8, "-51.2345678901234"},
      {kInfinity, 8, ""},
      {NAN, 0, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    append_plain_decimal(text, c.value, c.decimals);
    EXPECT_EQ(text, c.text) << c.value;
  }
  for (double value : {5e-324, kLargest, 1.0 / 3, 12670.5595703125}) {
    std::string text;
    append_plain_decimal(text, value);
    EXPECT_EQ(text.find('e'), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
}

TEST(NumberForms, ScreenFiguresKeepTheirPlaces) {
  std::string text;
  append_screen_figure(text, 0.34999, 3);
  text += ' ';
  append_screen_figure(text, -0.0004, 3);
  text += ' ';
  append_screen_figure(text, -2e12, 3);
  EXPECT_EQ(text, "0.350 0.000 -2.000e+12");
}

// Every JSON number reads back as the double it was made from, whatever
// its size.
TEST(NumberForms, JsonNumbersReadBackExactly) {
  for (double value : {1.0 / 3, 2.0 / 3 * 1e20, 1e-300, 123.456e-7, 1e16,
                       9.999999999999999e15, 0.1f + 0.0, 4.35e-5, kLargest}) {
    std::string text;
    append_json_number(text, value);
    EXPECT_EQ(nlohmann::json::parse(text).get<double>(), value) << text;
    EXPECT_TRUE(nlohmann::json::parse(text).is_number_float()) << text;
  }
}

// The reports keep the number layout of nlohmann-json, which wrote them
// before, with digits that are never more: the same text for doubles of
// every size, or for the same double one as short or shorter where its
// digit search stops early (123.43017999999999 is 123.43018) or takes
// another of two shortest texts.
TEST(NumberForms, JsonNumbersAreLaidOutAsNlohmannJsonLaysThemOut) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  int shorter = 0;
  for (int i = 0; i < 200000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    double value;
    if (i % 2 == 0) {
      std::memcpy(&value, &state, sizeof value);
    } else {
      value = static_cast<double>(state % 100000000) /
              std::pow(10.0, static_cast<double>(state >> 60));
    }
    if (!std::isfinite(value)) continue;
    std::string ours;
    append_json_number(ours, value);
    std::string theirs = nlohmann::json(value).dump();
    if (ours == theirs) continue;
    ++shorter;
    ASSERT_LE(ours.size(), theirs.size()) << ours << " " << theirs;
    ASSERT_EQ(nlohmann::json::parse(ours).get<double>(), value) << ours;
    std::size_t exponent = theirs.find('e');
    ASSERT_EQ(ours.find('e') == std::string::npos,
              exponent == std::string::npos)
        << ours << " " << theirs;
  }
  EXPECT_LT(shorter, 1000) << "of 200000";
}

TEST(DosText, BytesAboveAsciiAreCodePage437Characters) {
  struct Case {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {"K3120001", "K3120001"},
      {"\x81", "\xC3\xBC"},                      // u umlaut
      {"B\xE9", "B\xCE\x98"},                    // capital theta
      {"\x9E", "\xE2\x82\xA7"},                  // peseta sign
      {"\xFF", "\xC2\xA0"},                      // no-break space
      {"\xB0\xDB", "\xE2\x96\x91\xE2\x96\x88"},  // shades and block
      {"a\x01\x7F", "a\x01\x7F"},                // below 80h as they are
  };
  for (const Case& c : cases) {
    std::string out;
    append_dos_text_as_utf8(out, c.bytes);
    EXPECT_EQ(out, c.utf8) << c.bytes;
  }
}

#if defined(__linux__)
// The whole upper half against the C library's own table of code page 437.
TEST(DosText, AgreesWithTheSystemsCodePage437) {
  iconv_t convert = ::iconv_open("UTF-8", "CP437");
  if (convert == reinterpret_cast<iconv_t>(-1)) {
    GTEST_SKIP() << "the C library has no CP437 converter";
  }
  for (int code = 0x80; code <= 0xFF; ++code) {
    char byte = static_cast<char>(code);
    char* in = &byte;
    std::size_t in_left = 1;
    char utf8[8];
    char* out = utf8;
    std::size_t out_left = sizeof utf8;
    ASSERT_NE(::iconv(convert, &in, &in_left, &out, &out_left),
              static_cast<std::size_t>(-1));
    std::string ours;
    append_dos_text_as_utf8(ours, std::string(1, byte));
    EXPECT_EQ(ours, std::string(utf8, out)) << "byte " << code;
  }
  ::iconv_close(convert);
}
#endif

TEST(JsonWriter, LaysOutNestedValuesOneToALine) {
  JsonWriter json;
  json.begin_object();
  json.key("type");
  json.text("A\"\\\n\x01\xE9");
  json.key("empty");
  json.begin_list();
  json.end_list();
  json.key("items");
  json.begin_list();
  json.whole(53);
  json.number(-0.0);
  json.number(NAN);
  json.begin_object();
  json.end_object();
  json.null();
  json.end_list();
  json.end_object();
  std::string text = json.finish();
  EXPECT_EQ(text,
            "{\n"
            "  \"type\": \"A\\\"\\\\\\n\\u0001\xCE\x98\",\n"
            "  \"empty\": [],\n"
            "  \"items\": [\n"
            "    53,\n"
            "    0.0,\n"
            "    null,\n"
            "    {},\n"
            "    null\n"
            "  ]\n"
            "}\n");
  EXPECT_TRUE(nlohmann::json::accept(text));
}

}  // namespace
}  // namespace korveld

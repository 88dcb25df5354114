#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "runtime/number_text.h"

namespace korveld {
namespace {

struct RealTextCase {
  float value;
  std::string_view text;
};

TEST(RealText, PrintsEachValueOfTheTable) {
  const RealTextCase kCases[] = {
      {0.25f, " .25"},
      {-0.25f, "-.25"},
      {2.5f, " 2.5"},
      {1000.0f, " 1000"},
      {3456789.0f, " 3456789"},
      {12345678.0f, " 1.234568E+07"},
      {10000000.0f, " 1E+07"},
      {16777216.0f, " 1.677722E+07"},
      {0.0001f, " .0001"},
      {0.00001f, " .00001"},
      {0.0000001f, " .0000001"},
      {0.00000001f, " 1E-08"},
      {0.01234567f, " 1.234567E-02"},
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {-1.0f, "-1"},
      {0.1f, " .1"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {123456.25f, " 123456.3"},
      {1234567.5f, " 1234568"},
      {-1234567.5f, "-1234568"},
      {1234.5678f, " 1234.568"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(real_text(c.value).view(), c.text) << "value " << c.value;
  }
}

// Where fixed form gives way to exponent form, and where the rounding to 7
// digits carries or rounds half away from zero.
TEST(RealText, ChoosesFormAndRoundsAtTheLimits) {
  const RealTextCase kCases[] = {
      {0.00000015f, " 1.5E-07"},
      {0.0123456f, " .0123456"},
      {1234568.5f, " 1234569"},
      {9999999.0f, " 9999999"},
      {1e11f, " 1E+11"},  // 99999997952: the rounding carries to a new decade
      {0.01f, " .01"},    // 0.0099999997...: likewise
      {0.3f, " .3"},      // 0.30000001...: the 8th digit is 0
      {-123.5f, "-123.5"},
      {-1e-38f, "-9.999999E-39"},  // -9.99999935E-39: the 8th digit is 3
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(real_text(c.value).view(), c.text) << "value " << c.value;
  }
}

}  // namespace
}  // namespace korveld

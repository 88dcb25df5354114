#include <gtest/gtest.h>

#include <limits>
#include <string_view>

#include "runtime/number_text.h"

namespace korveld {
namespace {

struct FixedCase {
  float value;
  std::string_view text;
};

TEST(FixedTwoDecimals, RoundsTheExactValueTiesToEven) {
  const FixedCase kCases[] = {
      {123456.5f, " 123456.50"},
      {12345678.0f, " 12345678.00"},
      {-567891.25f, "-567891.25"},
      {0.75f, " 0.75"},
      {0.125f, " 0.12"},  // an exact tie goes to the even hundredth
      {0.375f, " 0.38"},
      {-2.625f, "-2.62"},
      {0.005f, " 0.00"},  // 0.0049999998...: just below the tie
      {0.015f, " 0.01"},  // 0.0149999996...: likewise
      {0.995f, " 1.00"},  // 0.9950000047...: above it, carries to the units
      {0.0f, " 0.00"},
      {-0.0f, " 0.00"},
      {-0.001f, "-0.00"},
      {std::numeric_limits<float>::denorm_min(), " 0.00"},
      {-std::numeric_limits<float>::max(),
       "-340282346638528859811704183484516925440.00"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(fixed_two_decimals(c.value).view(), c.text)
        << "value " << c.value;
  }
}

}  // namespace
}  // namespace korveld

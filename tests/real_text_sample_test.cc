// real_text against the slow reference over boundary values and a fixed
// pseudo-random sample of bit patterns. real_text_full_check covers all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/number_text.h"
#include "tests/real_text_reference.h"

namespace korveld {
namespace {

#if defined(KORVELD_SANITIZED_BUILD)
constexpr int kSampleSize = 300'000;  // the sanitizers slow the reference down
#else
constexpr int kSampleSize = 3'000'000;
#endif

float from_bits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint32_t to_bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float nearest_single(const std::string& decimal) {
  return std::strtof(decimal.c_str(), nullptr);
}

// The values where the digits or the form change, each with its four
// neighbours on either side, in both signs.
std::vector<float> boundary_values() {
  std::vector<float> centres = {
      nearest_single("9999999.5"),
      nearest_single("0.00000005"),
      nearest_single("0.0000001"),
      nearest_single("1E+07"),
      std::numeric_limits<float>::max(),
      std::numeric_limits<float>::min(),
      std::numeric_limits<float>::denorm_min(),
      std::nextafter(std::numeric_limits<float>::min(),
                     0.0f),  // largest denormal
      0.0f,
  };
  for (int power = -45; power <= 38; ++power) {
    // A power of ten, and the point where 7 nines round up to it.
    centres.push_back(nearest_single("1E" + std::to_string(power)));
    centres.push_back(nearest_single("9.9999995E" + std::to_string(power)));
  }
  std::vector<float> values;
  for (const float centre : centres) {
    float below = centre;
    float above = centre;
    values.push_back(centre);
    for (int step = 0; step < 4; ++step) {
      below = std::nextafter(below, -std::numeric_limits<float>::infinity());
      above = std::nextafter(above, std::numeric_limits<float>::infinity());
      values.push_back(below);
      values.push_back(above);
    }
  }
  const std::size_t count = values.size();
  for (std::size_t i = 0; i < count; ++i) values.push_back(-values[i]);
  values.push_back(-0.0f);
  return values;
}

// Compares every finite value, its text and whether it is a whole number
// in fixed form (no point, no exponent), and reports the first few
// differences.
void expect_same_as_reference(const std::vector<float>& values) {
  int differences = 0;
  for (const float value : values) {
    if (!std::isfinite(value)) continue;
    const std::string expected = reference_real_text(value);
    const RealText actual = real_text(value);
    const bool expected_whole =
        expected.find_first_of(".E") == std::string::npos;
    if (actual.view() == expected && actual.whole == expected_whole) continue;
    if (++differences <= 10) {
      char bits[16];
      std::snprintf(bits, sizeof bits, "%08X", to_bits(value));
      ADD_FAILURE() << "pattern " << bits << ": real_text \"" << actual.view()
                    << "\" (whole " << actual.whole << "), reference \""
                    << expected << "\"";
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(RealTextSample, MatchesTheReferenceAtTheBoundaries) {
  expect_same_as_reference(boundary_values());
}

TEST(RealTextSample, MatchesTheReferenceOnAFixedSampleOfPatterns) {
  std::mt19937 patterns(
      20240611);  // the engine's output is fixed by the standard
  std::vector<float> values;
  values.reserve(kSampleSize);
  for (int i = 0; i < kSampleSize; ++i) {
    values.push_back(from_bits(static_cast<std::uint32_t>(patterns())));
  }
  expect_same_as_reference(values);
}

// The values printed with their exact digits, n / 2^k with at most 7
// significant digits, and their neighbours that are not: odd numerators
// from 1 up and around the largest that keeps 7 digits, for 0 to 9 binary
// places, and whole numbers around 10^7.
TEST(RealTextSample, MatchesTheReferenceOnShortExactDecimals) {
  std::vector<float> values;
  long long five_power = 1;
  for (int places = 0; places <= 9; ++places, five_power *= 5) {
    const long long largest = 10'000'000 / five_power;
    for (long long n = 1; n <= 2001; n += 2)
      values.push_back(std::ldexp(static_cast<float>(n), -places));
    for (long long n = largest - 2001; n <= largest + 2001; ++n) {
      if (n > 0) values.push_back(std::ldexp(static_cast<float>(n), -places));
    }
  }
  for (long long n = 9'990'000; n <= 10'010'000; ++n) {
    values.push_back(static_cast<float>(n));
  }
  const std::size_t count = values.size();
  for (std::size_t i = 0; i < count; ++i) values.push_back(-values[i]);
  expect_same_as_reference(values);
}

}  // namespace
}  // namespace korveld

#include "runtime/real_arith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "runtime/errors.h"
#include "tests/support/raised.h"

namespace korveld {
namespace {

struct FaultCase {
  std::string operation;
  std::function<void()> run;
  int error;
};

TEST(RealArith, FaultsStopWithTheirErrorNumbers) {
  const Extended kLargestSingle = std::numeric_limits<Single>::max();
  // Half an ulp above the largest Single, where the rounding goes to 2^128.
  const Extended kOverflowTie = 0x1.ffffffp+127;
  const Extended kZero = 0.0f;
  const Extended kHuge = Extended::from_bits(0x7FFE, 1ull << 63);  // 2^16383
  const Extended kTiny = Extended::from_bits(0x0001, 1ull << 63);  // 2^-16382
  const FaultCase kCases[] = {
      {"0 / 0", [=] { kZero / kZero; }, 6},
      {"0 / -0", [=] { kZero / -0.0f; }, 6},
      {"5 / 0", [=] { Extended{5.0f} / kZero; }, 11},
      {"-5 / 0", [=] { Extended{-5.0f} / kZero; }, 11},
      {"1E36 * 1000 stored", [] { store_product(1e36, 1000); }, 6},
      {"-1E36 * 1000 stored", [] { store_product(-1e36, 1000); }, 6},
      {"1E39 stored", [] { store_single(1e39); }, 6},
      {"largest * 2 stored", [=] { store_single(kLargestSingle * 2.0f); }, 6},
      {"tie above largest stored", [=] { store_single(kOverflowTie); }, 6},
      {"huge quotient", [=] { kHuge / kTiny; }, 6},
      {"huge product", [=] { kHuge * 2.0f; }, 6},
      {"huge sum", [=] { kHuge + kHuge; }, 6},
      {"index 32768", [] { to_index(32768.0f); }, 6},
      {"index 32767.5", [] { to_index(32767.5f); }, 6},  // rounds to 32768
      {"index -32769", [] { to_index(-32769.0f); }, 6},
      {"index 1E10", [] { to_index(1e10f); }, 6},
  };
  for (const auto& c : kCases) {
    RuntimeError error = testing::raised(c.run);
    EXPECT_EQ(error.number(), c.error) << c.operation;
    EXPECT_EQ(error.site(), ErrorSite::kArithmetic) << c.operation;
  }
}

TEST(RealArith, StoresRoundOnceToNearestWithGradualUnderflow) {
  const Single kLargestSingle = std::numeric_limits<Single>::max();
  EXPECT_EQ(store_single(Extended{1.0f} + 1.0f), 2.0f);
  EXPECT_EQ(store_single(Extended{1e-30f} * Extended{1e-20f}), 0.0f);
  EXPECT_EQ(store_single(1e-40), 1e-40f);  // a denormal
  EXPECT_EQ(store_single(0x1.fffffefffp+127), kLargestSingle);
  EXPECT_EQ(store_single(0x1.000001p0), 1.0f);  // ties go to even
  EXPECT_EQ(store_single(0x1.000003p0), 0x1.000004p0f);
  EXPECT_EQ(store_product(3456.789, 1000), 3456789.0f);
  // The product 63659930.0000000003 is just above a tie between two
  // Singles. Rounded to a double first it would become the tie itself and
  // then go to even, 63659928.
  EXPECT_EQ(store_product(63659.93, 1000), 63659932.0f);
}

// A double goes to a Single straight away; the integer forms widen it and
// round it as a store of an Extended does. Random bit patterns, and doubles
// at, next to and between the midpoints of Singles, denormal ones included.
TEST(RealArith, ADoubleStoresAsThroughExtended) {
  std::mt19937_64 random(2718);
  for (int i = 0; i < 200000; ++i) {
    double value;
    if (i % 2 == 0) {
      std::uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value)) continue;
    } else {
      // A Single's midpoint: 25 significant bits, moved by -1, 0 or 1 ulp
      // of the double, at exponents from below the denormals to beyond the
      // largest Single.
      const auto significand = static_cast<double>((random() >> 39) | 1);
      const int exponent = static_cast<int>(random() % 300) - 180;
      value = std::nextafter(std::ldexp(significand, exponent),
                             (random() % 3 == 0) ? 0.0 : HUGE_VAL);
      if (random() % 3 == 0) value = std::ldexp(significand, exponent);
    }
    float expected = 0;
    const ArithmeticFault fault = integer_arithmetic::round_to_float(
        integer_arithmetic::widen(value), expected);
    if (fault != ArithmeticFault::kNone) {
      EXPECT_EQ(testing::raised([&] { store_single(value); }).number(), 6)
          << std::hexfloat << value;
      continue;
    }
    const float stored = store_single(value);
    ASSERT_EQ(std::memcmp(&stored, &expected, sizeof stored), 0)
        << std::hexfloat << value;
  }
}

TEST(RealArith, DividesInExtendedPrecision) {
  const Extended third = Extended{1.0f} / 3.0f;
  EXPECT_EQ(third.significand(), 0xAAAAAAAAAAAAAAABu);
  EXPECT_NE(third, Extended{1.0 / 3.0});
  EXPECT_EQ(Extended{0.0f} / 5.0f, Extended{0.0f});
  EXPECT_EQ(Extended{-7.5f} / 2.5f, Extended{-3.0f});
}

TEST(RealArith, IndicesRoundToNearestEven) {
  const struct {
    Single value;
    std::int16_t index;
  } kCases[] = {
      {2.5f, 2},           {3.5f, 4},           {-2.5f, -2},
      {2.4999998f, 2},     {2.5000002f, 3},     {0.5f, 0},
      {32767.0f, 32767},   {32767.498f, 32767}, {-32768.0f, -32768},
      {-32768.5f, -32768},  // -32768 is even
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(to_index(c.value), c.index) << "value " << c.value;
  }
}

TEST(RealArith, CountingLoopEndsOnePastItsLimit) {
  int passes = 0;
  Single counter = 1;
  for (; counter <= 100.0f; counter = next_count(counter)) ++passes;
  EXPECT_EQ(passes, 100);
  EXPECT_EQ(counter, 101.0f);
}

TEST(RealArith, CountsExactlyUpTo16777216) {
  Single counter = 16777200.0f;
  for (int step = 1; step <= 16; ++step) {
    counter = next_count(counter);
    EXPECT_EQ(counter, 16777200.0f + static_cast<Single>(step));
  }
  EXPECT_EQ(counter, 16777216.0f);
  // 16777217 is no Single: the tie goes to the even 16777216.
  EXPECT_EQ(next_count(counter), 16777216.0f);
}

}  // namespace
}  // namespace korveld

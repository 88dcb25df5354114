/*
 * Checks Extended at the edges of its format: exact widening, ties at 64 bits, gradual underflow,
 * the single rounding to a float, faults, ordering and the x87 precision setting. Most tests walk
 * a table of named cases and compare bit patterns rather than values, because == treats the two
 * zeros as equal and would hide a lost sign. The fault test goes through the forms that return an
 * ArithmeticFault, then raises the expected fault to check the error it becomes. The last test
 * changes the thread's x87 control word and has to restore it.
 */
#include "runtime/extended_real.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/errors.h"
#include "tests/support/raised.h"

namespace korveld {
namespace {

// The 80-bit format stores the leading 1 of a normal number explicitly, in bit 63 of the
// significand.
constexpr std::uint64_t kLeading = std::uint64_t{1} << 63;

// Bit 15 of sign_exponent is the sign and the rest an exponent biased by 0x3FFF. So 0xC000 with
// significand 0xC000000000000000 is -(1.5 * 2^1) = -3.
Extended bits(std::uint16_t sign_exponent, std::uint64_t significand) {
  return Extended::from_bits(sign_exponent, significand);
}

std::string text(Extended value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04X:%016llX",
                static_cast<unsigned>(value.sign_exponent()),
                static_cast<unsigned long long>(value.significand()));
  return buffer;
}

std::uint32_t float_bits(float value) {
  std::uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

// Every expected pattern below is worked out by hand from the values'
// binary expansions.
struct ValueCase {
  std::string what;
  // A float or double initializer is widened implicitly, so the literal's type decides which
  // widening a case exercises: 0.1f and 0.1 give different significands.
  Extended actual;
  Extended expected;
};

// Denormals of the narrow formats become normal here, with the leading bit moved up to bit 63 and
// the exponent lowered to match: 2^-149 has exponent 0x3FFF - 149 = 0x3F6A.
TEST(ExtendedReal, WideningIsExact) {
  const ValueCase kCases[] = {
      {"1f", 1.0f, bits(0x3FFF, kLeading)},
      {"-3.0", -3.0, bits(0xC000, 0xC000000000000000)},
      {"-0f keeps its sign", -0.0f, bits(0x8000, 0)},
      {"0.1f", 0.1f, bits(0x3FFB, 0xCCCCCD0000000000)},
      {"0.1", 0.1, bits(0x3FFB, 0xCCCCCCCCCCCCD000)},
      {"smallest float denormal", 0x1p-149f, bits(0x3F6A, kLeading)},
      {"largest float denormal", 0x1.fffffcp-127f,
       bits(0x3F80, 0xFFFFFE0000000000)},
      {"smallest double denormal", 0x1p-1074, bits(0x3BCD, kLeading)},
      {"largest double", 0x1.fffffffffffffp1023,
       bits(0x43FE, 0xFFFFFFFFFFFFF800)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(text(c.actual), text(c.expected)) << c.what;
  }
}

// From 1 up to 2 neighbouring values are 2^-63 apart, so adding 2^-64 is a tie; just below 1 the
// step is 2^-64, so the tie is at 2^-65. In the case past the tie, the inner sum 2^-64 + 2^-100
// spans 37 bits and is exact, leaving one rounding.
TEST(ExtendedReal, OperationsRoundTo64BitsTiesToEven) {
  // Typed as Extended so that one / 3.0f uses its operator; two float operands would be divided as
  // floats before the widening.
  const Extended one = 1.0f;
  const Extended just_above_one = bits(0x3FFF, kLeading | 1);  // 1 + 2^-63
  // Squared, this is 2^64 + 2^33 + 1, which needs 65 bits. The step there is 2, so the final 1
  // lies halfway and is dropped to reach the even significand.
  const Extended two_to_32_plus_1 = 4294967297.0;
  const ValueCase kCases[] = {
      {"1 / 3 rounds up", one / 3.0f, bits(0x3FFD, 0xAAAAAAAAAAAAAAAB)},
      {"2 / 3 rounds up", Extended{2.0f} / 3.0f,
       bits(0x3FFE, 0xAAAAAAAAAAAAAAAB)},
      {"-1 / 3 keeps the sign", Extended{-1.0f} / 3.0f,
       bits(0xBFFD, 0xAAAAAAAAAAAAAAAB)},
      {"1 + 2^-64: a tie, to the even 1", one + 0x1p-64,
       bits(0x3FFF, kLeading)},
      {"(1 + 2^-63) + 2^-64: a tie, up to even", just_above_one + 0x1p-64,
       bits(0x3FFF, kLeading | 2)},
      {"1 + 2^-64 + 2^-100 is past the tie",
       one + (Extended{0x1p-64} + 0x1p-100), bits(0x3FFF, kLeading | 1)},
      {"1 - 2^-65: a tie, to the even 1", one - 0x1p-65,
       bits(0x3FFF, kLeading)},
      {"1 - 2^-64 is exact", one - 0x1p-64, bits(0x3FFE, ~std::uint64_t{0})},
      {"a difference not rounded to a float", Extended{16777215.5} - 0.5f,
       bits(0x4016, 0xFFFFFF0000000000)},
      {"x - x is +0", Extended{-2.5f} - -2.5f, bits(0x0000, 0)},
      {"-0 - +0 is -0", Extended{-0.0f} - 0.0f, bits(0x8000, 0)},
      {"(2^32 + 1)(2^32 - 1) = 2^64 - 1, exact",
       two_to_32_plus_1 * 4294967295.0, bits(0x403E, ~std::uint64_t{0})},
      {"(2^32 + 1)^2: the final 1 is a tie, to even",
       two_to_32_plus_1 * two_to_32_plus_1,
       bits(0x403F, kLeading | 0x100000000)},
      {"-0 * 5 is -0", Extended{-0.0f} * 5.0f, bits(0x8000, 0)},
      // 3456.789 is the double 3456.78900000000021... : the product keeps
      // its tail, where a double product would be 3456789 exactly.
      {"a double times 1000 in 64 bits", Extended{3456.789} * 1000.0,
       bits(0x4014, 0xD2FC5400000003B0)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(text(c.actual), text(c.expected)) << c.what;
  }
}

TEST(ExtendedReal, ResultsBelowTheNormalRangeUnderflowGradually) {
  const Extended smallest_normal = bits(0x0001, kLeading);  // 2^-16382
  const ValueCase kCases[] = {
      {"half the smallest normal", smallest_normal * 0.5f,
       bits(0x0000, kLeading >> 1)},
      {"half the smallest denormal: a tie, to zero", bits(0, 1) * 0.5f,
       bits(0x0000, 0)},
      {"1.5 smallest denormals: a tie, to 2", bits(0, 3) * 0.5f,
       bits(0x0000, 2)},
      {"0.75 of the smallest denormal rounds up", bits(0, 1) * 0.75f,
       bits(0x0000, 1)},
      {"denormals add exactly", bits(0, 5) + bits(0, 7), bits(0x0000, 12)},
      {"rounding up into the smallest normal",
       bits(0x0000, ~std::uint64_t{0} >> 1) + bits(0, 1),
       bits(0x0001, kLeading)},
      {"a tiny negative quotient keeps the sign", bits(0x8001, kLeading) / 4.0f,
       bits(0x8000, kLeading >> 2)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(text(c.actual), text(c.expected)) << c.what;
  }
}

// Rounding first to a double would go wrong just past a tie: 0x8000008000000001 would lose its
// last bit, become an exact tie and fall to 1 instead of 0x3F800001. For denormals the unit is
// fixed at 2^-149, so 0x1.23456789p-140 is 0x246.8A... units and rounds up to 0x247.
TEST(ExtendedReal, RoundsToFloatOnceWithDenormals) {
  const struct {
    std::string what;
    Extended value;
    std::uint32_t expected;
  } kCases[] = {
      {"1 + 2^-24: a tie, to the even 1", 0x1.000001p0, 0x3F800000},
      {"1 + 3 * 2^-24: a tie, up to even", 0x1.000003p0, 0x3F800002},
      {"just past a tie rounds up", bits(0x3FFF, 0x8000008000000001),
       0x3F800001},
      {"just below the overflow tie: the largest float",
       bits(0x407E, 0xFFFFFF7FFFFFFFFF), 0x7F7FFFFF},
      {"2^-150: a tie, to zero", 0x1p-150, 0x00000000},
      {"just above 2^-150: the smallest denormal", bits(0x3F69, kLeading | 1),
       0x00000001},
      {"3 * 2^-150: a tie, to 2 * 2^-149", 0x1.8p-149, 0x00000002},
      {"-2^-151 rounds to -0", -0x1p-151, 0x80000000},
      {"2^-126 - 2^-150: a tie, up into the normals", 0x1.fffffep-127,
       0x00800000},
      {"a denormal keeps 10 bits", 0x1.23456789p-140, 0x00000247},
      {"an 80-bit denormal is 0", bits(0x0000, 1), 0x00000000},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(float_bits(round_to_float(c.value)), c.expected) << c.what;
  }
}

enum class Operation { kAdd, kSubtract, kMultiply, kDivide, kStoreFirst };

// The fault of `a operation b` from the forms that report it, or of storing
// `a` as a float.
ArithmeticFault fault_of(Operation operation, Extended a, Extended b) {
  Extended result;
  float stored;
  switch (operation) {
    case Operation::kAdd:
      return add(a, b, result);
    case Operation::kSubtract:
      return subtract(a, b, result);
    case Operation::kMultiply:
      return multiply(a, b, result);
    case Operation::kDivide:
      return divide(a, b, result);
    // Only a is stored; b is ignored, and the cases pass zero for it.
    case Operation::kStoreFirst:
      break;
  }
  return round_to_float(a, stored);
}

TEST(ExtendedReal, FaultsAreReportedOrRaised) {
  // Exponent field 0x7FFF is kept for infinities and NaNs, so 0x7FFE is the highest finite one.
  const Extended largest = bits(0x7FFE, ~std::uint64_t{0});
  // The last bit of largest is worth 2^(16383 - 63) = 2^16320, so half of it is 2^16319, with
  // exponent field 0x3FFF + 16319 = 0x7FBE. The significand of largest is odd, so the tie goes up
  // and carries out of the range.
  const Extended half_ulp_of_largest = bits(0x7FBE, kLeading);
  const Extended zero = 0.0f;
  const struct {
    std::string what;
    Operation operation;
    Extended a;
    Extended b;
    ArithmeticFault fault;
    int error;
  } kCases[] = {
      {"0 / -0", Operation::kDivide, zero, -0.0f,
       ArithmeticFault::kInvalidOperation, 6},
      {"1 / 0", Operation::kDivide, 1.0f, zero,
       ArithmeticFault::kDivisionByZero, 11},
      {"a denormal / 0", Operation::kDivide, bits(0, 1), zero,
       ArithmeticFault::kDivisionByZero, 11},
      {"largest + largest", Operation::kAdd, largest, largest,
       ArithmeticFault::kOverflow, 6},
      {"-largest - largest", Operation::kSubtract, zero - largest, largest,
       ArithmeticFault::kOverflow, 6},
      {"largest + half an ulp: a tie, up past the range", Operation::kAdd,
       largest, half_ulp_of_largest, ArithmeticFault::kOverflow, 6},
      {"largest * 1.5", Operation::kMultiply, largest, 1.5f,
       ArithmeticFault::kOverflow, 6},
      {"largest / 0.5", Operation::kDivide, largest, 0.5f,
       ArithmeticFault::kOverflow, 6},
      {"the overflow tie stored as a float", Operation::kStoreFirst,
       0x1.ffffffp127, zero, ArithmeticFault::kOverflow, 6},
      {"1E39 stored as a float", Operation::kStoreFirst, 1e39, zero,
       ArithmeticFault::kOverflow, 6},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(fault_of(c.operation, c.a, c.b), c.fault) << c.what;
    // Given the expected fault, not the computed one, so the mapping to an error number is checked
    // apart from the arithmetic.
    const RuntimeError error =
        testing::raised([&] { raise_arithmetic_fault(c.fault); });
    EXPECT_EQ(error.number(), c.error) << c.what;
    EXPECT_EQ(error.site(), ErrorSite::kArithmetic) << c.what;
  }
  // Less than half an ulp above the largest value rounds back to it.
  EXPECT_EQ(text(largest + bits(0x7FBD, ~std::uint64_t{0})), text(largest));
  // Widening an infinity cannot be done.
  EXPECT_THROW(Extended{std::numeric_limits<double>::infinity()}, RuntimeError);
}

TEST(ExtendedReal, ComparesByValue) {
  const Extended denormal = bits(0x0000, 1);
  const Extended smallest_normal = bits(0x0001, kLeading);
  EXPECT_TRUE(Extended{0.0f} == Extended{-0.0f});
  EXPECT_FALSE(Extended{0.0f} < Extended{-0.0f});
  EXPECT_TRUE(Extended{-0.0f} <= Extended{0.0f});
  EXPECT_TRUE(denormal < smallest_normal);
  EXPECT_TRUE(Extended{0.0f} < denormal);
  // Among negatives the larger magnitude is the lesser value, so the order of the raw bits has to
  // be reversed.
  EXPECT_TRUE(Extended{-2.0f} < Extended{-1.5f});
  EXPECT_TRUE(Extended{-1.0f} < Extended{0.5f});
  EXPECT_TRUE(Extended{2.0f} > Extended{1.5f});
  // 2^24 + 1 does not fit a float; an operand narrowed on the way would compare equal.
  EXPECT_TRUE(Extended{16777217.0} != Extended{16777216.0f});
  EXPECT_TRUE(Extended{0.1f} > Extended{0.1});  // 0.1f is rounded up more
  EXPECT_TRUE(Extended{3.0f} >= Extended{3.0});
}

#if KORVELD_EXTENDED_ON_X87
// A program that finds the x87 at 53-bit precision (as some hosts start
// one) gets the 64-bit results once its arithmetic is prepared.
TEST(ExtendedReal, PreparingSetsTheX87To64Bits) {
  std::uint16_t before;
  __asm__ volatile("fnstcw %0" : "=m"(before));
  // Bits 8 and 9 of the control word select the precision: 10 is 53 bits, 11 is 64. The other bits
  // stay as they were.
  const auto at_53_bits =
      static_cast<std::uint16_t>((before & ~0x0300) | 0x0200);
  __asm__ volatile("fldcw %0" : : "m"(at_53_bits));
  // Read at run time, so that the sums are not worked out by the compiler.
  volatile float one = 1.0f;
  volatile double tiny = 0x1p-63;
  // At 53 bits the step above 1 is 2^-52, so adding 2^-63 leaves 1; at 64 bits it sets the last
  // bit. This sum has to run before the preparation.
  const std::string rounded_to_53 = text(Extended{one} + tiny);
  prepare_extended_arithmetic();
  const std::string at_64 = text(Extended{one} + tiny);
  // Restored before the expectations, so that later code on this thread runs at the precision it
  // had before.
  __asm__ volatile("fldcw %0" : : "m"(before));
  EXPECT_EQ(rounded_to_53, text(bits(0x3FFF, kLeading)));
  EXPECT_EQ(at_64, text(bits(0x3FFF, kLeading | 1)));
}
#endif

}  // namespace
}  // namespace korveld

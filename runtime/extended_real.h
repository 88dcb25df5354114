// Extended: the intermediate real of every expression, computed in integer
// arithmetic so that its bits are the same on every compiler and CPU.
//
// A value has a sign, a 15-bit exponent and a 64-bit significand with an
// explicit leading bit, laid out as the 80-bit x87 format. Every operation
// rounds its exact result once to 64 significant bits, to nearest with ties
// to even; a result below the smallest normal becomes a denormal (gradual
// underflow, silent). There are no infinities or NaNs; the operations that
// would make them stop the run:
//   a result too large for the format   -> error 6 "Overflow"
//   0 / 0 (an invalid operation)        -> error 6 "Overflow"
//   nonzero / 0                         -> error 11 "Division by zero"
// Examples: Extended{1.0f} / 3.0f is 0xAAAAAAAAAAAAAAAB * 2^-65 (1/3 rounded
// up in its 64th bit); Extended{16777215.5} - 0.5f is 16777215 exactly,
// where a float would have rounded 16777215.5 to 16777216 first.
#ifndef KORVELD_RUNTIME_EXTENDED_REAL_H_
#define KORVELD_RUNTIME_EXTENDED_REAL_H_

#include <cstdint>

namespace korveld {

class Extended {
 public:
  // +0.
  constexpr Extended() = default;
  // Widening is exact: every float and double, denormals included, is an
  // Extended. An infinity or NaN raises error 6 (none reaches here: the text
  // and arithmetic services fault before making one).
  Extended(float value);   // NOLINT(google-explicit-constructor)
  Extended(double value);  // NOLINT(google-explicit-constructor)

  // The 80-bit encoding: bit 15 of `sign_exponent` is the sign, bits 0-14
  // the biased exponent (16383 for 1.0, 0 for zero and denormals); bit 63 of
  // `significand` is the leading bit, set in every normal value. Only
  // finite, canonical encodings are valid. from_bits(0x3FFF, 1ull << 63) is
  // 1; from_bits(0xC000, 3ull << 62) is -3.
  static constexpr Extended from_bits(std::uint16_t sign_exponent,
                                      std::uint64_t significand) {
    Extended value;
    value.sign_exponent_ = sign_exponent;
    value.significand_ = significand;
    return value;
  }
  std::uint16_t sign_exponent() const { return sign_exponent_; }
  std::uint64_t significand() const { return significand_; }

  // Ordered comparisons; -0 equals +0.
  friend bool operator==(Extended a, Extended b);
  friend bool operator<(Extended a, Extended b);
  friend bool operator!=(Extended a, Extended b) { return !(a == b); }
  friend bool operator>(Extended a, Extended b) { return b < a; }
  friend bool operator<=(Extended a, Extended b) { return !(b < a); }
  friend bool operator>=(Extended a, Extended b) { return !(a < b); }

 private:
  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

// What stops an operation. The operators and round_to_float raise it as a
// run-time error (invalid operation and overflow: 6, division by zero: 11);
// the forms below that return it leave the result unset when it is not
// kNone, so that a caller can tell a fault without an exception.
enum class ArithmeticFault : std::uint8_t {
  kNone,
  kInvalidOperation,  // 0 / 0
  kDivisionByZero,    // nonzero / 0
  kOverflow,          // a result beyond the format's range
};

ArithmeticFault add(Extended a, Extended b, Extended& sum);
ArithmeticFault subtract(Extended a, Extended b, Extended& difference);
ArithmeticFault multiply(Extended a, Extended b, Extended& product);
ArithmeticFault divide(Extended dividend, Extended divisor, Extended& quotient);
// Rounds to the nearest float, ties to even, with gradual underflow to
// denormals and zero (signed); a value too large for a float overflows.
// 2.5 -> 2.5f; 0x1.000001p0 -> 1.0f (a tie, to even); 1E-40 -> 1E-40f (a
// denormal); 1E-50 -> 0; 0x1.ffffffp127 -> overflow.
ArithmeticFault round_to_float(Extended value, float& result);

// Raises the run-time error of a fault (error 6 or 11).
[[noreturn]] void raise_arithmetic_fault(ArithmeticFault fault);

inline void raise_if_fault(ArithmeticFault fault) {
  if (fault != ArithmeticFault::kNone) raise_arithmetic_fault(fault);
}

inline Extended operator+(Extended a, Extended b) {
  Extended sum;
  raise_if_fault(add(a, b, sum));
  return sum;
}
inline Extended operator-(Extended a, Extended b) {
  Extended difference;
  raise_if_fault(subtract(a, b, difference));
  return difference;
}
inline Extended operator*(Extended a, Extended b) {
  Extended product;
  raise_if_fault(multiply(a, b, product));
  return product;
}
inline Extended operator/(Extended dividend, Extended divisor) {
  Extended quotient;
  raise_if_fault(divide(dividend, divisor, quotient));
  return quotient;
}
inline float round_to_float(Extended value) {
  float result;
  raise_if_fault(round_to_float(value, result));
  return result;
}

}  // namespace korveld

#endif  // KORVELD_RUNTIME_EXTENDED_REAL_H_

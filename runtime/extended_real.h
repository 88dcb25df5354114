// Extended: the intermediate real of every expression, with the same bits
// on every compiler and CPU: those of the x87 at 64-bit precision.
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
//
// Where the machine's long double is the x87 format and the host starts a
// program with the x87 at 64-bit precision and rounding to nearest (x86-64
// outside Windows, which may start it at 53 bits), the operations run on
// the x87 itself, which gives the same bits at a tenth of the cost; the
// integer forms in `integer_arithmetic` are the operations everywhere else,
// and stay callable on every machine so that both can be checked against
// each other.
#ifndef KORVELD_RUNTIME_EXTENDED_REAL_H_
#define KORVELD_RUNTIME_EXTENDED_REAL_H_

#include <cmath>
#include <cstdint>
#include <cstring>

// A build may choose the integer forms with -DKORVELD_EXTENDED_ON_X87=0,
// as for running under valgrind, which computes x87 operations in doubles.
#ifndef KORVELD_EXTENDED_ON_X87
#if defined(__x86_64__) && !defined(_WIN32) && __LDBL_MANT_DIG__ == 64
#define KORVELD_EXTENDED_ON_X87 1
#else
#define KORVELD_EXTENDED_ON_X87 0
#endif
#endif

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
  static Extended from_bits(std::uint16_t sign_exponent,
                            std::uint64_t significand);
  std::uint16_t sign_exponent() const;
  std::uint64_t significand() const;

#if KORVELD_EXTENDED_ON_X87
  // The value as the x87 holds it, and a finite x87 value as an Extended.
  long double x87_value() const { return value_; }
  static Extended from_x87(long double value) {
    Extended result;
    result.value_ = value;
    return result;
  }
#endif

  // Ordered comparisons; -0 equals +0.
  friend bool operator==(Extended a, Extended b);
  friend bool operator<(Extended a, Extended b);
  friend bool operator!=(Extended a, Extended b) { return !(a == b); }
  friend bool operator>(Extended a, Extended b) { return b < a; }
  friend bool operator<=(Extended a, Extended b) { return !(b < a); }
  friend bool operator>=(Extended a, Extended b) { return !(a < b); }

 private:
#if KORVELD_EXTENDED_ON_X87
  // The x87's 80-bit format is this encoding, so the value is kept as the
  // x87 loads and stores it, whole.
  long double value_ = 0;
#else
  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
#endif
};

#if KORVELD_EXTENDED_ON_X87
// The x87 keeps the 64-bit significand in the first 8 bytes of a long
// double and the sign and exponent in the next 2.
inline Extended Extended::from_bits(std::uint16_t sign_exponent,
                                    std::uint64_t significand) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &significand, sizeof significand);
  std::memcpy(bytes + sizeof significand, &sign_exponent, sizeof sign_exponent);
  Extended result;
  std::memcpy(&result.value_, bytes, sizeof bytes);
  return result;
}
inline std::uint16_t Extended::sign_exponent() const {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value_, sizeof bytes);
  std::uint16_t sign_exponent;
  std::memcpy(&sign_exponent, bytes + sizeof(std::uint64_t),
              sizeof sign_exponent);
  return sign_exponent;
}
inline std::uint64_t Extended::significand() const {
  std::uint64_t significand;
  std::memcpy(&significand, &value_, sizeof significand);
  return significand;
}
#else
inline Extended Extended::from_bits(std::uint16_t sign_exponent,
                                    std::uint64_t significand) {
  Extended result;
  result.sign_exponent_ = sign_exponent;
  result.significand_ = significand;
  return result;
}
inline std::uint16_t Extended::sign_exponent() const { return sign_exponent_; }
inline std::uint64_t Extended::significand() const { return significand_; }
#endif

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

// The same operations in integer arithmetic, whatever the machine.
namespace integer_arithmetic {
// Widening, exact; an infinity or NaN raises error 6.
Extended widen(float value);
Extended widen(double value);
ArithmeticFault add(Extended a, Extended b, Extended& sum);
ArithmeticFault subtract(Extended a, Extended b, Extended& difference);
ArithmeticFault multiply(Extended a, Extended b, Extended& product);
ArithmeticFault divide(Extended dividend, Extended divisor, Extended& quotient);
ArithmeticFault round_to_float(Extended value, float& result);
// Ordered comparisons; -0 equals +0.
bool equal(Extended a, Extended b);
bool less(Extended a, Extended b);
}  // namespace integer_arithmetic

// Sets up the arithmetic for the run, once at start-up: where the
// operations run on the x87, it is set to 64-bit precision and rounding to
// nearest, which is how the host normally starts a program and what the
// operations assume, whatever the host or a library did before main.
// Elsewhere it does nothing.
void prepare_extended_arithmetic();

// Raises the run-time error of a fault (error 6 or 11).
[[noreturn]] void raise_arithmetic_fault(ArithmeticFault fault);

#if KORVELD_EXTENDED_ON_X87
// The operations on the x87, inline, as a sheet's arithmetic is a few dozen
// of them. The operands are finite, so an operation makes no NaN, and an
// infinite result is an overflow.
inline ArithmeticFault store_x87(long double value, Extended& result) {
  if (!std::isfinite(value)) return ArithmeticFault::kOverflow;
  result = Extended::from_x87(value);
  return ArithmeticFault::kNone;
}

inline Extended::Extended(float value) : value_(value) {
  if (!std::isfinite(value)) {
    raise_arithmetic_fault(ArithmeticFault::kInvalidOperation);
  }
}

inline Extended::Extended(double value) : value_(value) {
  if (!std::isfinite(value)) {
    raise_arithmetic_fault(ArithmeticFault::kInvalidOperation);
  }
}

inline ArithmeticFault add(Extended a, Extended b, Extended& sum) {
  return store_x87(a.x87_value() + b.x87_value(), sum);
}

inline ArithmeticFault subtract(Extended a, Extended b, Extended& difference) {
  return store_x87(a.x87_value() - b.x87_value(), difference);
}

inline ArithmeticFault multiply(Extended a, Extended b, Extended& product) {
  return store_x87(a.x87_value() * b.x87_value(), product);
}

inline ArithmeticFault divide(Extended dividend, Extended divisor,
                              Extended& quotient) {
  const long double x = dividend.x87_value();
  const long double y = divisor.x87_value();
  // An invalid operation ranks before a division by zero.
  if (y == 0) {
    return x == 0 ? ArithmeticFault::kInvalidOperation
                  : ArithmeticFault::kDivisionByZero;
  }
  return store_x87(x / y, quotient);
}

inline ArithmeticFault round_to_float(Extended value, float& result) {
  const float stored = static_cast<float>(value.x87_value());
  if (!std::isfinite(stored)) return ArithmeticFault::kOverflow;
  result = stored;
  return ArithmeticFault::kNone;
}

inline bool operator==(Extended a, Extended b) {
  return a.x87_value() == b.x87_value();
}
inline bool operator<(Extended a, Extended b) {
  return a.x87_value() < b.x87_value();
}
#endif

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

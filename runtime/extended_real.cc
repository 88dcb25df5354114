#include "runtime/extended_real.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "runtime/errors.h"

namespace korveld {
namespace {

__extension__ typedef unsigned __int128 Wide;

// A binary format: significant bits (the leading one included), the
// exponents of its normal values, and the bias of its exponent field.
struct Format {
  int precision;
  int smallest_exponent;
  int largest_exponent;
  int bias;
};
constexpr Format kExtendedFormat = {64, -16382, 16383, 16383};
constexpr Format kFloatFormat = {24, -126, 127, 127};
constexpr int kExtendedBias = kExtendedFormat.bias;
constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;

int leading_zeros(std::uint64_t bits) { return __builtin_clzll(bits); }

int leading_zeros(Wide bits) {
  const auto high = static_cast<std::uint64_t>(bits >> 64);
  return high != 0 ? leading_zeros(high)
                   : 64 + leading_zeros(static_cast<std::uint64_t>(bits));
}

// A nonzero value as significand * 2^(exponent - 63), the significand's
// bit 63 set; or zero.
struct Unpacked {
  bool negative = false;
  bool zero = true;
  int exponent = 0;
  std::uint64_t significand = 0;
};

Unpacked unpack(std::uint16_t sign_exponent, std::uint64_t significand) {
  Unpacked value;
  value.negative = (sign_exponent & kSignBit) != 0;
  if (significand == 0) return value;
  value.zero = false;
  const int biased = sign_exponent & 0x7FFF;
  if (biased == 0) {  // a denormal: 2^-16382 times the significand's fraction
    const int shift = leading_zeros(significand);
    value.significand = significand << shift;
    value.exponent = kExtendedFormat.smallest_exponent - shift;
  } else {
    value.significand = significand;
    value.exponent = biased - kExtendedBias;
  }
  return value;
}

// The exact value bits * 2^(exponent - 127), bits' bit 127 set, rounded to
// the format's precision to nearest with ties to even. Below its smallest
// normal exponent the result keeps fewer bits (gradual underflow). Bits
// below the rounding position only count as sticky, so a caller may fold a
// lost remainder into bit 0. Returns the kept bits, at most the precision,
// and the biased exponent: 0 for a denormal or zero, whose kept bits are
// then below 2^(precision - 1); or an overflow.
struct Rounded {
  std::uint64_t kept;
  int biased_exponent;
  bool overflow;
};

Rounded round_to_format(Wide bits, int exponent, const Format& format) {
  int dropped = 128 - format.precision;
  const bool tiny = exponent < format.smallest_exponent;
  if (tiny) dropped += format.smallest_exponent - exponent;
  Wide kept;
  bool round_up;
  if (dropped > 128) {  // below half of the smallest denormal
    kept = 0;
    round_up = false;
  } else if (dropped == 128) {  // at least half the smallest denormal
    kept = 0;
    round_up = (bits << 1) != 0;  // a tie goes to the even zero
  } else {
    kept = bits >> dropped;
    const Wide half = Wide{1} << (dropped - 1);
    const Wide rest = bits & ((half << 1) - 1);
    round_up = rest > half || (rest == half && (kept & 1) != 0);
  }
  if (round_up) ++kept;
  const Wide leading = Wide{1} << (format.precision - 1);
  if (tiny) {
    // Rounding up to the smallest normal sets the leading bit.
    return {static_cast<std::uint64_t>(kept), kept >= leading ? 1 : 0, false};
  }
  if (kept == leading << 1) {  // carried into a new leading bit
    kept = leading;
    ++exponent;
  }
  return {static_cast<std::uint64_t>(kept), exponent + format.bias,
          exponent > format.largest_exponent};
}

// Rounds an exact result to the 64-bit format (see round_to_format).
ArithmeticFault make_extended(bool negative, Wide bits, int exponent,
                              Extended& result) {
  const Rounded rounded = round_to_format(bits, exponent, kExtendedFormat);
  if (rounded.overflow) return ArithmeticFault::kOverflow;
  const auto sign = static_cast<std::uint16_t>(negative ? kSignBit : 0);
  result = Extended::from_bits(
      static_cast<std::uint16_t>(sign | rounded.biased_exponent), rounded.kept);
  return ArithmeticFault::kNone;
}

// A value that the format holds exactly, from a normalized significand.
Extended make_exact(bool negative, std::uint64_t significand, int exponent) {
  Extended result;
  make_extended(negative, Wide{significand} << 64, exponent, result);
  return result;
}

Extended signed_zero(bool negative) {
  return Extended::from_bits(negative ? kSignBit : 0, 0);
}

// |a| < |b| for nonzero values.
bool smaller_magnitude(const Unpacked& a, const Unpacked& b) {
  return a.exponent != b.exponent ? a.exponent < b.exponent
                                  : a.significand < b.significand;
}

ArithmeticFault add_signed(Unpacked a, Unpacked b, Extended& sum) {
  if (b.zero) {
    // -0 + -0 is -0; +0 + -0 is +0, as is any exact cancellation.
    sum = a.zero ? signed_zero(a.negative && b.negative)
                 : make_exact(a.negative, a.significand, a.exponent);
    return ArithmeticFault::kNone;
  }
  if (a.zero) {
    sum = make_exact(b.negative, b.significand, b.exponent);
    return ArithmeticFault::kNone;
  }
  if (smaller_magnitude(a, b)) std::swap(a, b);
  // Both significands sit at bits 126..63, leaving bit 127 for a carry; the
  // smaller one is shifted right by the exponent gap, and any bits shifted
  // out are folded into bit 0, far below the rounding position.
  const Wide larger = Wide{a.significand} << 63;
  Wide smaller = Wide{b.significand} << 63;
  const int gap = a.exponent - b.exponent;
  if (gap >= 128) {
    smaller = 1;
  } else if (gap > 0) {
    const bool lost = (smaller & ((Wide{1} << gap) - 1)) != 0;
    smaller = (smaller >> gap) | (lost ? 1 : 0);
  }
  const Wide exact =
      a.negative == b.negative ? larger + smaller : larger - smaller;
  if (exact == 0) {
    sum = signed_zero(false);
    return ArithmeticFault::kNone;
  }
  const int shift = leading_zeros(exact);
  return make_extended(a.negative, exact << shift, a.exponent + 1 - shift, sum);
}

}  // namespace

namespace integer_arithmetic {

Extended widen(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint64_t fraction = bits & 0x7FFFFF;
  if (biased == 0xFF) {  // an infinity or NaN
    raise_arithmetic_fault(ArithmeticFault::kInvalidOperation);
  }
  const std::uint16_t sign = (bits >> 31) != 0 ? kSignBit : std::uint16_t{0};
  if (biased == 0 && fraction == 0) return Extended::from_bits(sign, 0);
  // Every float exponent, denormals' included, is a normal one here.
  std::uint64_t significand;
  int exponent;
  if (biased == 0) {  // fraction * 2^-149
    const int shift = leading_zeros(fraction);
    significand = fraction << shift;
    exponent = 63 - 149 - shift;
  } else {
    significand = kLeadingBit | fraction << 40;
    exponent = biased - 127;
  }
  return Extended::from_bits(
      static_cast<std::uint16_t>(sign | (exponent + kExtendedBias)),
      significand);
}

Extended widen(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {  // an infinity or NaN
    raise_arithmetic_fault(ArithmeticFault::kInvalidOperation);
  }
  const std::uint16_t sign = (bits >> 63) != 0 ? kSignBit : std::uint16_t{0};
  if (biased == 0 && fraction == 0) return Extended::from_bits(sign, 0);
  // Every double exponent, denormals' included, is a normal one here.
  std::uint64_t significand;
  int exponent;
  if (biased == 0) {  // fraction * 2^-1074
    const int shift = leading_zeros(fraction);
    significand = fraction << shift;
    exponent = 63 - 1074 - shift;
  } else {
    significand = kLeadingBit | fraction << 11;
    exponent = biased - 1023;
  }
  return Extended::from_bits(
      static_cast<std::uint16_t>(sign | (exponent + kExtendedBias)),
      significand);
}

ArithmeticFault add(Extended a, Extended b, Extended& sum) {
  return add_signed(unpack(a.sign_exponent(), a.significand()),
                    unpack(b.sign_exponent(), b.significand()), sum);
}

ArithmeticFault subtract(Extended a, Extended b, Extended& difference) {
  Unpacked negated_b = unpack(b.sign_exponent(), b.significand());
  negated_b.negative = !negated_b.negative;
  return add_signed(unpack(a.sign_exponent(), a.significand()), negated_b,
                    difference);
}

ArithmeticFault multiply(Extended a, Extended b, Extended& product) {
  const Unpacked x = unpack(a.sign_exponent(), a.significand());
  const Unpacked y = unpack(b.sign_exponent(), b.significand());
  const bool negative = x.negative != y.negative;
  if (x.zero || y.zero) {
    product = signed_zero(negative);
    return ArithmeticFault::kNone;
  }
  // The 128-bit product is exact; its top bit is 126 or 127.
  const Wide exact = Wide{x.significand} * y.significand;
  const int shift = leading_zeros(exact);
  return make_extended(negative, exact << shift,
                       x.exponent + y.exponent + 1 - shift, product);
}

ArithmeticFault divide(Extended dividend, Extended divisor,
                       Extended& quotient) {
  const Unpacked x = unpack(dividend.sign_exponent(), dividend.significand());
  const Unpacked y = unpack(divisor.sign_exponent(), divisor.significand());
  // An invalid operation ranks before a division by zero.
  if (y.zero) {
    return x.zero ? ArithmeticFault::kInvalidOperation
                  : ArithmeticFault::kDivisionByZero;
  }
  const bool negative = x.negative != y.negative;
  if (x.zero) {
    quotient = signed_zero(negative);
    return ArithmeticFault::kNone;
  }
  // x.significand * 2^64 / y.significand lies in (2^63, 2^65); one more bit
  // is taken when it is below 2^64, so that 65 bits and the remainder
  // decide the rounding.
  const Wide numerator = Wide{x.significand} << 64;
  Wide bits = numerator / y.significand;
  Wide remainder = numerator % y.significand;
  int exponent = x.exponent - y.exponent;
  if ((bits >> 64) == 0) {
    remainder <<= 1;
    bits <<= 1;
    if (remainder >= y.significand) {
      remainder -= y.significand;
      bits |= 1;
    }
    --exponent;
  }
  return make_extended(negative, bits << 63 | (remainder != 0 ? 1 : 0),
                       exponent, quotient);
}

ArithmeticFault round_to_float(Extended value, float& result) {
  const Unpacked x = unpack(value.sign_exponent(), value.significand());
  std::uint32_t bits = x.negative ? 0x80000000u : 0;
  if (!x.zero) {
    const Rounded rounded =
        round_to_format(Wide{x.significand} << 64, x.exponent, kFloatFormat);
    if (rounded.overflow) return ArithmeticFault::kOverflow;
    bits |= static_cast<std::uint32_t>(rounded.biased_exponent) << 23 |
            (static_cast<std::uint32_t>(rounded.kept) & 0x7FFFFF);
  }
  std::memcpy(&result, &bits, sizeof result);
  return ArithmeticFault::kNone;
}

bool equal(Extended a, Extended b) {
  if (a.significand() == 0 && b.significand() == 0) return true;
  return a.significand() == b.significand() &&
         a.sign_exponent() == b.sign_exponent();
}

bool less(Extended a, Extended b) {
  if (equal(a, b)) return false;
  const bool a_negative = (a.sign_exponent() & kSignBit) != 0;
  const bool b_negative = (b.sign_exponent() & kSignBit) != 0;
  if (a_negative != b_negative) return a_negative;
  // Canonical encodings order by magnitude as (exponent, significand).
  const auto magnitude = [](Extended v) {
    return Wide{static_cast<std::uint16_t>(v.sign_exponent() & 0x7FFF)} << 64 |
           v.significand();
  };
  return a_negative ? magnitude(b) < magnitude(a) : magnitude(a) < magnitude(b);
}

}  // namespace integer_arithmetic

#if !KORVELD_EXTENDED_ON_X87

bool operator==(Extended a, Extended b) {
  return integer_arithmetic::equal(a, b);
}
bool operator<(Extended a, Extended b) {
  return integer_arithmetic::less(a, b);
}

Extended::Extended(float value) : Extended(integer_arithmetic::widen(value)) {}
Extended::Extended(double value) : Extended(integer_arithmetic::widen(value)) {}

ArithmeticFault add(Extended a, Extended b, Extended& sum) {
  return integer_arithmetic::add(a, b, sum);
}
ArithmeticFault subtract(Extended a, Extended b, Extended& difference) {
  return integer_arithmetic::subtract(a, b, difference);
}
ArithmeticFault multiply(Extended a, Extended b, Extended& product) {
  return integer_arithmetic::multiply(a, b, product);
}
ArithmeticFault divide(Extended dividend, Extended divisor,
                       Extended& quotient) {
  return integer_arithmetic::divide(dividend, divisor, quotient);
}
ArithmeticFault round_to_float(Extended value, float& result) {
  return integer_arithmetic::round_to_float(value, result);
}

#endif

void prepare_extended_arithmetic() {
#if KORVELD_EXTENDED_ON_X87
  std::uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  // Bits 8-9: precision (11 = 64 bits); bits 10-11: rounding (00 = nearest).
  control = static_cast<std::uint16_t>((control & ~0x0F00) | 0x0300);
  __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

void raise_arithmetic_fault(ArithmeticFault fault) {
  raise_error(fault == ArithmeticFault::kDivisionByZero
                  ? ErrorNumber::kDivisionByZero
                  : ErrorNumber::kOverflow,
              ErrorSite::kArithmetic);
}

}  // namespace korveld

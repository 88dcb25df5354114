#include "runtime/number_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace korveld {
namespace {

__extension__ typedef unsigned __int128 Uint128;

// ---------------------------------------------------------------------------
// Binary form of a Single

// A finite Single's magnitude as significand * 2^exponent, significand < 2^24.
struct BinaryParts {
  std::uint64_t significand;
  int exponent;
};

BinaryParts binary_parts(Single value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint32_t biased = (bits >> 23) & 0xFF;
  const std::uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0) return {fraction, -149};  // zero or denormal
  return {fraction | (std::uint64_t{1} << 23), static_cast<int>(biased) - 150};
}

// Writes the decimal digits of value at out and returns the end.
char* write_unsigned(Uint128 value, char* out) {
  char reversed[40];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = reversed[--count];
  return out;
}

// ---------------------------------------------------------------------------
// Decimal digits of a Single

// 5^k for k = 0..61 as three 64-bit limbs, least significant first. 61 is
// the largest power of ten a Single (down to 1.4E-45) is scaled by to bring
// 17 digits before the point.
struct ThreeLimbs {
  std::uint64_t limb[3];
};
constexpr int kLargestFivePower = 61;

constexpr std::array<ThreeLimbs, kLargestFivePower + 1> make_powers_of_five() {
  std::array<ThreeLimbs, kLargestFivePower + 1> powers{};
  ThreeLimbs power{{1, 0, 0}};
  for (auto& entry : powers) {
    entry = power;
    Uint128 carry = 0;
    for (auto& limb : power.limb) {
      const Uint128 product = static_cast<Uint128>(limb) * 5 + carry;
      limb = static_cast<std::uint64_t>(product);
      carry = product >> 64;
    }
  }
  return powers;
}
constexpr auto kPowersOfFive = make_powers_of_five();

constexpr std::uint64_t kTenToThe7 = 10'000'000;
constexpr std::uint64_t kTenToThe8 = 100'000'000;
constexpr std::uint64_t kTenToThe17 = 100'000'000'000'000'000;

// floor(log10(2^power)); 78913 / 2^18 is close enough to log10(2) for every
// power a Single has.
constexpr int floor_log10_of_power_of_two(int power) {
  const int scaled = power * 78913;
  return scaled >= 0 ? scaled >> 18 : -((-scaled + (1 << 18) - 1) >> 18);
}

// floor(significand * 2^binary_exponent * 10^decimal_scale), computed
// exactly. The caller picks decimal_scale so that the result lies below
// 10^18.
std::uint64_t scaled_floor(std::uint64_t significand, int binary_exponent,
                           int decimal_scale) {
  if (decimal_scale < 0) {
    // Only values of 1E17 and more come here, so binary_exponent > 0, and
    // dividing by 2^t and then by 5^t floors like dividing by 10^t.
    const int t = -decimal_scale;
    const Uint128 whole = static_cast<Uint128>(significand) << binary_exponent;
    return static_cast<std::uint64_t>((whole >> t) / kPowersOfFive[t].limb[0]);
  }
  // v * 10^s = significand * 5^s * 2^(s + binary_exponent)
  const ThreeLimbs& five = kPowersOfFive[decimal_scale];
  const int shift = decimal_scale + binary_exponent;
  if (shift >= 0) {
    // The result is below 10^18, so 5^s fits one limb.
    return (significand * five.limb[0]) << shift;
  }
  std::uint64_t product[3];
  Uint128 carry = 0;
  for (int i = 0; i < 3; ++i) {
    const Uint128 part =
        static_cast<Uint128>(five.limb[i]) * significand + carry;
    product[i] = static_cast<std::uint64_t>(part);
    carry = part >> 64;
  }
  const int word = -shift / 64;
  const int bit = -shift % 64;
  std::uint64_t result = product[word] >> bit;
  if (bit != 0 && word < 2) result |= product[word + 1] << (64 - bit);
  return result;
}

// A Single's magnitude rounded the way it is printed: `figures` times
// 10^exponent, 1 to 7 figures without trailing zeros.
struct PrintedDigits {
  std::uint32_t figures;
  int count;
  int exponent;
};

PrintedDigits printed_digits(BinaryParts parts) {
  const int log2_floor =
      parts.exponent + 63 - __builtin_clzll(parts.significand);
  // The value's decade is `low` or the one above it; scaling for `low`
  // gives 17 or 18 figures.
  const int low = floor_log10_of_power_of_two(log2_floor);
  std::uint64_t figures =
      scaled_floor(parts.significand, parts.exponent, 16 - low);
  int exponent = low - 16;
  if (figures >= kTenToThe17) {
    figures /= 10;
    ++exponent;
  }
  // 17 truncated figures -> 16, half up at the 17th.
  const std::uint64_t sixteen = figures / 10 + (figures % 10 >= 5 ? 1 : 0);
  // Of those, only the 8th decides the rounding to 7.
  const std::uint64_t eight = sixteen / kTenToThe8;
  std::uint64_t seven = eight / 10 + (eight % 10 >= 5 ? 1 : 0);
  exponent += 10;
  if (seven == kTenToThe7) {
    seven /= 10;
    ++exponent;
  }
  PrintedDigits printed{static_cast<std::uint32_t>(seven), 7, exponent};
  while (printed.figures % 10 == 0) {
    printed.figures /= 10;
    --printed.count;
    ++printed.exponent;
  }
  return printed;
}

// A value that is exactly `whole` / 10^decimals with `whole` below 10^7 and
// at most 7 decimals (3400000, 1.25, -.0625): its 17 figures are the
// digits of `whole` and zeros, so no rounding step changes them and it is
// printed in fixed form with exactly those digits. The values of a world
// file are mostly of this kind. False for any other value.
bool exact_short_decimal(BinaryParts parts, std::uint32_t& whole,
                         int& decimals) {
  // The significand made odd, so that a fraction's decimals end in a
  // nonzero digit.
  const int zero_bits = __builtin_ctzll(parts.significand);
  const std::uint64_t odd = parts.significand >> zero_bits;
  const int exponent = parts.exponent + zero_bits;
  std::uint64_t digits;
  if (exponent >= 0) {
    // odd * 2^24 is already beyond 10^7.
    if (exponent >= 24) return false;
    digits = odd << exponent;
    decimals = 0;
  } else {
    // odd / 2^k is odd * 5^k / 10^k.
    if (exponent < -7) return false;
    decimals = -exponent;
    digits = odd * kPowersOfFive[decimals].limb[0];
  }
  if (digits >= kTenToThe7) return false;
  whole = static_cast<std::uint32_t>(digits);
  return true;
}

constexpr std::uint32_t kPowersOfTen[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The decimal digits of a nonzero number: from its bit length, as log10(2)
// is close to 1233 / 4096, corrected by one comparison.
int digit_count(std::uint32_t number) {
  const int bits = 32 - __builtin_clz(number);
  const int below = (bits * 1233) >> 12;
  return below + (number >= kPowersOfTen[below] ? 1 : 0);
}

// "00" to "99", so that digits are written two at a time.
constexpr std::array<char, 200> make_digit_pairs() {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}
constexpr auto kDigitPairs = make_digit_pairs();

// Writes a number below 10^count as exactly `count` digits, leading zeros
// included, and returns their end: (25, 3) -> "025".
char* write_digits(std::uint32_t number, int count, char* out) {
  char* const end = out + count;
  char* p = end;
  for (; count >= 2; count -= 2) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * (number % 100)], 2);
    number /= 100;
  }
  if (count == 1) *--p = static_cast<char>('0' + number);
  return end;
}

// The fixed form of whole / 10^decimals (whole below 10^7, at most 7
// decimals, the last one nonzero): the integer digits, none for a value
// below 1, then the point and the decimals: (3400000, 0) -> "3400000",
// (125, 2) -> "1.25", (625, 4) -> ".0625".
char* write_fixed(std::uint32_t whole, int decimals, char* out) {
  const std::uint32_t unit = kPowersOfTen[decimals];
  const std::uint32_t integer = whole / unit;
  if (integer != 0) out = write_digits(integer, digit_count(integer), out);
  if (decimals == 0) return out;
  *out++ = '.';
  return write_digits(whole - integer * unit, decimals, out);
}

// The exponent form: the first figure, the point and the others if there
// are any, then E and the power of ten in two figures: " 1.234568E+07".
char* write_exponent_form(const PrintedDigits& printed, char* out) {
  // The figures are written one place on, so that the first moves before
  // the point.
  write_digits(printed.figures, printed.count, out + 1);
  out[0] = out[1];
  if (printed.count > 1) {
    out[1] = '.';
    out += printed.count + 1;
  } else {
    out += 1;
  }
  const int power = printed.exponent + printed.count - 1;
  const int abs_power = power < 0 ? -power : power;
  *out++ = 'E';
  *out++ = power < 0 ? '-' : '+';
  // A Single's decimal exponent lies within -45..38: always two figures.
  return write_digits(static_cast<std::uint32_t>(abs_power), 2, out);
}

// Writes the printed form of a nonzero magnitude at out and returns its
// end; `whole` tells whether it is a whole number in fixed form.
char* write_magnitude(BinaryParts parts, char* out, bool& whole) {
  std::uint32_t digits;
  int decimals;
  if (exact_short_decimal(parts, digits, decimals)) {
    whole = decimals == 0;
    return write_fixed(digits, decimals, out);
  }
  const PrintedDigits printed = printed_digits(parts);
  const int before_point = printed.exponent + printed.count;
  whole = false;
  if (printed.exponent > 7 || printed.exponent < -7 || before_point > 7) {
    return write_exponent_form(printed, out);
  }
  if (printed.exponent >= 0) {
    whole = true;
    return write_fixed(printed.figures * kPowersOfTen[printed.exponent], 0,
                       out);
  }
  return write_fixed(printed.figures, -printed.exponent, out);
}

}  // namespace

WrittenReal write_real_text(Single value, char* out) {
  *out++ = value < 0 ? '-' : ' ';
  if (value == 0) {
    *out++ = '0';
    return {out, true};
  }
  bool whole;
  out = write_magnitude(binary_parts(value), out, whole);
  return {out, whole};
}

RealText real_text(Single value) {
  RealText text;
  const WrittenReal written = write_real_text(value, text.bytes);
  text.length = static_cast<std::size_t>(written.end - text.bytes);
  text.whole = written.whole;
  return text;
}

RealText fixed_two_decimals(Single value) {
  RealText text;
  char* out = text.bytes;
  *out++ = value < 0 ? '-' : ' ';
  const BinaryParts parts = binary_parts(value);
  if (parts.exponent >= 0) {
    // A whole number.
    out = write_unsigned(
        static_cast<Uint128>(parts.significand) << parts.exponent, out);
    *out++ = '.';
    *out++ = '0';
    *out++ = '0';
  } else {
    // Hundredths: significand * 100 / 2^k rounded to nearest, ties to even.
    // With k >= 32 the value is below half a hundredth.
    const int k = -parts.exponent;
    std::uint64_t hundredths = 0;
    if (k < 32) {
      const std::uint64_t scaled = parts.significand * 100;
      const std::uint64_t half = std::uint64_t{1} << (k - 1);
      const std::uint64_t remainder = scaled & ((half << 1) - 1);
      hundredths = scaled >> k;
      if (remainder > half || (remainder == half && (hundredths & 1) != 0)) {
        ++hundredths;
      }
    }
    out = write_unsigned(hundredths / 100, out);
    *out++ = '.';
    *out++ = static_cast<char>('0' + hundredths % 100 / 10);
    *out++ = static_cast<char>('0' + hundredths % 10);
  }
  text.length = static_cast<std::size_t>(out - text.bytes);
  return text;
}

}  // namespace korveld

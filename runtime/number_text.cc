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

// A Single's magnitude rounded the way it is printed: the figures times
// 10^exponent, 1 to 7 figures without trailing zeros.
struct PrintedDigits {
  char figures[7];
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
  PrintedDigits printed;
  for (int i = 6; i >= 0; --i) {
    printed.figures[i] = static_cast<char>('0' + seven % 10);
    seven /= 10;
  }
  printed.count = 7;
  while (printed.figures[printed.count - 1] == '0') {
    --printed.count;
    ++exponent;
  }
  printed.exponent = exponent;
  return printed;
}

}  // namespace

RealText real_text(Single value) {
  RealText text;
  char* out = text.bytes;
  *out++ = value < 0 ? '-' : ' ';
  if (value == 0) {
    *out++ = '0';
    text.length = static_cast<std::size_t>(out - text.bytes);
    return text;
  }

  const PrintedDigits printed = printed_digits(binary_parts(value));
  const char* const digits = printed.figures;
  const int count = printed.count;

  const int exponent = printed.exponent;
  const int before_point = exponent + count;
  if (exponent > 7 || exponent < -7 || before_point > 7) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      out = std::copy(digits + 1, digits + count, out);
    }
    const int power = before_point - 1;
    const int abs_power = power < 0 ? -power : power;
    *out++ = 'E';
    *out++ = power < 0 ? '-' : '+';
    // A Single's decimal exponent lies within -45..38: always two figures.
    *out++ = static_cast<char>('0' + abs_power / 10);
    *out++ = static_cast<char>('0' + abs_power % 10);
  } else if (before_point >= count) {
    out = std::copy(digits, digits + count, out);
    out = std::fill_n(out, before_point - count, '0');
  } else if (before_point > 0) {
    out = std::copy(digits, digits + before_point, out);
    *out++ = '.';
    out = std::copy(digits + before_point, digits + count, out);
  } else {
    *out++ = '.';
    out = std::fill_n(out, -before_point, '0');
    out = std::copy(digits, digits + count, out);
  }
  text.length = static_cast<std::size_t>(out - text.bytes);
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

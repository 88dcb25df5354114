#include "runtime/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <system_error>

#include "runtime/errors.h"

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
    return static_cast<std::uint64_t>((whole >> t) /
                                      kPowersOfFive[t].limb[0]);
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
    const Uint128 part = static_cast<Uint128>(five.limb[i]) * significand + carry;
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

// ---------------------------------------------------------------------------
// Numbers in texts

[[noreturn]] void text_fault(ErrorNumber number) {
  raise_error(number, ErrorSite::kTextToNumber);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits of a decimal number as written: integer digits, then
// optionally a point and fraction digits. The value is the digits read as
// one whole number, times 10^(written exponent - fraction digits). The
// first 19 significant digits are added up while scanning, which is exact
// in 64 bits; longer mantissas are read again from `significant`.
struct Mantissa {
  const char* significant = nullptr;  // first nonzero digit, if any
  const char* end = nullptr;
  long long fraction_digits = 0;
  long long significant_digits = 0;
  std::uint64_t leading_whole = 0;  // of the first 19 significant digits
};

constexpr long long kDigitsAddedUp = 19;

// Scans the digits at p, adding them to the mantissa; returns their end.
const char* scan_digits(const char* p, const char* end, Mantissa& mantissa) {
  if (mantissa.significant_digits == 0) {
    while (p != end && *p == '0') ++p;
    mantissa.significant = p;
  }
  const char* const first = p;
  std::uint64_t whole = mantissa.leading_whole;
  const long long room = kDigitsAddedUp - mantissa.significant_digits;
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    if (p - first < room) whole = whole * 10 + digit;
  }
  mantissa.leading_whole = whole;
  mantissa.significant_digits += p - first;
  return p;
}

// The nearest double of a mantissa of more than 19 significant digits, or
// one beyond the powers of ten that a double holds exactly. Only the
// leading 768 significant digits are passed on: that many decide the
// nearest double of any decimal, and the rest matter only by being zero or
// not, so a nonzero tail goes on as one further digit 1.
double nearest_double_by_text(const char* significant, const char* end,
                              long long exponent) {
  constexpr std::size_t kKept = 768;
  // Kept digits, the tail digit, "e" and a signed exponent of 6 figures.
  char text[kKept + 1 + 1 + 7];
  std::size_t length = 0;
  bool tail_nonzero = false;
  for (const char* p = significant; p != end; ++p) {
    if (*p == '.') continue;
    if (length < kKept) {
      text[length++] = *p;
    } else {
      ++exponent;
      tail_nonzero |= *p != '0';
    }
  }
  if (tail_nonzero) {
    text[length++] = '1';
    --exponent;
  }
  // Far beyond either end of the range the exact size no longer matters.
  constexpr long long kFar = 100'000;
  exponent = std::clamp(exponent, -kFar, kFar);
  const auto digit_count = static_cast<long long>(length);
  text[length++] = 'e';
  const auto written =
      std::to_chars(text + length, std::end(text), static_cast<int>(exponent));
  double value = 0;
  const auto parsed = std::from_chars(text, written.ptr, value);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too large (1 or more), or too small even for a denormal.
    if (digit_count + exponent > 0) text_fault(ErrorNumber::kOverflow);
    return 0;
  }
  return value;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr long long kLargestExactPowerOfTen = 22;
constexpr std::uint64_t kLargestExactWhole = std::uint64_t{1} << 53;

// The nearest double of mantissa * 10^written_exponent. Raises 6 beyond the
// double range; a value too small for a denormal gives 0.
double nearest_double(const Mantissa& mantissa, long long written_exponent) {
  if (mantissa.significant_digits == 0) return 0;
  const long long exponent = written_exponent - mantissa.fraction_digits;
  // The whole number and the power of ten are both exact doubles, so one
  // division or multiplication rounds correctly. Most texts end here.
  if (mantissa.significant_digits <= kDigitsAddedUp &&
      mantissa.leading_whole <= kLargestExactWhole &&
      exponent >= -kLargestExactPowerOfTen &&
      exponent <= kLargestExactPowerOfTen) {
    const double exact = static_cast<double>(mantissa.leading_whole);
    return exponent < 0 ? exact / kExactPowersOfTen[-exponent]
                        : exact * kExactPowersOfTen[exponent];
  }
  return nearest_double_by_text(mantissa.significant, mantissa.end, exponent);
}

bool is_exponent_letter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The value a type suffix demands of a number, checked against it.
void check_suffix(char suffix, double value, bool fraction_written) {
  switch (suffix) {
    case '!':
      if (std::isinf(static_cast<float>(value))) text_fault(ErrorNumber::kOverflow);
      return;
    case '%':
      if (fraction_written) text_fault(ErrorNumber::kTypeMismatch);
      if (value < -32768.0 || value > 32767.0) text_fault(ErrorNumber::kOverflow);
      return;
    case '&':
      if (fraction_written) text_fault(ErrorNumber::kTypeMismatch);
      if (value < -2147483648.0 || value > 2147483647.0) text_fault(ErrorNumber::kOverflow);
      return;
    default:  // '#' asks for a double, which every result is.
      return;
  }
}

double decimal_number(const char* p, const char* end) {
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  Mantissa mantissa;
  const char* const digits = p;
  mantissa.end = scan_digits(p, end, mantissa);
  bool any_digit = mantissa.end != digits;
  bool fraction_written = false;
  if (mantissa.end != end && *mantissa.end == '.') {
    fraction_written = true;
    const char* fraction = mantissa.end + 1;
    mantissa.end = scan_digits(fraction, end, mantissa);
    mantissa.fraction_digits = mantissa.end - fraction;
    any_digit |= mantissa.fraction_digits != 0;
  }
  if (!any_digit) return 0;
  p = mantissa.end;

  // An exponent letter counts only when digits follow it (after an optional
  // sign); otherwise the number ends before the letter.
  long long written_exponent = 0;
  if (p != end && is_exponent_letter(*p)) {
    const char* q = p + 1;
    bool exponent_negative = false;
    if (q != end && (*q == '+' || *q == '-')) {
      exponent_negative = *q == '-';
      ++q;
    }
    if (q != end && is_digit(*q)) {
      for (; q != end && is_digit(*q); ++q) {
        // Saturates far beyond the double range.
        if (written_exponent < 1'000'000'000) {
          written_exponent = written_exponent * 10 + (*q - '0');
        }
      }
      if (exponent_negative) written_exponent = -written_exponent;
      fraction_written = true;
      p = q;
    }
  }

  const double magnitude = nearest_double(mantissa, written_exponent);
  const double value = negative ? -magnitude : magnitude;
  if (p != end) check_suffix(*p, value, fraction_written);
  return value;
}

int radix_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The integer after "&": "H" and hexadecimal digits, or "O" or nothing and
// octal digits; read in two's complement as 16 bits when it fits them (or
// has the suffix %), otherwise as 32 bits (always so with the suffix &).
double radix_integer(const char* p, const char* end) {
  int radix;
  if (p != end && (*p == 'H' || *p == 'h')) {
    radix = 16;
    ++p;
  } else if (p != end && (*p == 'O' || *p == 'o')) {
    radix = 8;
    ++p;
  } else if (p != end && *p >= '0' && *p <= '7') {
    radix = 8;
  } else {
    return 0;
  }
  std::uint64_t value = 0;
  for (; p != end; ++p) {
    const int digit = radix_digit(*p);
    if (digit < 0 || digit >= radix) break;
    value = value * radix + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFF) text_fault(ErrorNumber::kOverflow);
  }
  const char suffix = p != end ? *p : '\0';
  if (suffix == '%' && value > 0xFFFF) text_fault(ErrorNumber::kOverflow);
  const bool long_reading = suffix == '&' || value > 0xFFFF;
  const double unsigned_value = static_cast<double>(value);
  if (long_reading) {
    return value < 0x80000000 ? unsigned_value : unsigned_value - 4294967296.0;
  }
  return value < 0x8000 ? unsigned_value : unsigned_value - 65536.0;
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
    const int magnitude = power < 0 ? -power : power;
    *out++ = 'E';
    *out++ = power < 0 ? '-' : '+';
    // A Single's decimal exponent lies within -45..38: always two figures.
    *out++ = static_cast<char>('0' + magnitude / 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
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
    out = write_unsigned(static_cast<Uint128>(parts.significand)
                             << parts.exponent,
                         out);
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

double text_to_number(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  if (p != end && *p == '&') return radix_integer(p + 1, end);
  return decimal_number(p, end);
}

}  // namespace korveld

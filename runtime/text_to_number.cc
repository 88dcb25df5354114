#include "runtime/text_to_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <system_error>

#include "runtime/errors.h"

namespace korveld {
namespace {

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

using number_reading::kExactPowersOfTen;
constexpr auto kLargestExactPowerOfTen =
    static_cast<long long>(std::size(kExactPowersOfTen)) - 1;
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

// The value a type suffix demands of a number, checked against it.
void check_suffix(char suffix, double value, bool fraction_written) {
  switch (suffix) {
    case '!':
      if (std::isinf(static_cast<float>(value)))
        text_fault(ErrorNumber::kOverflow);
      return;
    case '%':
      if (fraction_written) text_fault(ErrorNumber::kTypeMismatch);
      if (value < -32768.0 || value > 32767.0)
        text_fault(ErrorNumber::kOverflow);
      return;
    case '&':
      if (fraction_written) text_fault(ErrorNumber::kTypeMismatch);
      if (value < -2147483648.0 || value > 2147483647.0)
        text_fault(ErrorNumber::kOverflow);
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
  if (p != end && number_reading::is_exponent_letter(*p)) {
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

// The general reading of the text after its leading spaces.
double number_after_spaces(const char* p, const char* end) {
  if (p != end && *p == '&') return radix_integer(p + 1, end);
  return decimal_number(p, end);
}

}  // namespace

double general_text_to_number(std::string_view text) {
  const char* const end = text.data() + text.size();
  return number_after_spaces(number_reading::skip_spaces(text.data(), end),
                             end);
}

double text_to_number(std::string_view text) {
  PlainDecimal number;
  if (read_plain_decimal(text, number)) return plain_decimal_value(number);
  return general_text_to_number(text);
}

}  // namespace korveld

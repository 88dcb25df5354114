// The value of the number at the start of a text, as the registration
// columns and the real fields of a list hold it. The printed forms of a
// Single are in runtime/number_text.h.
#ifndef KORVELD_RUNTIME_TEXT_TO_NUMBER_H_
#define KORVELD_RUNTIME_TEXT_TO_NUMBER_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace korveld {

// The value of the number at the start of a text, as the nearest double.
// Leading spaces are skipped; a text without a number gives 0.
//   "   1234.5678" -> 1234.5678   "-2.5E3xyz" -> -2500   "" -> 0
//   "&H1F" -> 31   "&O17" -> 15   "1E400" -> error 6   "1E-400" -> 0
// A decimal number is an optional sign, digits, an optional point and
// digits, and an optional exponent: E, e, D or d, an optional sign and
// digits. It ends at the first character that cannot continue it, blanks
// included; a letter without exponent digits is not part of it:
//   "12 34" -> 12   "1E" -> 1   "1.5.3" -> 1.5   "\t5" -> 0   "-" -> 0
// Digit strings of any length round to the nearest double; results too
// small for a denormal are 0 (with the sign: "-1E-400" -> -0).
// "&H" is followed by hexadecimal digits, "&O" or "&" alone by octal ones.
// Up to FFFF they are read as a 16-bit two's complement integer, above as
// a 32-bit one, above FFFFFFFF error 6; anything else after "&" gives 0:
//   "&HFFFF" -> -1   "&H10000" -> 65536   "&HFFFFFFFF" -> -1   "&X" -> 0
// A suffix right after the number asks for a type, which it must fit:
//   "#" double: any value            "!" single: beyond its range error 6
//   "%" integer, "&" long: no point or exponent may be written (error 13),
//       and the value must lie in -32768..32767 or -2^31..2^31-1 (error 6)
// It only checks the value: "1.1!" -> 1.1 (the double). After "&H" or "&O"
// digits, "&" reads them as 32 bits ("&HFFFF&" -> 65535) and "%" demands
// 16 bits ("&H10000%" -> error 6).
double text_to_number(std::string_view text);

// The same value, always read by the general reading that handles every
// form; `text_to_number` takes the common plain decimal ("-3400.125") by a
// direct path. Tests compare the two.
double general_text_to_number(std::string_view text);

// A number of the plain decimal form: its digits read as one whole number,
// how many of them follow the point, and its sign.
struct PlainDecimal {
  std::uint64_t digits = 0;
  int decimals = 0;
  bool negative = false;
};

// The most digits of a plain decimal: their whole number is always below
// 2^53, an exact double.
inline constexpr int kPlainDecimalDigits = 15;

// Reads a text that holds, after its leading spaces, a plain decimal: an
// optional sign, digits with an optional point among or after them (at
// most 15 digits, at least one), and nothing after them that would
// continue a number (an exponent letter or a type suffix). False for any
// other text, which only the general reading takes.
//   "  -3400.125" -> true, {3400125, 3, negative}   "5." -> true, {5, 0}
//   "12 34" -> true, {12, 0}   "1E3" -> false   "." -> false   "&H1" -> false
inline bool read_plain_decimal(std::string_view text, PlainDecimal& number);

// The nearest double of a plain decimal, which text_to_number gives: the
// whole number and the power of ten are exact doubles, so one division
// rounds correctly. {3400125, 3, negative} -> -3400.125
inline double plain_decimal_value(const PlainDecimal& number);

// ---------------------------------------------------------------------------
// read_plain_decimal and plain_decimal_value are inline, as each of a
// registration line's 16 slices is one reading; these are their steps,
// which the general reading shares.

namespace number_reading {

// Powers of ten that a double holds exactly.
inline constexpr double kExactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
static_assert(static_cast<std::size_t>(kPlainDecimalDigits) <
              std::size(kExactPowersOfTen));

inline const char* skip_spaces(const char* p, const char* end) {
  while (p != end && *p == ' ') ++p;
  return p;
}

// Adds the decimal digits at p to `whole` (times ten and plus the digit);
// returns their end.
inline const char* add_digits(const char* p, const char* end,
                              std::uint64_t& whole) {
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    whole = whole * 10 + digit;
  }
  return p;
}

inline bool is_exponent_letter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// Whether a character after a number's digits asks the general reading to
// go on: an exponent letter or a type suffix.
inline bool continues_beyond_digits(char c) {
  return is_exponent_letter(c) || c == '#' || c == '!' || c == '%' || c == '&';
}

}  // namespace number_reading

inline bool read_plain_decimal(std::string_view text, PlainDecimal& number) {
  using number_reading::add_digits;
  const char* const end = text.data() + text.size();
  const char* p = number_reading::skip_spaces(text.data(), end);
  number.negative = false;
  if (p != end && (*p == '-' || *p == '+')) number.negative = *p++ == '-';
  // The digits on both sides of the point, as one whole number.
  const char* const first = p;
  std::uint64_t digits = 0;
  p = add_digits(p, end, digits);
  const char* point = nullptr;
  if (p != end && *p == '.') {
    point = p;
    p = add_digits(p + 1, end, digits);
  }
  const auto written = (p - first) - (point != nullptr ? 1 : 0);
  if (written == 0 || written > kPlainDecimalDigits) return false;
  if (p != end && number_reading::continues_beyond_digits(*p)) {
    return false;
  }
  number.digits = digits;
  number.decimals = point != nullptr ? static_cast<int>(p - point - 1) : 0;
  return true;
}

inline double plain_decimal_value(const PlainDecimal& number) {
  const double magnitude = static_cast<double>(number.digits) /
                           number_reading::kExactPowersOfTen[number.decimals];
  return number.negative ? -magnitude : magnitude;
}

}  // namespace korveld

#endif  // KORVELD_RUNTIME_TEXT_TO_NUMBER_H_

// Text forms of numbers: the printed form of a Single and the value of the
// number at the start of a text.
#ifndef KORVELD_RUNTIME_NUMBER_TEXT_H_
#define KORVELD_RUNTIME_NUMBER_TEXT_H_

#include <cstddef>
#include <string_view>

#include "runtime/real_arith.h"

namespace korveld {

// Room for the longest text made here: the largest Single with two
// decimals, "-340282346638528859811704183484516925440.00".
inline constexpr std::size_t kRealTextCapacity = 48;

// A short text held in place, so rendering never allocates.
struct RealText {
  char bytes[kRealTextCapacity];
  std::size_t length = 0;
  std::string_view view() const { return {bytes, length}; }
};

// The printed form of a Single: a sign position ("-" or a space), then at
// most 7 significant digits in fixed or exponent form; never a trailing
// space.
//   0.25 -> " .25"      -0.25 -> "-.25"       1000 -> " 1000"
//   12345678 -> " 1.234568E+07"   10000000 -> " 1E+07"
//   0.0000001 -> " .0000001"      0.00000001 -> " 1E-08"
//   123456.25 -> " 123456.3"      -1234567.5 -> "-1234568"
//   -0.0 -> " 0"
// The value must be finite.
RealText real_text(Single value);

// A Single with exactly two decimals, rounded from its exact binary value
// with ties to even, after the same sign position:
//   123456.5 -> " 123456.50"   -567891.25 -> "-567891.25"   0.75 -> " 0.75"
//   12345678 -> " 12345678.00"   0.125 -> " 0.12"   -0.0 -> " 0.00"
// The sign position follows the value, not the rounded text:
//   -0.001 -> "-0.00"
RealText fixed_two_decimals(Single value);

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

}  // namespace korveld

#endif  // KORVELD_RUNTIME_NUMBER_TEXT_H_

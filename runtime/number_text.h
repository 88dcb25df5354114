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
//   12345678 -> " 12345678.00"
RealText fixed_two_decimals(Single value);

// The value of the number at the start of a text, as the nearest double.
// Leading spaces are skipped; a text without a number gives 0.
//   "   1234.5678" -> 1234.5678   "-2.5E3xyz" -> -2500   "" -> 0
//   "&H1F" -> 31   "&O17" -> 15   "1E400" -> error 6   "1E-400" -> 0
double text_to_number(std::string_view text);

}  // namespace korveld

#endif  // KORVELD_RUNTIME_NUMBER_TEXT_H_

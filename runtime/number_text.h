// The printed forms of a Single: the 7-digit form of print statements and
// the form with two decimals. The number at the start of a text is read by
// text_to_number (runtime/text_to_number.h).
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
  // Set by real_text for a whole number in fixed form: a sign position and
  // digits only, no point and no exponent (" 3400000", "-12", " 0").
  bool whole = false;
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

// What write_real_text wrote: the text's end and its `whole` flag.
struct WrittenReal {
  char* end;
  bool whole;
};

// Writes real_text(value) at `out`, which has room for kRealTextCapacity
// bytes, so that a caller putting a line together needs no copy.
WrittenReal write_real_text(Single value, char* out);

// A Single with exactly two decimals, rounded from its exact binary value
// with ties to even, after the same sign position:
//   123456.5 -> " 123456.50"   -567891.25 -> "-567891.25"   0.75 -> " 0.75"
//   12345678 -> " 12345678.00"   0.125 -> " 0.12"   -0.0 -> " 0.00"
// The sign position follows the value, not the rounded text:
//   -0.001 -> "-0.00"
RealText fixed_two_decimals(Single value);

}  // namespace korveld

#endif  // KORVELD_RUNTIME_NUMBER_TEXT_H_

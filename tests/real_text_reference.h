// The printed form of a Single worked out the slow, plain way, as a check on
// real_text: the value's complete decimal expansion is built with big-number
// arithmetic, then rounded and laid out digit by digit on the text.
//   0.25f -> " .25"   12345678.0f -> " 1.234568E+07"   -0.0f -> " 0"
#ifndef KORVELD_TESTS_REAL_TEXT_REFERENCE_H_
#define KORVELD_TESTS_REAL_TEXT_REFERENCE_H_

#include <string>

namespace korveld {

// The value must be finite. Safe to call from several threads at once.
std::string reference_real_text(float value);

}  // namespace korveld

#endif  // KORVELD_TESTS_REAL_TEXT_REFERENCE_H_

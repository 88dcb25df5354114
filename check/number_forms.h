// The text forms of the check's figures, one for each kind of output. Each
// writes any double without a fixed buffer that could overflow, and none
// writes a minus sign before a zero.
#ifndef KORVELD_CHECK_NUMBER_FORMS_H_
#define KORVELD_CHECK_NUMBER_FORMS_H_

#include <string>

namespace korveld {

// The fewest digits that read back as the same double, for the CSV report:
// 1.25 -> "1.25", 3456782 -> "3456782", 1e-08 -> "1e-08",
// 3.4e+35 -> "3.4e+35", -0 -> "0". A NaN or an infinity writes nothing.
void append_shortest_number(std::string& out, double value);

// The same digits laid out as a JSON number that reads as a floating-point
// one: 3456782 -> "3456782.0", 1.25 -> "1.25", 1e-08 -> "1e-08",
// 0.00025 -> "0.00025", 3.4e+35 -> "3.4e+35", -0 -> "0.0". A NaN or an
// infinity has no JSON number; it writes "null".
void append_json_number(std::string& out, double value);

// The shortest digits that read back as the same double, laid out as a
// plain decimal, never with an exponent, for an SVG attribute or a JSON
// number that a pattern reads: 0.5 -> "0.5", 1600 -> "1600",
// 1e-08 -> "0.00000001", 3.4e+20 -> "340000000000000000000", -0 -> "0".
// A NaN or an infinity writes nothing.
void append_plain_decimal(std::string& out, double value);

// The same with at least `decimals` places, the missing ones zeros, which
// read back as the same double: 9.5 with 8 -> "9.50000000",
// 9.123456789012 with 8 -> "9.123456789012".
void append_plain_decimal(std::string& out, double value, int decimals);

// A figure on the screen with `decimals` places: 14.7 with 2 -> "14.70",
// -0.0001 with 3 -> "0.000"; a value of a billion or more in size in the
// exponent form with as many places, 3.4e+35 with 2 -> "3.40e+35"; a NaN or
// an infinity -> "-".
void append_screen_figure(std::string& out, double value, int decimals);

// A position or length in the picture, with two places: 24 -> "24.00",
// -0.001 -> "0.00"; a value of a billion or more in size, which no picture
// shows, in the exponent form, 3.4e+35 -> "3.40e+35"; a NaN or an infinity
// -> "0".
void append_picture_number(std::string& out, double value);

}  // namespace korveld

#endif  // KORVELD_CHECK_NUMBER_FORMS_H_

#include "check/number_forms.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace korveld {
namespace {

// Larger than any of the texts below: 17 digits, a sign, a point and a
// four-character exponent; a fixed form is only asked for below a billion.
constexpr std::size_t kLongestText = 48;
// The longest plain decimal of a double: 309 digits before the point, or
// "0." and 323 zeros before the last digits of the smallest subnormal.
constexpr std::size_t kLongestPlainText = 400;
constexpr double kLargestFixed = 1e9;
// A JSON number's digits sit before the point while there are at most this
// many, and after "0." while its exponent is above kLowestFixedExponent.
constexpr int kMostFixedDigits = 15;
constexpr int kLowestFixedExponent = -4;

// The digits and decimal exponent of the shortest text that reads back as
// `value` (finite, not negative): 1250 -> digits "125", exponent 3 (the
// value is 0.125 x 10^4, so the point sits after `point` digits: 4).
struct ShortestDigits {
  char digits[kLongestText];
  int count = 0;
  int point = 0;
};

ShortestDigits shortest_digits(double value) {
  char text[kLongestText];
  auto [end, error] = std::to_chars(text, text + sizeof text, value,
                                    std::chars_format::scientific);
  ShortestDigits shortest;
  if (error != std::errc()) return shortest;
  std::string_view form(text, static_cast<std::size_t>(end - text));
  std::size_t e = form.find('e');
  for (char byte : form.substr(0, e)) {
    if (byte != '.') shortest.digits[shortest.count++] = byte;
  }
  int exponent = 0;
  std::string_view power = form.substr(e + 1);
  bool negative = power.front() == '-';
  std::from_chars(power.data() + 1, power.data() + power.size(), exponent);
  shortest.point = (negative ? -exponent : exponent) + 1;
  return shortest;
}

// `value` with `decimals` places in the given form; the buffer holds every
// text asked for, and a conversion that fails writes nothing.
void append_with_places(std::string& out, double value, int decimals,
                        std::chars_format format) {
  char text[kLongestText];
  auto [end, error] =
      std::to_chars(text, text + sizeof text, value, format, decimals);
  if (error != std::errc()) return;
  std::string_view written(text, static_cast<std::size_t>(end - text));
  // A value rounded to zero is shown without its sign.
  if (written.front() == '-' &&
      written.find_first_not_of("-0.") == std::string_view::npos) {
    written.remove_prefix(1);
  }
  out += written;
}

void append_rounded(std::string& out, double value, int decimals) {
  append_with_places(out, value, decimals,
                     std::fabs(value) < kLargestFixed
                         ? std::chars_format::fixed
                         : std::chars_format::scientific);
}

}  // namespace

void append_shortest_number(std::string& out, double value) {
  if (!std::isfinite(value)) return;
  if (value == 0) value = 0;  // -0 as 0
  char text[kLongestText];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error == std::errc()) out.append(text, end);
}

void append_plain_decimal(std::string& out, double value) {
  append_plain_decimal(out, value, 0);
}

void append_plain_decimal(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) return;
  if (value == 0) value = 0;  // -0 as 0
  char text[kLongestPlainText];
  auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (error != std::errc()) return;
  std::string_view written(text, static_cast<std::size_t>(end - text));
  out += written;
  std::size_t point = written.find('.');
  int places = point == std::string_view::npos
                   ? 0
                   : static_cast<int>(written.size() - point - 1);
  if (places >= decimals) return;
  if (places == 0) out += '.';
  out.append(static_cast<std::size_t>(decimals - places), '0');
}

void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value < 0) out += '-';
  ShortestDigits shortest = shortest_digits(std::fabs(value));
  std::string_view digits(shortest.digits,
                          static_cast<std::size_t>(shortest.count));
  int count = shortest.count;
  int point = shortest.point;
  if (count <= point && point <= kMostFixedDigits) {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
    out += ".0";
  } else if (0 < point && point <= kMostFixedDigits) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (kLowestFixedExponent < point && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits.front();
    if (count > 1) {
      out += '.';
      out += digits.substr(1);
    }
    int exponent = point - 1;
    out += exponent < 0 ? "e-" : "e+";
    int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  }
}

void append_screen_figure(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) {
    out += '-';
    return;
  }
  append_rounded(out, value, decimals);
}

void append_picture_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += '0';
    return;
  }
  append_rounded(out, value, 2);
}

}  // namespace korveld

/*
 * Writes a number as text for a screen line so that a finite value below a billion that lies above
 * its limit also reads above it. The rounded text is read back as a number, and places are added
 * until that number passes the limit.
 */
#include "conversion/judged_figure.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace korveld {
namespace {

constexpr double kLargestFixed = 1e9;
constexpr int kMostPlaces = 9;

// `value` with `places` places, without the sign of a zero; the buffer
// holds any text asked for.
std::string_view with_places(char (&text)[64], double value, int places,
                             std::chars_format format) {
  std::to_chars_result result =
      std::to_chars(text, text + sizeof text, value, format, places);
  std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
  // -0.004 with 2 places comes out as "-0.00"; as only zeros follow the sign, it becomes "0.00".
  if (!written.empty() && written.front() == '-' &&
      written.find_first_not_of("-0.") == std::string_view::npos) {
    written.remove_prefix(1);
  }
  return written;
}

bool reads_above(std::string_view text, double limit) {
  double read = 0;
  std::from_chars(text.data(), text.data() + text.size(), read);
  return read > limit;
}

}  // namespace

void append_judged_figure(std::string& line, double value, int decimals,
                          double limit) {
  if (!std::isfinite(value)) {
    line += '-';
    return;
  }
  char text[64];
  if (!(std::fabs(value) < kLargestFixed)) {
    line += with_places(text, value, decimals, std::chars_format::scientific);
    return;
  }
  std::string_view shown =
      with_places(text, value, decimals, std::chars_format::fixed);
  if (!(value > limit) || reads_above(shown, limit)) {
    line += shown;
    return;
  }
  // 0.5004 against 0.5 reads 0.50, then 0.500, neither above the limit, and stops at "0.5004".
  for (int places = decimals + 1; places <= kMostPlaces; ++places) {
    shown = with_places(text, value, places, std::chars_format::fixed);
    if (reads_above(shown, limit)) {
      line += shown;
      return;
    }
  }
  // The shortest text reads back as the very same double, so it is above the limit as the value
  // is.
  std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  line.append(text, result.ptr);
}

}  // namespace korveld

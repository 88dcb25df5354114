#include <charconv>
#include <cmath>

#include "conversion/affine_fit.h"
#include "runtime/print.h"

namespace korveld {
namespace {

// The longest value written without an exponent.
constexpr int kLongestPlainText = 24;
constexpr double kLargestPlainValue = 1e15;

}  // namespace

ValueText fitted_value_text(double value) {
  ValueText text;
  // Negative zero reads back as zero; its sign would only puzzle a reader.
  if (value == 0) value = 0;
  // The plain form where it is short, as every world file reader takes it;
  // an exponent only for values no sheet has. Past 1e15 the plain form
  // would spell out every digit of the double, not the shortest ones.
  std::to_chars_result result{text.bytes, std::errc::value_too_large};
  if (std::fabs(value) < kLargestPlainValue) {
    result = std::to_chars(text.bytes, text.bytes + kLongestPlainText, value,
                           std::chars_format::fixed);
  }
  if (result.ec != std::errc()) {
    result = std::to_chars(text.bytes, text.bytes + sizeof text.bytes, value);
  }
  text.size = static_cast<int>(result.ptr - text.bytes);
  return text;
}

void print_fitted_world_file(PrintTarget& file, const WorldFileValues& values) {
  for (double value : values) {
    print_text(file, fitted_value_text(value).view(),
               Separator::kEndOfStatement);
  }
}

}  // namespace korveld

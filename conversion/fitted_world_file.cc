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

FittedSheet fit_sheet(const std::array<ControlPoint, 4>& points, Shift shift,
                      PixelIs pixel_is, double tolerance) {
  FittedSheet sheet;
  FitPositions positions = fit_positions(points, shift);
  std::optional<AffineFit> fit = fit_affine(positions);
  // Positions and products of singles stay far inside the range of
  // doubles, so a fit that was formed is finite.
  if (!fit) {
    sheet.no_fit = true;
    sheet.max_residual_px = NAN;
    return sheet;
  }
  WorldFileValues values = fitted_world_file(*fit, pixel_is);
  sheet.max_residual_px = fit_max_residual_px(*fit, positions);
  sheet.points_disagree = !(sheet.max_residual_px <= tolerance);
  sheet.out_of_order = !(values[0] > 0) || !(values[3] < 0) ||
                       ring_crosses_itself(positions) || !can_be_inverted(*fit);
  if (!sheet.points_disagree && !sheet.out_of_order) sheet.values = values;
  return sheet;
}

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

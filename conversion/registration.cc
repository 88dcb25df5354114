#include <cstdint>

#include "conversion/conversion.h"
#include "runtime/text_to_number.h"

namespace korveld {
namespace {

// Columns (1-based) of point 1; each further point starts 59 columns on.
constexpr int kFirstX = 106;
constexpr int kFirstY = 117;
constexpr int kFirstPixelColumn = 130;
constexpr int kFirstPixelRow = 139;
constexpr int kPointStep = 59;
constexpr int kCoordinateWidth = 10;
constexpr int kPixelWidth = 8;
// Map coordinates are written in kilometres and used in metres.
constexpr double kMetresPerKilometre = 1000;
// Every whole number up to 2^24 is a Single.
constexpr std::uint64_t kLargestWholeSingle = std::uint64_t{1} << 24;

// The `width` columns from column `start` on, as far as the line reaches.
std::string_view columns(std::string_view line, int start, int width) {
  const auto offset = static_cast<std::size_t>(start - 1);
  return offset < line.size()
             ? line.substr(offset, static_cast<std::size_t>(width))
             : std::string_view();
}

// A coordinate slice's double times 1000, formed in extended precision and
// rounded once to a Single. A plain decimal of at most 3 decimals is a
// whole number of metres; up to 2^24 that number is the result: the double
// lies within 2^-53 of the slice's value relatively, so the product lies
// within 2^-29 of the whole number, far inside the half spacing of Singles
// there.  "  3400.125" -> 3400125
Single coordinate(std::string_view line, int start) {
  const std::string_view text = columns(line, start, kCoordinateWidth);
  PlainDecimal number;
  if (!read_plain_decimal(text, number)) {
    return store_product(general_text_to_number(text), kMetresPerKilometre);
  }
  if (number.decimals <= 3) {
    static constexpr std::uint64_t kScale[] = {1000, 100, 10, 1};
    const std::uint64_t metres = number.digits * kScale[number.decimals];
    if (metres <= kLargestWholeSingle) {
      const auto whole = static_cast<Single>(metres);
      return number.negative ? -whole : whole;
    }
  }
  return store_product(plain_decimal_value(number), kMetresPerKilometre);
}

Single pixel(std::string_view line, int start) {
  return store_single(text_to_number(columns(line, start, kPixelWidth)));
}

}  // namespace

std::array<ControlPoint, 4> read_control_points(std::string_view line) {
  std::array<ControlPoint, 4> points;
  for (int k = 0; k < 4; ++k) {
    int offset = k * kPointStep;
    ControlPoint& point = points[static_cast<std::size_t>(k)];
    point.x = coordinate(line, kFirstX + offset);
    point.y = coordinate(line, kFirstY + offset);
    point.px = pixel(line, kFirstPixelColumn + offset);
    point.py = pixel(line, kFirstPixelRow + offset);
  }
  return points;
}

GeoReference compute_georeference(const std::array<ControlPoint, 4>& points,
                                  Shift shift) {
  const ControlPoint& p1 = points[0];
  const ControlPoint& p2 = points[1];
  const ControlPoint& p3 = points[2];
  GeoReference reference;
  reference.pixel_size_x =
      store_single((Extended{p3.x} - p1.x) / (Extended{p3.px} - p1.px));
  reference.pixel_size_y =
      store_single((Extended{p1.y} - p2.y) / (Extended{p2.py} - p1.py));
  reference.origin_x = store_single(Extended{p1.x} + shift.dx);
  reference.origin_y = store_single(Extended{p1.y} + shift.dy);
  return reference;
}

}  // namespace korveld

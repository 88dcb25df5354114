/*
 * Measures how far a sheet's world file and an affine fit lie from its four control points, and
 * turns the distances into flags and a status. A check builds one record in stages: the shifted
 * positions are formed once, the residual and fit stages fill in figures from them, and the flag
 * stage reads those figures back, so it has to run last. A figure that cannot be formed travels as
 * NaN and ends as a raised flag. Separate helpers parse world file text, put flags and statuses
 * into words, and complete a record once its check is done.
 */
#include "check/figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "check/culprit_point.h"
#include "conversion/sheet_pass.h"

namespace korveld {
namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// Keeps the larger of `largest` and `value`; a NaN, a figure that could not
// be formed, stays.
void take_larger(double& largest, double value) {
  if (std::isnan(largest)) return;
  // A NaN compares false with every number, so without its own test it would be dropped and the
  // maximum of the other points would stand.
  if (std::isnan(value) || value > largest) largest = value;
}

// Sets the bit alone and leaves the status to the caller; kOrigin, the fourth enumerator, sets 1
// << 3 = 8.
void raise(SheetCheck& sheet, CheckFlag flag) {
  sheet.flags |= 1u << static_cast<int>(flag);
}

// Reads a line's whole text, blanks around it aside, as one number.
std::optional<double> line_value(std::string_view line) {
  std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t last = line.find_last_not_of(" \t\r");
  line = line.substr(first, last - first + 1);
  // from_chars takes a leading minus but not a plus.
  if (line.front() == '+') line.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(),
                                      value, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so "12abc" would pass as 12 without the
  // end test; it also accepts "inf" and "nan", which the last test turns away.
  if (error != std::errc() || end != line.data() + line.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The world file's values, and the residuals it leaves at the four points.
void add_residuals(SheetCheck& record,
                   const std::array<ControlPoint, 4>& points,
                   const FitPositions& positions,
                   const WorldFileValues& written, PixelIs pixel_is) {
  // The table's position of the world file's pixel (0, 0).
  const double centre = pixel_is == PixelIs::kArea ? 0.5 : 0.0;
  // The values come in the file's line order A, D, B, E, C, F: both column terms, both row terms,
  // then the origin.
  const double a = written[0];
  const double d = written[1];
  const double b = written[2];
  const double e = written[3];
  const double c = written[4];
  const double f = written[5];
  record.pixel_size_x = a;
  record.pixel_size_y = -e;
  record.origin_x = c;
  record.origin_y = f;
  record.column_rotation = d;
  record.row_rotation = b;
  // The map distance of a step along a row and down a column.
  const double column_step = std::hypot(a, d);
  const double row_step = std::hypot(b, e);
  double sum_of_squares = 0;
  double max_residual = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    PointFigures& figures = record.points[k];
    // The position is stored without the shift, which footprint_ring() adds itself; storing the
    // shifted one would count it twice. The residuals below use the shifted `map`.
    figures.x = points[k].x;
    figures.y = points[k].y;
    figures.px = points[k].px;
    figures.py = points[k].py;
    const MapPoint& map = positions.map[k];
    // Under kArea a table position of 100 is column 99.5 of the world file.
    const double column = figures.px - centre;
    const double row = figures.py - centre;
    figures.residual_x = c + a * column + b * row - map.x;
    figures.residual_y = f + d * column + e * row - map.y;
    // With a column step of 2.5 map units, a residual of 5 is 2 pixels. A step of 0 gives infinity
    // or NaN, and either one raises `residual` later.
    figures.residual_px_x = figures.residual_x / column_step;
    figures.residual_px_y = figures.residual_y / row_step;
    sum_of_squares += figures.residual_px_x * figures.residual_px_x +
                      figures.residual_px_y * figures.residual_px_y;
    take_larger(max_residual,
                std::hypot(figures.residual_px_x, figures.residual_px_y));
  }
  // The mean is over four points, not eight coordinates: one point 2 pixels off and three exact
  // ones give sqrt(4 / 4) = 1.
  record.rms_px = std::sqrt(sum_of_squares / 4);
  record.max_residual_px = max_residual;
}

// The affine fit's rotation, scales and largest residual; all four NaN
// when the points allow no fit. Returns the fit.
std::optional<AffineFit> add_fit_figures(SheetCheck& record,
                                         const FitPositions& positions) {
  std::optional<AffineFit> fit = fit_affine(positions);
  if (!fit) {
    // Zeros here would pass for a perfect fit; NaN fails the tolerance test, and BatchOverlaps
    // then falls back on the world file's pixel size.
    record.fit_rotation_deg = NAN;
    record.fit_scale_x = NAN;
    record.fit_scale_y = NAN;
    record.fit_max_residual_px = NAN;
    return fit;
  }
  record.fit_rotation_deg =
      std::atan2(fit->y_per_column, fit->x_per_column) * kDegreesPerRadian;
  record.fit_scale_x = fit->column_scale();
  record.fit_scale_y = fit->row_scale();
  record.fit_max_residual_px = fit_max_residual_px(*fit, positions);
  return fit;
}

// True when turning by the fit's rotation moves a point by more than the
// tolerance. The largest distance between two points' pixel positions;
// turning by the rotation about one end moves the other by the chord
// 2 * extent * sin(|rotation| / 2).
bool rotation_shows(const AffineFit& fit, const FitPositions& positions,
                    double tolerance) {
  const std::array<MapPoint, 4>& pixel = positions.pixel;
  double extent = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = i + 1; j < 4; ++j) {
      extent = std::max(
          extent, std::hypot(pixel[i].x - pixel[j].x, pixel[i].y - pixel[j].y));
    }
  }
  double rotation = std::atan2(fit.y_per_column, fit.x_per_column);
  // The same angle matters more on a larger scan: 0.001 radians over 5000 pixels moves a point by
  // about 5 pixels, over 500 by only half a pixel.
  return 2 * extent * std::sin(std::fabs(rotation) / 2) > tolerance;
}

// The flags of the figures, and the status they give. A figure that could
// not be formed (NaN) raises its flag.
void raise_flags(SheetCheck& record, const FitPositions& positions,
                 const std::optional<AffineFit>& fit,
                 const WorldFileValues& written, const std::string* on_disk,
                 const SheetRules& rules) {
  const double tolerance = rules.tolerance;
  // Not the same as `> tolerance`, which is false for a NaN and would let it through.
  if (!(record.max_residual_px <= tolerance)) {
    raise(record, CheckFlag::kResidual);
  }
  if (!(record.fit_max_residual_px <= tolerance)) {
    raise(record, CheckFlag::kInconsistent);
  }
  // Without a fit there is no rotation to test, and the NaN residual has already raised
  // `inconsistent`.
  if (!rules.fit && fit && rotation_shows(*fit, positions, tolerance)) {
    raise(record, CheckFlag::kRotated);
  }
  const MapPoint& first_pixel = positions.pixel[0];
  if (!rules.fit && std::hypot(first_pixel.x, first_pixel.y) > tolerance) {
    raise(record, CheckFlag::kOrigin);
  }
  if (out_of_order(written, positions)) raise(record, CheckFlag::kOrder);
  if (on_disk != nullptr) {
    std::optional<WorldFileValues> existing = read_world_file_values(*on_disk);
    // Compares numbers, not text, so "12.50" on disk equals 12.5, but any difference in value
    // counts, with no tolerance.
    if (!existing || *existing != written) raise(record, CheckFlag::kChanged);
  }
  record.status = record.flags == 0 ? SheetStatus::kOk : SheetStatus::kFlagged;
}

}  // namespace

std::string_view flag_name(CheckFlag flag) {
  // There is no default case, so a compiler that warns about switches can report a new flag that
  // lacks a name.
  switch (flag) {
    case CheckFlag::kResidual:
      return "residual";
    case CheckFlag::kInconsistent:
      return kInconsistentReason;
    case CheckFlag::kRotated:
      return "rotated";
    case CheckFlag::kOrigin:
      return "origin";
    case CheckFlag::kOrder:
      return kOrderReason;
    case CheckFlag::kChanged:
      return "changed";
    case CheckFlag::kShadowed:
      return "shadowed";
    case CheckFlag::kOutside:
      return "outside";
    case CheckFlag::kShift:
      return "shift";
    case CheckFlag::kOverlap:
      return "overlap";
    case CheckFlag::kFailed:
      return "failed";
  }
  return "";
}

std::string flag_names(unsigned flags, std::string_view separator) {
  std::string names;
  // The loop ends at kCheckFlagCount, so a flag added to the enum without raising that count would
  // never be listed.
  for (int flag = 0; flag < kCheckFlagCount; ++flag) {
    if ((flags >> flag & 1u) == 0) continue;
    if (!names.empty()) names += separator;
    names += flag_name(static_cast<CheckFlag>(flag));
  }
  return names;
}

std::string_view status_name(SheetStatus status) {
  switch (status) {
    case SheetStatus::kOk:
      return "ok";
    case SheetStatus::kFlagged:
      return "flagged";
    case SheetStatus::kFailed:
      return "failed";
  }
  return "";
}

std::optional<WorldFileValues> read_world_file_values(std::string_view text) {
  WorldFileValues values{};
  for (double& value : values) {
    if (text.empty()) return std::nullopt;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // On a last line without a newline, npos + 1 would wrap to 0 and remove nothing, and the same
    // line would be read again for the next value. Text after the sixth line is ignored.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::optional<double> read = line_value(line);
    if (!read) return std::nullopt;
    value = *read;
  }
  return values;
}

std::array<MapPoint, 4> footprint_ring(const SheetCheck& sheet) {
  auto at = [&](int k) {
    const PointFigures& point = sheet.points[static_cast<std::size_t>(k)];
    return MapPoint{point.x + sheet.shift_dx, point.y + sheet.shift_dy};
  };
  // The points are stored upper left, lower left, upper right, lower right; taken in that order
  // the ring would cross itself.
  return {at(0), at(2), at(3), at(1)};
}

void note_shift(SheetCheck& record, Shift shift, std::string_view key,
                bool matched) {
  record.shift_dx = shift.dx;
  record.shift_dy = shift.dy;
  record.shift_key = key;
  if (!matched && (shift.dx != 0 || shift.dy != 0)) {
    raise(record, CheckFlag::kShift);
    // Only an ok status changes, so a failed sheet stays failed even though it gains the flag.
    // Call this after the check, which returns a fresh record.
    if (record.status == SheetStatus::kOk) {
      record.status = SheetStatus::kFlagged;
    }
  }
}

// `has_figures` stays false, which keeps the unset zero points out of the overlap test.
SheetCheck failed_sheet(std::string_view sheet, int error) {
  SheetCheck record;
  record.sheet = sheet;
  record.status = SheetStatus::kFailed;
  record.error = error;
  raise(record, CheckFlag::kFailed);
  return record;
}

SheetCheck check_sheet(std::string_view sheet,
                       const std::array<ControlPoint, 4>& points, Shift shift,
                       const WorldFileValues& written,
                       const std::string* on_disk, const SheetRules& rules) {
  SheetCheck record;
  record.sheet = sheet;
  record.has_figures = true;
  record.shift_dx = shift.dx;
  record.shift_dy = shift.dy;
  FitPositions positions = fit_positions(points, shift);
  add_residuals(record, points, positions, written, rules.pixel_is);
  std::optional<AffineFit> fit = add_fit_figures(record, positions);
  // Needs both stages above: figures still at their initial 0 would pass every tolerance.
  raise_flags(record, positions, fit, written, on_disk, rules);
  // Only points that disagree need one of them explained.
  if (record.has(CheckFlag::kInconsistent)) {
    // May still be 0, when no point or more than one fits the description.
    record.suspect_point = culprit_point(positions, rules.tolerance);
  }
  return record;
}

}  // namespace korveld

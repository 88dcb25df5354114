#include "check/figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korveld {
namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
// The fit's normal equations count as singular when their determinant is
// this small a part of the product of their diagonal: the pixel positions
// then lie on one line (or nearly), and no plane can be fitted.
constexpr double kSingularPart = 1e-12;

// Keeps the larger of `largest` and `value`; a NaN, a figure that could not
// be formed, stays.
void take_larger(double& largest, double value) {
  if (std::isnan(largest)) return;
  if (std::isnan(value) || value > largest) largest = value;
}

void raise(SheetCheck& sheet, CheckFlag flag) {
  sheet.flags |= 1u << static_cast<int>(flag);
}

// Reads a line's whole text, blanks around it aside, as one number.
std::optional<double> line_value(std::string_view line) {
  std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t last = line.find_last_not_of(" \t\r");
  line = line.substr(first, last - first + 1);
  if (line.front() == '+') line.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(),
                                      value, std::chars_format::general);
  if (error != std::errc() || end != line.data() + line.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The orientation of c seen from the line a -> b: > 0 left, < 0 right.
double orientation(MapPoint a, MapPoint b, MapPoint c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool segments_cross(MapPoint a, MapPoint b, MapPoint c, MapPoint d) {
  return orientation(a, b, c) * orientation(a, b, d) < 0 &&
         orientation(c, d, a) * orientation(c, d, b) < 0;
}

// True when the ring a -> b -> c -> d -> a crosses itself: one of its two
// pairs of opposite sides cross.
bool ring_crosses_itself(const std::array<MapPoint, 4>& ring) {
  return segments_cross(ring[0], ring[1], ring[2], ring[3]) ||
         segments_cross(ring[1], ring[2], ring[3], ring[0]);
}

// The ring 1 -> 3 -> 4 -> 2 of some positions given in point order, each
// taken relative to the first so that the products stay exact enough.
std::array<MapPoint, 4> ring_of(const std::array<MapPoint, 4>& by_point) {
  MapPoint base = by_point[0];
  auto relative = [&](int k) {
    return MapPoint{by_point[k].x - base.x, by_point[k].y - base.y};
  };
  return {relative(0), relative(2), relative(3), relative(1)};
}

// The slopes of a least-squares plane value = c0 + c1*px + c2*py.
struct FitPlane {
  double c1 = 0;
  double c2 = 0;
};

}  // namespace

std::string_view flag_name(CheckFlag flag) {
  switch (flag) {
    case CheckFlag::kResidual:
      return "residual";
    case CheckFlag::kInconsistent:
      return "inconsistent";
    case CheckFlag::kRotated:
      return "rotated";
    case CheckFlag::kOrigin:
      return "origin";
    case CheckFlag::kOrder:
      return "order";
    case CheckFlag::kChanged:
      return "changed";
    case CheckFlag::kShadowed:
      return "shadowed";
    case CheckFlag::kOutside:
      return "outside";
    case CheckFlag::kFailed:
      return "failed";
  }
  return "";
}

std::string flag_names(unsigned flags, std::string_view separator) {
  std::string names;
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
  return {at(0), at(2), at(3), at(1)};
}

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
                       const std::string* on_disk, double tolerance) {
  SheetCheck record;
  record.sheet = sheet;
  record.has_figures = true;
  record.shift_dx = shift.dx;
  record.shift_dy = shift.dy;
  const double a = written[0];
  const double e = written[3];
  const double c = written[4];
  const double f = written[5];
  record.pixel_size_x = a;
  record.pixel_size_y = -e;
  record.origin_x = c;
  record.origin_y = f;

  // Map positions with the shift, pixel positions, and the residuals under
  // the world file.
  std::array<MapPoint, 4> map;
  std::array<MapPoint, 4> pixel;
  double sum_of_squares = 0;
  double max_residual = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    PointFigures& figures = record.points[k];
    figures.x = points[k].x;
    figures.y = points[k].y;
    figures.px = points[k].px;
    figures.py = points[k].py;
    map[k] = {figures.x + record.shift_dx, figures.y + record.shift_dy};
    pixel[k] = {figures.px, figures.py};
    figures.residual_x = c + a * figures.px - map[k].x;
    figures.residual_y = f + e * figures.py - map[k].y;
    double in_pixels_x = figures.residual_x / std::fabs(a);
    double in_pixels_y = figures.residual_y / std::fabs(e);
    sum_of_squares += in_pixels_x * in_pixels_x + in_pixels_y * in_pixels_y;
    take_larger(max_residual, std::hypot(in_pixels_x, in_pixels_y));
  }
  record.rms_px = std::sqrt(sum_of_squares / 4);
  record.max_residual_px = max_residual;

  // The affine fit, from positions centred on their means: the constant
  // terms drop out and the two slopes of each coordinate solve a 2 x 2
  // system.
  MapPoint pixel_mean{};
  MapPoint map_mean{};
  for (std::size_t k = 0; k < 4; ++k) {
    pixel_mean.x += pixel[k].x / 4;
    pixel_mean.y += pixel[k].y / 4;
    map_mean.x += map[k].x / 4;
    map_mean.y += map[k].y / 4;
  }
  double suu = 0;
  double suv = 0;
  double svv = 0;
  double sux = 0;
  double svx = 0;
  double suy = 0;
  double svy = 0;
  std::array<MapPoint, 4> centred_pixel;
  std::array<MapPoint, 4> centred_map;
  for (std::size_t k = 0; k < 4; ++k) {
    double u = pixel[k].x - pixel_mean.x;
    double v = pixel[k].y - pixel_mean.y;
    double x = map[k].x - map_mean.x;
    double y = map[k].y - map_mean.y;
    centred_pixel[k] = {u, v};
    centred_map[k] = {x, y};
    suu += u * u;
    suv += u * v;
    svv += v * v;
    sux += u * x;
    svx += v * x;
    suy += u * y;
    svy += v * y;
  }
  double determinant = suu * svv - suv * suv;
  bool fitted = determinant > kSingularPart * suu * svv;
  if (fitted) {
    FitPlane fit_x{(sux * svv - svx * suv) / determinant,
                   (svx * suu - sux * suv) / determinant};
    FitPlane fit_y{(suy * svv - svy * suv) / determinant,
                   (svy * suu - suy * suv) / determinant};
    double rotation = std::atan2(fit_y.c1, fit_x.c1);
    record.fit_rotation_deg = rotation * kDegreesPerRadian;
    record.fit_scale_x = std::hypot(fit_x.c1, fit_y.c1);
    record.fit_scale_y = std::hypot(fit_x.c2, fit_y.c2);
    double fit_max = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      double off_x = fit_x.c1 * centred_pixel[k].x +
                     fit_x.c2 * centred_pixel[k].y - centred_map[k].x;
      double off_y = fit_y.c1 * centred_pixel[k].x +
                     fit_y.c2 * centred_pixel[k].y - centred_map[k].y;
      take_larger(fit_max, std::hypot(off_x / record.fit_scale_x,
                                      off_y / record.fit_scale_y));
    }
    record.fit_max_residual_px = fit_max;

    // The largest distance between two points' pixel positions; turning
    // by the rotation about one end moves the other by the chord
    // 2 * extent * sin(|rotation| / 2).
    double extent = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      for (std::size_t j = i + 1; j < 4; ++j) {
        extent = std::max(extent, std::hypot(pixel[i].x - pixel[j].x,
                                             pixel[i].y - pixel[j].y));
      }
    }
    double moved = 2 * extent * std::sin(std::fabs(rotation) / 2);
    if (moved > tolerance) raise(record, CheckFlag::kRotated);
  } else {
    record.fit_rotation_deg = NAN;
    record.fit_scale_x = NAN;
    record.fit_scale_y = NAN;
    record.fit_max_residual_px = NAN;
  }

  // A figure that could not be formed (NaN) raises its flag.
  if (!(record.max_residual_px <= tolerance)) {
    raise(record, CheckFlag::kResidual);
  }
  if (!(record.fit_max_residual_px <= tolerance)) {
    raise(record, CheckFlag::kInconsistent);
  }
  if (std::hypot(pixel[0].x, pixel[0].y) > tolerance) {
    raise(record, CheckFlag::kOrigin);
  }
  if (!(a > 0) || !(e < 0) || ring_crosses_itself(ring_of(map)) ||
      ring_crosses_itself(ring_of(pixel))) {
    raise(record, CheckFlag::kOrder);
  }
  if (on_disk != nullptr) {
    std::optional<WorldFileValues> existing = read_world_file_values(*on_disk);
    if (!existing || *existing != written) raise(record, CheckFlag::kChanged);
  }
  record.status = record.flags == 0 ? SheetStatus::kOk : SheetStatus::kFlagged;
  return record;
}

}  // namespace korveld

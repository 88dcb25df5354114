#include "check/overview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "check/dos_text.h"
#include "check/number_forms.h"

namespace korveld {
namespace {

constexpr double kMapSide = 1000;  // picture units across the longer side
constexpr double kMargin = 24;
constexpr double kLeftRoom = 96;  // the y ticks' labels
constexpr double kTopRoom = 24;
constexpr double kBelowMap = 84;  // the x ticks' labels and the scale bar
constexpr double kLegendWidth = 420;
constexpr double kSmallestLabel = 7;  // font size in picture units
constexpr double kLargestLabel = 28;
constexpr double kLegendLine = 20;
constexpr double kTickLength = 6;
constexpr std::size_t kMostListedFailures = 40;
constexpr int kMostTicks = 8;
// Two positions this far apart in the picture are seen as two.
constexpr double kSeenApart = 0.5;
// A name is about this wide per character, in units of its font size.
constexpr double kCharacterWidth = 0.62;
// Picture positions are kept this far around the map at most: whatever
// lies farther is clipped anyway, and no renderer has to meet 1e+38.
constexpr double kFarthest = 100 * kMapSide;

struct SeverityStyle {
  const char* fill;
  const char* legend;
};

constexpr SeverityStyle kStyles[kSeverityCount] = {
    {"#d0342c", "failed"},
    {"#9b59b6", "points disagree or out of order"},
    {"#f5a623", "placed off: residual, rotated, origin, shadowed, outside"},
    {"#4a90d9", "world file on disk differs"},
    {"#7bc87b", "ok"},
};

const SeverityStyle& style_of(Severity severity) {
  return kStyles[static_cast<int>(severity)];
}

// UTF-8 text for the SVG: markup characters escaped, control bytes, which
// XML cannot hold, shown as '?'.
void append_escaped(std::string& out, std::string_view utf8) {
  for (char byte : utf8) {
    switch (byte) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        bool control = static_cast<unsigned char>(byte) < 0x20;
        out += control ? '?' : byte;
    }
  }
}

// A sheet's name in UTF-8, its bytes above 7Fh taken in code page 437 as
// in every output.
std::string name_text(std::string_view name) {
  std::string utf8;
  append_dos_text_as_utf8(utf8, name);
  return utf8;
}

// ' name="value"' with the value as a picture number.
void append_attribute(std::string& out, const char* name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  append_picture_number(out, value);
  out += '"';
}

struct Bounds {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  void add(MapPoint point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
    min_x = std::min(min_x, point.x);
    min_y = std::min(min_y, point.y);
    max_x = std::max(max_x, point.x);
    max_y = std::max(max_y, point.y);
  }
  bool empty() const { return !(min_x <= max_x); }
};

// Map positions to picture positions: north up, the map's longer side
// kMapSide units, its upper-left corner at (kLeftRoom, kTopRoom).
struct View {
  Bounds bounds;
  double scale = 1;  // picture units per map unit
  double width = kMapSide;
  double height = kMapSide;

  explicit View(const Bounds& map) : bounds(map) {
    double span_x = map.max_x - map.min_x;
    double span_y = map.max_y - map.min_y;
    double span = std::max(span_x, span_y);
    if (!(span > 0) || !std::isfinite(kMapSide / span)) span = 1;
    scale = kMapSide / span;
    width = std::clamp(span_x * scale, 1.0, kMapSide);
    height = std::clamp(span_y * scale, 1.0, kMapSide);
  }
  double x(double map_x) const {
    return std::clamp(kLeftRoom + (map_x - bounds.min_x) * scale, -kFarthest,
                      kFarthest);
  }
  double y(double map_y) const {
    return std::clamp(kTopRoom + (bounds.max_y - map_y) * scale, -kFarthest,
                      kFarthest);
  }
};

// The position and size attributes of the map's box:
//   ' x="96.00" y="24.00" width="1000.00" height="750.00"'
void append_map_box(std::string& out, const View& view) {
  append_attribute(out, "x", kLeftRoom);
  append_attribute(out, "y", kTopRoom);
  append_attribute(out, "width", view.width);
  append_attribute(out, "height", view.height);
}

double middle_of_four(std::array<double, 4> values) {
  std::sort(values.begin(), values.end());
  return (values[1] + values[2]) / 2;
}

// Adds the corners of a sheet's shape to the map's bounds, leaving out a
// corner far off from the others (a blank point 4 reads as (0, 0),
// thousands of kilometres away), which would shrink every sheet to a dot:
// a corner counts when it is at most kFarOff times the typical distance of
// the four from their middle. The sheet is still drawn whole, clipped to
// the map.
constexpr double kFarOff = 4;

void add_shape(Bounds& bounds, const std::array<MapPoint, 4>& ring) {
  MapPoint middle{middle_of_four({ring[0].x, ring[1].x, ring[2].x, ring[3].x}),
                  middle_of_four({ring[0].y, ring[1].y, ring[2].y, ring[3].y})};
  std::array<double, 4> distances;
  for (std::size_t k = 0; k < 4; ++k) {
    distances[k] = std::hypot(ring[k].x - middle.x, ring[k].y - middle.y);
  }
  double typical = middle_of_four(distances);
  for (std::size_t k = 0; k < 4; ++k) {
    if (distances[k] <= kFarOff * typical) bounds.add(ring[k]);
  }
}

// Where the world file places the sheet, in the order of its ring (upper
// left, upper right, lower right, lower left): the outline of its scan
// when the scan's size is known, else its four control points, each at
// its map position plus its residual.
std::array<MapPoint, 4> placement(const SheetCheck& sheet) {
  if (sheet.scan_width > 0 && sheet.scan_height > 0) {
    // The world file's pixel (0, 0) is the centre of the upper-left pixel,
    // so the scan's edges lie half a pixel out from the centres.
    auto at = [&](double column, double row) {
      return MapPoint{sheet.origin_x + sheet.pixel_size_x * column +
                          sheet.row_rotation * row,
                      sheet.origin_y + sheet.column_rotation * column -
                          sheet.pixel_size_y * row};
    };
    double right = sheet.scan_width - 0.5;
    double bottom = sheet.scan_height - 0.5;
    return {at(-0.5, -0.5), at(right, -0.5), at(right, bottom),
            at(-0.5, bottom)};
  }
  auto placed = [&](std::size_t k) {
    const PointFigures& point = sheet.points[k];
    return MapPoint{point.x + sheet.shift_dx + point.residual_x,
                    point.y + sheet.shift_dy + point.residual_y};
  };
  return {placed(0), placed(2), placed(3), placed(1)};
}

// A round step (1, 2 or 5 times a power of ten) of at least `least`.
double round_step(double least) {
  if (!(least > 0) || !std::isfinite(least)) return 0;
  double power = std::pow(10.0, std::floor(std::log10(least)));
  for (double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * power >= least) return step * power;
  }
  return 10 * power;
}

// A round length (1, 2 or 5 times a power of ten) near a fifth of `span`.
double scale_bar_length(double span) {
  double target = span / 5;
  double power = std::pow(10.0, std::floor(std::log10(target)));
  for (double step : {5.0, 2.0, 1.0}) {
    if (step * power <= target) return step * power;
  }
  return power;
}

void append_points(std::string& out, const std::array<MapPoint, 4>& ring,
                   const View& view) {
  out += " points=\"";
  for (std::size_t k = 0; k < ring.size(); ++k) {
    if (k > 0) out += ' ';
    append_picture_number(out, view.x(ring[k].x));
    out += ',';
    append_picture_number(out, view.y(ring[k].y));
  }
  out += '"';
}

// A label centred at x, `size` high, or none when it would be too small.
void draw_label(std::string& out, double x, double y, double size,
                std::string_view text, bool is_name) {
  out += "<text class=\"label\"";
  append_attribute(out, "x", x);
  append_attribute(out, "y", y);
  append_attribute(out, "font-size", size);
  out += '>';
  if (is_name) {
    append_escaped(out, name_text(text));
  } else {
    out += text;
  }
  out += "</text>\n";
}

double fitting_size(double room, std::size_t characters) {
  return room * 0.9 /
         (kCharacterWidth *
          static_cast<double>(std::max<std::size_t>(characters, 1)));
}

void draw_sheet(std::string& out, const SheetCheck& sheet, const View& view) {
  std::array<MapPoint, 4> placed = placement(sheet);
  std::string flags = flag_names(sheet.flags, " ");
  if (sheet.suspect_point != 0) {
    if (!flags.empty()) flags += "  ";
    flags += "point " + std::to_string(sheet.suspect_point) + '?';
  }
  out += "<g><title>";
  append_escaped(out, name_text(sheet.sheet));
  out += ' ';
  out += status_name(sheet.status);
  if (!flags.empty()) {
    out += ": ";
    out += flags;
  }
  out += "</title><polygon class=\"placed\"";
  append_points(out, placed, view);
  out += " fill=\"";
  out += style_of(severity_of(sheet)).fill;
  out += "\"/>";
  // The ring only where it leaves the placed shape, so that a displaced
  // sheet shows and a batch of thousands is not drawn over with lines.
  std::array<MapPoint, 4> ring = footprint_ring(sheet);
  bool apart = false;
  for (std::size_t k = 0; k < 4; ++k) {
    apart =
        apart || std::fabs(view.x(ring[k].x) - view.x(placed[k].x)) +
                         std::fabs(view.y(ring[k].y) - view.y(placed[k].y)) >
                     kSeenApart;
  }
  if (apart) {
    out += "<polygon class=\"ring\"";
    append_points(out, ring, view);
    out += "/>";
  }
  out += "</g>\n";

  // The label, as large as fits the placed sheet's box, or none.
  double left = kFarthest;
  double right = -kFarthest;
  double top = kFarthest;
  double bottom = -kFarthest;
  for (const MapPoint& corner : placed) {
    left = std::min(left, view.x(corner.x));
    right = std::max(right, view.x(corner.x));
    top = std::min(top, view.y(corner.y));
    bottom = std::max(bottom, view.y(corner.y));
  }
  double size = std::min({fitting_size(right - left, sheet.sheet.size()),
                          (bottom - top) * 0.4, kLargestLabel});
  if (!(size >= kSmallestLabel)) return;
  double centre = (left + right) / 2;
  double baseline = (top + bottom) / 2 + size * 0.35;
  draw_label(out, centre, baseline, size, sheet.sheet, true);
  // Under the name, the flags and the suspect point, where they fit too.
  double flag_size =
      std::min(size * 0.6, fitting_size(right - left, flags.size()));
  if (flags.empty() || !(flag_size >= kSmallestLabel)) return;
  draw_label(out, centre, baseline + flag_size * 1.4, flag_size, flags, false);
}

// The text of a tick's map coordinate, with as many places as its step
// needs: 3456000 with step 500 -> "3456000", 12.5 with step 0.5 -> "12.5".
std::string tick_text(double value, double step) {
  int places = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
  std::string text;
  append_screen_figure(text, value, std::min(places, 12));
  return text;
}

// Ticks along the map's lower edge (x) and left edge (y), each labelled
// with its map coordinate.
void draw_ticks(std::string& out, const View& view) {
  const Bounds& map = view.bounds;
  double step =
      round_step(std::max(view.width, view.height) / view.scale / kMostTicks);
  if (!(step > 0) || !std::isfinite(step)) return;
  // The multiples of the step inside [low, high], counted, so that a step
  // too small to move a large coordinate cannot hold the loop.
  auto ticks = [&](double low, double high, auto&& draw) {
    double first = std::ceil(low / step);
    for (int i = 0; i <= kMostTicks + 2; ++i) {
      double value = (first + i) * step;
      if (!(value <= high)) break;
      draw(value);
    }
  };
  out += "<g class=\"ticks\">\n";
  double map_bottom = kTopRoom + view.height;
  ticks(map.min_x, map.max_x, [&](double x) {
    double at = view.x(x);
    out += "<line";
    append_attribute(out, "x1", at);
    append_attribute(out, "y1", map_bottom);
    append_attribute(out, "x2", at);
    append_attribute(out, "y2", map_bottom + kTickLength);
    out += "/><text class=\"x\"";
    append_attribute(out, "x", at);
    append_attribute(out, "y", map_bottom + kTickLength + 13);
    out += '>';
    out += tick_text(x, step);
    out += "</text>\n";
  });
  ticks(map.min_y, map.max_y, [&](double y) {
    double at = view.y(y);
    out += "<line";
    append_attribute(out, "x1", kLeftRoom - kTickLength);
    append_attribute(out, "y1", at);
    append_attribute(out, "x2", kLeftRoom);
    append_attribute(out, "y2", at);
    out += "/><text class=\"y\"";
    append_attribute(out, "x", kLeftRoom - kTickLength - 3);
    append_attribute(out, "y", at + 4);
    out += '>';
    out += tick_text(y, step);
    out += "</text>\n";
  });
  out += "</g>\n";
}

void draw_scale_bar(std::string& out, const View& view) {
  double span = view.width / view.scale;
  double length = scale_bar_length(span);
  double units = length * view.scale;
  double x = kLeftRoom;
  double y = kTopRoom + view.height + 48;
  out += "<g class=\"scale\"><rect";
  append_attribute(out, "x", x);
  append_attribute(out, "y", y);
  append_attribute(out, "width", units);
  out += " height=\"6\" fill=\"#222\"/><text";
  append_attribute(out, "x", x + units + 8);
  append_attribute(out, "y", y + 7);
  out += '>';
  // Map units are metres.
  bool kilometres = length >= 1000;
  append_shortest_number(out, kilometres ? length / 1000 : length);
  out += kilometres ? " km" : " m";
  out += "</text><text";
  append_attribute(out, "x", x);
  append_attribute(out, "y", y + 26);
  out += ">N \xE2\x86\x91 (north up)</text></g>\n";
}

// One line of UTF-8 text in the legend at (x, y), after a swatch of `fill`
// when given; moves y to the next line.
void legend_line(std::string& out, double x, double& y, std::string_view text,
                 const char* fill) {
  if (fill != nullptr) {
    out += "<rect";
    append_attribute(out, "x", x);
    append_attribute(out, "y", y - 12);
    out += " width=\"14\" height=\"14\" fill=\"";
    out += fill;
    out += "\" stroke=\"#333\"/>";
  }
  out += "<text";
  append_attribute(out, "x", fill != nullptr ? x + 22 : x);
  append_attribute(out, "y", y);
  out += '>';
  append_escaped(out, text);
  out += "</text>\n";
  y += kLegendLine;
}

// The two shapes of a sheet, drawn small as in the map.
void legend_shapes(std::string& out, double x, double& y) {
  struct Sample {
    const char* shape;  // the class and fill of its rect
    const char* text;
  };
  for (const Sample& sample :
       {Sample{"class=\"placed\" fill=\"#ccc\"",
               "filled: where the world file places the sheet"},
        Sample{"class=\"ring\"", "dashed: its control points, shift added"}}) {
    out += "<rect ";
    out += sample.shape;
    append_attribute(out, "x", x);
    append_attribute(out, "y", y - 12);
    out += " width=\"14\" height=\"14\"/><text";
    append_attribute(out, "x", x + 22);
    append_attribute(out, "y", y);
    out += '>';
    out += sample.text;
    out += "</text>\n";
    y += kLegendLine;
  }
}

void draw_legend(std::string& out, double x,
                 const std::vector<SheetCheck>& sheets,
                 std::string_view crs_name, bool drawn) {
  std::array<std::size_t, kSeverityCount> counts{};
  std::vector<const SheetCheck*> failed;
  for (const SheetCheck& sheet : sheets) {
    ++counts[static_cast<std::size_t>(severity_of(sheet))];
    if (sheet.status == SheetStatus::kFailed) failed.push_back(&sheet);
  }
  double y = kTopRoom + 14;
  out += "<g class=\"legend\">\n";
  legend_line(out, x, y, "korveld check", nullptr);
  legend_line(out, x, y,
              std::to_string(sheets.size()) +
                  (sheets.size() == 1 ? " sheet" : " sheets"),
              nullptr);
  legend_line(out, x, y,
              crs_name.empty() ? std::string("CRS not given")
                               : "CRS " + std::string(crs_name),
              nullptr);
  if (!drawn) legend_line(out, x, y, "no sheet could be drawn", nullptr);
  y += kLegendLine / 2;
  for (int severity = 0; severity < kSeverityCount; ++severity) {
    const SeverityStyle& style = kStyles[severity];
    legend_line(out, x, y,
                std::string(style.legend) + ": " +
                    std::to_string(counts[static_cast<std::size_t>(severity)]),
                style.fill);
  }
  y += kLegendLine / 2;
  legend_shapes(out, x, y);
  if (!failed.empty()) {
    y += kLegendLine / 2;
    legend_line(out, x, y, "Failed sheets:", nullptr);
    std::size_t listed = std::min(failed.size(), kMostListedFailures);
    for (std::size_t i = 0; i < listed; ++i) {
      legend_line(out, x + 8, y,
                  name_text(failed[i]->sheet) + "  " +
                      std::to_string(failed[i]->error) + ' ' +
                      std::string(error_text(failed[i]->error)),
                  nullptr);
    }
    if (failed.size() > listed) {
      legend_line(out, x + 8, y,
                  "and " + std::to_string(failed.size() - listed) + " more",
                  nullptr);
    }
  }
  out += "</g>\n";
}

// The legend's height for `failed` failed sheets.
double legend_height(std::size_t failed) {
  std::size_t listed = std::min(failed, kMostListedFailures);
  std::size_t lines = 4 + kSeverityCount + 2 + 2;
  if (failed > 0) lines += 1 + listed + (failed > listed ? 1 : 0);
  return kTopRoom + kLegendLine * static_cast<double>(lines);
}

}  // namespace

Severity severity_of(const SheetCheck& sheet) {
  if (sheet.status == SheetStatus::kFailed) return Severity::kFailed;
  if (sheet.has(CheckFlag::kInconsistent) || sheet.has(CheckFlag::kOrder)) {
    return Severity::kDisagree;
  }
  for (CheckFlag flag :
       {CheckFlag::kResidual, CheckFlag::kRotated, CheckFlag::kOrigin,
        CheckFlag::kShadowed, CheckFlag::kOutside, CheckFlag::kShift,
        CheckFlag::kOverlap}) {
    if (sheet.has(flag)) return Severity::kPlacement;
  }
  if (sheet.has(CheckFlag::kChanged)) return Severity::kChanged;
  return Severity::kOk;
}

std::string overview_svg(const std::vector<SheetCheck>& sheets,
                         std::string_view crs_name) {
  Bounds bounds;
  std::size_t failed = 0;
  for (const SheetCheck& sheet : sheets) {
    if (sheet.status == SheetStatus::kFailed) ++failed;
    if (!sheet.has_figures) continue;
    add_shape(bounds, footprint_ring(sheet));
    add_shape(bounds, placement(sheet));
  }
  const bool drawn = !bounds.empty();
  if (!drawn) bounds.add({0, 0});
  View view(bounds);

  double legend_x = kLeftRoom + view.width + kMargin * 2;
  double width = legend_x + kLegendWidth + kMargin;
  double height = std::max(kTopRoom + view.height + kBelowMap,
                           legend_height(failed) + kMargin);

  std::string out;
  out.reserve(1024 + sheets.size() * 400);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
  append_picture_number(out, width);
  out += ' ';
  append_picture_number(out, height);
  out +=
      "\" preserveAspectRatio=\"xMidYMid meet\""
      " font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"14\">\n"
      "<style>.placed{stroke:#333;stroke-width:0.6;stroke-linejoin:round}"
      ".ring{fill:none;stroke:#111;stroke-width:1.2;stroke-dasharray:4 3}"
      ".label{text-anchor:middle;fill:#111}"
      ".ticks line{stroke:#333}.ticks text{font-size:12px;fill:#333}"
      ".ticks .x{text-anchor:middle}.ticks .y{text-anchor:end}</style>\n";
  out += "<title>korveld check";
  if (!crs_name.empty()) {
    out += ", ";
    append_escaped(out, crs_name);
  }
  out += "</title>\n<rect";
  append_attribute(out, "width", width);
  append_attribute(out, "height", height);
  out += " fill=\"#fff\"/>\n";
  // The map's box: its background, and the clip that keeps far-off points
  // inside it.
  out += "<rect";
  append_map_box(out, view);
  out += " fill=\"#f4f6f8\" stroke=\"#999\"/>\n";
  out += "<clipPath id=\"map\"><rect";
  append_map_box(out, view);
  out += "/></clipPath>\n<g clip-path=\"url(#map)\">\n";
  // The least severe first, so that the worst sheets are drawn over their
  // neighbours.
  for (Severity severity : {Severity::kOk, Severity::kChanged,
                            Severity::kPlacement, Severity::kDisagree}) {
    for (const SheetCheck& sheet : sheets) {
      if (sheet.has_figures && severity_of(sheet) == severity) {
        draw_sheet(out, sheet, view);
      }
    }
  }
  out += "</g>\n";
  if (drawn) {
    draw_ticks(out, view);
    draw_scale_bar(out, view);
  }
  draw_legend(out, legend_x, sheets, crs_name, drawn);
  out += "</svg>\n";
  return out;
}

}  // namespace korveld

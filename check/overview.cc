#include "check/overview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "check/dos_text.h"
#include "check/number_forms.h"

namespace korveld {
namespace {

constexpr double kMapSide = 1000;  // pixels across the longer side
constexpr double kMargin = 24;
constexpr double kLegendWidth = 300;
constexpr double kScaleBarRoom = 56;  // below the map
constexpr double kSmallestLabel = 7;  // font size in pixels
constexpr double kLargestLabel = 28;
constexpr double kLegendLine = 20;
constexpr std::size_t kMostListedFailures = 40;
// A name is about this wide per character, in units of its font size.
constexpr double kCharacterWidth = 0.62;

constexpr const char* kOkFill = "#7bc87b";
constexpr const char* kFlaggedFill = "#f5a623";
constexpr const char* kFailedFill = "#d0342c";

// Text for the SVG: markup characters escaped, bytes above 7Fh taken in
// code page 437 as in every output, control bytes, which XML cannot hold,
// shown as '?'.
void append_text(std::string& out, std::string_view text) {
  std::string utf8;
  append_dos_text_as_utf8(utf8, text);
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

struct Bounds {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  void add(MapPoint point) {
    min_x = std::min(min_x, point.x);
    min_y = std::min(min_y, point.y);
    max_x = std::max(max_x, point.x);
    max_y = std::max(max_y, point.y);
  }
  bool empty() const { return !(min_x <= max_x); }
};

// Map positions to picture positions: north up, the map's longer side
// kMapSide pixels.
struct View {
  Bounds bounds;
  double scale = 1;  // pixels per map unit
  double width = kMapSide;
  double height = kMapSide;

  explicit View(const Bounds& map) : bounds(map) {
    double span_x = map.max_x - map.min_x;
    double span_y = map.max_y - map.min_y;
    double span = std::max(span_x, span_y);
    if (!(span > 0)) span = 1;
    scale = kMapSide / span;
    width = std::max(span_x * scale, 1.0);
    height = std::max(span_y * scale, 1.0);
  }
  double x(double map_x) const {
    return kMargin + (map_x - bounds.min_x) * scale;
  }
  double y(double map_y) const {
    return kMargin + (bounds.max_y - map_y) * scale;
  }
};

// The position and size attributes of the map's box:
//   ' x="24" y="24" width="1000" height="750"'
void append_map_box(std::string& out, const View& view) {
  out += " x=\"";
  append_picture_number(out, kMargin);
  out += "\" y=\"";
  append_picture_number(out, kMargin);
  out += "\" width=\"";
  append_picture_number(out, view.width);
  out += "\" height=\"";
  append_picture_number(out, view.height);
  out += '"';
}

double middle_of_four(std::array<double, 4> values) {
  std::sort(values.begin(), values.end());
  return (values[1] + values[2]) / 2;
}

// Adds the points of a sheet's footprint to the map's bounds, leaving out a
// point far off from the others (a blank point 4 reads as (0, 0), thousands
// of kilometres away), which would shrink every sheet to a dot: a point
// counts when it is at most kFarOff times the typical distance of the four
// from their middle. The sheet is still drawn whole, clipped to the map.
constexpr double kFarOff = 4;

void add_footprint(Bounds& bounds, const std::array<MapPoint, 4>& ring) {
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

// A round length (1, 2 or 5 times a power of ten) near a fifth of `span`.
double scale_bar_length(double span) {
  double target = span / 5;
  double power = std::pow(10.0, std::floor(std::log10(target)));
  for (double step : {5.0, 2.0, 1.0}) {
    if (step * power <= target) return step * power;
  }
  return power;
}

void draw_sheet(std::string& out, const SheetCheck& sheet, const View& view) {
  std::array<MapPoint, 4> ring = footprint_ring(sheet);
  const char* fill = sheet.status == SheetStatus::kOk ? kOkFill : kFlaggedFill;
  out += "<polygon points=\"";
  double left = std::numeric_limits<double>::infinity();
  double right = -left;
  double top = left;
  double bottom = -left;
  for (const MapPoint& point : ring) {
    double x = view.x(point.x);
    double y = view.y(point.y);
    append_picture_number(out, x);
    out += ',';
    append_picture_number(out, y);
    out += ' ';
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  out.pop_back();
  out += "\" fill=\"";
  out += fill;
  out += "\"><title>";
  append_text(out, sheet.sheet);
  out += ' ';
  out += status_name(sheet.status);
  out += "</title></polygon>\n";

  // The label, as large as fits the sheet's box, or none.
  double size = std::min(
      {(right - left) * 0.9 /
           (kCharacterWidth *
            static_cast<double>(std::max<std::size_t>(sheet.sheet.size(), 1))),
       (bottom - top) * 0.4, kLargestLabel});
  if (!(size >= kSmallestLabel)) return;
  out += "<text class=\"label\" x=\"";
  append_picture_number(out, (left + right) / 2);
  out += "\" y=\"";
  append_picture_number(out, (top + bottom) / 2 + size * 0.35);
  out += "\" font-size=\"";
  append_picture_number(out, size);
  out += "\">";
  append_text(out, sheet.sheet);
  out += "</text>\n";

  // Under the name, the flags, where they fit too.
  std::string flags = flag_names(sheet.flags, " ");
  double flag_size = std::min(
      size * 0.6,
      (right - left) * 0.9 /
          (kCharacterWidth *
           static_cast<double>(std::max<std::size_t>(flags.size(), 1))));
  if (flags.empty() || !(flag_size >= kSmallestLabel)) return;
  out += "<text class=\"label\" x=\"";
  append_picture_number(out, (left + right) / 2);
  out += "\" y=\"";
  append_picture_number(out,
                        (top + bottom) / 2 + size * 0.35 + flag_size * 1.4);
  out += "\" font-size=\"";
  append_picture_number(out, flag_size);
  out += "\">";
  out += flags;
  out += "</text>\n";
}

void draw_scale_bar(std::string& out, const View& view) {
  double span = view.width / view.scale;
  double length = scale_bar_length(span);
  double pixels = length * view.scale;
  double x = kMargin;
  double y = kMargin + view.height + 28;
  out += "<g class=\"scale\"><rect x=\"";
  append_picture_number(out, x);
  out += "\" y=\"";
  append_picture_number(out, y);
  out += "\" width=\"";
  append_picture_number(out, pixels);
  out += "\" height=\"6\" fill=\"#222\"/><text x=\"";
  append_picture_number(out, x + pixels + 8);
  out += "\" y=\"";
  append_picture_number(out, y + 7);
  out += "\">";
  // Map units are metres.
  bool kilometres = length >= 1000;
  append_shortest_number(out, kilometres ? length / 1000 : length);
  out += kilometres ? " km" : " m";
  out += "</text><text x=\"";
  append_picture_number(out, x);
  out += "\" y=\"";
  append_picture_number(out, y - 8);
  out += "\">N \xE2\x86\x91 (north up)</text></g>\n";
}

void legend_line(std::string& out, double x, double& y, std::string_view text,
                 const char* swatch) {
  if (swatch != nullptr) {
    out += "<rect x=\"";
    append_picture_number(out, x);
    out += "\" y=\"";
    append_picture_number(out, y - 12);
    out += "\" width=\"14\" height=\"14\" fill=\"";
    out += swatch;
    out += "\" stroke=\"#333\"/>";
  }
  out += "<text x=\"";
  append_picture_number(out, swatch != nullptr ? x + 22 : x);
  out += "\" y=\"";
  append_picture_number(out, y);
  out += "\">";
  append_text(out, text);
  out += "</text>\n";
  y += kLegendLine;
}

}  // namespace

std::string overview_svg(const std::vector<SheetCheck>& sheets) {
  Bounds bounds;
  std::size_t counts[3] = {0, 0, 0};
  std::vector<const SheetCheck*> failed;
  for (const SheetCheck& sheet : sheets) {
    ++counts[static_cast<int>(sheet.status)];
    if (sheet.status == SheetStatus::kFailed) failed.push_back(&sheet);
    if (!sheet.has_figures) continue;
    add_footprint(bounds, footprint_ring(sheet));
  }
  if (bounds.empty()) bounds.add({0, 0});
  View view(bounds);

  double legend_x = kMargin * 2 + view.width;
  std::size_t listed = std::min(failed.size(), kMostListedFailures);
  double legend_height =
      kMargin + kLegendLine * static_cast<double>(7 + listed);
  double width = legend_x + kLegendWidth;
  double height =
      std::max(kMargin + view.height + kScaleBarRoom, legend_height + kMargin);

  std::string out;
  out.reserve(256 + sheets.size() * 200);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  append_picture_number(out, width);
  out += "\" height=\"";
  append_picture_number(out, height);
  out += "\" viewBox=\"0 0 ";
  append_picture_number(out, width);
  out += ' ';
  append_picture_number(out, height);
  out +=
      "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"14\">"
      "\n<style>polygon{stroke:#333;stroke-width:0.6;"
      "stroke-linejoin:round}.label{text-anchor:middle;fill:#111}"
      "</style>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  // The map's box: its background, and the clip that keeps far-off points
  // inside it.
  out += "<rect";
  append_map_box(out, view);
  out += " fill=\"#f4f6f8\"/>\n";
  out += "<clipPath id=\"map\"><rect";
  append_map_box(out, view);
  out += "/></clipPath>\n<g clip-path=\"url(#map)\">\n";

  // Ok sheets first, so that flagged ones are drawn over their neighbours.
  for (SheetStatus status : {SheetStatus::kOk, SheetStatus::kFlagged}) {
    for (const SheetCheck& sheet : sheets) {
      if (sheet.has_figures && sheet.status == status) {
        draw_sheet(out, sheet, view);
      }
    }
  }
  out += "</g>\n";
  draw_scale_bar(out, view);

  double y = kMargin + 14;
  out += "<g class=\"legend\">\n";
  legend_line(out, legend_x, y, "korveld check", nullptr);
  legend_line(out, legend_x, y, std::to_string(sheets.size()) + " sheets",
              nullptr);
  legend_line(out, legend_x, y, "ok: " + std::to_string(counts[0]), kOkFill);
  legend_line(out, legend_x, y, "flagged: " + std::to_string(counts[1]),
              kFlaggedFill);
  legend_line(out, legend_x, y, "failed: " + std::to_string(counts[2]),
              kFailedFill);
  if (!failed.empty()) {
    y += kLegendLine / 2;
    legend_line(out, legend_x, y, "Failed sheets:", nullptr);
    for (std::size_t i = 0; i < listed; ++i) {
      legend_line(out, legend_x + 8, y,
                  failed[i]->sheet + "  " + std::to_string(failed[i]->error) +
                      ' ' + std::string(error_text(failed[i]->error)),
                  nullptr);
    }
    if (failed.size() > listed) {
      legend_line(out, legend_x + 8, y,
                  "and " + std::to_string(failed.size() - listed) + " more",
                  nullptr);
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace korveld

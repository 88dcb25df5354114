#include "gis/annotation_file.h"

#include <charconv>
#include <cmath>

#include "check/image_service.h"
#include "gis/scan_probe.h"
#include "runtime/path_parts.h"

namespace korveld {
namespace {

// "inconsistent", "order" or both, as --fit names a refused fit.
std::string refusal(const FittedSheet& fitted) {
  if (fitted.no_fit) return "no fit";
  std::string reasons;
  if (fitted.points_disagree) reasons = kInconsistentReason;
  if (fitted.out_of_order) {
    if (!reasons.empty()) reasons += ' ';
    reasons += kOrderReason;
  }
  return reasons;
}

// The decimal a table holds for a position read as `value`: the shortest
// text that reads back as that single ("19.66", not 19.65999984741211),
// as a double, so that the annotation holds the table's own figures.
double table_decimal(Single value) {
  char text[32];
  auto written = std::to_chars(text, text + sizeof text, value);
  double decimal = value;
  std::from_chars(text, written.ptr, decimal);
  return decimal;
}

bool within(double position, long long size) {
  return position >= 0 && position <= static_cast<double>(size);
}

}  // namespace

AnnotationFile::AnnotationFile(Channels& channels, const CoordinateSystem& crs,
                               const SheetRules& rules,
                               const AnnotationSettings& settings)
    : files_(channels),
      gdal_files_(channels.console().file_system(), channels.disk().folders()),
      crs_(crs),
      wgs84_(Wgs84Positions::from(crs, wgs84_missing_)),
      rules_(rules),
      settings_(settings) {
  annotation_.image_api = settings_.image_api;
  annotation_.crs_name = crs_.name();
  annotation_.crs_definition = crs_.proj4js_definition();
}

void AnnotationFile::begin(PrintTarget& file) {
  try {
    page_.emplace(file);
  } catch (const RuntimeError& error) {
    write_error_ = error;
  }
}

std::string AnnotationFile::add(const ListedSheet& sheet,
                                const SheetOutcome& outcome) {
  std::string why = make(sheet, outcome);
  if (!why.empty()) return "no annotation: " + why;
  if (write_error_) return "";
  try {
    page_->add(annotation_);
  } catch (const RuntimeError& error) {
    write_error_ = error;
  }
  return "";
}

std::string AnnotationFile::make(const ListedSheet& sheet,
                                 const SheetOutcome& outcome) {
  std::string scan = files_.find_scan(sheet.resolved.world_file);
  if (scan.empty()) {
    // Only a folder listed whole shows that the sheet has no scan.
    try {
      files_.raise_if_unlisted(sheet.resolved.world_file);
    } catch (const RuntimeError&) {
      ++left_out_;
      return "its folder cannot be listed";
    }
    return "no scan";
  }
  ++left_out_;  // until the annotation is made
  std::optional<ScanSize> size = read_scan_size(gdal_files_, scan);
  if (!size) return std::string(file_of(scan)) + " has no size";
  FittedSheet fitted = fit_sheet(outcome.points, outcome.shift, rules_);
  if (!fitted.accepted()) return refusal(fitted);
  if (!wgs84_) return wgs84_missing_;

  const double scale = settings_.image_scale;
  annotation_.width = std::llround(size->width * scale);
  annotation_.height = std::llround(size->height * scale);
  // The table's pixel (0, 0) is the centre of the upper-left pixel, or its
  // outer corner; the image's pixels count from that corner.
  const double to_corner = rules_.pixel_is == PixelIs::kPoint ? 0.5 : 0;
  const FitPositions positions = outcome.positions();
  for (std::size_t k = 0; k < positions.map.size(); ++k) {
    AnnotatedPoint& point = annotation_.points[k];
    point.resource_x =
        (table_decimal(outcome.points[k].px) + to_corner) * scale;
    point.resource_y =
        (table_decimal(outcome.points[k].py) + to_corner) * scale;
    const std::string number = std::to_string(k + 1);
    if (!within(point.resource_x, annotation_.width) ||
        !within(point.resource_y, annotation_.height)) {
      return "point " + number + " lies outside the scan";
    }
    std::optional<LonLat> position = wgs84_->to_wgs84(positions.map[k]);
    if (!position) return "point " + number + " has no WGS84 position";
    point.longitude = position->longitude;
    point.latitude = position->latitude;
  }
  service_id_ =
      image_service_id(settings_.image_service, sheet.name, file_of(scan));
  annotation_.service_id = service_id_;
  --left_out_;
  return "";
}

void AnnotationFile::end() {
  if (!write_error_) {
    try {
      page_->finish();
    } catch (const RuntimeError& error) {
      write_error_ = error;
    }
  }
  if (write_error_) {
    raise_error(static_cast<ErrorNumber>(write_error_->number()),
                write_error_->site());
  }
}

}  // namespace korveld

/*
 * Streams sheets as GeoJSON features into an open file. The constructor writes the head, each
 * add() builds one feature in memory and appends it, and finish() closes the list, so it has to
 * come last and once. The ring and the JSON buffer are reused from sheet to sheet, while the set
 * of names and the empty flag carry over between calls.
 */
#include "gis/sheet_index.h"

#include <algorithm>
#include <cstdio>

namespace korveld {
namespace {

// Within a metre of the true edge, with room for the printed decimals.
constexpr double kWithinMetres = 0.9;

// Each feature sits in the collection's list, two levels in.
constexpr std::size_t kFeatureDepth = 2;

std::string degrees(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.9f", value);
  // "-0.000000000" is 0.
  std::string shown = text;
  // Text made up of nothing but "-", "0" and "." is a zero: -0.0000000004 prints as "-0.000000000"
  // and loses its sign here.
  if (shown.find_first_not_of("-0.") == std::string::npos)
    shown = "0.000000000";
  return shown;
}

}  // namespace

SheetIndex::SheetIndex(const Wgs84Positions& positions, PrintTarget& file)
    : positions_(positions), file_(file), json_(kFeatureDepth) {
  file_.write_bytes("{\n  \"type\": \"FeatureCollection\",\n  \"features\": [");
}

bool SheetIndex::add(const IndexSheet& sheet) {
  std::string key(sheet.label);
  for (char& byte : key) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 32);
  }
  if (labels_.count(key) != 0) return true;
  // A sheet that failed part way leaves its points behind, so the ring is emptied first.
  ring_.clear();
  for (std::size_t k = 0; k < 4; ++k) {
    if (!positions_.append_edge(sheet.neatline[k], sheet.neatline[(k + 1) % 4],
                                kWithinMetres, ring_)) {
      return false;
    }
  }
  // Counter-clockwise, as RFC 7946 has an exterior ring.
  double area = 0;
  // Twice the signed area, negative for a clockwise ring: (0,0), (0,1), (1,1), (1,0) gives -2.
  for (std::size_t k = 0; k < ring_.size(); ++k) {
    const LonLat& a = ring_[k];
    const LonLat& b = ring_[(k + 1) % ring_.size()];
    area += a.longitude * b.latitude - b.longitude * a.latitude;
  }
  // The first point stays in place: 1, 2, 3, 4 becomes 1, 4, 3, 2.
  if (area < 0) std::reverse(ring_.begin() + 1, ring_.end());
  ring_.push_back(ring_.front());
  // Recorded only once all four edges succeeded, so a refused sheet does not block a later one of
  // the same name.
  labels_.insert(std::move(key));

  double west = ring_.front().longitude;
  double east = west;
  double south = ring_.front().latitude;
  double north = south;
  for (const LonLat& p : ring_) {
    west = std::min(west, p.longitude);
    east = std::max(east, p.longitude);
    south = std::min(south, p.latitude);
    north = std::max(north, p.latitude);
  }
  json_.clear();
  json_.begin_object();
  json_.key("type");
  json_.text("Feature");
  json_.key("geometry");
  json_.begin_object();
  json_.key("type");
  json_.text("Polygon");
  json_.key("coordinates");
  json_.begin_list();
  json_.begin_list();
  for (const LonLat& p : ring_) {
    json_.begin_list();
    json_.number_text(degrees(p.longitude));
    json_.number_text(degrees(p.latitude));
    json_.end_list();
  }
  json_.end_list();
  json_.end_list();
  json_.end_object();
  json_.key("properties");
  json_.begin_object();
  json_.key("label");
  json_.text(sheet.label);
  if (!sheet.file_name.empty()) {
    json_.key("fileName");
    json_.text(sheet.file_name);
  }
  const std::pair<const char*, double> bounds[] = {
      {"west", west}, {"east", east}, {"north", north}, {"south", south}};
  for (const auto& [name, value] : bounds) {
    json_.key(name);
    json_.number_text(degrees(value));
  }
  json_.key("available");
  json_.number_text(sheet.available ? "true" : "false");
  if (!sheet.iiif_url.empty()) {
    json_.key("iiifUrl");
    json_.utf8_text(sheet.iiif_url);
  }
  json_.end_object();
  json_.end_object();
  // The comma goes before a feature, not after it, so the last one has none trailing.
  file_.write_bytes(empty_ ? "\n    " : ",\n    ");
  file_.write_bytes(json_.written());
  empty_ = false;
  return true;
}

void SheetIndex::finish() {
  file_.write_bytes(empty_ ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace korveld

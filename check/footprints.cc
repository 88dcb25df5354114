/*
 * Turns the checked sheets into one GeoJSON text, appended front to back through a single
 * JsonWriter that the helpers share. footprints_geojson() opens the collection, names the
 * coordinate system if one is given, and writes a Feature for each sheet with figures, whose
 * geometry comes from write_polygon(). Nothing written can be taken back, so a ring is checked and
 * turned before its first byte goes out.
 */
#include "check/footprints.h"

#include <cmath>

#include "check/json_writer.h"
#include "check/report.h"

namespace korveld {
namespace {

// Twice the signed area of a ring: > 0 when it runs counterclockwise.
double twice_signed_area(const std::array<MapPoint, 4>& ring) {
  double area = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const MapPoint& a = ring[i];
    const MapPoint& b = ring[(i + 1) % ring.size()];
    // Taken relative to the first point, large map coordinates give small products and lose fewer
    // digits; the square (0,0), (1,0), (1,1), (0,1) sums to 2.
    area += (a.x - ring[0].x) * (b.y - ring[0].y) -
            (b.x - ring[0].x) * (a.y - ring[0].y);
  }
  return area;
}

void write_position(JsonWriter& json, const MapPoint& point) {
  json.begin_list();
  json.number(point.x);
  json.number(point.y);
  json.end_list();
}

// The sheet's Polygon; null, a feature without a place, when a position is
// not a finite number, which GeoJSON cannot hold.
void write_polygon(JsonWriter& json, const SheetCheck& sheet) {
  std::array<MapPoint, 4> ring = footprint_ring(sheet);
  for (const MapPoint& point : ring) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
      // The "geometry" key is already out and needs one value, so null stands for the whole
      // object.
      json.null();
      return;
    }
  }
  // Swapping the second and fourth points turns 0, 1, 2, 3 into 0, 3, 2, 1: reversed, with the
  // same start. A zero area keeps its order.
  if (twice_signed_area(ring) < 0) std::swap(ring[1], ring[3]);
  json.begin_object();
  json.key("type");
  json.text("Polygon");
  json.key("coordinates");
  json.begin_list();
  json.begin_list();
  for (const MapPoint& point : ring) write_position(json, point);
  write_position(json, ring[0]);
  json.end_list();
  json.end_list();
  json.end_object();
}

}  // namespace

std::string footprints_geojson(const std::vector<SheetCheck>& sheets,
                               std::string_view epsg_code) {
  JsonWriter json;
  json.begin_object();
  json.key("type");
  json.text("FeatureCollection");
  if (!epsg_code.empty()) {
    json.key("crs");
    json.begin_object();
    json.key("type");
    json.text("name");
    json.key("properties");
    json.begin_object();
    json.key("name");
    json.text("urn:ogc:def:crs:EPSG::" + std::string(epsg_code));
    json.end_object();
    json.end_object();
  }
  json.key("features");
  json.begin_list();
  for (const SheetCheck& sheet : sheets) {
    if (!sheet.has_figures) continue;
    json.begin_object();
    json.key("type");
    json.text("Feature");
    json.key("properties");
    write_record_json(json, sheet);
    json.key("geometry");
    write_polygon(json, sheet);
    json.end_object();
  }
  json.end_list();
  json.end_object();
  return json.finish();
}

}  // namespace korveld

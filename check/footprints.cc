#include "check/footprints.h"

#include "check/report.h"

namespace korveld {
namespace {

using Json = nlohmann::ordered_json;

// Twice the signed area of a ring: > 0 when it runs counterclockwise.
double twice_signed_area(const std::array<MapPoint, 4>& ring) {
  double area = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const MapPoint& a = ring[i];
    const MapPoint& b = ring[(i + 1) % ring.size()];
    area += (a.x - ring[0].x) * (b.y - ring[0].y) -
            (b.x - ring[0].x) * (a.y - ring[0].y);
  }
  return area;
}

Json polygon(const SheetCheck& sheet) {
  std::array<MapPoint, 4> ring = footprint_ring(sheet);
  if (twice_signed_area(ring) < 0) std::swap(ring[1], ring[3]);
  Json coordinates = Json::array();
  for (const MapPoint& point : ring) {
    coordinates.push_back(Json::array({point.x, point.y}));
  }
  coordinates.push_back(Json::array({ring[0].x, ring[0].y}));
  Json geometry = Json::object();
  geometry["type"] = "Polygon";
  geometry["coordinates"] = Json::array({coordinates});
  return geometry;
}

}  // namespace

std::string footprints_geojson(const std::vector<SheetCheck>& sheets,
                               std::string_view epsg_code) {
  Json collection = Json::object();
  collection["type"] = "FeatureCollection";
  if (!epsg_code.empty()) {
    Json name = Json::object();
    name["name"] = "urn:ogc:def:crs:EPSG::" + std::string(epsg_code);
    Json crs = Json::object();
    crs["type"] = "name";
    crs["properties"] = name;
    collection["crs"] = crs;
  }
  Json features = Json::array();
  for (const SheetCheck& sheet : sheets) {
    if (!sheet.has_figures) continue;
    Json feature = Json::object();
    feature["type"] = "Feature";
    feature["properties"] = record_json(sheet);
    feature["geometry"] = polygon(sheet);
    features.push_back(std::move(feature));
  }
  collection["features"] = std::move(features);
  return json_text(collection);
}

}  // namespace korveld

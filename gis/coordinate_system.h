// A coordinate reference system as GDAL and PROJ know it: what --crs names.
#ifndef KORVELD_GIS_COORDINATE_SYSTEM_H_
#define KORVELD_GIS_COORDINATE_SYSTEM_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korveld {

// The part of the earth a CRS is meant for, in degrees of longitude and
// latitude; `west` > `east` for an area across the 180th meridian.
struct AreaOfUse {
  double west = 0;
  double south = 0;
  double east = 0;
  double north = 0;
};

class CoordinateSystem {
 public:
  // The CRS that `text` names: a code ("EPSG:31467") or a definition (WKT,
  // a PROJ string, ...), as GDAL's OSRSetFromUserInput takes them from a
  // user, never a path or an address that GDAL or PROJ would read: no
  // file, FIFO, "/vsi..." name or web address. Nothing, with `message`
  // saying why, when GDAL knows no such CRS.
  //   "EPSG:31467" -> "DHDN / 3-degree Gauss-Kruger zone 3"
  //   "EPSG:99999999", "/vsicurl/http://x/crs.wkt", "crs.prj" -> nothing
  static std::optional<CoordinateSystem> from_user_input(std::string_view text,
                                                         std::string& message);

  CoordinateSystem(CoordinateSystem&&) noexcept;
  CoordinateSystem& operator=(CoordinateSystem&&) noexcept;
  ~CoordinateSystem();

  // The CRS as WKT, as GDAL writes it into a sidecar or a QGIS points file:
  // WKT 1 where that can express it, else WKT 2.
  const std::string& wkt() const { return wkt_; }
  // Its name: "DHDN / 3-degree Gauss-Kruger zone 3".
  const std::string& name() const { return name_; }
  // A definition that proj4js reads, for web viewers: the PROJ string
  // ("+proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=3500000 ..."), or its WKT 1
  // where PROJ writes no string for it; "" when neither can be had.
  const std::string& proj4js_definition() const { return proj4js_; }
  // True when `wkt` defines this CRS, as GDAL compares two.
  bool same_as(const std::string& wkt) const;
  // Its EPSG code, "31467", or "" when it has none.
  const std::string& epsg_code() const { return epsg_code_; }
  // Where PROJ says the CRS may be used; nothing when PROJ does not say.
  const std::optional<AreaOfUse>& area_of_use() const { return area_; }

  // Whether the map position (x, y), in this CRS with x east and y north,
  // lies in its area of use; nothing when PROJ gives the CRS no area of
  // use. A position that has no longitude and latitude lies outside.
  //   EPSG:31467, (3456782, 5678914) -> true
  //   EPSG:31467, (3456782 + 4000000, 5678914) -> false
  std::optional<bool> within_area_of_use(double x, double y) const;

 private:
  friend class Wgs84Positions;  // builds its operation from the CRS itself
  struct Handles;
  CoordinateSystem();

  std::unique_ptr<Handles> handles_;
  std::string wkt_;
  std::string name_;
  std::string proj4js_;
  std::string epsg_code_;
  std::optional<AreaOfUse> area_;
};

}  // namespace korveld

#endif  // KORVELD_GIS_COORDINATE_SYSTEM_H_

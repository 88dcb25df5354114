// The footprints of a checked batch as a GeoJSON FeatureCollection.
#ifndef KORVELD_CHECK_FOOTPRINTS_H_
#define KORVELD_CHECK_FOOTPRINTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "check/figures.h"

namespace korveld {

// One Feature per sheet with figures (a failed sheet has none): a Polygon
// of the ring of its points 1, 3, 4, 2 in map positions with the shift
// added, closed, and run counterclockwise as GeoJSON asks (1, 2, 4, 3, 1
// for a sheet whose points lie north-up in the usual order); its properties
// are the sheet's report record. `epsg_code` ("31467"), when not empty,
// names the collection's coordinate system in a `crs` member
// ("urn:ogc:def:crs:EPSG::31467"); without it there is none.
std::string footprints_geojson(const std::vector<SheetCheck>& sheets,
                               std::string_view epsg_code);

}  // namespace korveld

#endif  // KORVELD_CHECK_FOOTPRINTS_H_

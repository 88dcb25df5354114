// A checked sheet's control points in the file form of the QGIS
// georeferencer (NAME.points), so that the sheet can be registered again
// from its own points.
#ifndef KORVELD_CHECK_POINTS_FILE_H_
#define KORVELD_CHECK_POINTS_FILE_H_

#include <string>
#include <string_view>

#include "check/figures.h"

namespace korveld {

// The text of a sheet's .points file: a first line "#CRS: " and `crs_wkt`
// when a CRS is known (`crs_wkt` not empty), the header
// "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual", and a row per point,
// each line ended by CR LF:
//   mapX, mapY  the map position, shift added;
//   sourceX, sourceY  the pixel position as QGIS counts it, from the
//     image's outer corner with the row negated: under PixelIs::kPoint the
//     table's (0, 0) is the centre of the upper-left pixel, (0.5, -0.5);
//   enable  1;
//   dX, dY, residual  the residual of the world file the check examined,
//     in pixels along the map's x and y, and its length.
// Numbers are the shortest decimals that read back as the same double.
//   point 1 of a sheet at (3456000, 5678000), pixel (0, 0), kPoint ->
//   "3456000,5678000,0.5,-0.5,1,0,0,0"
std::string points_file_text(const SheetCheck& sheet, PixelIs pixel_is,
                             std::string_view crs_wkt);

}  // namespace korveld

#endif  // KORVELD_CHECK_POINTS_FILE_H_

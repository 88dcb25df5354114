/*
 * Writes one sheet as text in a single pass, appending to one string the CRS line if there is one,
 * the header and then a row per point in the order of `sheet.points`.
 */
#include "check/points_file.h"

#include <cmath>

#include "check/number_forms.h"

namespace korveld {

std::string points_file_text(const SheetCheck& sheet, PixelIs pixel_is,
                             std::string_view crs_wkt) {
  // QGIS counts pixels from the image's outer corner.
  const double to_corner = pixel_is == PixelIs::kPoint ? 0.5 : 0.0;
  std::string text;
  if (!crs_wkt.empty()) {
    text += "#CRS: ";
    text += crs_wkt;
    text += "\r\n";
  }
  text += "mapX,mapY,sourceX,sourceY,enable,dX,dY,residual\r\n";
  for (const PointFigures& point : sheet.points) {
    append_shortest_number(text, point.x + sheet.shift_dx);
    text += ',';
    append_shortest_number(text, point.y + sheet.shift_dy);
    text += ',';
    append_shortest_number(text, point.px + to_corner);
    text += ',';
    // The half pixel is added before the sign is turned, so under kPoint row 10 becomes -10.5, not
    // -9.5.
    append_shortest_number(text, -(point.py + to_corner));
    text += ",1,";
    append_shortest_number(text, point.residual_px_x);
    text += ',';
    append_shortest_number(text, point.residual_px_y);
    text += ',';
    append_shortest_number(
        text, std::hypot(point.residual_px_x, point.residual_px_y));
    text += "\r\n";
  }
  return text;
}

}  // namespace korveld

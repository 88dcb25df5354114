/*
 * Turns the records of a finished check into a sheet index: the constructor prepares the
 * conversion to WGS84 once, and write() hands each sheet that has figures to a SheetIndex and then
 * finishes it.
 */
#include "gis/index_records.h"

#include "check/image_service.h"
#include "gis/sheet_index.h"

namespace korveld {

IndexRecords::IndexRecords(const CoordinateSystem& crs, std::string name,
                           std::string image_service)
    : name_(std::move(name)), image_service_(std::move(image_service)) {
  std::string message;
  wgs84_ = Wgs84Positions::from(crs, message);
  // Throwing here means that a constructed object has a conversion, which write() dereferences
  // without a test.
  if (!wgs84_) {
    throw OutputRefused{"--index " + name_ + ": " + message, std::nullopt};
  }
}

void IndexRecords::write(PrintTarget& file,
                         const std::vector<SheetCheck>& sheets) {
  SheetIndex index(*wgs84_, file);
  std::string url;
  for (const SheetCheck& sheet : sheets) {
    if (!sheet.has_figures) continue;
    std::string_view scan = sheet.scan;
    scan.remove_prefix(scan.rfind('/') + 1);  // npos + 1 == 0
    // The buffer is shared by all sheets; uncleared, a sheet without a scan would get the previous
    // URL.
    url.clear();
    if (!scan.empty() && !image_service_.empty()) {
      url = image_service_id(image_service_, sheet.sheet, scan);
    }
    index.add({sheet.sheet, scan, footprint_ring(sheet),
               !sheet.scan.empty() && sheet.status == SheetStatus::kOk, url});
  }
  index.finish();
}

}  // namespace korveld

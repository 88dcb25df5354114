// The sheet index of a check (--index), from its records once every sheet
// is checked: a sheet is available when it is ok and has a scan.
#ifndef KORVELD_GIS_INDEX_RECORDS_H_
#define KORVELD_GIS_INDEX_RECORDS_H_

#include <string>
#include <vector>

#include "check/run.h"
#include "gis/coordinate_system.h"
#include "gis/wgs84_positions.h"

namespace korveld {

class IndexRecords final : public RecordFile {
 public:
  // Refuses (OutputRefused) a CRS that PROJ cannot take to WGS84.
  // `image_service` is the template of the sheets' iiifUrl, "" for none.
  IndexRecords(const CoordinateSystem& crs, std::string name,
               std::string image_service);

  const OutputKind& kind() const override { return kIndexOutput; }
  const std::string& name() const override { return name_; }
  void write(PrintTarget& file, const std::vector<SheetCheck>& sheets) override;

 private:
  std::string name_;
  std::string image_service_;
  std::optional<Wgs84Positions> wgs84_;
};

}  // namespace korveld

#endif  // KORVELD_GIS_INDEX_RECORDS_H_

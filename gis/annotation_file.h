// The annotation page of a batch (--annotations): for every sheet with a
// scan, a IIIF Georeference Annotation of its four control points, their
// pixel positions in the served image and their WGS84 positions through
// PROJ, so that a web viewer places the scan as --fit does.
#ifndef KORVELD_GIS_ANNOTATION_FILE_H_
#define KORVELD_GIS_ANNOTATION_FILE_H_

#include <optional>
#include <string>

#include "conversion/batch_file.h"
#include "gis/coordinate_system.h"
#include "gis/gdal_file_access.h"
#include "gis/georeference_annotation.h"
#include "gis/scan_files.h"
#include "gis/wgs84_positions.h"
#include "runtime/errors.h"

namespace korveld {

// A sheet gets no annotation, and the phrase says why:
//   "no annotation: no scan"                     no .tif or .tiff beside it
//   "no annotation: its folder cannot be listed" so its scan cannot be found
//   "no annotation: K3120001.tif has no size"    GDAL cannot read it as a TIFF
//   "no annotation: inconsistent", "... order", "... inconsistent order",
//   "no annotation: no fit"                      as --fit refuses its points
//   "no annotation: point 4 lies outside the scan"
//   "no annotation: point 4 has no WGS84 position"
// A failed sheet gets none either; its line says why already.
class AnnotationFile final : public BatchFile {
 public:
  // The annotations of the run whose channels are `channels`, whose scans
  // GDAL reads through their file system; `rules` are the sheets'
  // (--pixel-is, --tolerance).
  AnnotationFile(Channels& channels, const CoordinateSystem& crs,
                 const SheetRules& rules, const AnnotationSettings& settings);

  void begin(PrintTarget& file) override;
  std::string add(const ListedSheet& sheet,
                  const SheetOutcome& outcome) override;
  void end() override;
  // 1 when a sheet with a scan has no annotation.
  int status() const override { return left_out_ > 0 ? 1 : 0; }

 private:
  // The annotation of the sheet into `annotation_`, or why it has none.
  std::string make(const ListedSheet& sheet, const SheetOutcome& outcome);

  ScanFiles files_;
  GdalFileAccess gdal_files_;
  const CoordinateSystem& crs_;
  std::optional<Wgs84Positions> wgs84_;
  std::string wgs84_missing_;  // why PROJ has no operation to WGS84
  const SheetRules rules_;
  const AnnotationSettings settings_;
  std::optional<AnnotationPageWriter> page_;
  // The first run-time error that writing the page met: the page is then
  // unfinished, and the run ends with it.
  std::optional<RuntimeError> write_error_;
  int left_out_ = 0;
  // Kept from sheet to sheet.
  std::string service_id_;
  GeoreferenceAnnotation annotation_;
};

}  // namespace korveld

#endif  // KORVELD_GIS_ANNOTATION_FILE_H_

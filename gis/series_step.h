// The files of a batch as a series, after a conversion: the mosaic of its
// sheets (--mosaic), each scan warped north-up into one grid and cut to
// its neatline, and the sheet index (--index, sheet_index.h).
//
// The mosaic FILE.vrt lays the sheets' own warped VRTs side by side; each
// sheet's, NAME.vrt beside the mosaic, names its scan relative to it, so
// that the folders can be moved together. A sheet is in the mosaic when
// its world file was written and it has a scan of bytes that GDAL reads as
// a TIFF; the line of every other says why it is not:
//   "K3120004: not in the mosaic: not written"
//   "K3120005: not in the mosaic: no scan"
// and the end of the run says what the mosaic holds:
//   "series.vrt: 29 sheets, 1 left out, 1189 x 991 cells of 5.05"
#ifndef KORVELD_GIS_SERIES_STEP_H_
#define KORVELD_GIS_SERIES_STEP_H_

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/run_outputs.h"
#include "conversion/batch_step.h"
#include "gis/coordinate_system.h"
#include "gis/gdal_file_access.h"
#include "gis/mosaic_plan.h"
#include "gis/scan_files.h"
#include "gis/sheet_index.h"
#include "gis/wgs84_positions.h"

namespace korveld {

// What a series is asked for; an empty name asks for no such file.
struct SeriesFiles {
  std::string mosaic;         // as given
  double resolution = 0;      // the mosaic's cell size, 0 for the finest
  std::string index;          // as given
  std::string image_service;  // the template of the index's iiifUrl
};

class SeriesStep final : public BatchStep {
 public:
  // The scans of the run whose channels are `channels`, which GDAL reads
  // through their file system.
  SeriesStep(Channels& channels, const CoordinateSystem& crs,
             const SheetRules& rules, SeriesFiles files);
  ~SeriesStep() override;

  // Adds the mosaic and its sheets' files, and the index, to the run's
  // outputs; refuses (OutputRefused) a mosaic whose folder lies above the
  // current one, and an index of a CRS that PROJ cannot take to WGS84.
  void add_outputs(RunOutputs& outputs, Channels& channels);

  void begin(Channels& channels) override;
  void add(Channels& channels, const ListedSheet& sheet,
           const SheetOutcome& outcome) override;
  void finish(Channels& channels) override;
  int status() const override { return left_out_ > 0 ? 1 : 0; }

 private:
  // The mosaic's sheet, or why the sheet is not in it.
  std::optional<MosaicSheet> mosaic_sheet(const ListedSheet& sheet,
                                          const SheetOutcome& outcome,
                                          std::string& why);
  void leave_out(Channels& channels, std::string_view sheet,
                 std::string_view why);
  void add_to_mosaic(Channels& channels, const ListedSheet& sheet,
                     const SheetOutcome& outcome);
  void add_to_index(const ListedSheet& sheet, const SheetOutcome& outcome);
  void finish_mosaic(Channels& channels);

  ScanFiles files_;
  GdalFileAccess gdal_files_;
  const CoordinateSystem& crs_;
  const SheetRules& rules_;
  SeriesFiles asked_;
  const std::string& mosaic_;
  RunOutputs* outputs_ = nullptr;
  std::size_t output_ = 0;        // the mosaic's index among them
  std::size_t index_output_ = 0;  // the index's
  std::optional<Wgs84Positions> wgs84_;
  std::optional<SheetIndex> index_;
  // A write of the index that failed, raised once the sheets are done
  // rather than failing the sheet it came with.
  std::optional<RuntimeError> index_error_;
  std::string folder_;  // the mosaic's host folder: "" or "maps/"
  std::vector<MosaicSheet> sheets_;
  // Each sheet's entry in `sheets_` by its file's name, in capitals.
  std::unordered_map<std::string, std::size_t> by_file_;
  std::vector<std::string> world_files_;  // of `sheets_`, host paths
  int left_out_ = 0;
  std::string scratch_;
};

// The name of a sheet's warped VRT beside the mosaic `mosaic`: the sheet's
// own name without its folder, ".vrt" added.
//   "out/series.vrt", "maps\\S6310101" -> "out/S6310101.vrt"
std::string sheet_file_name(std::string_view mosaic, std::string_view sheet);

// The path from the folder `from` (a host folder, "" or ending in "/") to
// the host file `to`, as a relative path; an absolute `to` as it is.
// Nothing where the path would need the current folder's own name.
//   "out/", "maps/a.tif" -> "../maps/a.tif"    "", "a.tif" -> "a.tif"
//   "../out/", "a.tif" -> nothing
std::optional<std::string> path_from(std::string_view from,
                                     std::string_view to);

}  // namespace korveld

#endif  // KORVELD_GIS_SERIES_STEP_H_

// The per-sheet steps that put korveld's world files in a GIS's view: with
// a conversion, the scan's sidecar gets the map's CRS; with a check, the
// scan is opened as GDAL opens it, and the sheet is placed in the CRS's
// area of use.
#ifndef KORVELD_GIS_SHEET_STEPS_H_
#define KORVELD_GIS_SHEET_STEPS_H_

#include <string>
#include <string_view>
#include <vector>

#include "check/run.h"
#include "conversion/conversion.h"
#include "gis/coordinate_system.h"
#include "gis/gdal_file_access.h"
#include "gis/scan_files.h"

namespace korveld {

// After each converted sheet: the CRS into the sidecar of the sheet's scan,
// and a line on the screen that says what became of it:
//   "K3120001.tif.aux.xml"                  written
//   "K3120001.tif.aux.xml holds the CRS"    it held that CRS already
//   "K3120001: no scan, no sidecar"         no .tif or .tiff beside it
//   "K3120001.tif.aux.xml left as it is, shadowed: its GeoTransform
//    overrides the world file"              (one line)
class SidecarStep final : public SheetStep {
 public:
  // The sidecars of the run whose channels are `channels`.
  SidecarStep(Channels& channels, const CoordinateSystem& crs)
      : files_(channels), crs_(crs) {}

  void run(PrintTarget& screen, std::string_view sheet,
           std::string_view world_file, std::string& file_at_work) override;
  // "1 sidecar left as it was", "2 sidecars left as they were": why the
  // run exits with 1; nothing when none was.
  void end(PrintTarget& screen) override;

  // How many sidecars were left as they were, the world file overridden
  // or the sidecar unreadable.
  int left_count() const { return left_count_; }

 private:
  ScanFiles files_;
  const CoordinateSystem& crs_;
  int left_count_ = 0;
};

// For each checked sheet: `shadowed` when GDAL, opening the sheet's scan
// with its default order of sources, takes the placement from anything
// but the world file korveld writes, or its geotransform lies more than
// the tolerance off that world file's; with a CRS, `outside` when the
// sheet's centre lies outside the CRS's area of use. Fills the sheet's
// scan, scan_width, scan_height and georef_source.
class ScanProbe final : public SheetProbe {
 public:
  // The scans of the run whose channels are `channels`, which GDAL reads
  // through their file system. `crs` may be nullptr: no CRS, no area to be
  // outside of.
  ScanProbe(Channels& channels, const CoordinateSystem* crs, double tolerance)
      : files_(channels),
        gdal_files_(channels.console().file_system(),
                    channels.disk().folders()),
        crs_(crs),
        tolerance_(tolerance) {}

  void probe(std::string_view world_file, const WorldFileValues& written,
             SheetCheck& sheet) override;
  // The files GDAL reads beside a scan (the scan itself is always an
  // input): ".tif.aux.xml", ".tif.ovr", ...
  std::vector<std::string_view> endings_read() const override;

 private:
  // True when GDAL does not place the scan by the world file korveld
  // writes at `world_file`.
  bool shadowed(const std::string& world_file, const std::string& scan,
                const WorldFileValues& written, SheetCheck& sheet);

  // True when a world file of another spelling than `world_file`, one that
  // GDAL takes for `scan` when the folder lists it first, lies beside it.
  bool other_world_file(const std::string& world_file, const std::string& scan);

  ScanFiles files_;
  GdalFileAccess gdal_files_;
  const CoordinateSystem* crs_;
  double tolerance_;
};

// The centre of a sheet with figures: the mean of its four control points'
// map positions, shift added.
MapPoint sheet_centre(const SheetCheck& sheet);

}  // namespace korveld

#endif  // KORVELD_GIS_SHEET_STEPS_H_

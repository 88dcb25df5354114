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

// After each converted sheet: the CRS into the sidecar of each of the
// sheet's scans (every spelling GDAL would open as its scan), read back
// with GDAL once written, and a line on the screen for each that says what
// became of it:
//   "K3120001.tif.aux.xml"                  written, and GDAL reads the CRS
//   "K3120001.tif.aux.xml holds the CRS"    it held that CRS already
//   "K3120001: no scan, no sidecar"         no TIFF NAME.tif or .tiff
//   "K3120001.tif.aux.xml left as it is, shadowed: its GeoTransform
//    overrides the world file"              (one line)
//   "K3120001.tif.aux.xml left as it is: GDAL would not read it, something
//    comes before its <PAMDataset>"         (one line)
//   "K3120001.tif.aux.xml written, but GDAL reads another CRS for the scan"
class SidecarStep final : public SheetStep {
 public:
  // The sidecars of the run whose channels are `channels`, read back by
  // GDAL through their file system.
  SidecarStep(Channels& channels, const CoordinateSystem& crs)
      : files_(channels),
        gdal_files_(channels.console().file_system(),
                    channels.disk().folders()),
        crs_(crs) {}

  void run(PrintTarget& screen, std::string_view sheet,
           std::string_view world_file, std::string& file_at_work) override;
  // "1 sidecar left as it was", "2 sidecars left as they were", "1
  // sidecar written that GDAL does not read": why the run exits with 1;
  // nothing when all is well.
  void end(PrintTarget& screen) override;

  // How many sidecars were left as they were (the world file overridden,
  // the sidecar unreadable or not read by GDAL) or written but not read
  // back with the CRS: the run then exits with 1.
  int left_count() const { return left_count_ + unread_count_; }

 private:
  // The sidecar of the scan at `scan`, and its line.
  void update_sidecar(PrintTarget& screen, const std::string& scan,
                      std::string& file_at_work);

  ScanFiles files_;
  GdalFileAccess gdal_files_;
  const CoordinateSystem& crs_;
  int left_count_ = 0;
  int unread_count_ = 0;
  std::vector<std::string> scans_;
};

// For each checked sheet: `shadowed` when GDAL, opening the sheet's scan
// with its default order of sources, takes the placement from anything
// but the world file korveld writes (as GDAL itself tells, source by
// source), or its geotransform lies more than the tolerance off that world
// file's, or another spelling of the world file lies beside it, which GDAL
// may take instead; with a CRS, `outside` when the sheet's centre lies
// outside the CRS's area of use. Fills the sheet's scan, scan_width,
// scan_height and georef_source (the file GDAL took the placement from).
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

  // True when another spelling of `world_file` ("a1.tfw" for "A1.TFW"),
  // which GDAL takes when the folder lists it first, lies beside it.
  bool other_world_file(const std::string& world_file);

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

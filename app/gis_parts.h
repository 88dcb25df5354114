// The parts of a run that need GDAL: --crs for conversions (the scans'
// sidecars), and in the check the scan as GDAL opens it (shadowed) and the
// CRS's area of use (outside). A build with GDAL has them in its module,
// loaded at the first call that needs it (gis_parts_module.cc); a build
// without has none (gis_parts_absent.cc), and says so where they are asked
// for.
#ifndef KORVELD_APP_GIS_PARTS_H_
#define KORVELD_APP_GIS_PARTS_H_

#include <memory>
#include <string>
#include <string_view>

#include "app/request.h"
#include "check/run.h"
#include "conversion/batch_step.h"
#include "conversion/conversion.h"
#include "runtime/channels.h"
#include "runtime/file_system.h"

namespace korveld {

#if KORVELD_HAVE_GDAL
inline constexpr bool kHasGisParts = true;
#else
inline constexpr bool kHasGisParts = false;
#endif

// What --version shows after the version line, one part a line. The
// module, and the host calls that load it, go through `file_system`, as
// in the two functions below.
std::string gis_parts_text(FileSystem& file_system);

// Takes the --crs value `text` into `request` when GDAL knows the CRS it
// names: its text, its EPSG code for the footprints and its WKT for the
// points files. False when GDAL knows no such CRS, and in a build without
// GDAL.
bool take_gis_crs(FileSystem& file_system, std::string_view text,
                  RunRequest& request);

// The GIS parts of one run, made for what `request` asks.
class GisParts {
 public:
  // The parts of the run whose channels are `channels`.
  GisParts(Channels& channels, const RunRequest& request);
  ~GisParts();

  // The step after each converted sheet, or nullptr when there is none.
  SheetStep* conversion_step();
  // The step of the check for each sheet read, or nullptr.
  SheetProbe* check_probe();
  // The annotation page's writer (--annotations), or nullptr.
  BatchFile* batch_file();
  // The step over a conversion's whole batch (--mosaic), or nullptr, and
  // the adding of its files to the run's outputs.
  BatchStep* batch_step();
  // The sheet index of a check (--index), or nullptr.
  RecordFile* record_file();
  void add_outputs(RunOutputs& outputs, Channels& channels);
  // 1 when a conversion left a sidecar that overrides its world file, else
  // 0.
  int conversion_status() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace korveld

#endif  // KORVELD_APP_GIS_PARTS_H_

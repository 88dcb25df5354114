// The GDAL side of the GIS parts, as one table of entries. A build with
// GDAL puts it in a loadable module (korveld-gdal.so), so that only the
// runs that need GDAL load it and its libraries; the tests link it in.
#ifndef KORVELD_APP_GIS_MODULE_H_
#define KORVELD_APP_GIS_MODULE_H_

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

// The GIS parts of one run, as GisModule::make_parts makes them.
class GisRunParts {
 public:
  virtual ~GisRunParts() = default;
  // The step after each converted sheet, or nullptr when there is none.
  virtual SheetStep* conversion_step() = 0;
  // The step of the check for each sheet read, or nullptr.
  virtual SheetProbe* check_probe() = 0;
  // The annotation page's writer (--annotations), or nullptr.
  virtual BatchFile* batch_file() = 0;
  // The step over a conversion's whole batch (--mosaic), or nullptr; its
  // files are added to `outputs` by add_outputs().
  virtual BatchStep* batch_step() = 0;
  // The sheet index of a check (--index), or nullptr.
  virtual RecordFile* record_file() = 0;
  virtual void add_outputs(RunOutputs& outputs, Channels& channels) = 0;
  // 1 when a conversion left a sidecar that overrides its world file.
  virtual int conversion_status() const = 0;
};

// What the module offers; see app/gis_parts.h for each entry.
class GisModule {
 public:
  virtual std::string parts_text() const = 0;
  virtual bool take_crs(std::string_view text, RunRequest& request) const = 0;
  // The parts of the run whose channels are `channels`: every file they
  // read or write goes through them, their folder index and their file
  // system.
  virtual std::unique_ptr<GisRunParts> make_parts(
      Channels& channels, const RunRequest& request) const = 0;

 protected:
  ~GisModule() = default;
};

// The module's exported entries, by these names: the build of the program
// it belongs to ("1.2.0-3f9c0e1a2b4d5c6e"), which is asked first and must
// be the program's own, for C++ types cross the boundary; then the module.
inline constexpr char kGisModuleBuildEntry[] = "korveld_gis_module_build";
using GisModuleBuildEntry = const char* (*)();
inline constexpr char kGisModuleEntry[] = "korveld_gis_module";
using GisModuleEntry = const GisModule* (*)();

// The module as this program has it: loaded at the first call, through
// `file_system`'s host calls, or linked in. nullptr when it cannot be had,
// with the reason in `why` ("korveld-gdal.so: cannot open shared object
// file"), which the first call also tells on standard error; later calls
// give the same.
const GisModule* find_gis_module(FileSystem& file_system, std::string& why);

}  // namespace korveld

#endif  // KORVELD_APP_GIS_MODULE_H_

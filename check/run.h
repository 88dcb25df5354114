// The check of a whole batch: every listed sheet passed as a conversion
// passes it, with its world file on trial, checked, and shown on the
// screen with a line of its own; no world file is written.
#ifndef KORVELD_CHECK_RUN_H_
#define KORVELD_CHECK_RUN_H_

#include <string>
#include <vector>

#include "check/figures.h"
#include "check/report.h"
#include "check/run_outputs.h"
#include "conversion/sheet_pass.h"
#include "runtime/channels.h"

namespace korveld {

// The check's output files.
inline constexpr OutputKind kReportOutput{"--report", {".csv", ".json"}};
inline constexpr OutputKind kFootprintsOutput{"--footprints",
                                              {".geojson", ".json"}};
inline constexpr OutputKind kOverviewOutput{"--overview", {".svg", ""}};
// The annotation page of the sheets' scans, a conversion's output too.
inline constexpr OutputKind kAnnotationsOutput{"--annotations", {".json", ""}};
// The files of a batch as a series, which the GIS parts write: the mosaic
// of a conversion and the sheet index of a conversion or a check.
inline constexpr OutputKind kMosaicOutput{"--mosaic", {".vrt", ""}};
inline constexpr OutputKind kIndexOutput{"--index", {".geojson", ".json"}};

// A step the check adds to every sheet it could read, such as a look at
// what a GIS makes of the sheet's scan. Given the host path of the world
// file a conversion writes and its values, it may fill fields of `sheet`
// and raise flags; a sheet it flags is flagged.
class SheetProbe {
 public:
  virtual ~SheetProbe() = default;
  virtual void probe(std::string_view world_file,
                     const WorldFileValues& written, SheetCheck& sheet) = 0;
  // The endings of the files it reads beside a sheet, each after the
  // sheet's name (".tif"): inputs of the run, which no output may replace.
  virtual std::vector<std::string_view> endings_read() const = 0;
};

// The check's own outputs. File names follow the rules of every other
// file name of the run; an empty one means the file is not wanted.
struct CheckSettings {
  bool points = false;  // NAME.points beside each flagged sheet's table
  // The CRS as WKT, for the first line of the .points files: the one --crs
  // names in a build with GDAL; empty when no CRS is known.
  std::string crs_wkt;
  std::string report;      // ".csv" or ".json"
  std::string footprints;  // GeoJSON
  std::string epsg_code;   // "31467" for EPSG:31467
  // The CRS's name in UTF-8, for the overview's legend: "DHDN / 3-degree
  // Gauss-Kruger zone 3"; empty where it is not known.
  std::string crs_name;
  std::string overview;  // SVG
  // JSON, written sheet by sheet by the check's BatchFile.
  std::string annotations;
  // The format that `report`'s name asks for, as the options found it.
  ReportFormat report_format = ReportFormat::kCsv;
};

// A file of the whole batch that a part above the check writes from the
// check's records, once the last sheet is checked and flagged: the sheet
// index (--index).
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  virtual const OutputKind& kind() const = 0;
  virtual const std::string& name() const = 0;
  // Writes the whole file to `file`.
  virtual void write(PrintTarget& file,
                     const std::vector<SheetCheck>& sheets) = 0;
};

// The world file's values as a conversion writes them and a GIS reads
// them: the older form as printed, read back from its text (`text` is
// scratch space); the fit's values; NaN where the points allow no fit.
WorldFileValues written_values(const SheetOutcome& outcome,
                               const SheetRules& rules, std::string& text);

// Asks for the list file (or takes `typed_answer`), reads shift.txt, and
// checks every listed sheet, however many, as a conversion by `rules`
// would make its world file. A sheet that cannot be read is recorded as
// failed and the check goes on; an error before the first sheet ends the
// run. The screen shows a line per sheet as it is checked, then the counts:
//   "K3120001  ok       max 0.00 px  rotation 0.000 deg"
//   "K3120004  flagged  max 14.70 px  rotation 0.000 deg  residual origin"
//   "K3120005  flagged  max 9.12 px  rotation 0.010 deg  inconsistent"
//     followed by "  point 4?" when one point explains the disagreement
//   "K3120006  flagged  max 0.00 px  rotation 0.000 deg  shift  kept the
//    shift of K312" (one line): its name matched no key of shift.txt
//   "K3120009  failed   53 File not found: K3120009.tab"
//   "3 sheets: 1 ok, 1 flagged, 1 failed"
// `probe`, when not nullptr, is added to every sheet read. The files asked
// for are guarded and opened before the first sheet (a refusal throws
// OutputRefused), and written and renamed together after the last; the
// annotations are written by `batch` after each sheet read, and a sheet
// without its part has the phrase that says why at the end of its line:
//   "K3120001  ok       max 0.00 px  rotation 0.000 deg  no annotation: no
//    scan" (one line)
// Only the report, footprints and overview keep a record per sheet.
// Returns 0 when every sheet is ok (or there is none) and `batch` holds
// every sheet it could, else 1.
int run_check(Channels& channels, const std::string* typed_answer,
              const SheetRules& rules, const CheckSettings& settings,
              SheetProbe* probe = nullptr, BatchFile* batch = nullptr,
              RecordFile* records = nullptr);

// The records of every listed sheet, with the screen's lines but without
// the files of the whole batch. With `outputs`, they are opened
// (RunOutputs::open_all) once the list's name is known, before the first
// sheet; `batch`, when it and `outputs` are not nullptr, writes its file,
// output `batch_output`, as the sheets are read.
std::vector<SheetCheck> check_sheets(
    Channels& channels, const std::string* typed_answer,
    const SheetRules& rules, const CheckSettings& settings,
    SheetProbe* probe = nullptr, RunOutputs* outputs = nullptr,
    BatchFile* batch = nullptr, std::size_t batch_output = 0);

}  // namespace korveld

#endif  // KORVELD_CHECK_RUN_H_

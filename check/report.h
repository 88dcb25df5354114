// The report of a checked batch: one record per sheet, as CSV or JSON.
//
// The field names are fixed, for batch scripts to rely on: sheet, status,
// error, error_text, flags, pixel_size_x, pixel_size_y, origin_x,
// origin_y, rms_px, max_residual_px, fit_rotation_deg, fit_scale_x,
// fit_scale_y, fit_max_residual_px, then for k = 1 to 4 x_k, y_k, px_k,
// py_k, residual_x_k, residual_y_k, then scan, scan_width, scan_height,
// georef_source (the scan a GIS opens and where it takes its placement
// from), suspect_point (1 to 4), and shift_key, shift_dx, shift_dy (the
// shift.txt key whose shift the sheet got, its own or kept from the sheet
// before, and the shift itself, given for every sheet). Numbers are written
// with a '.' and the fewest digits that read back as the same double, -0 as 0.
// A value that a sheet does not have (every figure of a failed sheet, the error
// of a sheet that did not fail, a fit the points do not allow, a figure too
// large for a double, a scan not found, no suspect point, no key) is empty in
// CSV and null in JSON. Names are written in UTF-8, their bytes above 7Fh taken
// in code page 437 (dos_text.h).
#ifndef KORVELD_CHECK_REPORT_H_
#define KORVELD_CHECK_REPORT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/figures.h"
#include "check/json_writer.h"

namespace korveld {

enum class ReportFormat { kCsv, kJson };

// The format that a report file's name asks for: ".csv" or ".json" in any
// letter case; nothing for any other name.
std::optional<ReportFormat> report_format(std::string_view file_name);

// Writes the record of one sheet as a JSON object, its fields in the order
// above; the flags are a list of names.
void write_record_json(JsonWriter& json, const SheetCheck& sheet);

// A header line and a line per sheet, CR LF line ends, fields quoted where
// they hold a comma, a quote or a line end; the flags joined with ';'.
// Every line has the same number of fields.
//   "sheet,status,error,error_text,flags,pixel_size_x,..."
//   "K3120001,ok,,,,1.25,1.25,3456782,5678914,0,0,0,1.25,1.25,0,..."
std::string report_csv(const std::vector<SheetCheck>& sheets);

// A JSON list of the records, two-space indented, ending in a line end.
std::string report_json(const std::vector<SheetCheck>& sheets);

}  // namespace korveld

#endif  // KORVELD_CHECK_REPORT_H_

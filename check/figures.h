// Checking a batch: what a sheet's four control points say about the world
// file that a conversion writes for it.
//
// Every figure is computed in double precision from the control points as
// stored (singles), with the sheet's shift added to every map position, and
// from the world file's six values read back from its printed text, as a
// GIS reads them.
#ifndef KORVELD_CHECK_FIGURES_H_
#define KORVELD_CHECK_FIGURES_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/affine_fit.h"
#include "conversion/conversion.h"

namespace korveld {

// The flags of a checked sheet, in the order they are listed.
enum class CheckFlag {
  kResidual,      // max_residual_px > tolerance
  kInconsistent,  // fit_max_residual_px > tolerance, or no fit possible
  kRotated,       // the fitted rotation moves a point by > tolerance
  kOrigin,        // point 1's pixel position is not near (0, 0)
  kOrder,         // A <= 0, E >= 0, the ring 1-3-4-2 crosses itself, or
                  // the fit maps it (nearly) onto a line: no inverse
  kChanged,       // the world file on disk holds other values
  kShadowed,      // a GIS takes the scan's placement from elsewhere
  kOutside,       // the sheet's centre lies outside the CRS's area of use
  kShift,         // it matched no key and kept a shift other than (0, 0)
  kOverlap,       // its neatline overlaps another sheet's (overlaps.h)
  kFailed,        // the sheet could not be read
};
inline constexpr int kCheckFlagCount = 11;

// "residual", "inconsistent", "rotated", "origin", "order", "changed",
// "shadowed", "outside", "shift", "failed".
std::string_view flag_name(CheckFlag flag);

// The names of the raised flags (bit 1 << CheckFlag each), in the order of
// CheckFlag, joined by `separator`: residual and origin with ";" give
// "residual;origin"; no flag gives "".
std::string flag_names(unsigned flags, std::string_view separator);

enum class SheetStatus { kOk, kFlagged, kFailed };

// "ok", "flagged", "failed".
std::string_view status_name(SheetStatus status);

// The six values of a world file's text, each line read as a GIS reads it
// (" 123456.50" -> 123456.5, " .25 " -> 0.25, " 1E-08 " -> 1e-08).
// Nothing when a line is missing or does not hold a number alone.
std::optional<WorldFileValues> read_world_file_values(std::string_view text);

// One control point of a checked sheet.
struct PointFigures {
  double x = 0;  // map position as read, without the shift
  double y = 0;
  double px = 0;  // pixel position
  double py = 0;
  // C + A*px + B*py - (x + dx) and F + D*px + E*py - (y + dy), in map
  // units, px and py taken as the world file's pixel positions.
  double residual_x = 0;
  double residual_y = 0;
  // The same in pixels: residual_x over the map length of a column step,
  // residual_y over that of a row step.
  double residual_px_x = 0;
  double residual_px_y = 0;
};

// A record of the check of one sheet. A failed sheet has only its name,
// status, error, error file and flags; every figure of it is left unset.
struct SheetCheck {
  std::string sheet;
  SheetStatus status = SheetStatus::kOk;
  int error = 0;           // the run-time error of a failed sheet, else 0
  std::string error_file;  // the sheet's file that error concerns, if any
  unsigned flags = 0;      // bit (1 << CheckFlag) for each flag raised
  bool has_figures = false;

  double shift_dx = 0;  // the shift added to the map positions
  double shift_dy = 0;
  // The key of shift.txt's row that the shift comes from, the sheet's own
  // or kept from an earlier sheet (flag `shift`); empty when none.
  std::string shift_key;
  // The world file as printed, read back.
  double pixel_size_x = 0;     // A
  double pixel_size_y = 0;     // -E
  double origin_x = 0;         // C
  double origin_y = 0;         // F
  double column_rotation = 0;  // D: the map y step along a row of pixels
  double row_rotation = 0;     // B: the map x step down a column of pixels
  double rms_px = 0;
  double max_residual_px = 0;
  // The affine fit; all four NaN when the points allow no fit.
  double fit_rotation_deg = 0;
  double fit_scale_x = 0;
  double fit_scale_y = 0;
  double fit_max_residual_px = 0;
  std::array<PointFigures, 4> points{};

  // The scan a GIS opens for the sheet: its file name (empty when there is
  // none or it was not looked for), its size in pixels, and the file the
  // GIS takes the scan's placement from (empty when unknown).
  std::string scan;
  int scan_width = 0;
  int scan_height = 0;
  std::string georef_source;
  // On a sheet whose points disagree (`inconsistent`), the point (1 to 4)
  // whose removal leaves the other three consistent while it lies off
  // their fit; 0 when no single point explains it, and on every other
  // sheet, where noise alone could single a point out.
  int suspect_point = 0;
  // The sheets whose neatlines this one's overlaps (flag `overlap`), in
  // the order of the list.
  std::vector<std::string> overlaps;

  bool has(CheckFlag flag) const {
    return (flags >> static_cast<int>(flag) & 1u) != 0;
  }
};

// The check of one sheet whose registration line was read: `points` as
// stored, `shift` the sheet's shift, `written` the world file's values as a
// conversion writes them, `on_disk` the text of the world file already
// there (nullptr when there is none; one whose values cannot be read counts
// as changed). Under `rules.pixel_is` kArea the world file's pixel (0, 0)
// lies at the table's (0.5, 0.5); a fitted world file (`rules.fit`) holds
// the scan's rotation and origin, so neither `rotated` nor `origin` is
// raised.
SheetCheck check_sheet(std::string_view sheet,
                       const std::array<ControlPoint, 4>& points, Shift shift,
                       const WorldFileValues& written,
                       const std::string* on_disk, const SheetRules& rules);

// The footprint of a sheet with figures: the map positions of its points
// 1, 3, 4 and 2 (upper left, upper right, lower right, lower left), shift
// added; the ring closes back to the first.
std::array<MapPoint, 4> footprint_ring(const SheetCheck& sheet);

// Notes on `record` the shift that the walk gave the sheet: its values and
// key, and the flag `shift` when the sheet matched no key and so kept a
// shift other than (0, 0) from the sheet before it. A sheet before any
// match has (0, 0), the plain case of a series without shifts.
void note_shift(SheetCheck& record, Shift shift, std::string_view key,
                bool matched);

// The record of a sheet that could not be read: its error number, status
// failed and the flag failed.
SheetCheck failed_sheet(std::string_view sheet, int error);

}  // namespace korveld

#endif  // KORVELD_CHECK_FIGURES_H_

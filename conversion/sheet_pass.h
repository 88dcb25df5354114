// A sheet's pass: its file steps in the one order that a conversion, one
// that keeps going or fits, and a check all make. The world file is either
// written or opened on trial; on trial every step that can fail is made
// and nothing is written, so that a check fails a sheet exactly where a
// conversion would, with the same error and file.
//
//   older form: open table, open world file, read, compute, write,
//               close table, [step], close world file
//   fitted:     open table, read, fit, close table, decide; if the fit is
//               accepted: open world file, write, [step], close world file
#ifndef KORVELD_CONVERSION_SHEET_PASS_H_
#define KORVELD_CONVERSION_SHEET_PASS_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/affine_fit.h"
#include "conversion/conversion.h"
#include "conversion/sheet_loop.h"

namespace korveld {

// The reasons a fitted world file is refused, by the names of the check's
// flags that say the same.
inline constexpr std::string_view kInconsistentReason = "inconsistent";
inline constexpr std::string_view kOrderReason = "order";

// True when a world file's values put the points out of order: A <= 0,
// E >= 0, the ring 1 -> 3 -> 4 -> 2 crosses itself on the map or in the
// pixels, or the values cannot be inverted (can_be_inverted()). A NaN
// value is out of order.
bool out_of_order(const WorldFileValues& values, const FitPositions& positions);

// A sheet's fit, and whether a conversion writes it as the world file.
struct FittedSheet {
  // The fit's world file; nothing when the points allow no fit.
  std::optional<WorldFileValues> values;
  double max_residual_px = 0;    // of the fit; NaN without one
  bool no_fit = false;           // pixel positions on one line, or overflow
  bool points_disagree = false;  // max_residual_px > tolerance: inconsistent
  bool out_of_order = false;     // out_of_order() of its values: order

  // The rule that accepts a fit: there is one, its points agree within the
  // tolerance, and they are in order.
  bool accepted() const {
    return values.has_value() && !points_disagree && !out_of_order;
  }
};

// Fits the sheet's points (shift added) and judges the fit by `rules`.
FittedSheet fit_sheet(const std::array<ControlPoint, 4>& points, Shift shift,
                      const SheetRules& rules);

// "K3120004  not written  fit max 3.21 px  inconsistent": a refused fit's
// line, in the form of the check's lines, its reasons by their names; its
// figure shows, with as many places as it takes, why it is above
// `tolerance`.
std::string not_written_line(std::string_view sheet, const FittedSheet& fitted,
                             double tolerance);

// How a pass uses the sheet's world file.
enum class WorldFileUse {
  kWrite,  // written under a temporary, replacing the earlier one at close
  kTrial,  // opened on trial only (OutputUse::kTrial): nothing is written
};

// What became of a sheet's world file.
enum class WorldFileFate {
  kWritten,     // written (on trial: it could be)
  kNotWritten,  // its fit was refused; the sheet keeps its earlier one
  kFailed,      // a run-time error failed the sheet
};

// What a pass made of one sheet: everything a line of the run, a check's
// figures or a file of the whole batch needs of it. Valid until the next
// sheet's pass, as its name is the walk's.
struct SheetOutcome {
  std::string_view sheet;  // its name, as listed
  Shift shift;
  std::array<ControlPoint, 4> points{};  // as read, without the shift
  // The older form's values, when the world file is not fitted.
  GeoReference reference;
  // The fit and its judgement, when the world file is fitted.
  FittedSheet fitted;
  WorldFileFate world_file = WorldFileFate::kFailed;
  // On trial, when the world file would replace one there now.
  bool replaces_existing = false;
  // A failed sheet's run-time error and the file it concerns ("" if none).
  int error = 0;
  std::string_view error_file;

  // The map and pixel positions of the four points, shift added.
  FitPositions positions() const { return fit_positions(points, shift); }
};

// Makes the file steps (see the top of this file) of a sheet whose files
// are named (name_files()), by `rules`; `after` is added to a world file that
// is written, before it replaces the earlier one (never on trial). Fills
// `outcome` as it goes and raises the sheet's run-time error; the walk
// abandons its channels. `line` is scratch space kept by the caller.
void pass_sheet(Channels& channels, ListedSheet& sheet, const SheetRules& rules,
                WorldFileUse use, SheetStep* after, std::string& line,
                SheetOutcome& outcome);

// The outcome of a sheet that failed with `error`, as the walk hands it to
// the visitor.
void fail_outcome(const ListedSheet& sheet, const RuntimeError& error,
                  SheetOutcome& outcome);

}  // namespace korveld

#endif  // KORVELD_CONVERSION_SHEET_PASS_H_

/*
 * Takes one sheet from its registration line to its world file, either straight from the control
 * points or through a fit that can be refused. pass_sheet() records its progress in an outcome the
 * conversion reuses from sheet to sheet. A run-time error leaves it midway; where the run goes on,
 * fail_outcome() then completes the record, naming the file that at_work points to.
 */
#include "conversion/sheet_pass.h"

#include <cmath>

#include "conversion/judged_figure.h"
#include "runtime/text_input.h"

namespace korveld {
namespace {

// Adds the step `after`, if any, to a world file that is written but not
// yet complete, so that a step that fails leaves the sheet's earlier world
// file, as any failed sheet does.
void run_step(Channels& channels, ListedSheet& sheet, SheetStep* after) {
  if (after == nullptr) return;
  sheet.at_work = SheetFile::kBeside;
  after->run(channels.screen(), sheet.name, sheet.resolved.world_file,
             sheet.files.beside);
}

OutputUse output_use(WorldFileUse use) {
  return use == WorldFileUse::kWrite ? OutputUse::kWrite : OutputUse::kTrial;
}

}  // namespace

// The negated comparisons count a zero or a NaN as out of order too.
bool out_of_order(const WorldFileValues& values,
                  const FitPositions& positions) {
  return !(values[0] > 0) || !(values[3] < 0) ||
         ring_crosses_itself(positions) || !can_be_inverted(values);
}

FittedSheet fit_sheet(const std::array<ControlPoint, 4>& points, Shift shift,
                      const SheetRules& rules) {
  FittedSheet sheet;
  FitPositions positions = fit_positions(points, shift);
  std::optional<AffineFit> fit = fit_affine(positions);
  // Positions and products of singles stay far inside the range of
  // doubles, so a fit that was formed is finite.
  if (!fit) {
    sheet.no_fit = true;
    sheet.max_residual_px = NAN;
    return sheet;
  }
  sheet.values = fitted_world_file(*fit, rules.pixel_is);
  sheet.max_residual_px = fit_max_residual_px(*fit, positions);
  // A residual equal to the tolerance still agrees, 0.5 against 0.5; a NaN does not.
  sheet.points_disagree = !(sheet.max_residual_px <= rules.tolerance);
  sheet.out_of_order = out_of_order(*sheet.values, positions);
  return sheet;
}

std::string not_written_line(std::string_view sheet, const FittedSheet& fitted,
                             double tolerance) {
  std::string line(sheet);
  line += "  ";
  // "K312" and its two spaces take 6 columns and are padded to 10; a name of 8 or more keeps just
  // the two spaces.
  if (line.size() < 10) line.resize(10, ' ');
  line += "not written  ";
  if (fitted.no_fit) {
    line += "no fit  ";
    line += kInconsistentReason;
    return line;
  }
  line += "fit max ";
  append_judged_figure(line, fitted.max_residual_px, 2, tolerance);
  line += " px ";
  if (fitted.points_disagree) {
    line += ' ';
    line += kInconsistentReason;
  }
  if (fitted.out_of_order) {
    line += ' ';
    line += kOrderReason;
  }
  return line;
}

void pass_sheet(Channels& channels, ListedSheet& sheet, const SheetRules& rules,
                WorldFileUse use, SheetStep* after, std::string& line,
                SheetOutcome& outcome) {
  outcome.sheet = sheet.name;
  outcome.shift = sheet.shift;
  // Stands until the last line, so an error on the way cannot leave the earlier sheet's fate in
  // place.
  outcome.world_file = WorldFileFate::kFailed;
  outcome.replaces_existing = false;
  outcome.error = 0;
  outcome.error_file = {};

  open_registration_table(channels, sheet);
  // With a fit the world file waits until the fit is accepted, so a refused sheet never has it
  // opened.
  if (!rules.fit) open_world_file(channels, sheet, output_use(use));
  // open_world_file() moved at_work to the world file; an error in reading the line belongs to the
  // table.
  sheet.at_work = SheetFile::kRegistrationTable;
  outcome.points = read_control_points(
      read_line_view(channels.select_input(kRegistrationChannel), line));
  if (rules.fit) {
    outcome.fitted = fit_sheet(outcome.points, sheet.shift, rules);
    channels.close_channel(kRegistrationChannel);
    if (!outcome.fitted.accepted()) {
      outcome.world_file = WorldFileFate::kNotWritten;
      return;
    }
    open_world_file(channels, sheet, output_use(use));
    print_fitted_world_file(channels.select_output(kWorldFileChannel),
                            *outcome.fitted.values);
  } else {
    outcome.reference = compute_georeference(outcome.points, sheet.shift);
    sheet.at_work = SheetFile::kWorldFile;
    write_world_file(channels, kWorldFileChannel, outcome.reference);
    channels.close_channel(kRegistrationChannel);
  }
  // A trial skips the step, and end_trial() tells whether a file would be replaced.
  if (use == WorldFileUse::kTrial) {
    outcome.replaces_existing = channels.end_trial(kWorldFileChannel);
  } else {
    run_step(channels, sheet, after);
    channels.close_channel(kWorldFileChannel);
  }
  outcome.world_file = WorldFileFate::kWritten;
}

// The conversion's visit() can fail before pass_sheet(), as when name_files() refuses a long name;
// the outcome then still holds the earlier sheet's name and shift, so both are set again here.
void fail_outcome(const ListedSheet& sheet, const RuntimeError& error,
                  SheetOutcome& outcome) {
  outcome.sheet = sheet.name;
  outcome.shift = sheet.shift;
  outcome.world_file = WorldFileFate::kFailed;
  outcome.replaces_existing = false;
  outcome.error = error.number();
  outcome.error_file = sheet.file_at_work();
}

}  // namespace korveld

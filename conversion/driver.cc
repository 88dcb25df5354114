#include "conversion/affine_fit.h"
#include "conversion/conversion.h"
#include "conversion/judged_figure.h"
#include "conversion/sheet_loop.h"
#include "runtime/errors.h"
#include "runtime/print.h"
#include "runtime/strings.h"
#include "runtime/text_input.h"

namespace korveld {
namespace {

// "K3120004  not written  fit max 3.21 px  inconsistent", in the form of
// the check's lines: the sheet, what became of it, the figure and the
// reasons by the names of the check's flags.
std::string not_written_line(const std::string& sheet,
                             const FittedSheet& fitted, double tolerance) {
  std::string line = sheet;
  line += "  ";
  if (line.size() < 10) line.resize(10, ' ');
  line += "not written  ";
  if (fitted.no_fit) {
    line += "no fit  inconsistent";
    return line;
  }
  line += "fit max ";
  append_judged_figure(line, fitted.max_residual_px, 2, tolerance);
  line += " px ";
  if (fitted.points_disagree) line += " inconsistent";
  if (fitted.out_of_order) line += " order";
  return line;
}

// Runs the step `after`, if any, on a sheet whose world file is written
// but not yet complete, so that a step that fails leaves the sheet's
// earlier world file, as any failed sheet does.
void run_step(Channels& channels, ListedSheet& sheet, SheetStep* after) {
  if (after == nullptr) return;
  sheet.at_work = SheetFile::kBeside;
  after->run(channels.screen(), sheet.name, sheet.resolved.world_file,
             sheet.files.beside);
}

// Opens the sheet's registration table and world file, reads the one and
// writes the other, adds the step `after`, and closes both.
void convert_sheet(Channels& channels, ListedSheet& sheet, SheetStep* after,
                   std::string& line) {
  open_registration_table(channels, sheet);
  open_world_file(channels, sheet, OutputUse::kWrite);
  sheet.at_work = SheetFile::kRegistrationTable;
  GeoReference reference =
      read_registration(channels, kRegistrationChannel, sheet.shift, line);
  sheet.at_work = SheetFile::kWorldFile;
  write_world_file(channels, kWorldFileChannel, reference);
  channels.close_channel(kRegistrationChannel);
  run_step(channels, sheet, after);
  channels.close_channel(kWorldFileChannel);
}

// Opens the sheet's registration table, reads it and fits its points; when
// the fit may be written, writes it as the sheet's world file. Returns the
// line that says why it was not written, or "" when it was.
std::string convert_sheet_by_fit(Channels& channels, ListedSheet& sheet,
                                 const FitRules& rules, SheetStep* after,
                                 std::string& line) {
  open_registration_table(channels, sheet);
  sheet.at_work = SheetFile::kRegistrationTable;
  read_line(channels.select_input(kRegistrationChannel), line);
  FittedSheet fitted = fit_sheet(read_control_points(line), sheet.shift,
                                 rules.pixel_is, rules.tolerance);
  channels.close_channel(kRegistrationChannel);
  if (!fitted.values) {
    return not_written_line(sheet.name, fitted, rules.tolerance);
  }
  open_world_file(channels, sheet, OutputUse::kWrite);
  print_fitted_world_file(channels.select_output(kWorldFileChannel),
                          *fitted.values);
  run_step(channels, sheet, after);
  channels.close_channel(kWorldFileChannel);
  return "";
}

// "6 sheets converted, 1 failed:" and a line per failed sheet, naming the
// file it failed on: "  K3130017  53 File not found: K3130017.tab"; with
// fitted world files the count of those not written comes second, and a
// line for each of them last.
void print_summary(PrintTarget& screen, const ConversionTally& tally,
                   bool fitted) {
  std::string line = std::to_string(tally.converted);
  line += tally.converted == 1 ? " sheet converted, " : " sheets converted, ";
  if (fitted) {
    line += std::to_string(tally.not_written.size());
    line += " not written, ";
  }
  line += std::to_string(tally.failed.size());
  line += " failed";
  if (!tally.failed.empty() || !tally.not_written.empty()) line += ':';
  print_text(screen, line, Separator::kEndOfStatement);
  for (const FailedSheet& failed : tally.failed) {
    line = "  ";
    line += failed.sheet;
    line += "  ";
    line += std::to_string(failed.error);
    line += ' ';
    line += error_text(failed.error);
    append_failed_file(line, failed.file);
    print_text(screen, line, Separator::kEndOfStatement);
  }
  for (const KeptSheet& kept : tally.not_written) {
    print_text(screen, "  " + kept.line, Separator::kEndOfStatement);
  }
}

// Each sheet: its name and its two files on the screen, then its
// conversion; when the run keeps going, a failed sheet gets its error
// report and the run goes on.
class Conversion final : public SheetVisitor {
 public:
  Conversion(Channels& channels, const ConversionRules& rules,
             ConversionTally& tally)
      : channels_(channels), rules_(rules), tally_(tally) {}

  void visit(ListedSheet& sheet) override {
    PrintTarget& screen = channels_.screen();
    print_text(screen, sheet.name, Separator::kEndOfStatement);
    name_files(sheet);
    print_text(screen, sheet.files.registration_table,
               Separator::kEndOfStatement);
    // The screen shows ".tfw"; the file is created as ".TFW".
    print_text(screen, sheet.files.world_file_shown,
               Separator::kEndOfStatement);
    if (!rules_.fit) {
      convert_sheet(channels_, sheet, rules_.after, line_);
      ++tally_.converted;
      return;
    }
    std::string why = convert_sheet_by_fit(channels_, sheet, *rules_.fit,
                                           rules_.after, line_);
    if (why.empty()) {
      ++tally_.converted;
      return;
    }
    print_text(screen, why, Separator::kEndOfStatement);
    tally_.not_written.push_back({std::move(why)});
  }

  void failed(const ListedSheet& sheet, const RuntimeError& error) override {
    // The report of the error, as when it ends a run, and on to the next.
    print_text(channels_.screen(), error_report(error), Separator::kContinue);
    tally_.failed.push_back(
        {sheet.name, error.number(), std::string(sheet.file_at_work())});
  }

 private:
  Channels& channels_;
  const ConversionRules& rules_;
  ConversionTally& tally_;
  std::string line_;  // the registration line, kept from sheet to sheet
};

}  // namespace

ConversionTally run_conversion(Channels& channels,
                               const std::string* typed_answer,
                               const ConversionRules& rules) {
  ConversionTally tally;
  Conversion conversion(channels, rules, tally);
  WalkRules walk;
  walk.failures =
      rules.keep_going ? SheetFailure::kRecorded : SheetFailure::kEndsTheRun;
  if (rules.keep_going || rules.fit) walk.names = ListNames::kEvery;
  tally.names_left =
      for_each_listed_sheet(channels, typed_answer, walk, conversion);
  if (rules.keep_going || rules.fit) {
    print_summary(channels.screen(), tally, rules.fit.has_value());
  }
  if (rules.after != nullptr) rules.after->end(channels.screen());
  return tally;
}

}  // namespace korveld

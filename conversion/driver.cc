#include "conversion/conversion.h"
#include "conversion/sheet_loop.h"
#include "runtime/errors.h"
#include "runtime/print.h"
#include "runtime/strings.h"

namespace korveld {
namespace {

// Opens the sheet's registration table and world file, reads the one and
// writes the other, adds the step `after` if any, and closes both.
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
  // Before the world file is complete, so that a step that fails leaves
  // the sheet's earlier world file, as any failed sheet does.
  if (after != nullptr) {
    sheet.at_work = SheetFile::kNone;
    after->run(channels.screen(), sheet.name, sheet.resolved.world_file);
  }
  channels.close_channel(kWorldFileChannel);
}

// "6 sheets converted, 1 failed:" and a line per failed sheet, naming the
// file it failed on: "  K3130017  53 File not found: K3130017.tab".
void print_summary(PrintTarget& screen, const ConversionTally& tally) {
  std::string line = std::to_string(tally.converted);
  line += tally.converted == 1 ? " sheet converted, " : " sheets converted, ";
  line += std::to_string(tally.failed.size());
  line += " failed";
  if (!tally.failed.empty()) line += ':';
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
}

// Each sheet: its name and its two files on the screen, then its
// conversion; with a tally, a failed sheet gets its error report and the
// run goes on.
class Conversion final : public SheetVisitor {
 public:
  Conversion(Channels& channels, ConversionTally* tally, SheetStep* after)
      : channels_(channels), tally_(tally), after_(after) {}

  void visit(ListedSheet& sheet) override {
    PrintTarget& screen = channels_.screen();
    print_text(screen, sheet.name, Separator::kEndOfStatement);
    name_files(sheet);
    print_text(screen, sheet.files.registration_table,
               Separator::kEndOfStatement);
    // The screen shows ".tfw"; the file is created as ".TFW".
    print_text(screen, sheet.files.world_file_shown,
               Separator::kEndOfStatement);
    convert_sheet(channels_, sheet, after_, line_);
    if (tally_ != nullptr) ++tally_->converted;
  }

  void failed(const ListedSheet& sheet, const RuntimeError& error) override {
    // The report of the error, as when it ends a run, and on to the next.
    print_text(channels_.screen(), error_report(error), Separator::kContinue);
    tally_->failed.push_back(
        {sheet.name, error.number(), std::string(sheet.file_at_work())});
  }

 private:
  Channels& channels_;
  ConversionTally* tally_;
  SheetStep* after_;
  std::string line_;  // the registration line, kept from sheet to sheet
};

}  // namespace

void run_conversion(Channels& channels, const std::string* typed_answer,
                    ConversionTally* keep_going, SheetStep* after) {
  Conversion conversion(channels, keep_going, after);
  for_each_listed_sheet(channels, typed_answer, ShiftCount::kShown,
                        keep_going != nullptr ? SheetFailure::kRecorded
                                              : SheetFailure::kEndsTheRun,
                        conversion);
  if (keep_going != nullptr) print_summary(channels.screen(), *keep_going);
}

}  // namespace korveld

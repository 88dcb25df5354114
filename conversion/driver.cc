#include "conversion/batch_file.h"
#include "conversion/batch_step.h"
#include "conversion/conversion.h"
#include "conversion/sheet_loop.h"
#include "conversion/sheet_pass.h"
#include "runtime/errors.h"
#include "runtime/print.h"
#include "runtime/strings.h"
#include "runtime/text_input.h"

namespace korveld {
namespace {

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

  void begin(const std::string& list_name) override {
    if (rules_.outputs != nullptr) rules_.outputs->open_all(list_name);
    if (rules_.batch != nullptr) rules_.batch->begin(rules_.outputs->file(0));
    if (rules_.series != nullptr) rules_.series->begin(channels_);
  }

  void visit(ListedSheet& sheet) override {
    PrintTarget& screen = channels_.screen();
    print_text(screen, sheet.name, Separator::kEndOfStatement);
    name_files(sheet);
    print_text(screen, sheet.files.registration_table(),
               Separator::kEndOfStatement);
    // The screen shows ".tfw"; the file is created as ".TFW".
    print_text(screen, sheet.name, ".tfw", Separator::kEndOfStatement);
    pass_sheet(channels_, sheet, rules_.sheets, WorldFileUse::kWrite,
               rules_.after, line_, outcome_);
    if (outcome_.world_file == WorldFileFate::kWritten) {
      ++tally_.converted;
    } else {
      std::string why = not_written_line(sheet.name, outcome_.fitted,
                                         rules_.sheets.tolerance);
      print_text(screen, why, Separator::kEndOfStatement);
      tally_.not_written.push_back({std::move(why)});
    }
    add_to_batch(sheet);
    if (rules_.series != nullptr)
      rules_.series->add(channels_, sheet, outcome_);
  }

  void failed(const ListedSheet& sheet, const RuntimeError& error) override {
    // The report of the error, as when it ends a run, and on to the next.
    print_text(channels_.screen(), error_report(error), Separator::kContinue);
    fail_outcome(sheet, error, outcome_);
    tally_.failed.push_back({std::string(outcome_.sheet), outcome_.error,
                             std::string(outcome_.error_file)});
    if (rules_.series != nullptr)
      rules_.series->add(channels_, sheet, outcome_);
  }

 private:
  // The sheet's part of the batch file, or a line that says why it has
  // none: "K3120001: no annotation: no scan".
  void add_to_batch(const ListedSheet& sheet) {
    if (rules_.batch == nullptr) return;
    std::string why = rules_.batch->add(sheet, outcome_);
    if (why.empty()) return;
    print_text(channels_.screen(), sheet.name + ": " + why,
               Separator::kEndOfStatement);
  }

  Channels& channels_;
  const ConversionRules& rules_;
  ConversionTally& tally_;
  std::string line_;  // the registration line, kept from sheet to sheet
  SheetOutcome outcome_;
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
  if (rules.keep_going || rules.sheets.fit) walk.names = ListNames::kEvery;
  tally.names_left =
      for_each_listed_sheet(channels, typed_answer, walk, conversion);
  if (rules.keep_going || rules.sheets.fit) {
    print_summary(channels.screen(), tally, rules.sheets.fit);
  }
  if (rules.batch != nullptr) rules.batch->end();
  if (rules.series != nullptr) rules.series->finish(channels);
  if (rules.outputs != nullptr) rules.outputs->complete_all();
  if (rules.after != nullptr) rules.after->end(channels.screen());
  return tally;
}

}  // namespace korveld

#include "check/run.h"

#include <array>
#include <cmath>
#include <optional>

#include "check/batch_overlaps.h"
#include "check/footprints.h"
#include "check/number_forms.h"
#include "check/overview.h"
#include "check/points_file.h"
#include "check/report.h"
#include "conversion/judged_figure.h"
#include "conversion/sheet_loop.h"
#include "conversion/sheet_pass.h"
#include "runtime/print.h"
#include "runtime/strings.h"
#include "runtime/text_input.h"

namespace korveld {
namespace {

// A world file holds six value lines, a 1Ah line, and perhaps a blank line
// or two from an editor; anything longer is not a world file.
constexpr int kMostWorldFileLines = 16;

// Collects what print statements write, for reading it back.
class TextTarget final : public PrintTarget {
 public:
  explicit TextTarget(std::string& text) : text_(text) {
    width = kUnlimitedWidth;
  }
  void write_bytes(std::string_view bytes) override { text_.append(bytes); }

 private:
  std::string& text_;
};

// The lines of the world file on `channel`, each ended by LF, as far as a
// world file goes.
void read_world_file_text(Channels& channels, std::string& line,
                          std::string& text) {
  text.clear();
  for (int count = 0; count < kMostWorldFileLines; ++count) {
    if (channels.at_end_of_file(kWorldFileChannel)) break;
    read_line(channels.select_input(kWorldFileChannel), line);
    text += line;
    text += '\n';
  }
}

}  // namespace

WorldFileValues written_values(const SheetOutcome& outcome,
                               const SheetRules& rules, std::string& text) {
  if (rules.fit) {
    if (outcome.fitted.values) return *outcome.fitted.values;
    WorldFileValues none;
    none.fill(NAN);
    return none;
  }
  text.clear();
  TextTarget printed(text);
  print_world_file(printed, outcome.reference);
  // The printed text is always six numbers.
  return *read_world_file_values(text);
}

namespace {

// Passes one sheet as a conversion does, its world file on trial, so that
// a sheet a conversion would fail fails here with the same error and every
// file stays as it was; then reads the world file there now, if the
// conversion would replace it, checks the figures, and adds `probe`'s step
// if any. Raises the sheet's run-time error.
SheetCheck check_one_sheet(Channels& channels, ListedSheet& sheet,
                           const SheetRules& rules, SheetProbe* probe,
                           std::string& line, std::string& text,
                           SheetOutcome& outcome) {
  name_files(sheet);
  pass_sheet(channels, sheet, rules, WorldFileUse::kTrial, nullptr, line,
             outcome);
  WorldFileValues written = written_values(outcome, rules, text);
  // A fit the conversion refuses replaces nothing: the sheet keeps the
  // world file it has, which is then no figure of the check.
  const bool on_disk = outcome.world_file == WorldFileFate::kWritten &&
                       outcome.replaces_existing;
  if (on_disk) {
    channels.open_channel(sheet.files.world_file(), kWorldFileChannel,
                          kDefaultRecordLength, ChannelMode::kInput);
    read_world_file_text(channels, line, text);
    channels.close_channel(kWorldFileChannel);
  }
  SheetCheck record = check_sheet(sheet.name, outcome.points, sheet.shift,
                                  written, on_disk ? &text : nullptr, rules);
  note_shift(record, sheet.shift, sheet.shift_key, sheet.shift_matched);
  if (probe != nullptr) {
    sheet.at_work = SheetFile::kNone;
    probe->probe(sheet.resolved.world_file, written, record);
    if (record.flags != 0) record.status = SheetStatus::kFlagged;
  }
  return record;
}

std::string report_text(const std::vector<SheetCheck>& sheets,
                        const CheckSettings& settings) {
  return settings.report_format == ReportFormat::kJson ? report_json(sheets)
                                                       : report_csv(sheets);
}

std::string footprints_text(const std::vector<SheetCheck>& sheets,
                            const CheckSettings& settings) {
  return footprints_geojson(sheets, settings.epsg_code);
}

std::string overview_text(const std::vector<SheetCheck>& sheets,
                          const CheckSettings& settings) {
  std::string crs =
      settings.epsg_code.empty() ? "" : "EPSG:" + settings.epsg_code;
  if (!crs.empty() && !settings.crs_name.empty()) crs += ' ';
  return overview_svg(sheets, crs + settings.crs_name);
}

// An output file of the check: its option, its name in the settings, and
// what it holds.
struct CheckOutput {
  const OutputKind* kind;
  std::string CheckSettings::*file;
  std::string (*text)(const std::vector<SheetCheck>& sheets,
                      const CheckSettings& settings);
};

constexpr CheckOutput kCheckOutputs[] = {
    {&kReportOutput, &CheckSettings::report, report_text},
    {&kFootprintsOutput, &CheckSettings::footprints, footprints_text},
    {&kOverviewOutput, &CheckSettings::overview, overview_text},
};

void pad_to(std::string& line, std::size_t width) {
  if (line.size() < width) line.append(width - line.size(), ' ');
}

// The sheet's line; its largest residual shows, with as many places as it
// takes, why it is above `tolerance`.
std::string screen_line(const SheetCheck& sheet, double tolerance) {
  std::string line = sheet.sheet;
  line += "  ";
  pad_to(line, 10);
  line += status_name(sheet.status);
  pad_to(line, line.size() + 9 - status_name(sheet.status).size());
  if (sheet.status == SheetStatus::kFailed) {
    line += std::to_string(sheet.error);
    line += ' ';
    line += error_text(sheet.error);
    append_failed_file(line, sheet.error_file);
    return line;
  }
  line += "max ";
  append_judged_figure(line, sheet.max_residual_px, 2, tolerance);
  line += " px  rotation ";
  append_screen_figure(line, sheet.fit_rotation_deg, 3);
  line += " deg";
  if (sheet.flags != 0) {
    line += "  ";
    line += flag_names(sheet.flags, " ");
  }
  if (sheet.suspect_point != 0) {
    line += "  point ";
    line += std::to_string(sheet.suspect_point);
    line += '?';
  }
  if (sheet.has(CheckFlag::kShift)) {
    line += "  kept the shift of ";
    line += sheet.shift_key;
  }
  return line;
}

// How many sheets have each status, in the order of SheetStatus.
using StatusCounts = std::array<std::size_t, 3>;

std::string summary_line(const StatusCounts& counts) {
  std::size_t total = counts[0] + counts[1] + counts[2];
  std::string line = std::to_string(total);
  line += total == 1 ? " sheet: " : " sheets: ";
  line += std::to_string(counts[0]) + " ok, ";
  line += std::to_string(counts[1]) + " flagged, ";
  line += std::to_string(counts[2]) + " failed";
  return line;
}

// Each sheet checked, counted and its line shown, and its record kept when
// `keep_records` (for the files of the whole batch); a sheet that cannot be
// read is recorded as failed.
class Check final : public SheetVisitor {
 public:
  Check(Channels& channels, const SheetRules& rules,
        const CheckSettings& settings, SheetProbe* probe, RunOutputs* outputs,
        BatchFile* batch, std::size_t batch_output, bool keep_records)
      : channels_(channels),
        rules_(rules),
        settings_(settings),
        probe_(probe),
        outputs_(outputs),
        // A batch file is one of the outputs: without them there is none.
        batch_(outputs != nullptr ? batch : nullptr),
        batch_output_(batch_output),
        keep_records_(keep_records),
        // On a terminal each sheet's line is shown as soon as it is made,
        // so a long batch shows its progress.
        show_progress_(channels.console().output_is_terminal()) {}

  void begin(const std::string& list_name) override {
    if (outputs_ != nullptr) outputs_->open_all(list_name);
    if (batch_ != nullptr) batch_->begin(outputs_->file(batch_output_));
  }

  void visit(ListedSheet& sheet) override {
    SheetCheck record = check_one_sheet(channels_, sheet, rules_, probe_, line_,
                                        text_, outcome_);
    if (settings_.points && record.status == SheetStatus::kFlagged) {
      write_points_file(sheet, record);
    }
    if (batch_ == nullptr) {
      take(std::move(record));
      return;
    }
    take(std::move(record), batch_->add(sheet, outcome_));
  }

  void failed(const ListedSheet& sheet, const RuntimeError& error) override {
    fail_outcome(sheet, error, outcome_);
    SheetCheck record = failed_sheet(outcome_.sheet, outcome_.error);
    record.error_file = outcome_.error_file;
    note_shift(record, sheet.shift, sheet.shift_key, sheet.shift_matched);
    take(std::move(record));
  }

  std::vector<SheetCheck>& sheets() { return sheets_; }
  const StatusCounts& counts() const { return counts_; }

  // After the last sheet: a line for each name listed more than once and
  // for each sheet that overlaps another, its record flagged and counted
  // so.
  void show_overlaps() {
    for (const BatchOverlaps::Listed& listed :
         batch_overlaps_.find(rules_.tolerance)) {
      std::string line = *listed.name;
      line += "  ";
      pad_to(line, 10);
      if (listed.times > 1) {
        line += "listed ";
        line += std::to_string(listed.times);
        line += " times";
        if (!listed.overlaps.empty()) line += "  ";
      }
      if (!listed.overlaps.empty()) {
        line += "overlap  ";
        for (std::size_t k = 0; k < listed.overlaps.size(); ++k) {
          if (k > 0) line += ", ";
          line += *listed.overlaps[k];
        }
        for (std::size_t index : listed.records) {
          SheetCheck& record = sheets_[index];
          record.status = SheetStatus::kFlagged;
          record.flags |= 1u << static_cast<int>(CheckFlag::kOverlap);
          for (const std::string* other : listed.overlaps) {
            record.overlaps.push_back(*other);
          }
        }
        // Each time the name was listed and checked ok, it now counts as
        // flagged.
        counts_[static_cast<std::size_t>(SheetStatus::kOk)] -= listed.ok_times;
        counts_[static_cast<std::size_t>(SheetStatus::kFlagged)] +=
            listed.ok_times;
      }
      print_text(channels_.screen(), line, Separator::kEndOfStatement);
    }
  }

 private:
  // Shows the sheet's line, ended by `batch_phrase` when it is not empty,
  // counts the sheet, and keeps its record if asked to.
  void take(SheetCheck&& record, std::string_view batch_phrase = {}) {
    std::string line = screen_line(record, rules_.tolerance);
    if (!batch_phrase.empty()) {
      line += "  ";
      line += batch_phrase;
    }
    print_text(channels_.screen(), line, Separator::kEndOfStatement);
    if (show_progress_) channels_.console().flush();
    ++counts_[static_cast<std::size_t>(record.status)];
    batch_overlaps_.add(
        record, keep_records_ ? sheets_.size() : BatchOverlaps::kNoRecord);
    if (keep_records_) sheets_.push_back(std::move(record));
  }

  // NAME.points beside the sheet's table, written as a world file is: on
  // the world file's channel, under a temporary name until it is complete.
  void write_points_file(ListedSheet& sheet, const SheetCheck& record) {
    sheet.files.beside = join(sheet.name, ".points");
    sheet.at_work = SheetFile::kBeside;
    // Under its own name, whole: never onto "NAME.POI", which only its
    // short form would find.
    channels_.open_channel(sheet.files.beside, kWorldFileChannel,
                           kDefaultRecordLength, ChannelMode::kOutput,
                           {ShortFormEntry::kWhole, OutputUse::kWrite});
    channels_.select_output(kWorldFileChannel)
        .write_bytes(
            points_file_text(record, rules_.pixel_is, settings_.crs_wkt));
    channels_.close_channel(kWorldFileChannel);
  }

  Channels& channels_;
  const SheetRules& rules_;
  const CheckSettings& settings_;
  SheetProbe* const probe_;
  RunOutputs* const outputs_;
  BatchFile* const batch_;
  const std::size_t batch_output_;
  const bool keep_records_;
  const bool show_progress_;
  StatusCounts counts_{};
  std::vector<SheetCheck> sheets_;
  BatchOverlaps batch_overlaps_;
  std::string line_;  // scratch space kept from sheet to sheet
  std::string text_;
  SheetOutcome outcome_;
};

// The walk of a check: every name of the list, a failed sheet recorded.
void walk_check(Channels& channels, const std::string* typed_answer,
                Check& check) {
  WalkRules walk;
  walk.count = ShiftCount::kHidden;
  walk.failures = SheetFailure::kRecorded;
  walk.names = ListNames::kEvery;
  for_each_listed_sheet(channels, typed_answer, walk, check);
  check.show_overlaps();
  print_text(channels.screen(), summary_line(check.counts()),
             Separator::kEndOfStatement);
}

}  // namespace

std::vector<SheetCheck> check_sheets(
    Channels& channels, const std::string* typed_answer,
    const SheetRules& rules, const CheckSettings& settings, SheetProbe* probe,
    RunOutputs* outputs, BatchFile* batch, std::size_t batch_output) {
  Check check(channels, rules, settings, probe, outputs, batch, batch_output,
              true);
  walk_check(channels, typed_answer, check);
  return std::move(check.sheets());
}

int run_check(Channels& channels, const std::string* typed_answer,
              const SheetRules& rules, const CheckSettings& settings,
              SheetProbe* probe, BatchFile* batch, RecordFile* records) {
  RunOutputs outputs(channels);
  std::vector<const CheckOutput*> asked;
  for (const CheckOutput& output : kCheckOutputs) {
    const std::string& file = settings.*output.file;
    if (file.empty()) continue;
    outputs.add(*output.kind, file);
    asked.push_back(&output);
  }
  const std::size_t records_output =
      records != nullptr ? outputs.add(records->kind(), records->name()) : 0;
  if (settings.annotations.empty()) batch = nullptr;
  const std::size_t batch_output =
      batch != nullptr ? outputs.add(kAnnotationsOutput, settings.annotations)
                       : 0;
  if (probe != nullptr) {
    for (std::string_view ending : probe->endings_read()) {
      outputs.add_sheet_input(ending);
    }
  }
  // Only the files of the whole batch need the records; a check without
  // them holds nothing per sheet, however long its list.
  Check check(channels, rules, settings, probe, &outputs, batch, batch_output,
              !asked.empty() || records != nullptr);
  walk_check(channels, typed_answer, check);
  if (batch != nullptr) batch->end();
  for (std::size_t i = 0; i < asked.size(); ++i) {
    outputs.write(i, asked[i]->text(check.sheets(), settings));
  }
  if (records != nullptr) {
    records->write(outputs.file(records_output), check.sheets());
  }
  outputs.complete_all();
  const StatusCounts& counts = check.counts();
  if (counts[1] + counts[2] != 0) return 1;
  return batch != nullptr ? batch->status() : 0;
}

}  // namespace korveld

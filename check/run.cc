#include "check/run.h"

#include <optional>

#include "check/footprints.h"
#include "check/number_forms.h"
#include "check/overview.h"
#include "check/report.h"
#include "conversion/sheet_attempt.h"
#include "runtime/print.h"
#include "runtime/strings.h"
#include "runtime/text_input.h"

namespace korveld {
namespace {

constexpr std::string_view kListPrompt = "enter filename of mapsheet list";
constexpr Single kMostSheets = 5000;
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

// Reads, computes and checks one sheet; raises the sheet's run-time error.
SheetCheck check_one_sheet(Channels& channels, const std::string& sheet,
                           Shift shift, double tolerance, std::string& line,
                           std::string& text) {
  channels.open_channel(join(sheet, ".tab"), kRegistrationChannel,
                        kDefaultRecordLength, ChannelMode::kInput);
  read_line(channels.select_input(kRegistrationChannel), line);
  std::array<ControlPoint, 4> points = read_control_points(line);
  GeoReference reference = compute_georeference(points, shift);
  channels.close_channel(kRegistrationChannel);

  text.clear();
  TextTarget printed(text);
  print_world_file(printed, reference);
  // The printed text is always six numbers.
  WorldFileValues written = *read_world_file_values(text);

  std::string world_file_name = join(sheet, ".TFW");
  bool exists = channels.holds_file(world_file_name);
  if (exists) {
    channels.open_channel(world_file_name, kWorldFileChannel,
                          kDefaultRecordLength, ChannelMode::kInput);
    read_world_file_text(channels, line, text);
    channels.close_channel(kWorldFileChannel);
  }
  return check_sheet(sheet, points, shift, written, exists ? &text : nullptr,
                     tolerance);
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
                          const CheckSettings&) {
  return overview_svg(sheets);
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

std::string screen_line(const SheetCheck& sheet) {
  std::string line = sheet.sheet;
  line += "  ";
  pad_to(line, 10);
  line += status_name(sheet.status);
  pad_to(line, line.size() + 9 - status_name(sheet.status).size());
  if (sheet.status == SheetStatus::kFailed) {
    line += std::to_string(sheet.error);
    line += ' ';
    line += error_text(sheet.error);
    return line;
  }
  line += "max ";
  append_screen_figure(line, sheet.max_residual_px, 2);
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
  return line;
}

std::string summary_line(const std::vector<SheetCheck>& sheets) {
  int counts[3] = {0, 0, 0};
  for (const SheetCheck& sheet : sheets) {
    ++counts[static_cast<int>(sheet.status)];
  }
  std::string line = std::to_string(sheets.size());
  line += sheets.size() == 1 ? " sheet: " : " sheets: ";
  line += std::to_string(counts[0]) + " ok, ";
  line += std::to_string(counts[1]) + " flagged, ";
  line += std::to_string(counts[2]) + " failed";
  return line;
}

}  // namespace

std::vector<SheetCheck> check_sheets(Channels& channels,
                                     const std::string* typed_answer,
                                     double tolerance, RunOutputs* outputs) {
  std::string list_name;
  prompt_input(channels.console(), kListPrompt, typed_answer, list_name);
  if (outputs != nullptr) outputs->open_all(list_name);
  ShiftTable table;
  read_shift_table(channels, table);
  channels.open_channel(list_name, kListChannel, kDefaultRecordLength,
                        ChannelMode::kInput);

  // On a terminal each sheet's line is shown as soon as it is made, so a
  // long batch shows its progress.
  Console& console = channels.console();
  const bool show_progress = console.output_is_terminal();
  std::vector<SheetCheck> sheets;
  Shift shift;
  std::string sheet;
  std::string line;
  std::string text;
  for (Single counter = 1; counter <= kMostSheets;
       counter = next_count(counter)) {
    if (channels.at_end_of_file(kListChannel)) break;
    read_string_field(channels.select_input(kListChannel), sheet);
    look_up_shift(table, sheet, shift);
    std::optional<RuntimeError> error = attempt_sheet(channels, [&] {
      sheets.push_back(
          check_one_sheet(channels, sheet, shift, tolerance, line, text));
    });
    if (error) sheets.push_back(failed_sheet(sheet, error->number()));
    print_text(channels.screen(), screen_line(sheets.back()),
               Separator::kEndOfStatement);
    if (show_progress) console.flush();
  }
  print_text(channels.screen(), summary_line(sheets),
             Separator::kEndOfStatement);
  return sheets;
}

int run_check(Channels& channels, const std::string* typed_answer,
              const CheckSettings& settings) {
  RunOutputs outputs(channels);
  std::vector<const CheckOutput*> asked;
  for (const CheckOutput& output : kCheckOutputs) {
    const std::string& file = settings.*output.file;
    if (file.empty()) continue;
    outputs.add(*output.kind, file);
    asked.push_back(&output);
  }
  std::vector<SheetCheck> sheets =
      check_sheets(channels, typed_answer, settings.tolerance, &outputs);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    outputs.write(i, asked[i]->text(sheets, settings));
  }
  outputs.complete_all();
  for (const SheetCheck& sheet : sheets) {
    if (sheet.status != SheetStatus::kOk) return 1;
  }
  return 0;
}

}  // namespace korveld

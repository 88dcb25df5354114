#include "check/run.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "check/footprints.h"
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
// The channel on which the report, footprints and overview are written.
constexpr int kCheckOutputChannel = 4;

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

// Reads, computes and checks one sheet, and adds `probe`'s step if any;
// raises the sheet's run-time error.
SheetCheck check_one_sheet(Channels& channels, const std::string& sheet,
                           Shift shift, double tolerance, SheetProbe* probe,
                           std::string& line, std::string& text) {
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
  SheetCheck record = check_sheet(sheet, points, shift, written,
                                  exists ? &text : nullptr, tolerance);
  if (probe != nullptr) {
    probe->probe(written, record);
    if (record.flags != 0) record.status = SheetStatus::kFlagged;
  }
  return record;
}

void write_text_file(Channels& channels, const std::string& name,
                     std::string_view text) {
  channels.open_channel(name, kCheckOutputChannel, kDefaultRecordLength,
                        ChannelMode::kOutput);
  channels.select_output(kCheckOutputChannel).write_bytes(text);
  channels.close_channel(kCheckOutputChannel);
}

void append_number(std::string& line, double value, int decimals) {
  if (!std::isfinite(value)) {
    line += '-';
    return;
  }
  char digits[64];
  auto result = std::to_chars(digits, digits + sizeof digits, value,
                              std::chars_format::fixed, decimals);
  line.append(digits, result.ptr);
}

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
  append_number(line, sheet.max_residual_px, 2);
  line += " px  rotation ";
  append_number(line, sheet.fit_rotation_deg, 3);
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
                                     double tolerance, SheetProbe* probe) {
  std::string list_name;
  prompt_input(channels.console(), kListPrompt, typed_answer, list_name);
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
      sheets.push_back(check_one_sheet(channels, sheet, shift, tolerance, probe,
                                       line, text));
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
  std::vector<SheetCheck> sheets =
      check_sheets(channels, typed_answer, settings.tolerance, settings.probe);
  if (!settings.report.empty()) {
    write_text_file(channels, settings.report,
                    settings.report_format == ReportFormat::kJson
                        ? report_json(sheets)
                        : report_csv(sheets));
  }
  if (!settings.footprints.empty()) {
    write_text_file(channels, settings.footprints,
                    footprints_geojson(sheets, settings.epsg_code));
  }
  if (!settings.overview.empty()) {
    write_text_file(channels, settings.overview, overview_svg(sheets));
  }
  for (const SheetCheck& sheet : sheets) {
    if (sheet.status != SheetStatus::kOk) return 1;
  }
  return 0;
}

}  // namespace korveld

#include "conversion/conversion.h"
#include "conversion/sheet_attempt.h"
#include "runtime/errors.h"
#include "runtime/print.h"
#include "runtime/strings.h"
#include "runtime/text_input.h"

namespace korveld {
namespace {

constexpr std::string_view kListPrompt = "enter filename of mapsheet list";
constexpr Single kMostSheets = 5000;

// Opens the sheet's registration table and world file, reads the one and
// writes the other, and closes both.
void convert_sheet(Channels& channels, const std::string& sheet,
                   const std::string& registration_name, Shift shift,
                   SheetStep* after, std::string& line) {
  channels.open_channel(registration_name, kRegistrationChannel,
                        kDefaultRecordLength, ChannelMode::kInput);
  channels.open_channel(join(sheet, ".TFW"), kWorldFileChannel,
                        kDefaultRecordLength, ChannelMode::kOutput);
  GeoReference reference =
      read_registration(channels, kRegistrationChannel, shift, line);
  write_world_file(channels, kWorldFileChannel, reference);
  channels.close_channel(kRegistrationChannel);
  // Before the world file is complete, so that a step that fails leaves
  // the sheet's earlier world file, as any failed sheet does.
  if (after != nullptr) after->run(channels.screen(), sheet);
  channels.close_channel(kWorldFileChannel);
}

// "6 sheets converted, 1 failed:" and a line per failed sheet,
// "  K3130017  53 File not found".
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
    print_text(screen, line, Separator::kEndOfStatement);
  }
}

}  // namespace

void run_conversion(Channels& channels, const std::string* typed_answer,
                    ConversionTally* keep_going, SheetStep* after) {
  std::string list_name;
  prompt_input(channels.console(), kListPrompt, typed_answer, list_name);

  ShiftTable table;
  load_shift_table(channels, table);
  channels.open_channel(list_name, kListChannel, kDefaultRecordLength,
                        ChannelMode::kInput);

  Shift shift;
  std::string sheet;
  std::string line;
  PrintTarget& screen = channels.screen();
  for (Single counter = 1; counter <= kMostSheets;
       counter = next_count(counter)) {
    if (channels.at_end_of_file(kListChannel)) break;
    read_string_field(channels.select_input(kListChannel), sheet);
    print_text(screen, sheet, Separator::kEndOfStatement);
    look_up_shift(table, sheet, shift);
    std::string registration_name = join(sheet, ".tab");
    print_text(screen, registration_name, Separator::kEndOfStatement);
    // The screen shows ".tfw"; the file is created as ".TFW".
    print_text(screen, join(sheet, ".tfw"), Separator::kEndOfStatement);

    if (keep_going == nullptr) {
      convert_sheet(channels, sheet, registration_name, shift, after, line);
      continue;
    }
    std::optional<RuntimeError> error = attempt_sheet(channels, [&] {
      convert_sheet(channels, sheet, registration_name, shift, after, line);
    });
    if (error) {
      // The report of the error, as when it ends a run, and on to the next.
      print_text(screen, error_report(*error), Separator::kContinue);
      keep_going->failed.push_back({sheet, error->number()});
    } else {
      ++keep_going->converted;
    }
  }
  if (keep_going != nullptr) print_summary(screen, *keep_going);
}

}  // namespace korveld

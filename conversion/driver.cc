#include "conversion/conversion.h"
#include "runtime/print.h"
#include "runtime/strings.h"
#include "runtime/text_input.h"

namespace korveld {
namespace {

constexpr std::string_view kListPrompt = "enter filename of mapsheet list";
constexpr Single kMostSheets = 5000;

}  // namespace

void run_conversion(Channels& channels, const std::string* typed_answer) {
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

    channels.open_channel(registration_name, kRegistrationChannel,
                          kDefaultRecordLength, ChannelMode::kInput);
    channels.open_channel(join(sheet, ".TFW"), kWorldFileChannel,
                          kDefaultRecordLength, ChannelMode::kOutput);
    GeoReference reference =
        read_registration(channels, kRegistrationChannel, shift, line);
    write_world_file(channels, kWorldFileChannel, reference);
    channels.close_channel(kRegistrationChannel);
    channels.close_channel(kWorldFileChannel);
  }
}

}  // namespace korveld

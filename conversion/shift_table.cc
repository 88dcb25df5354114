#include "conversion/conversion.h"
#include "runtime/print.h"
#include "runtime/strings.h"
#include "runtime/text_input.h"

namespace korveld {

void read_shift_table(Channels& channels, ShiftTable& table) {
  channels.open_channel("shift.txt", kListChannel, kDefaultRecordLength,
                        ChannelMode::kInput);
  const Single last = ShiftTable::kMostRecords;
  Single row = 1;
  for (; row <= last; row = next_count(row)) {
    if (channels.at_end_of_file(kListChannel)) break;
    Channel& input = channels.select_input(kListChannel);
    ShiftEntry& entry = table.rows[static_cast<std::size_t>(to_index(row))];
    read_string_field(input, entry.key);
    read_real_field(input, entry.dy);
    read_real_field(input, entry.dx);
  }
  table.count = row;
  channels.close_channel(kListChannel);
}

void load_shift_table(Channels& channels, ShiftTable& table) {
  read_shift_table(channels, table);
  print_real(channels.screen(), table.count, Separator::kEndOfStatement);
}

void look_up_shift(const ShiftTable& table, std::string_view sheet_name,
                   Shift& shift) {
  std::string_view prefix = left_part(sheet_name, 4);
  // The rows 1 to the count, as a counting loop over them would visit them;
  // the count is a whole number of at most 101.
  const int last_row = to_index(table.count);
  for (int row = 1; row <= last_row; ++row) {
    const ShiftEntry& entry = table.rows[static_cast<std::size_t>(row)];
    if (prefix == entry.key) {
      shift.dy = entry.dy;
      shift.dx = entry.dx;
      return;
    }
  }
}

}  // namespace korveld

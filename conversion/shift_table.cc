#include <cstdint>

#include "conversion/conversion.h"
#include "runtime/print.h"
#include "runtime/strings.h"
#include "runtime/text_input.h"

namespace korveld {
namespace {

constexpr std::size_t kPrefixLength = 4;

// A text of at most 4 bytes as one integer: its length above its bytes, so
// that texts differing only in trailing zero bytes stay apart.
//   "" -> 0   "K3" -> 2 << 16 | 'K' << 8 | '3'
std::uint64_t packed_key(std::string_view text) {
  std::uint64_t key = text.size();
  for (char byte : text) key = key << 8 | static_cast<unsigned char>(byte);
  return key;
}

// The slot where the search for a packed key starts: the top 8 bits of
// its product with 2^64 / the golden ratio, which spreads near keys apart.
std::size_t first_slot(std::uint64_t packed) {
  static_assert(ShiftTable::kIndexSlots == 256);
  return static_cast<std::size_t>((packed * 0x9E3779B97F4A7C15u) >> 56);
}

// The slot that holds `packed`, or the empty one where it would go.
std::size_t slot_of(const ShiftTable& table, std::uint64_t packed) {
  std::size_t slot = first_slot(packed);
  while (table.index[slot].row != 0 && table.index[slot].packed_key != packed) {
    slot = (slot + 1) % ShiftTable::kIndexSlots;
  }
  return slot;
}

}  // namespace

void index_shift_table(ShiftTable& table) {
  table.index.fill({});
  // The rows 1 to the count, as a counting loop over them would visit them;
  // the count is a whole number of at most 101, so the table never fills.
  const int last_row = to_index(table.count);
  for (int row = 1; row <= last_row; ++row) {
    const std::string& key = table.rows[static_cast<std::size_t>(row)].key;
    if (key.size() > kPrefixLength) continue;
    const std::uint64_t packed = packed_key(key);
    ShiftTable::IndexedKey& slot = table.index[slot_of(table, packed)];
    // Of the rows with one key only the first can be found.
    if (slot.row == 0) slot = {packed, static_cast<std::uint8_t>(row)};
  }
}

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
  index_shift_table(table);
  channels.close_channel(kListChannel);
}

void load_shift_table(Channels& channels, ShiftTable& table) {
  read_shift_table(channels, table);
  print_real(channels.screen(), table.count, Separator::kEndOfStatement);
}

const ShiftEntry* look_up_shift(const ShiftTable& table,
                                std::string_view sheet_name, Shift& shift) {
  const ShiftTable::IndexedKey& found = table.index[slot_of(
      table, packed_key(sheet_name.substr(0, kPrefixLength)))];
  if (found.row == 0) return nullptr;
  const ShiftEntry& entry = table.rows[found.row];
  shift.dy = entry.dy;
  shift.dx = entry.dx;
  return &entry;
}

}  // namespace korveld

#include "conversion/sheet_loop.h"

#include <optional>

#include "runtime/strings.h"
#include "runtime/text_input.h"

namespace korveld {
namespace {

constexpr std::string_view kListPrompt = "enter filename of mapsheet list";

// The endings of a sheet's files, of one length.
constexpr std::string_view kTableEnding = ".tab";
constexpr std::string_view kWorldFileEnding = ".TFW";
constexpr std::string_view kFileEnding = kTableEnding;
static_assert(kTableEnding.size() == kWorldFileEnding.size());

// Runs the visitor on one sheet and returns the run-time error it raised,
// if any, after abandoning the sheet's channels: the registration table is
// closed and an unfinished world file removed, so the sheet keeps its
// earlier one.
//
// A run-time error otherwise ends the whole run and is caught only at the
// program's entry. Checking a batch, and a conversion told to keep going,
// are asked to record a sheet's error and go on with the next sheet; this
// is the one place below the entry that catches an error for that. It
// catches nothing else: a break, a lack of memory or an internal fault
// still end the run.
std::optional<RuntimeError> attempt_sheet(Channels& channels,
                                          SheetVisitor& visitor,
                                          ListedSheet& sheet) {
  try {
    visitor.visit(sheet);
    return std::nullopt;
  } catch (const RuntimeError& error) {
    channels.abandon_channel(kRegistrationChannel);
    channels.abandon_channel(kWorldFileChannel);
    return error;
  }
}

}  // namespace

std::string_view ListedSheet::file_at_work() const {
  switch (at_work) {
    case SheetFile::kRegistrationTable:
      return files.registration_table();
    case SheetFile::kWorldFile:
      return files.world_file();
    case SheetFile::kBeside:
      return files.beside;
    case SheetFile::kNone:
      break;
  }
  return {};
}

void append_failed_file(std::string& line, std::string_view file) {
  if (file.empty()) return;
  line += ": ";
  line += file;
}

void name_files(ListedSheet& sheet) {
  SheetFiles& files = sheet.files;
  // A name too long for its files leaves none of an earlier sheet's.
  files.names_.clear();
  files.length_ = 0;
  files.beside.clear();
  const std::string_view name = sheet.name;
  const std::size_t length = name.size() + kFileEnding.size();
  if (length > kLongestString) {
    raise_error(ErrorNumber::kIllegalFunctionCall, ErrorSite::kStringOperation);
  }
  try {
    files.names_.resize(2 * length);
  } catch (const std::bad_alloc&) {
    raise_error(ErrorNumber::kOutOfStringSpace, ErrorSite::kStringOperation);
  }
  char* out = files.names_.data();
  for (std::string_view ending : {kTableEnding, kWorldFileEnding}) {
    out = std::copy(name.begin(), name.end(), out);
    out = std::copy(ending.begin(), ending.end(), out);
  }
  files.length_ = length;
}

void open_registration_table(Channels& channels, ListedSheet& sheet) {
  sheet.at_work = SheetFile::kRegistrationTable;
  channels.open_channel(sheet.files.registration_table(), kRegistrationChannel,
                        kDefaultRecordLength, ChannelMode::kInput);
  sheet.resolved.registration_table_found_as =
      channels.found_as(kRegistrationChannel);
}

void open_world_file(Channels& channels, ListedSheet& sheet, OutputUse use) {
  sheet.at_work = SheetFile::kWorldFile;
  OutputOpen output;
  output.short_form =
      short_form_entry_beside(sheet.resolved.registration_table_found_as);
  output.use = use;
  channels.open_channel(sheet.files.world_file(), kWorldFileChannel,
                        kDefaultRecordLength, ChannelMode::kOutput, output);
  sheet.resolved.world_file = channels.host_path(kWorldFileChannel);
}

// Counts the names of the list on the list channel from where the walk
// stopped, and keeps the first.
NamesLeft count_names_left(Channels& channels) {
  NamesLeft left;
  if (!channels.select_input(kListChannel).is_disk_file()) return left;
  std::string name;
  while (!channels.at_end_of_file(kListChannel)) {
    read_list_name(channels.select_input(kListChannel), name);
    if (left.count++ == 0) left.first = name;
  }
  return left;
}

NamesLeft for_each_listed_sheet(Channels& channels,
                                const std::string* typed_answer,
                                const WalkRules& rules, SheetVisitor& visitor) {
  std::string list_name;
  prompt_input(channels.console(), kListPrompt, typed_answer, list_name);
  visitor.begin(list_name);
  ShiftTable table;
  if (rules.count == ShiftCount::kShown) {
    load_shift_table(channels, table);
  } else {
    read_shift_table(channels, table);
  }
  channels.open_channel(list_name, kListChannel, kDefaultRecordLength,
                        ChannelMode::kInput);

  const bool limited = rules.names == ListNames::kFirst5000;
  ListedSheet sheet;
  for (std::size_t taken = 0; !limited || taken < kMostSheets; ++taken) {
    if (channels.at_end_of_file(kListChannel)) break;
    read_list_name(channels.select_input(kListChannel), sheet.name);
    const ShiftEntry* row = look_up_shift(table, sheet.name, sheet.shift);
    sheet.shift_matched = row != nullptr;
    if (row != nullptr) sheet.shift_key = row->key;
    sheet.at_work = SheetFile::kNone;
    sheet.resolved.registration_table_found_as = Match::kAsWritten;
    sheet.resolved.world_file.clear();
    if (rules.failures == SheetFailure::kEndsTheRun) {
      visitor.visit(sheet);
      continue;
    }
    std::optional<RuntimeError> error = attempt_sheet(channels, visitor, sheet);
    if (error) visitor.failed(sheet, *error);
  }
  return limited ? count_names_left(channels) : NamesLeft{};
}

}  // namespace korveld

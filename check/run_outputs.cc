#include "check/run_outputs.h"

#include <optional>

#include "conversion/conversion.h"
#include "conversion/sheet_loop.h"
#include "runtime/dos_name.h"
#include "runtime/errors.h"
#include "runtime/strings.h"
#include "runtime/text_input.h"

namespace korveld {
namespace {

constexpr std::string_view kShiftListName = "shift.txt";

// How long an output waits for another run with a higher process id that
// opened it at the same moment, and so refuses it, to let go.
constexpr int kMostWaitMs = 10000;
constexpr int kWaitStepMs = 20;

// True when DOS would take the two names of one folder for one file: equal
// but for letter case, or one an 8.3 name and the other a longer name that
// is cut to it.
//   "r.csv", "R.CSV" -> true   "REPORTLO.CSV", "reportlong.csv" -> true
bool same_dos_name(std::string_view a, std::string_view b) {
  if (equal_ignoring_case(a, b)) return true;
  bool a_short = is_dos_name(a);
  bool b_short = is_dos_name(b);
  if (a_short == b_short) return false;
  return a_short ? equal_ignoring_case(a, short_form(b))
                 : equal_ignoring_case(b, short_form(a));
}

// True when writing one of the two would change the other: one file by
// its identity, or one name in one folder.
bool same_file(const LocatedFile& a, const LocatedFile& b) {
  if (a.target.existing && b.target.existing &&
      a.target.existing->identity == b.target.existing->identity) {
    return true;
  }
  bool same_folder =
      a.folder && b.folder
          ? *a.folder == *b.folder
          : equal_ignoring_case(a.target.folder(), b.target.folder());
  return same_folder && same_dos_name(a.target.file(), b.target.file());
}

// Why a file cannot be written, from the run-time error its open raised.
std::string unwritable_reason(int number) {
  if (number == static_cast<int>(ErrorNumber::kPathNotFound)) {
    return "its folder does not exist";
  }
  std::string reason = number == static_cast<int>(ErrorNumber::kBadFileName)
                           ? "is no valid file name: "
                           : "cannot be written: ";
  reason += std::to_string(number);
  reason += ' ';
  reason += error_text(number);
  return reason;
}

// "--report r.csv: is a folder"
std::string refusal(const OutputKind& kind, std::string_view name,
                    std::string_view reason) {
  std::string message(kind.option);
  message += ' ';
  message += name;
  message += ": ";
  message += reason;
  return message;
}

}  // namespace

RunOutputs::RunOutputs(Channels& channels)
    : channels_(channels),
      opener_(channels.console().file_system(),
              channels.durability() == Durability::kSynced) {}

RunOutputs::~RunOutputs() {
  for (const Replacement& file : sealed_) {
    file.abandon(channels_.console().file_system());
  }
}

bool has_ending_of(const OutputKind& kind, std::string_view name) {
  for (std::string_view ending : kind.endings) {
    if (!ending.empty() && name.size() > ending.size() &&
        equal_ignoring_case(name.substr(name.size() - ending.size()), ending)) {
      return true;
    }
  }
  return false;
}

std::size_t RunOutputs::add(const OutputKind& kind, std::string name) {
  outputs_.push_back({&kind, std::move(name), {}});
  return outputs_.size() - 1;
}

void RunOutputs::add_sheet_files(const OutputKind& kind,
                                 SheetFileName name_of) {
  sheet_kind_ = &kind;
  sheet_file_name_ = std::move(name_of);
}

const std::string& RunOutputs::host_path(std::size_t index) {
  return channels_.host_path(kFirstOutputChannel + static_cast<int>(index));
}

void RunOutputs::add_sheet_input(std::string_view ending) {
  sheet_input_endings_.emplace_back(ending);
}

void RunOutputs::refuse(const Output& output, std::string_view reason) {
  throw OutputRefused{refusal(*output.kind, output.name, reason), std::nullopt};
}

void RunOutputs::refuse(const Output& output, const RuntimeError& error) {
  throw OutputRefused{
      refusal(*output.kind, output.name, unwritable_reason(error.number())),
      error};
}

void RunOutputs::open_all(const std::string& list_name) {
  if (outputs_.empty()) return;
  locate_outputs();
  guard_input(kShiftListName, "is an input of this run");
  guard_input(list_name, "is an input of this run");
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (same_file(outputs_[i].file, outputs_[j].file)) {
        std::string reason = "is the same file as ";
        reason += outputs_[j].kind->option;
        reason += ' ';
        reason += outputs_[j].name;
        refuse(outputs_[i], reason);
      }
    }
  }
  guard_sheets(list_name);
  open_outputs();
}

void RunOutputs::locate_outputs() {
  for (Output& output : outputs_) {
    std::optional<LocatedFile> file;
    try {
      file = channels_.locate_file(output.name, ShortFormEntry::kWhole);
    } catch (const RuntimeError& error) {
      refuse(output, error);
    }
    if (!file) refuse(output, "is a device");
    if (const std::optional<FileInfo>& existing = file->target.existing) {
      if (existing->is_directory) refuse(output, "is a folder");
      if (existing->is_character_device) refuse(output, "is a device");
      if (!existing->is_regular_file) refuse(output, "is a FIFO or socket");
    }
    output.file = std::move(*file);
  }
}

void RunOutputs::guard_input(std::string_view name, std::string_view what) {
  std::optional<LocatedFile> file;
  // A name that cannot be resolved leads to no file an output could
  // replace; its own open reports it when the run comes to it.
  try {
    file = channels_.locate_file(name);
  } catch (const RuntimeError&) {
    return;
  }
  if (!file) return;
  for (const Output& output : outputs_) {
    if (!same_file(output.file, *file)) continue;
    std::string reason(what);
    if (output.name != name) {
      reason += ": ";
      reason += name;
    }
    refuse(output, reason);
  }
}

void RunOutputs::guard_sheets(const std::string& list_name) {
  std::optional<LocatedFile> list;
  try {
    list = channels_.locate_file(list_name);
  } catch (const RuntimeError&) {
    return;  // the list's own open ends the run
  }
  if (list && !list->target.existing) return;  // as does a missing list
  // Only a file can be read twice, once here for the names and once for
  // the sheets; the sheets of a device are not known before they come.
  if (!list || !list->target.existing->is_regular_file) {
    refuse(outputs_.front(),
           "cannot be guarded against the sheets of a list that is no file: " +
               list_name);
  }
  std::vector<LocatedFile> inputs{*list};
  if (sheet_kind_ != nullptr) {
    try {
      if (std::optional<LocatedFile> shift =
              channels_.locate_file(kShiftListName)) {
        inputs.push_back(std::move(*shift));
      }
    } catch (const RuntimeError&) {
      // Its own open ends the run.
    }
  }
  ListedSheet sheet;
  try {
    channels_.open_channel(list_name, kListChannel, kDefaultRecordLength,
                           ChannelMode::kInput);
    // Every name, as a check takes every name.
    while (!channels_.at_end_of_file(kListChannel)) {
      read_list_name(channels_.select_input(kListChannel), sheet.name);
      guard_sheet(sheet);
      if (sheet_kind_ != nullptr) guard_sheet_file(sheet, inputs);
    }
  } catch (const RuntimeError&) {
    // The list cannot be read to its end: the run meets the same error at
    // the same name, before it comes to any later sheet.
  }
  channels_.abandon_channel(kListChannel);
}

void RunOutputs::guard_sheet(ListedSheet& sheet) {
  // A name too long for its files fails that sheet when the run comes to
  // it, and names no file an output could replace.
  try {
    name_files(sheet);
  } catch (const RuntimeError&) {
    return;
  }
  guard_input(sheet.files.registration_table(), "is an input of this run");
  guard_input(sheet.files.world_file(), "is a sheet's world file");
  // A scan is an input of the GIS and of the annotations, and no output
  // may take its place through a link.
  for (std::string_view extension : {".tif", ".tiff"}) {
    guard_input(join(sheet.name, extension), "is a sheet's scan");
  }
  for (const std::string& ending : sheet_input_endings_) {
    input_name_ = sheet.name;
    input_name_ += ending;
    guard_input(input_name_, "is read beside a sheet's scan");
  }
}

void RunOutputs::guard_sheet_file(const ListedSheet& sheet,
                                  const std::vector<LocatedFile>& inputs) {
  std::string name = sheet_file_name_(sheet.name);
  if (name.empty()) return;
  std::optional<LocatedFile> file;
  // A sheet whose file cannot be named fails by its own files' names.
  try {
    file = channels_.locate_file(name, ShortFormEntry::kWhole);
  } catch (const RuntimeError&) {
    return;
  }
  auto refuse_file = [&](std::string_view reason) {
    std::string message(sheet_kind_->option);
    message += ' ';
    message += outputs_.empty() ? "" : outputs_.back().name;
    message += ": its file ";
    message += name;
    message += " of sheet ";
    message += sheet.name;
    message += ' ';
    message += reason;
    throw OutputRefused{std::move(message), std::nullopt};
  };
  if (!file) refuse_file("is a device");
  if (const std::optional<FileInfo>& existing = file->target.existing) {
    if (existing->is_directory) refuse_file("is a folder");
    if (existing->is_character_device) refuse_file("is a device");
    if (!existing->is_regular_file) refuse_file("is a FIFO or socket");
  }
  for (const LocatedFile& input : inputs) {
    if (same_file(*file, input)) refuse_file("is an input of this run");
  }
  for (const Output& output : outputs_) {
    if (same_file(*file, output.file)) {
      refuse_file(std::string("is the same file as ") +
                  std::string(output.kind->option) + " " + output.name);
    }
  }
}

void RunOutputs::leave_out(std::size_t index) {
  outputs_[index].left_out = true;
  channels_.abandon_channel(kFirstOutputChannel + static_cast<int>(index));
}

void RunOutputs::write_sheet_file(const std::string& name,
                                  std::string_view text) {
  FileSystem& file_system = channels_.console().file_system();
  stop_if_requested(file_system);
  // Under its own name, whole, as every output.
  std::optional<LocatedFile> file =
      channels_.locate_file(name, ShortFormEntry::kWhole);
  if (!file) raise_error(ErrorNumber::kBadFileName, ErrorSite::kOpenChannel);
  Connection connection;
  opener_.open_output(file->target, OutputUse::kReplaceWhole, connection);
  auto fail = [&](HostOperation operation, int failure, ErrorSite site) {
    file_system.close(connection.handle);
    if (connection.replacement.active()) {
      connection.replacement.abandon(file_system);
    }
    raise_error(file_system.host_table().error_number(operation, failure),
                site);
  };
  while (!text.empty()) {
    long written =
        file_system.write(connection.handle, text.data(), text.size());
    if (written <= 0) {
      fail(HostOperation::kTransfer,
           written < 0
               ? static_cast<int>(written)
               : file_system.host_table().failure_for(HostCondition::kOther),
           ErrorSite::kWriteData);
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  int status = connection.replacement.seal(file_system, connection.handle);
  if (status != 0) {
    connection.replacement.abandon(file_system);
    raise_error(
        file_system.host_table().error_number(HostOperation::kTransfer, status),
        ErrorSite::kCloseChannel);
  }
  sealed_.push_back(std::move(connection.replacement));
}

void RunOutputs::open_outputs() {
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    int number = kFirstOutputChannel + static_cast<int>(i);
    try {
      channels_.open_channel(
          outputs_[i].name, number, kDefaultRecordLength, ChannelMode::kOutput,
          {ShortFormEntry::kWhole, OutputUse::kReplaceWhole});
    } catch (const RuntimeError& error) {
      refuse(outputs_[i], error);
    }
  }
  // Each run's temporaries are in place before it looks for another's, so
  // of two runs that write one file the later one always finds the
  // earlier, and the two never write side by side.
  for (std::size_t i = 0; i < outputs_.size(); ++i) wait_for_other_writer(i);
}

// Two runs that open one output together may each see the other's
// temporary. The lower process id then goes ahead: the higher refuses at
// once, and the lower waits for its temporary to go. A run that sees a
// higher one that did not see it (it looked first) waits the same way; if
// that run goes on writing, it refuses after the wait. So never both
// refuse, and never both write.
void RunOutputs::wait_for_other_writer(std::size_t index) {
  const int number = kFirstOutputChannel + static_cast<int>(index);
  FileSystem& file_system = channels_.console().file_system();
  const int own = file_system.process_id();
  for (int waited = 0;; waited += kWaitStepMs) {
    int writer = channels_.other_writer(number);
    if (writer == 0) return;
    if (writer < own || waited >= kMostWaitMs) {
      refuse(outputs_[index], "is being written by another run (process " +
                                  std::to_string(writer) + ")");
    }
    stop_if_requested(file_system);
    file_system.pause(kWaitStepMs);
  }
}

void RunOutputs::write(std::size_t index, std::string_view text) {
  file(index).write_bytes(text);
}

PrintTarget& RunOutputs::file(std::size_t index) {
  return channels_.select_output(kFirstOutputChannel + static_cast<int>(index));
}

void RunOutputs::complete_all() {
  FileSystem& file_system = channels_.console().file_system();
  // The sheet files first: an output that needs them never stands without.
  while (!sealed_.empty()) {
    int status = sealed_.back().take_name(file_system);
    if (status != 0) {
      raise_error(file_system.host_table().error_number(
                      HostOperation::kTransfer, status),
                  ErrorSite::kCloseChannel);
    }
    sealed_.pop_back();
  }
  std::vector<int> numbers;
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    if (!outputs_[i].left_out) {
      numbers.push_back(kFirstOutputChannel + static_cast<int>(i));
    }
  }
  channels_.close_channels_together(numbers);
}

}  // namespace korveld

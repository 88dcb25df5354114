// The files that a run writes once, at its end, besides world files: a
// check's report, footprints and overview, and any such file an option
// adds. Each is a row of what the run asks for; all of them are resolved
// and guarded before the first sheet is read, written under temporary
// names, and renamed only when every one of them is whole.
//
// Guarded means: an output never replaces an input of the run (shift.txt,
// the list, a listed sheet's registration table, world file or scan, and
// every file a step reads beside a sheet) nor another output, whatever name
// reaches it (letter case, the 8.3 short form, a long name cut to it, "./",
// an absolute path, a symbolic or hard link); it is a file that can be
// written (no folder, FIFO, socket or device, in a folder that exists and
// takes new files); and no other run on this machine is writing it at the
// same time: of two runs that open one output together, the one with the
// lower process id goes ahead, and the other refuses.
//
// An output is written under its own name, whole (ShortFormEntry::kWhole):
// never cut to its 8.3 short form, never onto a file that only that short
// form would find.
#ifndef KORVELD_CHECK_RUN_OUTPUTS_H_
#define KORVELD_CHECK_RUN_OUTPUTS_H_

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/batch_file.h"
#include "conversion/sheet_loop.h"
#include "runtime/channels.h"
#include "runtime/disk_opening.h"
#include "runtime/errors.h"
#include "runtime/replacement.h"

namespace korveld {

// The channels on which outputs are written: the first one's, then one
// more for each further output.
inline constexpr int kFirstOutputChannel = 4;

// An output option and the endings its file may have.
struct OutputKind {
  std::string_view option;                  // "--report"
  std::array<std::string_view, 2> endings;  // {".csv", ".json"}; "" unused
};

// Thrown when an output cannot be used: the run ends before any output is
// written, with `message` ("--footprints shift.txt: is an input of this
// run"). An output that the host fails to resolve or create carries that
// run-time error, which then ends the run as any error before the first
// sheet does; any other refusal ends it with the usage status.
struct OutputRefused {
  std::string message;
  std::optional<RuntimeError> error;
};

// True when `name` ends, in any letter case, with one of `kind`'s endings.
//   {".csv", ".json"}: "r.CSV" -> true   "r.txt", "csv" -> false
bool has_ending_of(const OutputKind& kind, std::string_view name);

class RunOutputs final : public BatchOutputs {
 public:
  explicit RunOutputs(Channels& channels);
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;
  // Removes the temporaries of sheet files not yet renamed.
  ~RunOutputs();

  // Asks for the file `name` of `kind`; its index, from 0 in the order
  // added, names it for write().
  std::size_t add(const OutputKind& kind, std::string name);
  bool empty() const { return outputs_.empty(); }

  // Asks for a family of files of `kind` besides the outputs added, one for
  // each listed sheet, which `name_of` names from the sheet's name ("" for
  // none). open_all() guards each of them as it guards the outputs, when
  // it reads the list; they are written one at a time once the sheets are
  // done, by write_sheet_file(), and take their names in complete_all(),
  // before the outputs. Needs an output added first.
  using SheetFileName = std::function<std::string(std::string_view sheet)>;
  void add_sheet_files(const OutputKind& kind, SheetFileName name_of);
  // The host path that output `index` replaces, once opened.
  const std::string& host_path(std::size_t index);

  // Leaves output `index` unwritten: its temporary goes, and whatever file
  // has its name stays as it was.
  void leave_out(std::size_t index);

  // Writes `text` whole as the sheet file `name` (named by the family's
  // `name_of`) under a temporary, and closes it; the temporary takes its
  // name in complete_all(). Raises the run-time error of a failure.
  void write_sheet_file(const std::string& name, std::string_view text);

  // Adds the files named by a sheet's name and `ending` (".tif") to the
  // inputs of the run, for a step that reads them beside every sheet.
  void add_sheet_input(std::string_view ending);

  // Before the first sheet: resolves every output, refuses (OutputRefused)
  // one that is an input of the run with the list `list_name`, the same
  // file as another output, or cannot be written, reading the list once
  // for its sheets' names; then opens each under a temporary name, and
  // refuses one that another run is writing at this moment. Nothing is
  // replaced yet.
  void open_all(const std::string& list_name) override;

  // The whole text of output `index`, once the sheets are done.
  void write(std::size_t index, std::string_view text);
  // Output `index`, open, for writing it piece by piece.
  PrintTarget& file(std::size_t index) override;

  // Gives every output its name, only once each of them is whole. The
  // renames come one after the other with no stop check between them, so
  // only a kill, a crash or a power loss can fall between two: the outputs
  // renamed before it are new, the rest as they were, and their temporaries
  // stay hidden beside them until a later run lists that folder.
  void complete_all() override;

 private:
  struct Output {
    const OutputKind* kind;
    std::string name;
    LocatedFile file;
    bool left_out = false;
  };
  [[noreturn]] void refuse(const Output& output, std::string_view reason);
  // Refuses `output` for the run-time error its resolution or open raised.
  [[noreturn]] void refuse(const Output& output, const RuntimeError& error);
  // Locates each output and refuses one that is no file that can be
  // written.
  void locate_outputs();
  // Refuses an output that is the file `name`, an input of the run.
  void guard_input(std::string_view name, std::string_view what);
  // Refuses an output that is a registration table, world file or scan of a
  // sheet named in the list `list_name`.
  void guard_sheets(const std::string& list_name);
  // Refuses an output that is the registration table, world file or scan of
  // `sheet`, whose name is read, or one of its files that a step reads.
  void guard_sheet(ListedSheet& sheet);
  // Refuses the sheet file of `sheet`, if any, that is an input of the run
  // (`inputs`: the list and shift.txt), an output, or no file that can be
  // written.
  void guard_sheet_file(const ListedSheet& sheet,
                        const std::vector<LocatedFile>& inputs);
  void open_outputs();
  // Refuses output `index` while another run writes it: at once when that
  // run has the lower process id, else once it is still at it after a
  // short wait (it then refuses, seeing this run, or ends).
  void wait_for_other_writer(std::size_t index);

  Channels& channels_;
  std::vector<Output> outputs_;
  const OutputKind* sheet_kind_ = nullptr;
  SheetFileName sheet_file_name_;
  DiskOpener opener_;
  std::vector<Replacement> sealed_;  // the sheet files written, not renamed
  std::vector<std::string> sheet_input_endings_;
  std::string input_name_;  // scratch space for the names of sheet inputs
};

}  // namespace korveld

#endif  // KORVELD_CHECK_RUN_OUTPUTS_H_

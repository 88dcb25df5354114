// Opening disk files for channels: a checked DOS name is resolved to the
// host entry it means (letter case and short forms, through the folder
// index) and opened for input, or for output under a temporary name that
// replaces the file when its channel is completed.
//
// Each step raises the run-time error of its failure, as the host's table
// maps it; nothing is left open or created when a step fails.
#ifndef KORVELD_RUNTIME_DISK_OPENING_H_
#define KORVELD_RUNTIME_DISK_OPENING_H_

#include <optional>
#include <string>
#include <string_view>

#include "runtime/channel.h"
#include "runtime/dos_name.h"
#include "runtime/file_system.h"
#include "runtime/folder_index.h"

namespace korveld {

// Where an output channel's data goes, and what is there now.
struct OutputTarget {
  std::string path;            // host path of the file written or replaced
  std::size_t file_start = 0;  // where the file's own name begins in `path`
  std::optional<FileInfo> existing;  // nothing when there is no such file
  // Where the look-up of file() left off in its folder's listing, for
  // adding it there once made; not known() when the file is another name
  // than the one looked up.
  FolderIndex::NamePlace place;

  std::string_view folder() const {
    return std::string_view(path).substr(0, file_start);
  }
  std::string_view file() const {
    return std::string_view(path).substr(file_start);
  }
};

// Which existing entry an output name may take.
enum class ShortFormEntry {
  kTaken,  // any entry the name means: as written, in another letter case
           // or by its short form
  kLeft,   // none that only its short form names
  // As kLeft, and a name too long for the host is refused, never made
  // under its short form: for the files a run writes under the names it is
  // given, such as a check's report, which never take the place of another
  // file ("overview_after.svg" beside "overview.svg" is a new file).
  kWhole,
};

// The rule for a file named after an input but for its extension, such as
// a sheet's world file after its registration table: it takes an entry by
// its short form only when the input was found by its short form, so that
// a long name never writes over another sheet's 8.3 file.
//   "longname1.tab" found as written   -> kLeft: "longname1.TFW" beside an
//                                         entry "LONGNAME.TFW" is new
//   "LONGSHEE.TAB" found for "longsheetname.tab"
//                                      -> kTaken: "longsheetname.TFW" is
//                                         the entry "LONGSHEE.TFW"
ShortFormEntry short_form_entry_beside(Match input_found_as);

// What an output open is for.
enum class OutputUse {
  kWrite,  // the file is written, or replaced when its channel completes
  // Learning whether it could be written, without writing it: every step
  // of kWrite that can fail is made, up to a temporary that is never
  // renamed; a file that would be rewritten in place is not opened.
  kTrial,
  // A file that is only ever replaced whole: always through a temporary,
  // so a device is refused like a folder (75), and a folder that refuses
  // the temporary fails the open with the create's error.
  kReplaceWhole,
};

class DiskOpener {
 public:
  // With `durable`, each replacement is made durable at its close (see
  // Replacement::commit()).
  DiskOpener(FileSystem& file_system, bool durable);

  // Opens `name` for input into `connection` (reset): the name as written,
  // else the entry it means, and tells on the connection how it was found.
  // 76 for a missing folder, 53 for a missing file, 75 for a folder.
  // A file its folder's listing shows as regular is not asked what it is;
  // its identity is left until a same-file check needs it.
  void open_input(const FileName& name, Connection& connection);

  // The first step of an output open: the file that `name` means, and
  // what is there now. A name its folder does not hold is new without
  // asking the host. A name too long for the host is made under its short
  // form, as DOS would have stored it, except with ShortFormEntry::kWhole,
  // which refuses it (64). With kLeft or kWhole an entry that only the name's
  // short form names is not the file.
  // Fills `target`, whose strings keep their room.
  void resolve_output(const FileName& name, ShortFormEntry short_form,
                      OutputTarget& target);

  // The last steps of an output open, once the same-file check has passed:
  // a device that is there is written in place, a folder, FIFO or socket
  // refused (75); a file that is there must be writable (75); the data then
  // goes to a temporary beside the target, whose name falls back to a short
  // one where the target's name leaves no room, and which takes the
  // target's permissions, owner and group. Where the folder refuses the
  // temporary, an existing file is rewritten in place instead; for a trial
  // it is not opened. Fills `connection` (reset).
  void open_output(const OutputTarget& target, OutputUse use,
                   Connection& connection);

  // The lowest process id of the other live runs on this machine whose
  // temporaries for the file at `path` are in its folder now, or 0. Reads
  // the folder afresh.
  //   "r.csv" with an entry ".r.csv.korveld-4242" of a running process
  //   4242 -> 4242
  int other_writer(std::string_view path);

  // Records the new file that a completed output channel made on
  // `connection`, which open_output() filled: at the place where its name
  // was looked up, when known.
  void note_new_file(const Connection& connection);

  // The run's one index of the folders it lists, for every file it looks
  // for besides its channels' own (a scan, a sidecar).
  FolderIndex& folders() { return folders_; }

 private:
  // Writes into `resolved` the resolved form of a folder as written; raises
  // its error.
  void resolve_folder(std::string_view written, std::string& resolved);
  // Makes `target` the new file it names.
  void new_target(OutputTarget& target, ShortFormEntry rule) const;
  // Turns a target that is a symbolic link into the file it leads to, so
  // that the file is replaced (or made) in its own folder and the link
  // stays. `listed` is what the folder's listing shows the target to be.
  void follow_link(OutputTarget& target, ListedAs listed);
  // Opens an existing target that is no regular file.
  void open_in_place(const OutputTarget& target, Connection& connection);
  // A handle on a new temporary for `target`, with its path written into
  // `temporary`.
  int create_temporary(const OutputTarget& target, std::string& temporary);
  [[noreturn]] void fail(HostOperation operation, int failure) const;

  FileSystem& file_system_;
  const HostTable& host_;
  FolderIndex folders_;
  const std::string temporary_mark_;
  const bool durable_;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_DISK_OPENING_H_

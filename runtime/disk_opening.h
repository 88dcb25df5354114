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

  std::string_view folder() const {
    return std::string_view(path).substr(0, file_start);
  }
  std::string_view file() const {
    return std::string_view(path).substr(file_start);
  }
};

class DiskOpener {
 public:
  // With `durable`, each replacement is made durable at its close (see
  // Replacement::commit()).
  DiskOpener(FileSystem& file_system, bool durable);

  // Opens `name` for input: the name as written, else the entry it means.
  // 76 for a missing folder, 53 for a missing file, 75 for a folder.
  // A file its folder's listing shows as regular is not asked what it is;
  // its identity is left until a same-file check needs it.
  Connection open_input(const FileName& name);

  // The first step of an output open: the file that `name` means, and
  // what is there now. A name its folder does not hold is new without
  // asking the host. A name too long for the host is made under its short
  // form, as DOS would have stored it.
  //
  // A file named like the last input file but for its extension (a sheet's
  // world file after its registration table) resolves as that file did:
  // by its short form only when the input was found by its short form, so
  // that a long name never writes over another sheet's 8.3 file.
  //   "longname1.tab" found as written, then "longname1.TFW" with an entry
  //   "LONGNAME.TFW"            -> "longname1.TFW", new
  //   "LONGSHEE.TAB" found for "longsheetname.tab", then
  //   "longsheetname.TFW" with an entry "LONGSHEE.TFW" -> "LONGSHEE.TFW"
  OutputTarget resolve_output(const FileName& name);

  // The last steps of an output open, once the same-file check has passed:
  // a device that is there is written in place, a folder, FIFO or socket
  // refused (75); a file that is there must be writable (75); the data then
  // goes to a temporary beside the target, whose name falls back to a short
  // one where the target's name leaves no room, and which takes the
  // target's permissions, owner and group. Where the folder refuses the
  // temporary, an existing file is rewritten in place instead.
  //
  // With kTemporaryOnly nothing is written in place: a device is refused
  // like a folder (75), and a folder that refuses the temporary fails the
  // open with the create's error.
  enum class Place { kTemporaryOrInPlace, kTemporaryOnly };
  Connection open_output(const OutputTarget& target,
                         Place place = Place::kTemporaryOrInPlace);

  // The process id of another live run on this machine whose temporary for
  // the file at `path` is in its folder now, or 0. Reads the folder afresh.
  //   "r.csv" with an entry ".r.csv.korveld-4242" of a running process
  //   4242 -> 4242
  int other_writer(std::string_view path);

  // Records the new file that a completed output channel made at `path`.
  void note_new_file(std::string_view path);

 private:
  // The resolved form of a folder as written; raises its error.
  std::string resolve_folder(std::string_view written);
  // True when the output `name` may be an existing entry of its short form.
  bool may_take_short_form(const FileName& name) const;
  // `target` as the new file it names.
  OutputTarget new_target(OutputTarget target) const;
  // Turns a target that is a symbolic link into the file it leads to, so
  // that the file is replaced (or made) in its own folder and the link
  // stays.
  void follow_link(OutputTarget& target);
  // Opens an existing target that is no regular file.
  Connection open_in_place(const OutputTarget& target, Connection connection);
  // A handle on a new temporary for `target`, with its path in `temporary`.
  int create_temporary(const OutputTarget& target, std::string& temporary);
  [[noreturn]] void fail(HostOperation operation, int failure) const;

  FileSystem& file_system_;
  const HostTable& host_;
  FolderIndex folders_;
  const std::string temporary_mark_;
  const bool durable_;
  // The last input file's written host path without its extension, and how
  // its entry was found.
  std::string last_input_stem_;
  Match last_input_match_ = Match::kAsWritten;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_DISK_OPENING_H_

// Output that replaces a file only once it is complete: it is written under
// a temporary name beside its target and renamed onto the target at the
// close, so an earlier file of that name stays as it was until the new one
// is whole, and a run that fails leaves no half-written file behind.
#ifndef KORVELD_RUNTIME_REPLACEMENT_H_
#define KORVELD_RUNTIME_REPLACEMENT_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/file_system.h"

namespace korveld {

class Replacement {
 public:
  // None yet: begin() starts one. A channel's record keeps its replacement
  // from one open to the next, so that the paths keep their room.
  Replacement() = default;

  // Room for the temporary's path, written before begin() (see
  // write_temporary_path()).
  std::string& temporary_room() { return temporary_; }
  // Makes this the replacement of `target` by the temporary whose path is
  // in temporary_room(). With `durable`, commit() makes the data and the
  // new name survive a power loss.
  void begin(std::string_view target, bool target_is_new, bool durable) {
    target_.assign(target);
    target_is_new_ = target_is_new;
    durable_ = durable;
    active_ = true;
  }
  // True between begin() and clear().
  bool active() const { return active_; }
  // Ends it, done or abandoned; the paths keep their room.
  void clear() { active_ = false; }

  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }
  // True when no file of the target's name existed at the open.
  bool target_is_new() const { return target_is_new_; }

  // Gives the temporary, whose data `handle` wrote, its target's name and
  // closes `handle`; when durable, the data is flushed to the storage
  // before the rename and the folder after it. 0 or a failure.
  int commit(FileSystem& file_system, int handle) const {
    int status = seal(file_system, handle);
    return status != 0 ? status : take_name(file_system);
  }
  // The first half of commit(): closes `handle`, after flushing the data
  // to the storage when durable. The temporary is then whole but still
  // under its own name. 0 or a failure.
  int seal(FileSystem& file_system, int handle) const;
  // The second half: renames the sealed temporary onto its target and,
  // when durable, flushes the folder. 0 or a failure.
  int take_name(FileSystem& file_system) const;
  // Removes the temporary.
  void abandon(FileSystem& file_system) const;

 private:
  std::string target_;
  std::string temporary_;
  bool target_is_new_ = false;
  bool durable_ = false;
  bool active_ = false;
};

// The mark that ends the name of every temporary of the process
// `process_id` on the machine `machine`, before any number that makes it
// unique.
//   42, "" -> ".korveld-42"   42, "pc7" -> ".korveld-pc7-42"
std::string temporary_mark(int process_id, std::string_view machine);

// The process id in the name of a temporary that a run on `machine` made,
// or 0 for any other name.
//   ".A1.TFW.korveld-42", ""        -> 42
//   ".korveld-pc7-42-3", "pc7"      -> 42
//   ".A1.TFW.korveld-pc8-42", "pc7" -> 0    "A1.TFW" -> 0
int temporary_owner(std::string_view entry, std::string_view machine);

// Whether a listed name can be a temporary's: every temporary is hidden.
//   ".A1.TFW.korveld-42" -> true   "A1.TFW" -> false
inline bool may_be_temporary(std::string_view entry) {
  return !entry.empty() && entry.front() == '.';
}

// A listed entry that keeps its own name, for the few that a listing
// holds on to.
struct StoredEntry {
  std::string name;
  bool is_regular_file = false;
  bool is_link = false;
};

// Removes from `folder` (a resolved folder) and from `entries`, entries of
// its listing, every temporary that a run on this machine left behind when
// it was killed: one whose process no longer runs. Never one of a live run.
void remove_stale_temporaries(FileSystem& file_system, std::string_view folder,
                              std::vector<StoredEntry>& entries);

// Writes into `path` the path of a temporary for `file` in `folder` (a
// resolved folder), with `mark` from temporary_mark(): hidden beside its
// target, or without the target's name where that leaves no room;
// `attempt` > 0 makes it unique when an earlier one is in the way. The
// string's room is reused, so that a path that fits allocates nothing.
//   "maps/", "A1.TFW", ".korveld-42", with name, 0 -> "maps/.A1.TFW.korveld-42"
//   "", "A1.TFW", ".korveld-42", short, 2          -> ".korveld-42-2"
enum class TemporaryName { kWithTargetName, kShort };
void write_temporary_path(std::string_view folder, std::string_view file,
                          std::string_view mark, TemporaryName form,
                          int attempt, std::string& path);

}  // namespace korveld

#endif  // KORVELD_RUNTIME_REPLACEMENT_H_

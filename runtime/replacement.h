// Output that replaces a file only once it is complete: it is written under
// a temporary name beside its target and renamed onto the target at the
// close, so an earlier file of that name stays as it was until the new one
// is whole, and a run that fails leaves no half-written file behind.
#ifndef KORVELD_RUNTIME_REPLACEMENT_H_
#define KORVELD_RUNTIME_REPLACEMENT_H_

#include <string>
#include <string_view>
#include <utility>

#include "runtime/file_system.h"

namespace korveld {

class Replacement {
 public:
  Replacement(std::string target, std::string temporary, bool target_is_new)
      : target_(std::move(target)),
        temporary_(std::move(temporary)),
        target_is_new_(target_is_new) {}

  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }
  // True when no file of the target's name existed at the open.
  bool target_is_new() const { return target_is_new_; }

  // Gives the temporary its target's name; 0 or a failure.
  int commit(FileSystem& file_system) const;
  // Removes the temporary.
  void abandon(FileSystem& file_system) const;

 private:
  std::string target_;
  std::string temporary_;
  bool target_is_new_;
};

// The mark that ends the name of every temporary of the process
// `process_id`, before any number that makes it unique.
//   42 -> ".korveld-42"
std::string temporary_mark(int process_id);

// The path of a temporary for `file` in `folder` (a resolved folder), with
// `mark` from temporary_mark(): hidden beside its target, or without the
// target's name where that leaves no room; `attempt` > 0 makes it unique
// when an earlier one is in the way.
//   "maps/", "A1.TFW", ".korveld-42", with name, 0 -> "maps/.A1.TFW.korveld-42"
//   "", "A1.TFW", ".korveld-42", short, 2          -> ".korveld-42-2"
enum class TemporaryName { kWithTargetName, kShort };
std::string temporary_path(std::string_view folder, std::string_view file,
                           std::string_view mark, TemporaryName form,
                           int attempt);

}  // namespace korveld

#endif  // KORVELD_RUNTIME_REPLACEMENT_H_

/*
 * Finishes or discards output written under a temporary name, and builds and recognises those
 * names. seal() closes the written file and take_name() then renames it onto its target; abandon()
 * deletes it instead. Each name carries its writer's process id, which owner_after() parses back
 * so that remove_stale_temporaries() can tell leftovers from files in use. Building and parsing
 * share owner_prefix(), so a change of format must reach both.
 */
#include "runtime/replacement.h"

#include <algorithm>

#include "runtime/path_parts.h"

namespace korveld {

int Replacement::seal(FileSystem& file_system, int handle) const {
  int status = durable_ ? file_system.sync_data(handle) : 0;
  // The handle is closed even after a failed sync; the earlier failure is the one returned.
  int closed = file_system.close(handle);
  return status != 0 ? status : closed;
}

int Replacement::take_name(FileSystem& file_system) const {
  int status = file_system.rename(temporary_, target_);
  // The folder is flushed after the rename because the rename is what changes it. If that flush
  // fails, the failure is returned although the target already has its new content.
  if (status == 0 && durable_) {
    status = file_system.sync_folder(std::string(folder_of(target_)));
  }
  return status;
}

void Replacement::abandon(FileSystem& file_system) const {
  file_system.remove(temporary_);
}

namespace {

constexpr std::string_view kMarkStart = ".korveld-";

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// The number at the start of `text`, taken off it; -1 when there is none.
long take_number(std::string_view& text) {
  std::size_t length = 0;
  long value = 0;
  // Nine digits at most keep the value within an int; a tenth stays in `text`, where owner_after()
  // finds it instead of '-' and returns 0.
  while (length < text.size() && length < 9 && is_digit(text[length])) {
    value = value * 10 + (text[length] - '0');
    ++length;
  }
  if (length == 0) return -1;
  text.remove_prefix(length);
  return value;
}

// The part of a temporary's name before its process id.
std::string owner_prefix(std::string_view machine) {
  std::string prefix(kMarkStart);
  if (!machine.empty()) {
    prefix.append(machine);
    prefix.push_back('-');
  }
  return prefix;
}

int owner_after(std::string_view entry, std::string_view prefix) {
  if (entry.empty() || entry.front() != '.') return 0;
  // The last match counts, since the target's own name may contain the prefix too.
  std::size_t at = entry.rfind(prefix);
  if (at == std::string_view::npos) return 0;
  std::string_view rest = entry.substr(at + prefix.size());
  long owner = take_number(rest);
  if (owner <= 0) return 0;
  if (!rest.empty()) {
    if (rest.front() != '-') return 0;
    rest.remove_prefix(1);
    // An attempt number must end the name: "-3" passes, "-" and "-3x" do not.
    if (take_number(rest) < 0 || !rest.empty()) return 0;
  }
  return static_cast<int>(owner);
}

}  // namespace

std::string temporary_mark(int process_id, std::string_view machine) {
  return owner_prefix(machine) + std::to_string(process_id);
}

int temporary_owner(std::string_view entry, std::string_view machine) {
  return owner_after(entry, owner_prefix(machine));
}

void remove_stale_temporaries(FileSystem& file_system, std::string_view folder,
                              std::vector<StoredEntry>& entries) {
  const std::string prefix = owner_prefix(file_system.machine_name());
  const int own = file_system.process_id();
  std::string path;
  auto stale = [&](const StoredEntry& entry) {
    int owner = owner_after(entry.name, prefix);
    if (owner == 0 || owner == own || file_system.process_is_running(owner)) {
      return false;
    }
    path.assign(folder);
    path.append(entry.name);
    // An entry leaves the list only when its file was removed; after a failure it stays listed.
    return file_system.remove(path) == 0;
  };
  entries.erase(std::remove_if(entries.begin(), entries.end(), stale),
                entries.end());
}

// The views must not point into `path`, which is resized and overwritten while they are read.
void write_temporary_path(std::string_view folder, std::string_view file,
                          std::string_view mark, TemporaryName form,
                          int attempt, std::string& path) {
  const bool with_name = form == TemporaryName::kWithTargetName;
  // Its pieces put in their places at once, as every output open makes one.
  path.resize(folder.size() + (with_name ? 1 + file.size() : 0) + mark.size());
  char* out = path.data();
  out = std::copy(folder.begin(), folder.end(), out);
  if (with_name) {
    *out++ = '.';
    out = std::copy(file.begin(), file.end(), out);
  }
  std::copy(mark.begin(), mark.end(), out);
  if (attempt > 0) {
    path.push_back('-');
    path.append(std::to_string(attempt));
  }
}

}  // namespace korveld

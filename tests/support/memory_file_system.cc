/*
 * Plays a small POSIX-like file system from maps keyed by path, answering failures with negated
 * errno values. Files and folders are kept apart, and the add functions refuse a path already
 * taken by the other kind or lying below a file. An open handle holds a path and not the file, so
 * reads and writes look the file up again and notice when it is gone. Calls that create or move a
 * file first check that its parent folder exists, whereas add_file, meant for setting up, makes
 * the missing folders itself.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/posix_host_table.h"

namespace korveld::testing {
namespace {

// Files and folders all report this one volume, so files are told apart by their inode number
// alone.
constexpr std::uint64_t kDevice = 1;

std::string without_trailing_slash(const std::string& path) {
  if (!path.empty() && path.back() == '/') {
    return path.substr(0, path.size() - 1);
  }
  return path;
}

// The folder holding `path`: "" for "A1.tab", "maps" for "maps/A1.tab", and
// "/", which never exists, for an absolute path such as "/A1.tab".
std::string parent_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Refuses an empty path, "." and "..", and leading, trailing or doubled slashes, so that a file
// has one spelling as a key. "maps//A1.tab" fails on the empty component between its slashes.
bool is_plain_path(const std::string& path) {
  if (path.empty()) return false;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = path.find('/', at);
    // For the last component end is npos and the length is huge; substr cuts it at the end of the
    // string. After a trailing slash `at` equals the size, which substr allows, and the component
    // is empty.
    std::string component = path.substr(at, end - at);
    if (component.empty() || component == "." || component == "..") {
      return false;
    }
    if (end == std::string::npos) return true;
    at = end + 1;
  }
}

}  // namespace

// Checks each folder above the path: for "a/b/c" first "a/b", then "a". The path must already have
// passed is_plain_path, because parent_of("/") is "/" again and the climb from an absolute path
// would not end.
bool MemoryFileSystem::can_hold(const std::string& path) const {
  for (std::string folder = parent_of(path); !folder.empty();
       folder = parent_of(folder)) {
    if (files_.count(folder) > 0) return false;
  }
  return true;
}

bool MemoryFileSystem::add_file(const std::string& path, std::string bytes) {
  if (!is_plain_path(path) || folder_exists(path) || !can_hold(path)) {
    return false;
  }
  // The result can be ignored: the checks above have shown that the parent is a plain path or
  // empty, is not a file and has no file above it.
  add_folder(parent_of(path));
  File& file = files_[path];
  file.bytes = std::move(bytes);
  // Zero marks an entry that the lookup has just made. Adding a path again replaces its bytes but
  // keeps its inode, so it remains the same file to a caller comparing identities.
  if (file.inode == 0) file.inode = next_inode_++;
  return true;
}

bool MemoryFileSystem::add_folder(const std::string& path) {
  std::string folder = without_trailing_slash(path);
  if (folder.empty()) return true;
  if (!is_plain_path(folder) || files_.count(folder) > 0 || !can_hold(folder)) {
    return false;
  }
  // Works from the deepest folder upwards and stops at the first one already known, whose own
  // parents were added with it. With "a" present, "a/b/c" adds "a/b/c" and "a/b" and stops at "a".
  while (!folder.empty() && folders_.insert(folder).second) {
    folder = parent_of(folder);
  }
  return true;
}

std::map<std::string, std::string> MemoryFileSystem::files() const {
  std::map<std::string, std::string> result;
  for (const auto& [path, file] : files_) result.emplace(path, file.bytes);
  return result;
}

bool MemoryFileSystem::folder_exists(const std::string& path) const {
  return folders_.count(without_trailing_slash(path)) > 0;
}

int MemoryFileSystem::check_parent(const std::string& path) const {
  std::string parent = parent_of(path);
  // A top-level name has the parent "", so folders_ must hold the empty string for files to be
  // created there.
  if (folder_exists(parent)) return 0;
  return files_.count(parent) > 0 ? -ENOTDIR : -ENOENT;
}

MemoryFileSystem::File* MemoryFileSystem::find_file(const std::string& path) {
  auto found = files_.find(path);
  return found == files_.end() ? nullptr : &found->second;
}

int MemoryFileSystem::new_handle(Handle handle) {
  // Numbers count up and are not reused after a close, so a stale handle gives -EBADF instead of
  // reaching another file. They must start above the standard handles, which FakeFileSystem
  // answers itself.
  int number = next_handle_++;
  handles_.emplace(number, std::move(handle));
  return number;
}

const HostTable& MemoryFileSystem::host_table() const {
  // This table matches the errno values returned here whatever the platform;
  // FakeFileSystem::host_failure relies on it to leave them untranslated.
  return posix_host_table();
}

int MemoryFileSystem::open_for_reading(const std::string& path) {
  // A folder can be opened, as on POSIX, and described through its handle; reading from it gives
  // -EISDIR.
  if (folder_exists(path)) return new_handle({path, true, false, 0});
  if (int status = check_parent(path)) return status;
  if (find_file(path) == nullptr) return -ENOENT;
  return new_handle({path, false, false, 0});
}

// No serial port or printer is attached.
int MemoryFileSystem::open_device(const std::string&, bool) { return -ENOENT; }

int MemoryFileSystem::create_new_file(const std::string& path) {
  if (int status = check_parent(path)) return status;
  if (find_file(path) != nullptr || folder_exists(path)) return -EEXIST;
  // Reached with a name such as "maps/..", whose parent exists but which is no plain path.
  if (!add_file(path, "")) return -ENOENT;
  return new_handle({path, false, true, 0});
}

int MemoryFileSystem::open_for_rewriting(const std::string& path) {
  if (folder_exists(path)) return -EISDIR;
  if (int status = check_parent(path)) return status;
  File* file = find_file(path);
  if (file == nullptr) return -ENOENT;
  // The old bytes go at the open, before any write. The entry itself stays, and with it the inode.
  file->bytes.clear();
  return new_handle({path, false, true, 0});
}

long MemoryFileSystem::read(int handle, char* buffer, std::size_t size) {
  auto found = handles_.find(handle);
  if (found == handles_.end() || found->second.for_output) return -EBADF;
  Handle& open = found->second;
  if (open.is_folder) return -EISDIR;
  File* file = find_file(open.path);
  if (file == nullptr) return -EBADF;
  std::size_t left = file->bytes.size() - open.position;
  std::size_t count = left < size ? left : size;
  std::memcpy(buffer, file->bytes.data() + open.position, count);
  open.position += count;
  return static_cast<long>(count);
}

long MemoryFileSystem::read_at(int handle, std::uint64_t offset, char* buffer,
                               std::size_t size) {
  auto found = handles_.find(handle);
  if (found == handles_.end() || found->second.for_output) return -EBADF;
  if (found->second.is_folder) return -EISDIR;
  const File* file = find_file(found->second.path);
  if (file == nullptr) return -EBADF;
  // Compared at 64 bits before the narrowing below, so a huge offset reads as end of file instead
  // of wrapping. In a file of 10 bytes, offset 8 with size 4 returns 2 bytes. The handle's own
  // position is not moved.
  if (offset >= file->bytes.size()) return 0;
  std::size_t at = static_cast<std::size_t>(offset);
  std::size_t count = std::min(size, file->bytes.size() - at);
  std::memcpy(buffer, file->bytes.data() + at, count);
  return static_cast<long>(count);
}

long MemoryFileSystem::write(int handle, const char* data, std::size_t size) {
  auto found = handles_.find(handle);
  if (found == handles_.end() || !found->second.for_output) return -EBADF;
  File* file = find_file(found->second.path);
  if (file == nullptr) return -EBADF;
  // Appending is enough without a position, since both ways of opening for output begin with an
  // empty file.
  file->bytes.append(data, size);
  return static_cast<long>(size);
}

// Like the host, a handle is released even when its close reports an error.
int MemoryFileSystem::close(int handle) {
  if (handles_.erase(handle) == 0) return -EBADF;
  return 0;
}

int MemoryFileSystem::describe(int handle, FileInfo& info) {
  auto found = handles_.find(handle);
  if (found == handles_.end()) return -EBADF;
  info = FileInfo{};
  info.identity.volume = kDevice;
  if (found->second.is_folder) {
    info.is_directory = true;
    return 0;
  }
  const File* file = find_file(found->second.path);
  if (file == nullptr) return -EBADF;
  info.is_regular_file = true;
  info.identity.file = file->inode;
  info.size = file->bytes.size();
  return 0;
}

int MemoryFileSystem::describe_path(const std::string& path, FileInfo& info) {
  info = FileInfo{};
  info.identity.volume = kDevice;
  if (folder_exists(path)) {
    info.is_directory = true;
    return 0;
  }
  // Asked before the file lookup so that a path below a file, such as "A1.tab/x", reports -ENOTDIR
  // and not -ENOENT.
  if (int status = check_parent(path)) return status;
  const File* file = find_file(path);
  if (file == nullptr) return -ENOENT;
  info.is_regular_file = true;
  info.identity.file = file->inode;
  info.size = file->bytes.size();
  return 0;
}

int MemoryFileSystem::check_writable(const std::string& path) {
  if (folder_exists(path)) return -EISDIR;
  // No permissions are kept, so a file that exists counts as writable.
  return find_file(path) != nullptr ? 0 : -ENOENT;
}

int MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  auto source = files_.find(from);
  if (source == files_.end()) return -ENOENT;
  if (folder_exists(to)) return -EISDIR;
  if (int status = check_parent(to)) return status;
  // The file is taken out before the new name is filled, so renaming a path to itself keeps the
  // file. The inode moves along with the bytes, and a file already at the new name is replaced.
  File moved = std::move(source->second);
  files_.erase(source);
  files_[to] = std::move(moved);
  return 0;
}

int MemoryFileSystem::remove(const std::string& path) {
  // Looks among the files only; a folder's path gives -ENOENT and the folder stays.
  return files_.erase(path) > 0 ? 0 : -ENOENT;
}

int MemoryFileSystem::list_folder(const std::string& path,
                                  FolderEntrySink& entries) {
  std::string folder = without_trailing_slash(path);
  if (!folder_exists(folder)) return -ENOENT;
  auto add_child = [&](const std::string& child, bool is_regular_file) {
    // The top folder "" is its own parent by parent_of, so without the first condition it would be
    // listed as its own child. Deeper entries fail the second one, as only direct children are
    // wanted.
    if (child != folder && parent_of(child) == folder) {
      const std::string_view name(child);
      // The extra 1 skips the slash: in "maps", the child "maps/A1.tab" is cut at 5 and listed as
      // "A1.tab". At the top there is no prefix to cut.
      entries.take(
          FolderEntry{folder.empty() ? name : name.substr(folder.size() + 1),
                      is_regular_file});
    }
  };
  for (const auto& [name, file] : files_) add_child(name, true);
  for (const std::string& name : folders_) add_child(name, false);
  return 0;
}

}  // namespace korveld::testing

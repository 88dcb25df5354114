// A FileSystem held in memory, so that a test or a fuzz run does no disk
// I/O and every run starts from exactly the files it describes. Failures
// are -errno, as on a POSIX host. FakeFileSystem (fake_file_system.h) puts
// the console and injected faults on top of it.
//
// Paths are the host paths the channels produce ("A1.tab", "maps/A1.tab");
// a folder exists when it was added or holds a file. Absolute paths and
// paths above the root name nothing; no entry is a link or a device.
#ifndef KORVELD_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define KORVELD_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/file_system.h"

namespace korveld::testing {

class MemoryFileSystem final : public FileSystem {
 public:
  // Adds (or replaces) a file, and every folder on its path. False, and
  // nothing added, for a path that is not a plain relative one ("", "/a",
  // "a//b", "./a", "../a") or that runs through or onto the other kind.
  bool add_file(const std::string& path, std::string bytes);
  // Adds a folder ("maps" or "maps/") and every folder above it, alike.
  bool add_folder(const std::string& path);

  // The files by path.
  std::map<std::string, std::string> files() const;
  // Handles opened and not closed yet.
  std::size_t open_handles() const { return handles_.size(); }

  // Failures are -errno, as on a POSIX host.
  const HostTable& host_table() const override;
  int open_for_reading(const std::string& path) override;
  int open_device(const std::string& path, bool for_output) override;
  int create_new_file(const std::string& path) override;
  int open_for_rewriting(const std::string& path) override;
  long read(int handle, char* buffer, std::size_t size) override;
  long write(int handle, const char* data, std::size_t size) override;
  long read_at(int handle, std::uint64_t offset, char* buffer,
               std::size_t size) override;
  int close(int handle) override;
  int sync_data(int) override { return 0; }
  int sync_folder(const std::string&) override { return 0; }
  int describe(int handle, FileInfo& info) override;
  int describe_path(const std::string& path, FileInfo& info) override;
  int check_writable(const std::string& path) override;
  int copy_attributes(const FileInfo&, int) override { return 0; }
  // No entry is a symbolic link.
  int resolve_link(const std::string& path, std::string& target) override {
    target = path;
    return 0;
  }
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& path) override;
  int list_folder(const std::string& path, FolderEntrySink& entries) override;
  // The console belongs to the layer above: these are never asked.
  bool is_terminal(int) override { return false; }
  const char* environment_value(const char*) override { return nullptr; }
  int process_id() override { return 4242; }
  void pause(int) override {}
  bool process_is_running(int) override { return true; }
  int stop_requested() override { return 0; }
  std::string machine_name() override { return ""; }
  void watch_for_break(bool) override {}
  bool break_requested() override { return false; }
  void wait_for_key() override {}
  // Memory holds no program and no module.
  std::string program_path() override { return ""; }
  void* load_module(const std::string& path, const char*,
                    std::string& why) override {
    why = "no module in memory: " + path;
    return nullptr;
  }

 private:
  struct File {
    std::string bytes;
    std::uint64_t inode = 0;
  };
  struct Handle {
    std::string path;  // a file, or a folder opened for reading
    bool is_folder = false;
    bool for_output = false;
    std::size_t position = 0;
  };

  // True when every folder on the path of `path` can be a folder.
  bool can_hold(const std::string& path) const;
  bool folder_exists(const std::string& path) const;
  // 0 when the folder holding `path` exists, else -ENOENT or -ENOTDIR.
  int check_parent(const std::string& path) const;
  File* find_file(const std::string& path);
  int new_handle(Handle handle);

  std::map<std::string, File> files_;
  std::set<std::string> folders_{""};
  std::map<int, Handle> handles_;
  int next_handle_ = 3;
  std::uint64_t next_inode_ = 1;
};

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

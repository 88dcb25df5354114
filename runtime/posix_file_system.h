// The FileSystem of a POSIX host (Linux and the like): system calls on file
// descriptors, relative paths taken from one root folder.
#ifndef KORVELD_RUNTIME_POSIX_FILE_SYSTEM_H_
#define KORVELD_RUNTIME_POSIX_FILE_SYSTEM_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/file_system.h"

namespace korveld {

// Relative paths are taken from `root`, the process's current folder by
// default. Failures are -errno, as posix_host_table() describes them.
class PosixFileSystem final : public FileSystem {
 public:
  // How long a device opened with open_device() may make no progress
  // before a read or write of it gives up.
  static constexpr std::chrono::milliseconds kDeviceWait{10000};

  PosixFileSystem();
  explicit PosixFileSystem(const std::string& root,
                           std::chrono::milliseconds device_wait = kDeviceWait);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  // Readies the process for the run, once at start. Standard input, output
  // or error that is closed becomes /dev/null. Ctrl-C and broken pipes are
  // ignored for the whole run, so that neither can end the process in the
  // middle of file work. SIGTERM, SIGHUP and SIGQUIT instead make
  // stop_requested() return 128 + their number and end any wait for input
  // and any write that waits, so that the run can end cleanly.
  static void prepare_process();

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
  int sync_data(int handle) override;
  int sync_folder(const std::string& path) override;
  int describe(int handle, FileInfo& info) override;
  int describe_path(const std::string& path, FileInfo& info) override;
  int check_writable(const std::string& path) override;
  int copy_attributes(const FileInfo& model, int handle) override;
  int resolve_link(const std::string& path, std::string& target) override;
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& path) override;
  int list_folder(const std::string& path, FolderEntrySink& entries) override;
  bool is_terminal(int handle) override;
  const char* environment_value(const char* name) override;
  int process_id() override;
  void pause(int milliseconds) override;
  bool process_is_running(int id) override;
  std::string machine_name() override;
  int stop_requested() override;
  void watch_for_break(bool on) override;
  bool break_requested() override;
  void wait_for_key() override;
  std::string program_path() override;
  // Only a build with KORVELD_LOADS_MODULES loads modules (dlopen); a
  // static build cannot.
  void* load_module(const std::string& path, const char* entry,
                    std::string& why) override;

 private:
  static const char* host_path(const std::string& path);
  bool is_device(int handle) const;
  // The longest wait without progress for `handle`, in milliseconds; -1
  // for no limit.
  int wait_limit(int handle) const;

  int root_;
  bool owns_root_;
  std::chrono::milliseconds device_wait_;
  std::vector<int> devices_;  // handles from open_device(), still open
  // The process's own user and group, which never change during a run:
  // asked once instead of at every replacement.
  const std::uint32_t effective_user_;
  const std::uint32_t effective_group_;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_POSIX_FILE_SYSTEM_H_

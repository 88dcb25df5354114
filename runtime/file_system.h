// The host system layer: every system call the program makes goes through a
// FileSystem, so tests can point it at a temporary folder or inject faults.
//
// Paths are host paths relative to the layer's root folder (the current
// folder in the program), with '/' between components. Calls that can fail
// return a negative errno value on failure.
#ifndef KORVELD_RUNTIME_FILE_SYSTEM_H_
#define KORVELD_RUNTIME_FILE_SYSTEM_H_

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace korveld {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;

struct FileInfo {
  bool is_regular_file = false;
  bool is_directory = false;
  bool is_character_device = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// An entry of a folder listing.
struct FolderEntry {
  std::string name;
  // True when the listing itself says the entry is a regular file; false
  // for anything else and when it does not say.
  bool is_regular_file = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // A handle (>= 0) or -errno.
  virtual int open_for_reading(const std::string& path) = 0;
  // Opens a device such as a serial port or printer; a handle or -errno.
  virtual int open_device(const std::string& path, bool for_output) = 0;
  // Creates a file that must not exist yet, write-only; a handle or -errno.
  virtual int create_new_file(const std::string& path) = 0;

  // Bytes moved (0 at the end of the data) or -errno.
  virtual long read(int handle, char* buffer, std::size_t size) = 0;
  virtual long write(int handle, const char* data, std::size_t size) = 0;
  virtual int close(int handle) = 0;

  // 0 or -errno.
  virtual int describe(int handle, FileInfo& info) = 0;
  virtual int describe_path(const std::string& path, FileInfo& info) = 0;
  // 0 when the existing file at `path` may be written, else -errno.
  virtual int check_writable(const std::string& path) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
  // Replaces `entries` with the entries of a folder ("" is the root
  // folder), without "." and ".."; 0 or -errno.
  virtual int list_folder(const std::string& path,
                          std::vector<FolderEntry>& entries) = 0;

  virtual bool is_terminal(int handle) = 0;
  // The value of an environment variable, or nullptr.
  virtual const char* environment_value(const char* name) = 0;
  virtual int process_id() = 0;

  // While watched, Ctrl-C interrupts a read of the keyboard instead of
  // ending the process, and break_requested() turns true. Unwatched, Ctrl-C
  // is ignored.
  virtual void watch_for_break(bool on) = 0;
  virtual bool break_requested() = 0;
  // Empties the keyboard buffer, then waits for one key, without echo.
  virtual void wait_for_key() = 0;
};

// The real host. Relative paths are taken from `root`, the process's current
// folder by default.
class HostFileSystem final : public FileSystem {
 public:
  HostFileSystem();
  explicit HostFileSystem(const std::string& root);
  ~HostFileSystem() override;
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  // Ignores Ctrl-C and broken pipes for the whole run, so that neither can
  // end the process in the middle of file work.
  static void install_signal_handling();

  int open_for_reading(const std::string& path) override;
  int open_device(const std::string& path, bool for_output) override;
  int create_new_file(const std::string& path) override;
  long read(int handle, char* buffer, std::size_t size) override;
  long write(int handle, const char* data, std::size_t size) override;
  int close(int handle) override;
  int describe(int handle, FileInfo& info) override;
  int describe_path(const std::string& path, FileInfo& info) override;
  int check_writable(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& path) override;
  int list_folder(const std::string& path,
                  std::vector<FolderEntry>& entries) override;
  bool is_terminal(int handle) override;
  const char* environment_value(const char* name) override;
  int process_id() override;
  void watch_for_break(bool on) override;
  bool break_requested() override;
  void wait_for_key() override;

 private:
  const char* host_path(const std::string& path) const;
  int root_;
  bool owns_root_;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_FILE_SYSTEM_H_

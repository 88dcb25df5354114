// The FileSystem of a Win32 host (Windows, and Wine): files through
// CreateFileW, ReadFile and WriteFile on raw bytes, never the C run time's
// text mode, which would turn CR LF into LF and stop at a 1Ah byte.
//
// Names arrive as bytes in the OEM code page, as DOS-era data has them, and
// reach the system as UTF-16; listed names go back the same way. Every path
// is made absolute with the "\\?\" prefix, so that paths longer than
// MAX_PATH work and no name is changed by the system's own rules, except
// a name that Windows keeps for a device in every folder ("NUL", "CON",
// "COM1", ...), which reaches that device as it did under DOS, and which
// every folder's listing shows.
#ifndef KORVELD_RUNTIME_WIN32_FILE_SYSTEM_H_
#define KORVELD_RUNTIME_WIN32_FILE_SYSTEM_H_

#include <string>
#include <vector>

#include "runtime/file_system.h"

namespace korveld {

// Relative paths are taken from `root`, the process's current folder by
// default; a path beginning with '/' from the root of that folder's drive.
// Failures are the negated GetLastError() values that win32_host_table()
// describes. Handles are small numbers into a table of the system's
// handles; 0, 1 and 2 are standard input, output and error.
class Win32FileSystem final : public FileSystem {
 public:
  Win32FileSystem();
  explicit Win32FileSystem(const std::string& root);
  ~Win32FileSystem() override;
  Win32FileSystem(const Win32FileSystem&) = delete;
  Win32FileSystem& operator=(const Win32FileSystem&) = delete;

  // Readies the process for the run, once at start. A standard handle that
  // the process was started without becomes the NUL device. Ctrl-C and
  // Ctrl-Break are ignored for the whole run, so that neither can end the
  // process in the middle of file work. Closing the console, logging off
  // and shutting down instead make stop_requested() return 129 (as a POSIX
  // hang-up) or 143 (as SIGTERM) and end any wait for input, so that the run
  // can end cleanly before Windows ends the process.
  static void prepare_process();

  const HostTable& host_table() const override;
  int open_for_reading(const std::string& path) override;
  int open_device(const std::string& path, bool for_output) override;
  int create_new_file(const std::string& path) override;
  int open_for_rewriting(const std::string& path) override;
  long read(int handle, char* buffer, std::size_t size) override;
  long write(int handle, const char* data, std::size_t size) override;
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
  int list_folder(const std::string& path,
                  std::vector<FolderEntry>& entries) override;
  bool is_terminal(int handle) override;
  const char* environment_value(const char* name) override;
  int process_id() override;
  bool process_is_running(int id) override;
  std::string machine_name() override;
  int stop_requested() override;
  void watch_for_break(bool on) override;
  bool break_requested() override;
  void wait_for_key() override;

 private:
  // The system's path for `path`, or empty when a name cannot be converted.
  std::wstring system_path(const std::string& path) const;
  // Opens `path` with CreateFileW; a handle number or a failure.
  int open(const std::string& path, unsigned long access, unsigned long share,
           unsigned long disposition);
  int add_handle(void* handle);
  void* system_handle(int handle) const;

  std::wstring root_;   // "\\?\C:\work\maps", without a closing backslash
  std::wstring drive_;  // "\\?\C:" or "\\?\UNC\server\share"
  std::vector<void*> handles_;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_WIN32_FILE_SYSTEM_H_

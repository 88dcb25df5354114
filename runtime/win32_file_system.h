// The FileSystem of a Win32 host (Windows, and Wine): files through
// CreateFileW, ReadFile and WriteFile on raw bytes, never the C run time's
// text mode, which would turn CR LF into LF and stop at a 1Ah byte.
//
// Paths are translated as win32_paths.h describes: OEM code page bytes in,
// extended-length UTF-16 paths to the system, and every folder's listing
// shows the devices that Windows keeps in every folder. The console's part
// (break, stop, key wait) is defined in win32_console.cc.
#ifndef KORVELD_RUNTIME_WIN32_FILE_SYSTEM_H_
#define KORVELD_RUNTIME_WIN32_FILE_SYSTEM_H_

#include <chrono>
#include <string>
#include <vector>

#include "runtime/file_system.h"
#include "runtime/win32_paths.h"

namespace korveld {

// Relative paths are taken from `root`, the process's current folder by
// default; a path beginning with '/' from the root of that folder's drive.
// Failures are the negated GetLastError() values that win32_host_table()
// describes. Handles are small numbers into a table of the system's
// handles; 0, 1 and 2 are standard input, output and error.
class Win32FileSystem final : public FileSystem {
 public:
  // How long a device opened with open_device() may make no progress
  // before a read or write of it gives up.
  static constexpr std::chrono::milliseconds kDeviceWait{10000};

  Win32FileSystem();
  explicit Win32FileSystem(const std::string& root,
                           std::chrono::milliseconds device_wait = kDeviceWait);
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
  // The program's own path, as program_path() in win32_paths.h gives it.
  std::string program_path() override;
  // This host loads no modules: its builds have none.
  void* load_module(const std::string& path, const char* entry,
                    std::string& why) override;

 private:
  Win32FileSystem(Win32Paths paths, std::chrono::milliseconds device_wait);

  // Opens `path` with CreateFileW; a handle number or a failure.
  int open(const std::string& path, unsigned long access, unsigned long share,
           unsigned long disposition, unsigned long flags);
  int add_handle(void* handle);
  void* system_handle(int handle) const;
  bool is_device(int handle) const;
  // Reads (`writing` false) or writes up to `size` bytes of `data` on a
  // device handle, as ReadFile or WriteFile would, with `count` the bytes
  // moved; gives up, false with ERROR_SEM_TIMEOUT, after the device's wait
  // without progress, or with ERROR_OPERATION_ABORTED once the run is asked
  // to stop.
  bool transfer_with_device(void* system, char* data, unsigned long size,
                            bool writing, unsigned long& count);

  Win32Paths paths_;
  std::chrono::milliseconds device_wait_;
  std::vector<void*> handles_;
  std::vector<int> devices_;      // handles from open_device(), still open
  void* device_event_ = nullptr;  // ends the wait for a device's transfer
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_WIN32_FILE_SYSTEM_H_

/*
 * Carries out file operations through Win32 calls. paths_ turns a path into a system path,
 * CreateFileW opens it, and add_handle() stores the system handle in handles_ under the small
 * number that the caller gets; later calls turn the number back with system_handle(). Failures
 * leave as negated system error codes, so an error must be read before another system call can
 * replace it. Handles from open_device() are also listed in devices_, and read() and write() send
 * those through transfer_with_device(), which waits with a time limit. close() clears both tables,
 * since numbers are used again.
 */
#include "runtime/win32_file_system.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "runtime/win32_console.h"
#include "runtime/win32_host_table.h"
#include "runtime/win32_paths.h"

namespace korveld {
namespace {

// Handles 0 to 2 are standard input, output and error.
constexpr std::size_t kFirstOpenedHandle = 3;

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// The attributes that a replaced file keeps; the new data sets the archive
// bit, as any write does.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Must come straight after the failed call, as a later system call can replace the error.
// ERROR_ACCESS_DENIED (5) becomes -5; a call that failed without setting an error gives
// -ERROR_GEN_FAILURE, because 0 would read as success.
int failure() {
  DWORD error = ::GetLastError();
  return -static_cast<int>(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
}

bool is_regular(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                        FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// Opens `path` to read its attributes only, sharing it with every other
// user; a folder too, which opens only with backup semantics.
HANDLE open_attributes_only(const std::wstring& path) {
  // FILE_FLAG_OPEN_REPARSE_POINT isn't given, so a link is followed and the handle is its
  // target's; resolve_link() relies on this to ask for the final path.
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

}  // namespace

Win32FileSystem::Win32FileSystem()
    : Win32FileSystem(Win32Paths(), kDeviceWait) {}

Win32FileSystem::Win32FileSystem(const std::string& root,
                                 std::chrono::milliseconds device_wait)
    : Win32FileSystem(Win32Paths(root), device_wait) {}

// The standard handles take indexes 0 to 2, so a handle number is simply an index into handles_.
// They are fetched once, here, so a standard handle replaced later isn't seen; prepare_process()
// has to run before this.
Win32FileSystem::Win32FileSystem(Win32Paths paths,
                                 std::chrono::milliseconds device_wait)
    : paths_(std::move(paths)),
      device_wait_(device_wait),
      handles_{::GetStdHandle(STD_INPUT_HANDLE),
               ::GetStdHandle(STD_OUTPUT_HANDLE),
               ::GetStdHandle(STD_ERROR_HANDLE)} {}

Win32FileSystem::~Win32FileSystem() {
  for (std::size_t i = kFirstOpenedHandle; i < handles_.size(); ++i) {
    // A null slot is a number that close() has already freed. The standard handles belong to the
    // process and are left open.
    if (handles_[i] != nullptr) ::CloseHandle(handles_[i]);
  }
  if (device_event_ != nullptr) ::CloseHandle(device_event_);
}

const HostTable& Win32FileSystem::host_table() const {
  return win32_host_table();
}

// Takes the lowest free slot before growing the table: with 3, 4 and 5 open, closing 4 makes 4 the
// next number given out. The handle must not be null, as its slot would look free.
int Win32FileSystem::add_handle(void* handle) {
  for (std::size_t i = kFirstOpenedHandle; i < handles_.size(); ++i) {
    if (handles_[i] == nullptr) {
      handles_[i] = handle;
      return static_cast<int>(i);
    }
  }
  handles_.push_back(handle);
  return static_cast<int>(handles_.size() - 1);
}

void* Win32FileSystem::system_handle(int handle) const {
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) {
    return nullptr;
  }
  return handles_[static_cast<std::size_t>(handle)];
}

int Win32FileSystem::open(const std::string& path, unsigned long access,
                          unsigned long share, unsigned long disposition,
                          unsigned long flags) {
  // An overlong name can't exist on the disk, so it counts as a missing file without asking the
  // system.
  if (has_overlong_name(path)) return -ERROR_FILE_NOT_FOUND;
  std::wstring wide = paths_.system_path(path);
  if (wide.empty()) return -ERROR_INVALID_NAME;
  HANDLE handle = ::CreateFileW(wide.c_str(), access, share, nullptr,
                                disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failure();
  return add_handle(handle);
}

int Win32FileSystem::open_for_reading(const std::string& path) {
  return open(path, GENERIC_READ, kShareReadWrite, OPEN_EXISTING,
              FILE_ATTRIBUTE_NORMAL);
}

int Win32FileSystem::open_device(const std::string& path, bool for_output) {
  // Serial ports and printers open only for one user at a time. Overlapped,
  // so that a transfer can be given up after the device's wait.
  int handle =
      open(path, for_output ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE, 0,
           OPEN_EXISTING, FILE_FLAG_OVERLAPPED);
  if (handle >= 0) devices_.push_back(handle);
  return handle;
}

bool Win32FileSystem::is_device(int handle) const {
  return std::find(devices_.begin(), devices_.end(), handle) != devices_.end();
}

// Starts an overlapped transfer, waits for it, cancels it if the time limit or a stop comes first,
// and then collects the result. It must not return while the transfer is pending, because
// `overlapped` lives in this stack frame and the system may still be using `data`.
bool Win32FileSystem::transfer_with_device(void* system, char* data,
                                           unsigned long size, bool writing,
                                           unsigned long& count) {
  count = 0;
  // Made at the first transfer and kept for later ones. One event is enough only while transfers
  // follow one another, so two threads must not transfer through the same object at once.
  if (device_event_ == nullptr) {
    device_event_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (device_event_ == nullptr) return false;
  }
  // The transfer clears the event as it begins, and sets it when done.
  OVERLAPPED overlapped{};
  overlapped.hEvent = device_event_;
  BOOL done = writing ? ::WriteFile(system, data, size, nullptr, &overlapped)
                      : ::ReadFile(system, data, size, nullptr, &overlapped);
  if (!done && ::GetLastError() != ERROR_IO_PENDING) return false;
  DWORD given_up = ERROR_SUCCESS;
  if (!done) {
    // The device's event comes first: when both are set, the wait reports the lowest index, so a
    // finished transfer isn't given up for a stop.
    HANDLE events[] = {device_event_, console_stop_event()};
    DWORD waited =
        ::WaitForMultipleObjects(events[1] != nullptr ? 2 : 1, events, FALSE,
                                 static_cast<DWORD>(device_wait_.count()));
    if (waited != WAIT_OBJECT_0) {
      given_up =
          waited == WAIT_TIMEOUT ? ERROR_SEM_TIMEOUT : ERROR_OPERATION_ABORTED;
      ::CancelIoEx(system, &overlapped);
    }
  }
  // Waits for the end of a cancelled transfer too, which may have moved
  // some bytes before it was cancelled.
  DWORD moved = 0;
  BOOL finished = ::GetOverlappedResult(system, &overlapped, &moved, TRUE);
  count = moved;
  // Bytes moved by a transfer that finished count as success even if the wait was given up, so
  // they aren't lost. One that finished with 0 bytes after the time limit still fails, with the
  // code in given_up.
  if (finished && (moved > 0 || given_up == ERROR_SUCCESS)) return true;
  // Cancelling and collecting may have replaced the last error, which read() and write() look at
  // next.
  if (given_up != ERROR_SUCCESS) ::SetLastError(given_up);
  return false;
}

int Win32FileSystem::open_for_rewriting(const std::string& path) {
  return open(path, GENERIC_WRITE, FILE_SHARE_READ, TRUNCATE_EXISTING,
              FILE_ATTRIBUTE_NORMAL);
}

int Win32FileSystem::create_new_file(const std::string& path) {
  // Tested before open() does it, because open() would report the name as not found, a poor answer
  // for a file about to be created.
  if (has_overlong_name(path)) return -ERROR_FILENAME_EXCED_RANGE;
  return open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
              FILE_ATTRIBUTE_NORMAL);
}

long Win32FileSystem::read(int handle, char* buffer, std::size_t size) {
  HANDLE system = system_handle(handle);
  if (system == nullptr) return -ERROR_INVALID_HANDLE;
  DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  DWORD count = 0;
  bool read = is_device(handle)
                  ? transfer_with_device(system, buffer, wanted, false, count)
                  : ::ReadFile(system, buffer, wanted, &count, nullptr) != 0;
  if (!read) {
    DWORD error = ::GetLastError();
    // The writer of a pipe has closed it: the end of the data.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    if (console_break_requested() || console_stop_status() != 0) {
      return -ERROR_OPERATION_ABORTED;
    }
    return -static_cast<long>(error);
  }
  // An empty read may also be the true end of the input. After 50 waits of 10 ms, about half a
  // second, without a break it is passed on as 0 bytes, unless a stop was asked for.
  if (count == 0 && handle == kStandardInput && console_watches_for_break()) {
    // A console read that Ctrl-C ends returns no bytes before the handler,
    // on its own thread, has noted the break: give it a moment.
    for (int wait = 0; wait < 50 && !console_break_requested(); ++wait) {
      ::Sleep(10);
    }
    if (console_break_requested()) return -ERROR_OPERATION_ABORTED;
  }
  // Reported as an error so that the caller doesn't take a stop for the end of the data.
  if (count == 0 && console_stop_status() != 0) {
    return -ERROR_OPERATION_ABORTED;
  }
  return static_cast<long>(count);
}

long Win32FileSystem::read_at(int handle, std::uint64_t offset, char* buffer,
                              std::size_t size) {
  HANDLE system = system_handle(handle);
  if (system == nullptr) return -ERROR_INVALID_HANDLE;
  // The position goes in with the request, in two halves: offset 4294967298 (2^32 + 2) gives
  // Offset 2 and OffsetHigh 1. On a handle opened without FILE_FLAG_OVERLAPPED the call still
  // waits for the data, and it moves the file position, so a later read() goes on after these
  // bytes.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  DWORD count = 0;
  if (!::ReadFile(system, buffer, wanted, &count, &at)) {
    DWORD error = ::GetLastError();
    return error == ERROR_HANDLE_EOF ? 0 : -static_cast<long>(error);
  }
  return static_cast<long>(count);
}

long Win32FileSystem::write(int handle, const char* data, std::size_t size) {
  HANDLE system = system_handle(handle);
  if (system == nullptr) return -ERROR_INVALID_HANDLE;
  std::size_t done = 0;
  // Each pass gives a device its full wait again, so only a stretch without progress times out: if
  // a device takes 4 of 10 bytes, the other 6 start with a fresh limit.
  while (done < size) {
    std::size_t left = size - done;
    DWORD piece = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
    DWORD count = 0;
    bool written =
        is_device(handle)
            ? transfer_with_device(system, const_cast<char*>(data + done),
                                   piece, true, count)
            : ::WriteFile(system, data + done, piece, &count, nullptr) != 0;
    // Once earlier bytes are written, an error other than a timeout gives the short count instead
    // of the code.
    if (!written) {
      // A device that stalls is a timeout, whatever it took before.
      if (done > 0 && ::GetLastError() != ERROR_SEM_TIMEOUT) break;
      return failure();
    }
    // A call that succeeds but takes nothing could repeat for ever, so it ends the loop with a
    // short count.
    if (count == 0) break;
    done += count;
  }
  return static_cast<long>(done);
}

int Win32FileSystem::close(int handle) {
  HANDLE system = system_handle(handle);
  if (system == nullptr || handle < static_cast<int>(kFirstOpenedHandle)) {
    return 0;
  }
  // The number will be given out again, and an ordinary file under it must not be taken for a
  // device.
  devices_.erase(std::remove(devices_.begin(), devices_.end(), handle),
                 devices_.end());
  // Cleared before the system call, so that the slot is free even if closing fails and the
  // destructor won't close the handle a second time.
  handles_[static_cast<std::size_t>(handle)] = nullptr;
  return ::CloseHandle(system) ? 0 : failure();
}

int Win32FileSystem::sync_data(int handle) {
  HANDLE system = system_handle(handle);
  if (system == nullptr) return -ERROR_INVALID_HANDLE;
  return ::FlushFileBuffers(system) ? 0 : failure();
}

// A rename is made with MOVEFILE_WRITE_THROUGH, which returns only once it
// is on the disk, and Windows gives a folder no flush of its own.
int Win32FileSystem::sync_folder(const std::string&) { return 0; }

int Win32FileSystem::describe(int handle, FileInfo& info) {
  HANDLE system = system_handle(handle);
  if (system == nullptr) return -ERROR_INVALID_HANDLE;
  info = FileInfo();
  ::SetLastError(ERROR_SUCCESS);
  // FILE_TYPE_UNKNOWN can be a real answer or a failure. Only the last error tells them apart,
  // which is why it is reset first.
  DWORD type = ::GetFileType(system);
  if (type == FILE_TYPE_CHAR) {
    info.is_character_device = true;
    return 0;
  }
  if (type != FILE_TYPE_DISK) {
    // A pipe is neither a regular file nor a device.
    return type == FILE_TYPE_UNKNOWN && ::GetLastError() != ERROR_SUCCESS
               ? failure()
               : 0;
  }
  BY_HANDLE_FILE_INFORMATION data;
  if (!::GetFileInformationByHandle(system, &data)) return failure();
  info.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.is_regular_file = is_regular(data.dwFileAttributes);
  // What a replacement keeps: the DOS attributes.
  info.attributes.permissions = data.dwFileAttributes & kKeptAttributes;
  // Volume and file index together identify the file whatever path led to it, so two hard links to
  // one file give the same identity.
  info.identity.volume = data.dwVolumeSerialNumber;
  info.identity.file = static_cast<std::uint64_t>(data.nFileIndexHigh) << 32 |
                       data.nFileIndexLow;
  if (info.is_regular_file) {
    // The high half is widened before the shift, as a 32-bit value can't be shifted by 32: high 1
    // and low 5 give 4294967301.
    info.size = static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 |
                data.nFileSizeLow;
  }
  return 0;
}

int Win32FileSystem::describe_path(const std::string& path, FileInfo& info) {
  if (has_overlong_name(path)) return -ERROR_FILE_NOT_FOUND;
  std::wstring wide = paths_.system_path(path);
  if (wide.empty()) return -ERROR_INVALID_NAME;
  HANDLE system = open_attributes_only(wide);
  if (system == INVALID_HANDLE_VALUE) return failure();
  // Borrows a slot so that describe() can do the work; its status is kept, and the result of
  // closing doesn't replace it.
  int handle = add_handle(system);
  int status = describe(handle, info);
  close(handle);
  return status;
}

int Win32FileSystem::check_writable(const std::string& path) {
  // Opening it for writing, as DOS would, also meets a sharing violation.
  int handle = open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL);
  if (handle < 0) return handle;
  return close(handle);
}

int Win32FileSystem::copy_attributes(const FileInfo& model, int handle) {
  DWORD wanted = model.attributes.permissions & kKeptAttributes;
  if (wanted == 0) return 0;  // a new file has none of them
  HANDLE system = system_handle(handle);
  if (system == nullptr) return -ERROR_INVALID_HANDLE;
  // The zeroed time fields tell the system to leave the file's times alone.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = wanted | FILE_ATTRIBUTE_ARCHIVE;
  return ::SetFileInformationByHandle(system, FileBasicInfo, &basic,
                                      sizeof basic)
             ? 0
             : failure();
}

int Win32FileSystem::resolve_link(const std::string& path,
                                  std::string& target) {
  target = path;
  std::wstring wide = paths_.system_path(path);
  if (wide.empty()) return -ERROR_INVALID_NAME;
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return 0;  // nothing there, or no link
  }
  HANDLE system = open_attributes_only(wide);
  if (system == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // A link to nothing: the name itself is replaced.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? 0
               : -static_cast<int>(error);
  }
  // The final path's length, its terminator included, then the path.
  DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  // Without a buffer the call gives the size with the terminator; with a large enough one, the
  // length without it. For \\?\C:\maps that is 12, then 11. A second result that isn't below the
  // buffer's size means that the path didn't fit.
  std::wstring final_path(
      ::GetFinalPathNameByHandleW(system, nullptr, 0, flags), L'\0');
  DWORD length = final_path.empty()
                     ? 0
                     : ::GetFinalPathNameByHandleW(
                           system, final_path.data(),
                           static_cast<DWORD>(final_path.size()), flags);
  int status = length > 0 && length < final_path.size() ? 0 : failure();
  ::CloseHandle(system);
  if (status != 0) return status;
  final_path.resize(length);
  // Qualified, because the member function program_path() hides the one from win32_paths.h.
  return korveld::program_path(final_path.c_str(), target)
             ? 0
             : -ERROR_INVALID_NAME;
}

// The target's attributes are read before the move, since afterwards its name belongs to the new
// file. Without MOVEFILE_COPY_ALLOWED, a move of a file to another volume fails instead of turning
// into a copy.
int Win32FileSystem::rename(const std::string& from, const std::string& to) {
  std::wstring source = paths_.system_path(from);
  std::wstring target = paths_.system_path(to);
  if (source.empty() || target.empty()) return -ERROR_INVALID_NAME;
  // The replaced file's attributes (hidden, system, not indexed) stay with
  // its name; the new data sets the archive bit, as any write does.
  DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (!::MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return failure();
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    ::SetFileAttributesW(target.c_str(), (attributes & kKeptAttributes) |
                                             FILE_ATTRIBUTE_ARCHIVE);
  }
  return 0;
}

int Win32FileSystem::remove(const std::string& path) {
  std::wstring wide = paths_.system_path(path);
  if (wide.empty()) return -ERROR_INVALID_NAME;
  return ::DeleteFileW(wide.c_str()) ? 0 : failure();
}

int Win32FileSystem::list_folder(const std::string& path,
                                 FolderEntrySink& entries) {
  std::wstring pattern = paths_.system_path(path);
  if (pattern.empty()) return -ERROR_INVALID_NAME;
  if (pattern.back() != L'\\') pattern.push_back(L'\\');
  pattern.push_back(L'*');
  // The basic information only: short names are the program's own 8.3
  // forms, never the volume's "~1" names.
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    // Only a drive's root folder can hold nothing at all.
    return ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : failure();
  }
  // The devices are in every folder, though no listing shows them; listed,
  // they are opened as the devices they are, as under DOS.
  for (const char* device : kReservedDeviceNames) {
    entries.take(FolderEntry{device, false});
  }
  std::string name;
  do {
    const wchar_t* wide = data.cFileName;
    if (wide[0] == L'.' &&
        (wide[1] == L'\0' || (wide[1] == L'.' && wide[2] == L'\0'))) {
      continue;
    }
    // A name that the OEM code page can't hold is left out, as the program couldn't spell it in a
    // path.
    if (!narrow(wide, name)) continue;
    // dwReserved0 holds a reparse tag only when the attribute is set. Other reparse points, such
    // as junctions, come out as neither regular files nor links.
    bool is_link =
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        data.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
    entries.take(FolderEntry{name, is_regular(data.dwFileAttributes), is_link});
  } while (::FindNextFileW(find, &data));
  // The loop ends on any failure, and only ERROR_NO_MORE_FILES means that the listing is complete.
  // The code is taken before FindClose can replace it.
  DWORD error = ::GetLastError();
  ::FindClose(find);
  return error == ERROR_NO_MORE_FILES ? 0 : -static_cast<int>(error);
}

const char* Win32FileSystem::environment_value(const char* name) {
  return std::getenv(name);
}

void Win32FileSystem::pause(int milliseconds) {
  ::Sleep(static_cast<DWORD>(milliseconds));
}

int Win32FileSystem::process_id() {
  return static_cast<int>(::GetCurrentProcessId());
}

bool Win32FileSystem::process_is_running(int id) {
  if (id <= 0) return true;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                 static_cast<DWORD>(id));
  // OpenProcess gives ERROR_INVALID_PARAMETER for an id that no process has; other errors count as
  // running.
  if (process == nullptr) {
    // Access denied: it runs, under another user.
    return ::GetLastError() != ERROR_INVALID_PARAMETER;
  }
  // A process that has ended can still be opened while someone holds a handle to it, so the exit
  // code has to decide.
  DWORD status = 0;
  bool running =
      ::GetExitCodeProcess(process, &status) && status == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

std::string Win32FileSystem::machine_name() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return ::GetComputerNameA(name, &size) ? std::string(name, size) : "";
}

std::string Win32FileSystem::program_path() {
  std::wstring wide(32768, L'\0');
  DWORD length = ::GetModuleFileNameW(nullptr, wide.data(),
                                      static_cast<DWORD>(wide.size()));
  // A path that doesn't fit is cut off and the call returns the buffer's size, so a full buffer
  // counts as failure.
  if (length == 0 || length >= wide.size()) return "";
  wide.resize(length);
  std::string path;
  return korveld::program_path(wide.c_str(), path) ? path : "";
}

void* Win32FileSystem::load_module(const std::string& path, const char*,
                                   std::string& why) {
  why = "this build loads no modules: " + path;
  return nullptr;
}

}  // namespace korveld

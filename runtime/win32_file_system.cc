#include "runtime/win32_file_system.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/win32_host_table.h"

namespace korveld {
namespace {

std::atomic<bool> g_watching_for_break{false};
std::atomic<bool> g_break_requested{false};
std::atomic<int> g_stop_status{0};
constexpr int kHangUpStatus = 129;
constexpr int kTerminateStatus = 143;
// The thread that reads the keyboard, so that a Ctrl-C can end a read of a
// pipe or file as well as of a console.
HANDLE g_reading_thread = nullptr;

// Runs on a thread of its own when Ctrl-C or Ctrl-Break is pressed. Both
// are always taken, so that neither ends the process; while watched they
// end the keyboard read.
BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    if (g_watching_for_break) {
      g_break_requested = true;
      if (g_reading_thread != nullptr) ::CancelSynchronousIo(g_reading_thread);
    }
    return TRUE;
  }
  // The console closes, or the user logs off or the system shuts down: the
  // run is asked to stop, and this thread waits while it ends, since
  // Windows ends the process once the handler returns.
  int status = event == CTRL_CLOSE_EVENT ? kHangUpStatus : kTerminateStatus;
  int none = 0;
  g_stop_status.compare_exchange_strong(none, status);
  if (g_reading_thread != nullptr) ::CancelSynchronousIo(g_reading_thread);
  ::Sleep(INFINITE);
  return TRUE;
}

void take_console_events() {
  static const bool installed = ::SetConsoleCtrlHandler(on_console_event, TRUE);
  (void)installed;
}

int failure() {
  DWORD error = ::GetLastError();
  return -static_cast<int>(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
}

// OEM code page bytes -> UTF-16. Every byte of an OEM code page stands for
// a character, so only a malformed multi-byte sequence fails.
bool widen(std::string_view bytes, std::wstring& wide) {
  wide.clear();
  if (bytes.empty()) return true;
  int size = static_cast<int>(bytes.size());
  int length = ::MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS,
                                     bytes.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return ::MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, bytes.data(),
                               size, wide.data(), length) == length;
}

// UTF-16 -> OEM code page bytes; false for a name with a character that
// the code page lacks, which no name the program reads can stand for.
bool narrow(const wchar_t* wide, std::string& bytes) {
  BOOL lossy = FALSE;
  int length = ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide, -1,
                                     nullptr, 0, nullptr, &lossy);
  if (length <= 0 || lossy) return false;
  bytes.resize(static_cast<std::size_t>(length));
  ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide, -1, bytes.data(),
                        length, nullptr, nullptr);
  bytes.pop_back();  // the terminator
  return true;
}

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The names that Windows keeps for its devices in every folder.
constexpr const char* kDeviceNames[] = {
    "AUX",  "CON",  "NUL",  "PRN",  "COM1", "COM2", "COM3", "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

// The device that `name` stands for in any folder ("nul" -> "NUL"), or
// empty. A name with an extension ("NUL.TXT") is an ordinary file name.
std::string reserved_device(std::string_view name) {
  std::string upper;
  for (char c : name) upper.push_back(upper_ascii(c));
  for (const char* device : kDeviceNames) {
    if (upper == device) return upper;
  }
  return "";
}

// "C:\maps" -> "\\?\C:\maps"; "\\server\share" -> "\\?\UNC\server\share".
std::wstring extended_length(std::wstring path) {
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
  if (path.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

// The drive part of an extended-length path: "\\?\C:" or
// "\\?\UNC\server\share".
std::wstring drive_of(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    std::size_t server_end = path.find(L'\\', 8);
    std::size_t share_end = server_end == std::wstring::npos
                                ? std::wstring::npos
                                : path.find(L'\\', server_end + 1);
    return path.substr(0, share_end);
  }
  return path.substr(0, path.find(L'\\', 4));
}

bool is_regular(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                        FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

constexpr std::size_t kLongestName = 255;

// Windows' file systems hold names of at most 255 UTF-16 units, and Wine
// on Linux reports a longer one unlike Windows, so such a name is told
// apart before the system is asked: no file has it, and none can be made.
bool has_overlong_name(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    if (end - start > kLongestName) return true;
    start = end + 1;
  }
  return false;
}

bool is_modifier_key(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

// Handles 0 to 2 are standard input, output and error.
constexpr std::size_t kFirstOpenedHandle = 3;

// Gives each standard handle that the process was started without the NUL
// device, so that the run reads nothing and writes nowhere there.
void open_missing_standard_handles() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (nul != INVALID_HANDLE_VALUE) ::SetStdHandle(which, nul);
  }
}

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// The attributes that a replaced file keeps; the new data sets the archive
// bit, as any write does.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

Win32FileSystem::Win32FileSystem() {
  DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring current(length, L'\0');
  current.resize(::GetCurrentDirectoryW(length, current.data()));
  root_ = extended_length(current);
  if (!root_.empty() && root_.back() == L'\\') root_.pop_back();
  drive_ = drive_of(root_);
  handles_ = {::GetStdHandle(STD_INPUT_HANDLE),
              ::GetStdHandle(STD_OUTPUT_HANDLE),
              ::GetStdHandle(STD_ERROR_HANDLE)};
}

Win32FileSystem::Win32FileSystem(const std::string& root) : Win32FileSystem() {
  std::wstring wide;
  if (!widen(root, wide)) return;
  DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
  root_ = extended_length(full);
  if (!root_.empty() && root_.back() == L'\\') root_.pop_back();
  drive_ = drive_of(root_);
}

Win32FileSystem::~Win32FileSystem() {
  for (std::size_t i = kFirstOpenedHandle; i < handles_.size(); ++i) {
    if (handles_[i] != nullptr) ::CloseHandle(handles_[i]);
  }
}

void Win32FileSystem::prepare_process() {
  open_missing_standard_handles();
  take_console_events();
  // The thread that reads the keyboard is this one.
  if (g_reading_thread == nullptr) {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(),
                      ::GetCurrentProcess(), &g_reading_thread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
  }
}

const HostTable& Win32FileSystem::host_table() const {
  return win32_host_table();
}

std::wstring Win32FileSystem::system_path(const std::string& path) const {
  std::wstring wide;
  if (!widen(path, wide)) return std::wstring();
  // A device path of the host table, such as "\\.\COM1", is used as it is,
  // and so is a path that resolve_link() gave ("//?/C:/maps/A1.TFW").
  if (wide.compare(0, 4, L"\\\\.\\") == 0) return wide;
  if (wide.compare(0, 4, L"//?/") == 0) {
    for (wchar_t& c : wide) {
      if (c == L'/') c = L'\\';
    }
    return wide;
  }
  std::string device =
      reserved_device(std::string_view(path).substr(path.rfind('/') + 1));
  if (!device.empty()) {
    return L"\\\\.\\" + std::wstring(device.begin(), device.end());
  }
  bool from_drive = !wide.empty() && wide.front() == L'/';
  std::wstring result = from_drive ? drive_ : root_;
  if (!from_drive && !wide.empty()) result.push_back(L'\\');
  for (wchar_t c : wide) result.push_back(c == L'/' ? L'\\' : c);
  // "\\?\C:" is the volume itself; its root folder is "\\?\C:\".
  if (result.back() == L':') result.push_back(L'\\');
  return result;
}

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
                          unsigned long share, unsigned long disposition) {
  if (has_overlong_name(path)) return -ERROR_FILE_NOT_FOUND;
  std::wstring wide = system_path(path);
  if (wide.empty()) return -ERROR_INVALID_NAME;
  constexpr DWORD flags = FILE_ATTRIBUTE_NORMAL;
  HANDLE handle = ::CreateFileW(wide.c_str(), access, share, nullptr,
                                disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failure();
  return add_handle(handle);
}

int Win32FileSystem::open_for_reading(const std::string& path) {
  return open(path, GENERIC_READ, kShareReadWrite, OPEN_EXISTING);
}

int Win32FileSystem::open_device(const std::string& path, bool for_output) {
  // Serial ports and printers open only for one user at a time.
  return open(path, for_output ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE,
              0, OPEN_EXISTING);
}

int Win32FileSystem::open_for_rewriting(const std::string& path) {
  return open(path, GENERIC_WRITE, FILE_SHARE_READ, TRUNCATE_EXISTING);
}

int Win32FileSystem::create_new_file(const std::string& path) {
  if (has_overlong_name(path)) return -ERROR_FILENAME_EXCED_RANGE;
  return open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
}

long Win32FileSystem::read(int handle, char* buffer, std::size_t size) {
  HANDLE system = system_handle(handle);
  if (system == nullptr) return -ERROR_INVALID_HANDLE;
  DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  DWORD count = 0;
  if (!::ReadFile(system, buffer, wanted, &count, nullptr)) {
    DWORD error = ::GetLastError();
    // The writer of a pipe has closed it: the end of the data.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    if (g_break_requested || g_stop_status != 0) {
      return -ERROR_OPERATION_ABORTED;
    }
    return -static_cast<long>(error);
  }
  if (count == 0 && handle == kStandardInput && g_watching_for_break) {
    // A console read that Ctrl-C ends returns no bytes before the handler,
    // on its own thread, has noted the break: give it a moment.
    for (int wait = 0; wait < 50 && !g_break_requested; ++wait) ::Sleep(10);
    if (g_break_requested) return -ERROR_OPERATION_ABORTED;
  }
  if (count == 0 && g_stop_status != 0) return -ERROR_OPERATION_ABORTED;
  return static_cast<long>(count);
}

long Win32FileSystem::write(int handle, const char* data, std::size_t size) {
  HANDLE system = system_handle(handle);
  if (system == nullptr) return -ERROR_INVALID_HANDLE;
  std::size_t done = 0;
  while (done < size) {
    std::size_t left = size - done;
    DWORD piece = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
    DWORD count = 0;
    if (!::WriteFile(system, data + done, piece, &count, nullptr)) {
      if (done > 0) break;
      return failure();
    }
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
  info.identity.volume = data.dwVolumeSerialNumber;
  info.identity.file = static_cast<std::uint64_t>(data.nFileIndexHigh) << 32 |
                       data.nFileIndexLow;
  return 0;
}

int Win32FileSystem::describe_path(const std::string& path, FileInfo& info) {
  // No access asked for: only the attributes are read. Folders open only
  // with backup semantics.
  if (has_overlong_name(path)) return -ERROR_FILE_NOT_FOUND;
  std::wstring wide = system_path(path);
  if (wide.empty()) return -ERROR_INVALID_NAME;
  HANDLE system = ::CreateFileW(
      wide.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (system == INVALID_HANDLE_VALUE) return failure();
  int handle = add_handle(system);
  int status = describe(handle, info);
  close(handle);
  return status;
}

int Win32FileSystem::check_writable(const std::string& path) {
  // Opening it for writing, as DOS would, also meets a sharing violation.
  int handle = open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  if (handle < 0) return handle;
  return close(handle);
}

int Win32FileSystem::copy_attributes(const FileInfo& model, int handle) {
  DWORD wanted = model.attributes.permissions & kKeptAttributes;
  if (wanted == 0) return 0;  // a new file has none of them
  HANDLE system = system_handle(handle);
  if (system == nullptr) return -ERROR_INVALID_HANDLE;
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
  std::wstring wide = system_path(path);
  if (wide.empty()) return -ERROR_INVALID_NAME;
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return 0;  // nothing there, or no link
  }
  HANDLE system = ::CreateFileW(
      wide.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (system == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // A link to nothing: the name itself is replaced.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? 0
               : -static_cast<int>(error);
  }
  wchar_t final_path[32768];
  DWORD length = ::GetFinalPathNameByHandleW(
      system, final_path, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  int status = length > 0 && length < 32768 ? 0 : failure();
  ::CloseHandle(system);
  if (status != 0) return status;
  std::string bytes;
  if (!narrow(final_path, bytes)) return -ERROR_INVALID_NAME;
  // "\\?\C:\maps\A1.TFW" as "//?/C:/maps/A1.TFW", with the separators
  // of the paths above this layer.
  for (char& c : bytes) {
    if (c == '\\') c = '/';
  }
  target = bytes;
  return 0;
}

int Win32FileSystem::rename(const std::string& from, const std::string& to) {
  std::wstring source = system_path(from);
  std::wstring target = system_path(to);
  if (source.empty() || target.empty()) return -ERROR_INVALID_NAME;
  // The replaced file's attributes (hidden, system, not indexed) stay with
  // its name; the new data sets the archive bit, as any write does.
  DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (!::MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return failure();
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    ::SetFileAttributesW(target.c_str(),
                         (attributes & kKept) | FILE_ATTRIBUTE_ARCHIVE);
  }
  return 0;
}

int Win32FileSystem::remove(const std::string& path) {
  std::wstring wide = system_path(path);
  if (wide.empty()) return -ERROR_INVALID_NAME;
  return ::DeleteFileW(wide.c_str()) ? 0 : failure();
}

int Win32FileSystem::list_folder(const std::string& path,
                                 std::vector<FolderEntry>& entries) {
  entries.clear();
  std::wstring pattern = system_path(path);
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
  for (const char* device : kDeviceNames) {
    entries.push_back(FolderEntry{device, false});
  }
  std::string name;
  do {
    const wchar_t* wide = data.cFileName;
    if (wide[0] == L'.' &&
        (wide[1] == L'\0' || (wide[1] == L'.' && wide[2] == L'\0'))) {
      continue;
    }
    if (!narrow(wide, name)) continue;
    bool is_link =
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        data.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
    entries.push_back(
        FolderEntry{name, is_regular(data.dwFileAttributes), is_link});
  } while (::FindNextFileW(find, &data));
  DWORD error = ::GetLastError();
  ::FindClose(find);
  return error == ERROR_NO_MORE_FILES ? 0 : -static_cast<int>(error);
}

bool Win32FileSystem::is_terminal(int handle) {
  DWORD mode;
  HANDLE system = system_handle(handle);
  return system != nullptr && ::GetConsoleMode(system, &mode) != 0;
}

const char* Win32FileSystem::environment_value(const char* name) {
  return std::getenv(name);
}

int Win32FileSystem::process_id() {
  return static_cast<int>(::GetCurrentProcessId());
}

bool Win32FileSystem::process_is_running(int id) {
  if (id <= 0) return true;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                 static_cast<DWORD>(id));
  if (process == nullptr) {
    // Access denied: it runs, under another user.
    return ::GetLastError() != ERROR_INVALID_PARAMETER;
  }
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

int Win32FileSystem::stop_requested() { return g_stop_status; }

void Win32FileSystem::watch_for_break(bool on) {
  take_console_events();
  if (on && g_reading_thread == nullptr) {
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(),
                      ::GetCurrentProcess(), &g_reading_thread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
  }
  g_watching_for_break = on;
}

bool Win32FileSystem::break_requested() { return g_break_requested; }

void Win32FileSystem::wait_for_key() {
  HANDLE input = system_handle(kStandardInput);
  DWORD saved;
  if (input == nullptr || !::GetConsoleMode(input, &saved)) {
    char key;
    DWORD count;
    ::ReadFile(input, &key, 1, &count, nullptr);
    return;
  }
  // No line input, echo or Ctrl-C handling: every key arrives as it is.
  ::SetConsoleMode(input, 0);
  ::FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &count)) break;
    if (count == 1 && record.EventType == KEY_EVENT &&
        record.Event.KeyEvent.bKeyDown &&
        !is_modifier_key(record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  ::SetConsoleMode(input, saved);
}

}  // namespace korveld

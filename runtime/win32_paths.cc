/*
 * Translates between the program's paths, in OEM bytes with '/', and the wide paths that Win32
 * calls take. A Win32Paths object fixes its root folder and that folder's drive when it is built,
 * and system_path() puts one of them before each ordinary path. An empty result from system_path()
 * means that the bytes couldn't be converted. program_path() goes the other way, and system_path()
 * accepts what it gives.
 */
#include "runtime/win32_paths.h"

#include <windows.h>

#include <algorithm>

#include "runtime/path_parts.h"
#include "runtime/win32_host_table.h"

namespace korveld {
namespace {

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The device that `name` stands for in any folder ("nul" -> "NUL"), or
// empty. A name with an extension ("NUL.TXT") is an ordinary file name.
std::string reserved_device(std::string_view name) {
  std::string upper;
  for (char c : name) upper.push_back(upper_ascii(c));
  for (const char* device : kReservedDeviceNames) {
    if (upper == device) return upper;
  }
  return "";
}

// "C:\maps" -> "\\?\C:\maps"; "\\server\share" -> "\\?\UNC\server\share".
std::wstring extended_length(std::wstring path) {
  // Tested first, because this prefix also begins with two backslashes: the next line would turn
  // \\?\C: into \\?\UNC\?\C:.
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
  if (path.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

// The drive part of an extended-length path: "\\?\C:" or
// "\\?\UNC\server\share".
std::wstring drive_of(const std::wstring& path) {
  // The server's name begins at index 8. In \\?\UNC\srv\share\maps the next backslashes are at 11
  // and 17, so the first 17 characters are kept; without a second one the whole path is the drive.
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    std::size_t server_end = path.find(L'\\', 8);
    std::size_t share_end = server_end == std::wstring::npos
                                ? std::wstring::npos
                                : path.find(L'\\', server_end + 1);
    return path.substr(0, share_end);
  }
  return path.substr(0, path.find(L'\\', 4));
}

}  // namespace

bool widen(std::string_view bytes, std::wstring& wide) {
  wide.clear();
  // The system call treats a size of 0 as an error, but an empty path is valid.
  if (bytes.empty()) return true;
  int size = static_cast<int>(bytes.size());
  int length = ::MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS,
                                     bytes.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return ::MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, bytes.data(),
                               size, wide.data(), length) == length;
}

bool narrow(const wchar_t* wide, std::string& bytes) {
  BOOL lossy = FALSE;
  // No best-fit characters, since a lookalike letter would name another file; a character without
  // an exact match sets `lossy` instead. The size -1 includes the terminator, so "maps" gives 5.
  int length = ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide, -1,
                                     nullptr, 0, nullptr, &lossy);
  if (length <= 0 || lossy) return false;
  bytes.resize(static_cast<std::size_t>(length));
  ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide, -1, bytes.data(),
                        length, nullptr, nullptr);
  bytes.pop_back();  // the terminator
  return true;
}

bool has_overlong_name(std::string_view path) {
  const std::size_t longest = win32_host_table().longest_name;
  std::size_t start = 0;
  while (start <= path.size()) {
    // The last part has no '/' after it and ends at the path's end; `start` then passes the size
    // and stops the loop.
    std::size_t end = std::min(path.find('/', start), path.size());
    if (end - start > longest) return true;
    start = end + 1;
  }
  return false;
}

bool program_path(const wchar_t* system_path, std::string& path) {
  if (!narrow(system_path, path)) return false;
  std::replace(path.begin(), path.end(), '\\', '/');
  return true;
}

Win32Paths::Win32Paths() {
  DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring current(length, L'\0');
  current.resize(::GetCurrentDirectoryW(length, current.data()));
  set_root(current);
}

// Begins with the current folder, which remains the root if the bytes of `root` can't be
// converted.
Win32Paths::Win32Paths(const std::string& root) : Win32Paths() {
  std::wstring wide;
  if (!widen(root, wide)) return;
  DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
  set_root(full);
}

void Win32Paths::set_root(const std::wstring& folder) {
  root_ = extended_length(folder);
  if (!root_.empty() && root_.back() == L'\\') root_.pop_back();
  drive_ = drive_of(root_);
}

std::wstring Win32Paths::system_path(const std::string& path) const {
  std::wstring wide;
  if (!widen(path, wide)) return std::wstring();
  // A device path of the host table, such as "\\.\COM1", is used as it is,
  // and so is a path that program_path() gave ("//?/C:/maps/A1.TFW").
  if (wide.compare(0, 4, L"\\\\.\\") == 0) return wide;
  if (wide.compare(0, 4, L"//?/") == 0) {
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
  }
  std::string device = reserved_device(file_of(path));
  if (!device.empty()) {
    return L"\\\\.\\" + std::wstring(device.begin(), device.end());
  }
  bool from_drive = !wide.empty() && wide.front() == L'/';
  // With the root \\?\C:\maps, "sub/A" gives \\?\C:\maps\sub\A and "/sub/A" gives \\?\C:\sub\A; an
  // empty path gives the root itself.
  std::wstring result = from_drive ? drive_ : root_;
  if (!from_drive && !wide.empty()) result.push_back(L'\\');
  // Windows doesn't turn '/' into a backslash in an extended-length path, so it is done here.
  for (wchar_t c : wide) result.push_back(c == L'/' ? L'\\' : c);
  // "\\?\C:" is the volume itself; its root folder is "\\?\C:\".
  if (result.back() == L':') result.push_back(L'\\');
  return result;
}

}  // namespace korveld

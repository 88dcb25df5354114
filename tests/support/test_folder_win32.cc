// The Windows form of the test folders and of running a program in one.
// Names are taken in the OEM code page, as the Win32 host takes them, so a
// test and korveld agree on what a name's bytes mean.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "tests/support/test_folder.h"

namespace korveld::testing {
namespace {

// The first call only measures and the second converts. Empty input returns early because
// MultiByteToWideChar fails on a size of 0.
std::wstring widen(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  int size = static_cast<int>(bytes.size());
  int length =
      ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

// The extended-length form of an absolute path, so that a test can make
// names as long as korveld can.
std::wstring long_path(std::string_view path) {
  // Windows does not normalise a path after this prefix, so forward slashes must be turned here:
  // "C:\T/a/b" becomes "\\?\C:\T\a\b".
  std::wstring wide = L"\\\\?\\" + widen(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

// The input size of -1 means a zero-terminated string, and the length then counts the terminator:
// "ab" measures 3, and pop_back() leaves 2.
std::string narrow(const wchar_t* wide) {
  int length = ::WideCharToMultiByte(CP_OEMCP, 0, wide, -1, nullptr, 0, nullptr,
                                     nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_OEMCP, 0, wide, -1, bytes.data(), length, nullptr,
                        nullptr);
  bytes.pop_back();  // the terminator
  return bytes;
}

// Matches exactly "." and "..", not names such as ".x" or "..a". Without this test remove_tree()
// would recurse into the folder itself and its parent.
bool is_dot_entry(const wchar_t* name) {
  return name[0] == L'.' &&
         (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

void remove_tree(const std::wstring& path) {
  // The attributes are kept before they are reset, since they still decide between file and folder
  // below. The reset clears the read-only mark, which would make the deletion fail.
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW data;
  // FindFirstFileW already delivers the first entry, hence the do loop. The search handle is
  // closed before the folder is removed, as an open one can hold the folder.
  HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!is_dot_entry(data.cFileName))
        remove_tree(path + L"\\" + data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(path.c_str());
}

std::string read_all(HANDLE handle) {
  std::string bytes;
  char buffer[65536];
  DWORD count = 0;
  // ReadFile reports the end of a file as success with a count of 0, so both conditions are needed
  // to stop.
  while (::ReadFile(handle, buffer, sizeof buffer, &count, nullptr) &&
         count > 0) {
    bytes.append(buffer, count);
  }
  return bytes;
}

// One argument as the C run time's command-line parser reads it back:
// quoted when it holds a space, tab or quote, with the backslashes before a
// quote doubled.
void append_argument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line.push_back(L' ');
  // An empty argument must be quoted as well, or it would vanish from the command line and shift
  // those after it.
  if (!argument.empty() &&
      argument.find_first_of(L" \t\"") == std::wstring::npos) {
    line.append(argument);
    return;
  }
  line.push_back(L'"');
  // Backslashes are held back until the next character shows whether they need doubling. Before a
  // quote, n of them become 2n + 1, the last one escaping the quote: one backslash and a quote
  // come out as three and a quote. Before other characters they stay as they are.
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line.push_back(c);
  }
  // Backslashes at the end are doubled so that they do not escape the closing quote: "a b\" is
  // written with two before it.
  line.append(backslashes * 2, L'\\');
  line.push_back(L'"');
}

HANDLE open_inheritable(const std::wstring& path, DWORD access,
                        DWORD disposition) {
  // The TRUE makes the handle inheritable; a child could not use it as a standard stream
  // otherwise.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TestFolder::TestFolder() {
  // The counter, shared by all threads, keeps names apart within a process, and the process id
  // keeps processes apart. If a folder of that name exists already, the next attempt takes the
  // next number.
  static std::atomic<unsigned> made{0};
  wchar_t base[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  if (length == 0) throw std::runtime_error("no temporary folder");
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring path = std::wstring(base, length) + L"korveld-test-" +
                        std::to_wstring(::GetCurrentProcessId()) + L"-" +
                        std::to_wstring(made++);
    if (::CreateDirectoryW(path.c_str(), nullptr)) {
      // The path is stored in the OEM code page, because widen() and long_path() read it back as
      // such.
      path_ = narrow(path.c_str());
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TestFolder::~TestFolder() { remove_tree(long_path(path_)); }

std::string TestFolder::path_of(std::string_view name) const {
  return name.empty() ? path_ : path_ + "\\" + std::string(name);
}

void TestFolder::write(std::string_view name, std::string_view bytes) const {
  HANDLE file =
      ::CreateFileW(long_path(path_of(name)).c_str(), GENERIC_WRITE, 0, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD count = 0;
  // Nothing is written unless the file opened, and comparing the count catches a partial write.
  // The handle is closed before the exception is thrown.
  bool written =
      file != INVALID_HANDLE_VALUE &&
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count,
                  nullptr) &&
      count == bytes.size();
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (!written) throw std::runtime_error("cannot write " + std::string(name));
}

void TestFolder::make_folder(std::string_view name) const {
  ::CreateDirectoryW(long_path(path_of(name)).c_str(), nullptr);
}

std::optional<std::string> TestFolder::read(std::string_view name) const {
  // Sharing for writing lets a test read a file that another handle still has open for writing, if
  // that handle shares reading.
  HANDLE file = ::CreateFileW(long_path(path_of(name)).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes = read_all(file);
  ::CloseHandle(file);
  return bytes;
}

bool TestFolder::exists(std::string_view name) const {
  return ::GetFileAttributesW(long_path(path_of(name)).c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

bool TestFolder::is_folder(std::string_view name) const {
  DWORD attributes = ::GetFileAttributesW(long_path(path_of(name)).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing name would pass
  // for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Windows folders hold no FIFOs; devices are not entries.
bool TestFolder::is_special(std::string_view) const { return false; }

std::vector<std::string> TestFolder::entries(std::string_view folder) const {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE find =
      ::FindFirstFileW((long_path(path_of(folder)) + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!is_dot_entry(data.cFileName))
        names.push_back(narrow(data.cFileName));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  // Sorted by the narrowed bytes, so the order does not depend on how the file system lists names.
  std::sort(names.begin(), names.end());
  return names;
}

RunResult run_program(const std::string& program, const TestFolder& folder,
                      std::string_view typed,
                      const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
  // Standard input and output are files, as in a batch script.
  std::wstring input_path = widen(folder.path()) + L".stdin";
  // The three files stand beside the folder, named after it, so entries() does not list them among
  // the test's own files.
  std::wstring output_path = widen(folder.path()) + L".stdout";
  std::wstring error_path = widen(folder.path()) + L".stderr";
  // Each file is opened for both directions, since this process writes the input and reads the
  // outputs through the very handles the child inherits.
  HANDLE input =
      open_inheritable(input_path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE output = open_inheritable(output_path, GENERIC_READ | GENERIC_WRITE,
                                   CREATE_ALWAYS);
  HANDLE errors =
      open_inheritable(error_path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  RunResult result;
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
      errors == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot make the standard files");
  }
  // An inherited handle shares its file position. Without the rewind after this write, the child
  // would start at the end of the typed text and read nothing.
  DWORD count = 0;
  ::WriteFile(input, typed.data(), static_cast<DWORD>(typed.size()), &count,
              nullptr);
  ::SetFilePointer(input, 0, nullptr, FILE_BEGIN);

  std::wstring command_line;
  append_argument(command_line, widen(program));
  for (const std::string& argument : arguments) {
    append_argument(command_line, widen(argument));
  }
  // A minimal environment, with what Windows itself needs to start a
  // program, then the test's own variables.
  std::wstring block;
  // GetEnvironmentVariableW returns 0 for an unset variable and the size needed when the buffer is
  // too small; either way the variable is left out. Each entry is "NAME=value" with a zero after
  // it.
  for (const wchar_t* name : {L"SystemRoot", L"SystemDrive", L"TEMP", L"TMP"}) {
    wchar_t value[MAX_PATH + 1];
    DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH) {
      block.append(name).append(L"=").append(value, length).push_back(L'\0');
    }
  }
  for (const std::string& variable : environment) {
    block.append(widen(variable)).push_back(L'\0');
  }
  // One more zero, after that of the last entry, ends the block.
  block.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = errors;
  PROCESS_INFORMATION process{};
  std::wstring application = widen(program);
  std::wstring directory = widen(folder.path());
  // CreateProcessW may write to the command line, so it gets the string's own buffer. The TRUE
  // passes on the inheritable handles, and the flag says that the block is wide text.
  if (::CreateProcessW(application.c_str(), command_line.data(), nullptr,
                       nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                       directory.c_str(), &startup, &process)) {
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    if (::GetExitCodeProcess(process.hProcess, &status)) {
      // A program ended by an unhandled exception gives the exception code as its status, not -1:
      // 0xC0000005 becomes -1073741819.
      result.status = static_cast<int>(status);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ::SetFilePointer(output, 0, nullptr, FILE_BEGIN);
    // The child's writes left the shared position at the end, hence the rewind before each output
    // is read.
    result.screen = read_all(output);
    ::SetFilePointer(errors, 0, nullptr, FILE_BEGIN);
    // Standard error is text, whose lines end in CR LF on Windows; the
    // tests compare its lines as on every other host.
    for (char byte : read_all(errors)) {
      // Every CR is dropped, not just one before LF; `screen` keeps its bytes unchanged.
      if (byte != '\r') result.errors.push_back(byte);
    }
  } else {
    // The status stays -1 here, and the message stands in for the program's output, so a failed
    // comparison shows why nothing ran.
    result.screen = "cannot start " + program + ": error " +
                    std::to_string(::GetLastError());
  }
  ::CloseHandle(input);
  ::CloseHandle(output);
  ::CloseHandle(errors);
  ::DeleteFileW(input_path.c_str());
  ::DeleteFileW(output_path.c_str());
  ::DeleteFileW(error_path.c_str());
  return result;
}

}  // namespace korveld::testing

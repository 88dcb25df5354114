// Path translation for the Win32 host: the program's paths (bytes in the
// OEM code page, as DOS-era data has them, with '/' between components)
// into the system's UTF-16 paths, and names the system lists back.
//
// Every path is made absolute with the "\\?\" prefix, so that paths longer
// than MAX_PATH work and no name is changed by the system's own rules,
// except a name that Windows keeps for a device in every folder ("NUL",
// "CON", "COM1", ...), which reaches that device as it did under DOS.
#ifndef KORVELD_RUNTIME_WIN32_PATHS_H_
#define KORVELD_RUNTIME_WIN32_PATHS_H_

#include <string>
#include <string_view>

namespace korveld {

// The names that Windows keeps for its devices in every folder.
inline constexpr const char* kReservedDeviceNames[] = {
    "AUX",  "CON",  "NUL",  "PRN",  "COM1", "COM2", "COM3", "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

// OEM code page bytes -> UTF-16. Every byte of an OEM code page stands for
// a character, so only a malformed multi-byte sequence fails (false).
bool widen(std::string_view bytes, std::wstring& wide);

// UTF-16 -> OEM code page bytes; false for a name with a character that
// the code page lacks, which no name the program reads can stand for.
bool narrow(const wchar_t* wide, std::string& bytes);

// True when a component of `path` is longer than Windows' file systems
// store. Wine on Linux reports such a name unlike Windows, so it is told
// apart before the system is asked: no file has it, and none can be made.
//   "maps/A1.TFW" -> false   a 256-byte component -> true
bool has_overlong_name(std::string_view path);

// The program's form of a final path that the system gave, with the
// separators of the paths above the host layer; false when a name cannot
// be converted.
//   "\\?\C:\maps\A1.TFW" -> "//?/C:/maps/A1.TFW"
bool program_path(const wchar_t* system_path, std::string& path);

// Turns the program's relative paths into the system's, from one root
// folder.
class Win32Paths {
 public:
  // The process's current folder as the root.
  Win32Paths();
  // `root`, made absolute; the current folder when `root` cannot be
  // converted.
  explicit Win32Paths(const std::string& root);

  // The system's path for `path`, or empty when a name cannot be
  // converted. With the root "\\?\C:\work":
  //   "maps/A1.TFW" -> "\\?\C:\work\maps\A1.TFW"   "/A1" -> "\\?\C:\A1"
  //   "" -> "\\?\C:\work"   "maps/nul" -> "\\.\NUL"
  //   "\\.\COM1" and "//?/C:/maps/A1.TFW" (from program_path()) as they are
  std::wstring system_path(const std::string& path) const;

 private:
  // Takes the absolute path `folder` ("C:\work\" or "\\server\share") as
  // the root.
  void set_root(const std::wstring& folder);

  std::wstring root_;   // "\\?\C:\work\maps", without a closing backslash
  std::wstring drive_;  // "\\?\C:" or "\\?\UNC\server\share"
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_WIN32_PATHS_H_

// DOS file names: the checks a name must pass before it is opened, and the
// 8.3 short form that DOS stores.
#ifndef KORVELD_RUNTIME_DOS_NAME_H_
#define KORVELD_RUNTIME_DOS_NAME_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/file_system.h"

namespace korveld {

// A disk file name checked against the DOS rules and turned into a host
// path. Components are kept as written (the host resolves letter case and
// short forms later); "." components are dropped and ".." removes the
// component before it. The host path is a view: of the name itself for a
// name of one component, which is its own host path, else of `built`; it
// holds while the name does, until the next normalise_file_name() into
// this FileName.
struct FileName {
  FileName() = default;
  FileName(const FileName&) = delete;
  FileName& operator=(const FileName&) = delete;

  std::string_view host_path;     // "maps/A1.tab", "/data/A1.tab", "../A1.tab"
  std::size_t file_start = 0;     // where the last component begins
  std::size_t parents = 0;        // leading "..": "../../A1.tab" -> 2
  bool file_is_dos_name = false;  // is_dos_name(file())
  std::string built;              // the host path of a name of more components

  std::string_view folder() const {  // "maps/", "/data/", "" for the current
    return host_path.substr(0, file_start);
  }
  std::string_view file() const { return host_path.substr(file_start); }
};

// Checks `name` and fills `out`; raises 64 "Bad file name" or, for a drive
// other than the current drive C:, 68 "Device unavailable".
//   "a1.tab"          -> "a1.tab"
//   "maps\\a1.tab"    -> "maps/a1.tab"
//   "c:\\maps\\a1"    -> "/maps/a1"
//   "x\\..\\a1.tab"   -> "a1.tab"
//   "a+b.tab", "a.b.c", ".tab", "a*", "\\..\\a" -> error 64
//   "d:a1.tab"        -> error 68
// Both '\' and '/' separate components. The DOS length limit of 129
// characters applies to the full DOS path of the name ("C:\" and the short
// forms of its components); the host's own path to the current folder is not
// counted.
void normalise_file_name(std::string_view name, FileName& out);

// The host's root folder as seen from the current folder, for names whose
// leading ".." climb above it: DOS refuses to climb above the root of a
// drive, where the host would stay at its root. The current folder does not
// change during a run, so its distance from the root is found once, the
// first time a name climbs, and kept.
class HostRoot {
 public:
  explicit HostRoot(FileSystem& file_system) : file_system_(file_system) {}

  // Raises 64 "Bad file name" when `name` climbs above the root. From the
  // folder /maps/north: "..\\..\\a1" is /a1, "..\\..\\..\\a1" is error
  // 64. When the host cannot tell where its root is, nothing is refused.
  void check(const FileName& name);

 private:
  // How many ".." lead from the current folder to the root, or kUnknown.
  std::size_t depth();
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  FileSystem& file_system_;
  bool searched_ = false;
  std::size_t depth_ = kUnknown;
};

// The 8.3 short form of one component: letters upper-cased, the base cut to
// 8 characters and the extension to 3; a base longer than 8 characters
// without a dot continues as the extension.
//   "sheet.tab" -> "SHEET.TAB"   "longsheetname.tfw" -> "LONGSHEE.TFW"
//   "abcdefghijk" -> "ABCDEFGH.IJK"   "a.tiff" -> "A.TIF"
std::string short_form(std::string_view component);

// True when `component` is a name DOS could have stored, letter case
// aside: 1 to 8 characters, then optionally a dot and 1 to 3 more, none of
// them a control character or one of "+,:;<=>[]|*?.
//   "A1.TAB", "a1.tab", "SHEET" -> true
//   "longsheetname.tab", "A1.TABLE", "A1.", ".TAB", "A+B.TAB" -> false
bool is_dos_name(std::string_view component);

// Upper-cases the letters a to z only. Inline: names are folded byte by
// byte on every look-up.
inline char upper_case(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A')
                                    : byte;
}
// Upper-cases the letters a to z only, into `out`.
void fold_case(std::string_view text, std::string& out);
// Equal once the letters a to z are upper-cased.
//   "A1.tab" and "a1.TAB" -> true
bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace korveld

#endif  // KORVELD_RUNTIME_DOS_NAME_H_

// korveld: writes a world file for every scanned map sheet named in a list.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/run.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/host_file_system.h"

namespace {

using korveld::Channels;
using korveld::Console;

constexpr int kUsageStatus = 2;

constexpr const char* kUsage =
    "Usage: korveld [LIST]\n"
    "\n"
    "Writes a world file for every scanned map sheet named in LIST, a list\n"
    "file in the current folder. Without LIST, korveld asks for its name.\n"
    "\n"
    "Reads:  shift.txt     shifts by the first four characters of a name\n"
    "        LIST          sheet names, separated by commas or line ends\n"
    "        NAME.tab      each sheet's registration table\n"
    "Writes: NAME.TFW      each sheet's world file\n"
    "\n"
    "Exit status: 0 when every sheet is done; the run-time error's number\n"
    "when the run ends with an error report (53: a file not found); 130\n"
    "when interrupted with Ctrl-C at the prompt; 255 on an internal fault;\n"
    "2 when given more than one argument.\n";

// The NO87 variable's value is shown at start-up, as the program always
// has; the arithmetic is the same either way.
void show_no87(korveld::FileSystem& file_system, Console& console) {
  const char* value = file_system.environment_value("NO87");
  if (value == nullptr) return;
  const char* rest = value;
  while (*rest == ' ') ++rest;
  if (*rest == '\0') return;
  console.write_bytes(value);
  console.write_bytes("\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fputs(kUsage, stderr);
    return kUsageStatus;
  }
  std::string list_name;
  bool list_given = argc == 2;
  if (list_given) {
    if (std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
      std::fputs("korveld " KORVELD_VERSION "\n", stdout);
      return 0;
    }
    list_name = argv[1];
  }

  korveld::HostFileSystem::install_signal_handling();
  korveld::HostFileSystem file_system;
  Console console(file_system);
  show_no87(file_system, console);
  Channels channels(file_system, console);
  return korveld::run_to_the_end(channels, console,
                                 list_given ? &list_name : nullptr);
}

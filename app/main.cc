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
    "Usage: korveld [--sync] [LIST]\n"
    "\n"
    "Writes a world file for every scanned map sheet named in LIST, a list\n"
    "file in the current folder. Without LIST, korveld asks for its name.\n"
    "\n"
    "Reads:  shift.txt     shifts by the first four characters of a name\n"
    "        LIST          sheet names, separated by commas or line ends\n"
    "        NAME.tab      each sheet's registration table\n"
    "Writes: NAME.TFW      each sheet's world file\n"
    "\n"
    "Options:\n"
    "  --sync  flush each world file and its folder to the disk before going\n"
    "          on, so that after exit status 0 a power loss loses nothing\n"
    "\n"
    "Exit status: 0 when every sheet is done; the run-time error's number\n"
    "when the run ends with an error report (53: a file not found); 130\n"
    "when interrupted with Ctrl-C at the prompt; 128 + N when stopped by\n"
    "signal N (SIGTERM, SIGHUP, SIGQUIT); 255 on an internal fault; 2 when\n"
    "given more than one argument.\n";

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

// Takes every "--sync" out of the arguments; true when there was one.
bool take_sync_option(int& argc, char** argv) {
  bool found = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sync") == 0) {
      found = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  const bool sync = take_sync_option(argc, argv);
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
  Channels channels(file_system, console,
                    sync ? korveld::Durability::kSynced
                         : korveld::Durability::kDefault);
  return korveld::run_to_the_end(channels, console,
                                 list_given ? &list_name : nullptr);
}

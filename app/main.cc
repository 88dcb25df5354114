// korveld: writes a world file for every scanned map sheet named in a list.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "conversion/conversion.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/file_system.h"

namespace {

using korveld::Channels;
using korveld::Console;

// Exit statuses besides 0 and a run-time error's number.
constexpr int kBreakStatus = 130;
constexpr int kLowLevelFaultStatus = 255;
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
    "when interrupted with Ctrl-C at the prompt; 255 on an internal fault.\n";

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

// Completes a run that ends early: unfinished output is removed, and at a
// console the user is asked for a key before the window may close.
void end_failed_run(Channels& channels, Console& console) {
  channels.close_all_channels(korveld::RunEnd::kFailed);
  if (console.input_is_terminal() && console.output_is_terminal()) {
    console.write_bytes("\r\n");
    console.write_bytes(korveld::kFinalPrompt);
    console.flush();
    console.file_system().wait_for_key();
    console.write_bytes("\r\n");
  }
  console.flush();
}

int run(Channels& channels, Console& console, const std::string* list_name) {
  try {
    korveld::run_conversion(channels, list_name);
    channels.close_all_channels(korveld::RunEnd::kNormal);
    console.flush();
    return 0;
  } catch (const korveld::RuntimeError& error) {
    console.write_bytes(korveld::error_report(error));
    end_failed_run(channels, console);
    return error.number();
  } catch (const korveld::UserBreak&) {
    end_failed_run(channels, console);
    return kBreakStatus;
  } catch (const std::bad_alloc&) {
    korveld::RuntimeError error(7, korveld::ErrorSite::kMemory);
    console.write_bytes(korveld::error_report(error));
    end_failed_run(channels, console);
    return error.number();
  } catch (...) {
    console.write_bytes("\r\nrun-time error R6015\r\n- unexpected interrupt\r\n");
    end_failed_run(channels, console);
    return kLowLevelFaultStatus;
  }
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
  auto channels = std::make_unique<Channels>(file_system, console);
  return run(*channels, console, list_given ? &list_name : nullptr);
}

// korveld: writes a world file for every scanned map sheet named in a list.
#include <string>

#include "app/gis_parts.h"
#include "app/options.h"
#include "app/run.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/extended_real.h"
#include "runtime/host_file_system.h"

namespace {

using korveld::Channels;
using korveld::Console;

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
  korveld::HostFileSystem::prepare_process();
  korveld::prepare_extended_arithmetic();
  korveld::HostFileSystem file_system;
  korveld::Options options;
  std::string message;
  if (!korveld::parse_options(file_system, argc, argv, options, message)) {
    korveld::tell_standard_error(file_system,
                                 korveld::usage_error_text(message));
    return korveld::kUsageStatus;
  }
  Console console(file_system);
  if (options.help) return korveld::show_text(console, korveld::usage_text());
  if (options.version) {
    return korveld::show_text(
        console,
        "korveld " KORVELD_VERSION "\n" + korveld::gis_parts_text(file_system));
  }
  show_no87(file_system, console);
  Channels channels(file_system, console,
                    options.sync ? korveld::Durability::kSynced
                                 : korveld::Durability::kDefault);
  return korveld::run_to_the_end(channels, console, options.run);
}

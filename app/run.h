// A whole run and its ending, as the program's entry makes it.
#ifndef KORVELD_APP_RUN_H_
#define KORVELD_APP_RUN_H_

#include <string_view>

#include "app/request.h"
#include "runtime/channels.h"
#include "runtime/console.h"

namespace korveld {

inline constexpr int kBreakStatus = 130;
inline constexpr int kLowLevelFaultStatus = 255;
// An output file refused before the first sheet, like a usage error.
inline constexpr int kRefusedOutputStatus = 2;

// Runs what `request` asks and ends the run: normally by completing every
// channel, or after a run-time error by writing its report, removing
// unfinished output and, at a console, waiting for a key. This is the one
// place where run-time errors are caught. Returns the exit status: 0, the
// error's number, kBreakStatus after Ctrl-C at the prompt,
// kLowLevelFaultStatus on an internal fault; with keep_going, 1 when a
// sheet failed; with fitted world files, 1 when a sheet failed or was not
// written; with check, 0 when every sheet is ok, else 1. When a write
// to the screen failed, that is told on standard error, and a run that
// came to its end ends with the failed write's error number instead
// (61 "Disk full" for a full disk, 57 "Device I/O error" for a closed pipe).
// An output file refused before the first sheet writes a line "korveld:
// OPTION FILE: reason" on standard error; the run then ends with its
// run-time error when the host failed it, else with kRefusedOutputStatus.
int run_to_the_end(Channels& channels, Console& console,
                   const RunRequest& request);

// Writes `text` to the screen, for --help and --version; 0, or when the
// write fails, which is told on standard error as after a run, the failed
// write's error number.
int show_text(Console& console, std::string_view text);

}  // namespace korveld

#endif  // KORVELD_APP_RUN_H_

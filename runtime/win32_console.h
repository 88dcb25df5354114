// The console of the Win32 host: its events (Ctrl-C and Ctrl-Break, closing
// the console, logging off and shutting down) and what they ask of the run,
// for the Win32 FileSystem's reads and waits. The FileSystem's own console
// operations (prepare_process(), is_terminal(), wait_for_key(), ...) are
// defined beside these, in win32_console.cc.
#ifndef KORVELD_RUNTIME_WIN32_CONSOLE_H_
#define KORVELD_RUNTIME_WIN32_CONSOLE_H_

#include <windows.h>

namespace korveld {

// True while a Ctrl-C is to end the keyboard read (watch_for_break(true)).
bool console_watches_for_break();
// True once a watched Ctrl-C or Ctrl-Break was pressed.
bool console_break_requested();
// 0, or the exit status the run is to end with once the system asked it to
// stop: 129 when the console closes (as a POSIX hang-up), 143 at log-off or
// shut-down (as SIGTERM).
int console_stop_status();
// An event that is set once the run is asked to stop, for waits that must
// end then; nullptr before prepare_process().
HANDLE console_stop_event();

}  // namespace korveld

#endif  // KORVELD_RUNTIME_WIN32_CONSOLE_H_

#include "runtime/win32_console.h"

#include <atomic>

#include "runtime/win32_file_system.h"

namespace korveld {
namespace {

std::atomic<bool> g_watching_for_break{false};
std::atomic<bool> g_break_requested{false};
std::atomic<int> g_stop_status{0};
constexpr int kHangUpStatus = 129;
constexpr int kTerminateStatus = 143;
// The thread that reads the keyboard, so that a Ctrl-C can end a read of a
// pipe or file as well as of a console.
HANDLE g_reading_thread = nullptr;
// Set once the run is asked to stop.
HANDLE g_stop_event = nullptr;

// Runs on a thread of its own when Ctrl-C or Ctrl-Break is pressed. Both
// are always taken, so that neither ends the process; while watched they
// end the keyboard read.
BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    if (g_watching_for_break) {
      g_break_requested = true;
      if (g_reading_thread != nullptr) ::CancelSynchronousIo(g_reading_thread);
    }
    return TRUE;
  }
  // The console closes, or the user logs off or the system shuts down: the
  // run is asked to stop, and this thread waits while it ends, since
  // Windows ends the process once the handler returns.
  int status = event == CTRL_CLOSE_EVENT ? kHangUpStatus : kTerminateStatus;
  int none = 0;
  g_stop_status.compare_exchange_strong(none, status);
  if (g_stop_event != nullptr) ::SetEvent(g_stop_event);
  if (g_reading_thread != nullptr) ::CancelSynchronousIo(g_reading_thread);
  ::Sleep(INFINITE);
  return TRUE;
}

// Takes the console's events for the whole run, and notes the calling
// thread as the one that reads the keyboard; once is enough.
void take_console_events() {
  static const bool taken = [] {
    g_stop_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(),
                      ::GetCurrentProcess(), &g_reading_thread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    return ::SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
  }();
  (void)taken;
}

// Gives each standard handle that the process was started without the NUL
// device, so that the run reads nothing and writes nowhere there.
void open_missing_standard_handles() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (nul != INVALID_HANDLE_VALUE) ::SetStdHandle(which, nul);
  }
}

bool is_modifier_key(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool console_watches_for_break() { return g_watching_for_break; }

bool console_break_requested() { return g_break_requested; }

int console_stop_status() { return g_stop_status; }

HANDLE console_stop_event() { return g_stop_event; }

void Win32FileSystem::prepare_process() {
  open_missing_standard_handles();
  take_console_events();
}

bool Win32FileSystem::is_terminal(int handle) {
  DWORD mode;
  HANDLE system = system_handle(handle);
  return system != nullptr && ::GetConsoleMode(system, &mode) != 0;
}

int Win32FileSystem::stop_requested() { return g_stop_status; }

void Win32FileSystem::watch_for_break(bool on) {
  take_console_events();
  g_watching_for_break = on;
}

bool Win32FileSystem::break_requested() { return g_break_requested; }

void Win32FileSystem::wait_for_key() {
  HANDLE input = system_handle(kStandardInput);
  DWORD saved;
  if (input == nullptr || !::GetConsoleMode(input, &saved)) {
    char key;
    DWORD count;
    ::ReadFile(input, &key, 1, &count, nullptr);
    return;
  }
  // No line input, echo or Ctrl-C handling: every key arrives as it is.
  ::SetConsoleMode(input, 0);
  ::FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &count)) break;
    if (count == 1 && record.EventType == KEY_EVENT &&
        record.Event.KeyEvent.bKeyDown &&
        !is_modifier_key(record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  ::SetConsoleMode(input, saved);
}

}  // namespace korveld

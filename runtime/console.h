// The console: the screen on standard output and the keyboard on standard
// input.
#ifndef KORVELD_RUNTIME_CONSOLE_H_
#define KORVELD_RUNTIME_CONSOLE_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/file_system.h"
#include "runtime/print_target.h"

namespace korveld {

enum class TypedLine { kComplete, kEndOfInput, kBreak };

class Console final : public PrintTarget {
 public:
  explicit Console(FileSystem& file_system) : file_system_(file_system) {}
  ~Console() override { flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Screen output is gathered and written in pieces; it reaches the
  // screen at the latest when input is read, at flush() (which opening a
  // channel calls) and at the end.
  // A screen that cannot be written does not end the run; the failure is
  // kept for screen_error().
  void write_bytes(std::string_view bytes) override;
  // write_bytes() of `bytes` and then of CR LF, in one copy when no flush
  // falls between them.
  void write_line(std::string_view bytes) override;
  void flush();

  // The run-time error number of the first write to the screen that
  // failed, or 0 when none did: ENOSPC -> 61 "Disk full", EPIPE -> 57
  // "Device I/O error". A write that gave up because the run is asked to
  // stop counts as none.
  int screen_error() const { return screen_error_; }

  // Reads one typed line into `line`, without its line end (LF, or CR LF).
  // kEndOfInput when the input ends before a byte; kBreak when Ctrl-C is
  // pressed, with `line` holding what was typed so far. The last line of
  // the input may end without LF. The line keeps its first 32767 bytes;
  // the rest up to its line end is read and dropped.
  //   "list.txt\r\nA1" -> "list.txt", with "A1" left for read_keyboard()
  TypedLine read_typed_line(std::string& line);

  // Keyboard bytes for a channel open on "KYBD:": those that the typed line
  // left in the input buffer, then more from standard input. Writes out the
  // screen first, so that what the keyboard answers is shown. The count
  // (0 at the end of the input) or -errno.
  long read_keyboard(char* buffer, std::size_t size);

  // True when standard input and output are one terminal, which shows
  // what is typed by itself; the typed line is then not written again.
  bool is_one_terminal();

  bool input_is_terminal() { return file_system_.is_terminal(kStandardInput); }
  bool output_is_terminal() {
    return file_system_.is_terminal(kStandardOutput);
  }
  FileSystem& file_system() { return file_system_; }

 private:
  // Standard input is read in pieces of this size, so that a long typed
  // line costs few system calls.
  static constexpr std::size_t kInputBufferSize = 8192;
  // Screen output is written once this many bytes are pending.
  static constexpr std::size_t kScreenBufferSize = 8192;

  // Room for `count` more pending bytes, after those already pending; the
  // buffer grows only for an item longer than the rest of it.
  char* pending_room(std::size_t count);

  // Reads the next piece of standard input when the buffer is empty: the
  // count of bytes buffered, 0 at the end of the input, or -errno.
  long fill_input();

  FileSystem& file_system_;
  // The screen output not yet written: the first pending_count_ bytes.
  std::string pending_;
  std::size_t pending_count_ = 0;
  std::array<char, kInputBufferSize> input_;
  std::size_t input_at_ = 0;
  std::size_t input_count_ = 0;
  int screen_error_ = 0;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_CONSOLE_H_

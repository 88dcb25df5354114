// The console: the screen on standard output and the keyboard on standard
// input.
#ifndef KORVELD_RUNTIME_CONSOLE_H_
#define KORVELD_RUNTIME_CONSOLE_H_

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

  // Screen output is gathered and written in large pieces; it reaches the
  // screen at the latest when input is read, at flush() and at the end.
  // A screen that cannot be written is not an error.
  void write_bytes(std::string_view bytes) override;
  void flush();

  // Reads one typed line into `line`, without its line end (LF, or CR LF).
  // kEndOfInput when the input ends before a byte; kBreak when Ctrl-C is
  // pressed, with `line` holding what was typed so far. The last line of
  // the input may end without LF.
  TypedLine read_typed_line(std::string& line);

  bool input_is_terminal() { return file_system_.is_terminal(kStandardInput); }
  bool output_is_terminal() {
    return file_system_.is_terminal(kStandardOutput);
  }
  FileSystem& file_system() { return file_system_; }

 private:
  FileSystem& file_system_;
  std::string pending_;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_CONSOLE_H_

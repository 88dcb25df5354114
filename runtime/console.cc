#include "runtime/console.h"

namespace korveld {
namespace {

constexpr std::size_t kScreenBufferSize = 8192;

}  // namespace

void Console::write_bytes(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= kScreenBufferSize) flush();
}

void Console::flush() {
  if (pending_.empty()) return;
  file_system_.write(kStandardOutput, pending_.data(), pending_.size());
  pending_.clear();
}

TypedLine Console::read_typed_line(std::string& line) {
  // Watching starts before the prompt reaches the screen, so a Ctrl-C
  // pressed as soon as it shows is not lost.
  file_system_.watch_for_break(true);
  flush();
  line.clear();
  TypedLine result = TypedLine::kComplete;
  bool any = false;
  // One byte at a time, so that nothing after the line is taken from the
  // input: a keyboard channel may read on from there.
  for (;;) {
    if (file_system_.break_requested()) {
      result = TypedLine::kBreak;
      break;
    }
    char byte;
    long count = file_system_.read(kStandardInput, &byte, 1);
    if (count < 0) {
      stop_if_requested(file_system_);
      if (file_system_.break_requested()) continue;
    }
    if (count <= 0) {
      if (!any) result = TypedLine::kEndOfInput;
      break;
    }
    any = true;
    if (byte == '\n') break;
    line.push_back(byte);
  }
  file_system_.watch_for_break(false);
  if (result == TypedLine::kComplete && !line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return result;
}

}  // namespace korveld

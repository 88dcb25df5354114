#include "runtime/console.h"

#include <algorithm>
#include <cstring>

#include "runtime/strings.h"

namespace korveld {

char* Console::pending_room(std::size_t count) {
  const std::size_t needed = pending_count_ + count;
  if (needed > pending_.size()) {
    pending_.resize(std::max({needed, 2 * pending_.size(), kScreenBufferSize}));
  }
  return pending_.data() + pending_count_;
}

void Console::write_bytes(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(pending_room(bytes.size()), bytes.data(), bytes.size());
  pending_count_ += bytes.size();
  if (pending_count_ >= kScreenBufferSize) flush();
}

void Console::write_line(std::string_view bytes) {
  // A line that fills the buffer goes as the two writes it stands for, so
  // that the flush falls where it would.
  const std::size_t end = pending_count_ + bytes.size() + 2;
  if (end >= kScreenBufferSize || end > pending_.size()) {
    write_bytes(bytes);
    write_bytes("\r\n");
    return;
  }
  char* out = pending_.data() + pending_count_;
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  out[bytes.size()] = '\r';
  out[bytes.size() + 1] = '\n';
  pending_count_ = end;
}

void Console::flush() {
  if (pending_count_ == 0) return;
  long written =
      file_system_.write(kStandardOutput, pending_.data(), pending_count_);
  if (written != static_cast<long>(pending_count_) && screen_error_ == 0 &&
      file_system_.stop_requested() == 0) {
    // Fewer bytes than asked, without a failure, is a full disk.
    screen_error_ = static_cast<int>(
        written < 0 ? file_system_.host_table().error_number(
                          HostOperation::kTransfer, static_cast<int>(written))
                    : ErrorNumber::kDiskFull);
  }
  pending_count_ = 0;
}

bool Console::is_one_terminal() {
  if (!input_is_terminal() || !output_is_terminal()) return false;
  FileInfo input;
  FileInfo output;
  // Two terminals that cannot be told apart are taken for one.
  if (file_system_.describe(kStandardInput, input) != 0 ||
      file_system_.describe(kStandardOutput, output) != 0) {
    return true;
  }
  return input.identity == output.identity;
}

long Console::fill_input() {
  if (input_at_ < input_count_) {
    return static_cast<long>(input_count_ - input_at_);
  }
  input_at_ = 0;
  input_count_ = 0;
  long count = file_system_.read(kStandardInput, input_.data(), input_.size());
  if (count > 0) input_count_ = static_cast<std::size_t>(count);
  return count;
}

TypedLine Console::read_typed_line(std::string& line) {
  // Watching starts before the prompt reaches the screen, so a Ctrl-C
  // pressed as soon as it shows is not lost.
  file_system_.watch_for_break(true);
  flush();
  line.clear();
  TypedLine result = TypedLine::kComplete;
  bool any = false;
  // One byte more than a string holds is kept, so that a CR before the LF
  // can still be told from the line's own bytes.
  constexpr std::size_t kKept = kLongestString + 1;
  bool cut = false;
  for (;;) {
    if (file_system_.break_requested()) {
      result = TypedLine::kBreak;
      break;
    }
    long count = fill_input();
    if (count < 0) {
      stop_if_requested(file_system_);
      if (file_system_.break_requested()) continue;
    }
    if (count <= 0) {
      if (!any) result = TypedLine::kEndOfInput;
      break;
    }
    any = true;
    const char* start = input_.data() + input_at_;
    const std::size_t available = input_count_ - input_at_;
    const void* line_feed = std::memchr(start, '\n', available);
    const std::size_t length =
        line_feed == nullptr ? available
                             : static_cast<std::size_t>(
                                   static_cast<const char*>(line_feed) - start);
    const std::size_t room = kKept - line.size();
    line.append(start, std::min(length, room));
    cut |= length > room;
    input_at_ += line_feed == nullptr ? length : length + 1;
    if (line_feed != nullptr) break;
  }
  file_system_.watch_for_break(false);
  if (result == TypedLine::kComplete && !cut && !line.empty() &&
      line.back() == '\r') {
    line.pop_back();
  }
  if (line.size() > kLongestString) line.resize(kLongestString);
  return result;
}

long Console::read_keyboard(char* buffer, std::size_t size) {
  flush();
  long count = fill_input();
  if (count <= 0) return count;
  const std::size_t taken = std::min(size, static_cast<std::size_t>(count));
  std::memcpy(buffer, input_.data() + input_at_, taken);
  input_at_ += taken;
  return static_cast<long>(taken);
}

}  // namespace korveld

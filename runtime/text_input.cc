#include "runtime/text_input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/errors.h"
#include "runtime/print.h"
#include "runtime/strings.h"
#include "runtime/text_to_number.h"

namespace korveld {
namespace {

constexpr int kQuote = '"';

// The typed line, read with the same field rules as a channel.
class LineSource {
 public:
  explicit LineSource(std::string_view line) : line_(line) {}
  int peek_byte() const {
    return at_ < line_.size() ? static_cast<unsigned char>(line_[at_])
                              : kEndOfData;
  }
  void skip_byte() { ++at_; }
  std::string_view buffered() const { return line_.substr(at_); }
  void skip_bytes(std::size_t count) { at_ += count; }

 private:
  std::string_view line_;
  std::size_t at_ = 0;
};

// A list name is a string field that a line feed also ends.
enum class FieldKind { kString, kReal, kListName };

// The length of the run at the start of `bytes` that a whole line takes
// as it is: up to a line end, a zero byte or 1Ah.
std::size_t plain_line_run(std::string_view bytes) {
  std::size_t length = bytes.size();
  for (char stop : {'\r', '\n', '\0', '\x1a'}) {
    const void* found = std::memchr(bytes.data(), stop, length);
    if (found != nullptr) {
      length = static_cast<std::size_t>(static_cast<const char*>(found) -
                                        bytes.data());
    }
  }
  return length;
}

// True when `bytes` hold a byte below 20h: a line end, a zero byte, 1Ah or
// any other control byte. A registration line is some hundreds of bytes,
// so they are looked at sixteen at a time, in one pass.
bool holds_control_byte(std::string_view bytes) {
  using Block = unsigned char __attribute__((vector_size(16)));
  constexpr std::size_t kBlock = sizeof(Block);
  if (bytes.size() < kBlock) {
    return std::any_of(bytes.begin(), bytes.end(), [](char byte) {
      return static_cast<unsigned char>(byte) < 0x20;
    });
  }
  // The last block ends with the last byte, over bytes already seen.
  Block block;
  std::memcpy(&block, bytes.data() + bytes.size() - kBlock, kBlock);
  auto found = block < 0x20;
  for (std::size_t at = 0; at + kBlock < bytes.size(); at += kBlock) {
    std::memcpy(&block, bytes.data() + at, kBlock);
    found |= block < 0x20;
  }
  std::uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The length of the run at the start of `bytes` that an unquoted field
// takes as it is: up to a comma, a line end, a zero byte or 1Ah, and for a
// real field a space.
std::size_t plain_field_run(std::string_view bytes, FieldKind kind) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    switch (bytes[i]) {
      case ',':
      case '\r':
      case '\n':
      case '\0':
      case '\x1a':
        return i;
      case ' ':
        if (kind == FieldKind::kReal) return i;
        break;
      default:
        break;
    }
  }
  return bytes.size();
}

// Appends a byte to a field or line, which keeps at most kLongestString
// bytes; the rest of a longer one is read and dropped.
void keep_byte(std::string& out, char byte) {
  if (out.size() < kLongestString) out.push_back(byte);
}

template <class Source>
void skip_spaces(Source& source) {
  while (source.peek_byte() == ' ') source.skip_byte();
}

// A carriage return and one line feed after it, from a file or a device
// alike: a keyboard line ended by CR LF leaves nothing for the next field.
template <class Source>
void take_line_end(Source& source) {
  source.skip_byte();
  if (source.peek_byte() == '\n') source.skip_byte();
}

// A quoted field, after its opening quote: the bytes up to the closing
// quote, which is taken, or up to the end of the data, as they are.
//   "A, B \",x" -> "A, B " with ",x" left
template <class Source>
void scan_quoted(Source& source, std::string& out) {
  for (int byte; (byte = source.peek_byte()) != kEndOfData;) {
    source.skip_byte();
    if (byte == kQuote) return;
    keep_byte(out, static_cast<char>(byte));
  }
}

// An unquoted field: the bytes up to a comma, a carriage return or the end
// of the data, for a real field up to a space or a line feed, and for a
// list name up to a line feed. Zero bytes are dropped; in a string field a
// line feed is dropped together with further line feeds and a carriage
// return right after them. Returns true when the field ended at a comma,
// which is then taken.
//   "A\nB,C" -> "AB" (true)   "1.5 2" as a real -> "1.5" (false)
//   "A\nB" as a list name -> "A" (false)
template <class Source>
bool scan_unquoted(Source& source, FieldKind kind, std::string& out) {
  for (int byte; (byte = source.peek_byte()) != kEndOfData;) {
    // A run of bytes that no rule touches is taken at once.
    const std::string_view run = source.buffered();
    const std::size_t length = plain_field_run(run, kind);
    if (length > 0) {
      out.append(run.data(), std::min(length, kLongestString - out.size()));
      source.skip_bytes(length);
      continue;
    }
    if (byte == ',') {
      source.skip_byte();
      return true;
    }
    if (byte == '\r') return false;
    if (kind == FieldKind::kReal && (byte == ' ' || byte == '\n')) {
      return false;
    }
    if (kind == FieldKind::kListName && byte == '\n') return false;
    source.skip_byte();
    if (byte == 0) continue;
    if (byte == '\n') {
      while (source.peek_byte() == '\n') source.skip_byte();
      if (source.peek_byte() == '\r') source.skip_byte();
      continue;
    }
    keep_byte(out, static_cast<char>(byte));
  }
  return false;
}

// What follows a field that did not end at a comma: spaces, then one comma,
// or a carriage return with one line feed after it, or after a real field
// or a list name one line feed. Anything else is left for the next read.
template <class Source>
void take_field_end(Source& source, FieldKind kind) {
  skip_spaces(source);
  int next = source.peek_byte();
  if (next == ',') {
    source.skip_byte();
  } else if (next == '\r') {
    take_line_end(source);
  } else if (next == '\n' && kind != FieldKind::kString) {
    source.skip_byte();
  }
}

// Scans one field that starts at the next byte into `out`, then takes what
// follows the field. Trailing spaces of an unquoted string field are not
// part of it.
template <class Source>
void scan_field(Source& source, FieldKind kind, std::string& out) {
  out.clear();
  if (kind != FieldKind::kReal && source.peek_byte() == kQuote) {
    source.skip_byte();
    scan_quoted(source, out);
  } else {
    const bool ended_at_comma = scan_unquoted(source, kind, out);
    if (kind != FieldKind::kReal) out.resize(trim_right(out).size());
    if (ended_at_comma) return;
  }
  take_field_end(source, kind);
}

// A field that the buffered bytes hold whole, taken with its end in one
// step: an unquoted field whose run of plain bytes ends at a comma, at a
// carriage return whose next byte is buffered too, or (but in a string
// field) at a line feed. Anything else (a quote, a zero byte, 1Ah, a line
// feed within a string field, a run to the end of the buffer or longer than
// the longest string) is left to scan_field(), and false returned. The
// same bytes as scan_field() takes, and the same field.
//   "A1 \r\nB2" -> "A1", with "B2" left   "\"A1\"" -> false
template <class Source>
bool take_field_run(Source& source, FieldKind kind, std::string& out) {
  const std::string_view run = source.buffered();
  if (run.empty() || (run[0] == kQuote && kind != FieldKind::kReal)) {
    return false;
  }
  const std::size_t length = plain_field_run(run, kind);
  if (length >= run.size() || length > kLongestString) return false;
  std::size_t taken = length + 1;
  switch (run[length]) {
    case ',':
      break;
    case '\r':
      if (taken == run.size()) return false;
      if (run[taken] == '\n') ++taken;
      break;
    case '\n':
      if (kind == FieldKind::kString) return false;
      break;
    default:
      return false;
  }
  const std::string_view field = run.substr(0, length);
  out.assign(kind == FieldKind::kReal ? field : trim_right(field));
  source.skip_bytes(taken);
  return true;
}

template <class Source>
void read_field(Source& source, FieldKind kind, std::string& out) {
  skip_spaces(source);
  if (source.peek_byte() == kEndOfData) {
    raise_error(ErrorNumber::kInputPastEndOfFile, ErrorSite::kFieldInput);
  }
  if (take_field_run(source, kind, out)) return;
  scan_field(source, kind, out);
}

}  // namespace

void read_string_field(Channel& channel, std::string& target) {
  read_field(channel, FieldKind::kString, target);
}

void read_list_name(Channel& channel, std::string& target) {
  read_field(channel, FieldKind::kListName, target);
}

void read_real_field(Channel& channel, Single& target) {
  std::string text;
  read_field(channel, FieldKind::kReal, text);
  target = store_single(text_to_number(text));
}

void read_line(Channel& channel, std::string& target) {
  target.clear();
  if (channel.peek_byte() == kEndOfData) {
    raise_error(ErrorNumber::kInputPastEndOfFile, ErrorSite::kLineInput);
  }
  for (int byte; (byte = channel.peek_byte()) != kEndOfData;) {
    // A run of bytes that no rule touches is taken from the buffer at once.
    std::string_view run = channel.buffered();
    std::size_t length = plain_line_run(run);
    if (length > 0) {
      target.append(run.data(),
                    std::min(length, kLongestString - target.size()));
      channel.skip_bytes(length);
      continue;
    }
    channel.skip_byte();
    if (byte == '\r') {
      if (channel.is_disk_file() && channel.peek_byte() == '\n') {
        channel.skip_byte();
      }
      return;
    }
    if (byte == 0) continue;
    keep_byte(target, static_cast<char>(byte));
    if (byte == '\n') {
      while (channel.peek_byte() == '\n') {
        keep_byte(target, '\n');
        channel.skip_byte();
      }
      if (channel.peek_byte() == '\r') {
        keep_byte(target, '\r');
        channel.skip_byte();
      }
    }
  }
}

std::string_view read_line_view(Channel& channel, std::string& scratch) {
  if (channel.peek_byte() != kEndOfData && channel.is_disk_file()) {
    // The common line: a carriage return in the buffer, with a byte after
    // it, and no byte before it that a rule of read_line() touches.
    const std::string_view run = channel.buffered();
    const void* end = std::memchr(run.data(), '\r', run.size());
    const std::size_t length =
        end == nullptr ? run.size()
                       : static_cast<std::size_t>(
                             static_cast<const char*>(end) - run.data());
    const std::string_view line = run.substr(0, length);
    if (length + 1 < run.size() && !holds_control_byte(line)) {
      channel.skip_bytes(length + (run[length + 1] == '\n' ? 2 : 1));
      return line;
    }
  }
  read_line(channel, scratch);
  return scratch;
}

void prompt_input(Console& console, std::string_view prompt,
                  const std::string* typed_answer, std::string& target) {
  print_text(console, prompt, Separator::kContinue);
  std::string line;
  bool echo = true;
  if (typed_answer != nullptr) {
    line.assign(*typed_answer, 0, kLongestString);
  } else {
    TypedLine status = console.read_typed_line(line);
    echo = !console.is_one_terminal();
    if (status == TypedLine::kBreak) {
      if (echo) console.write_bytes(line);
      console.write_bytes(kBreakText);
      console.flush();
      throw UserBreak{};
    }
    if (status == TypedLine::kEndOfInput) {
      raise_error(ErrorNumber::kInputPastEndOfFile, ErrorSite::kConsoleInput);
    }
  }
  if (echo) {
    console.write_bytes(line);
    console.write_bytes("\r\n");
  }
  console.column = 0;

  LineSource source(line);
  skip_spaces(source);
  target.clear();
  if (source.peek_byte() != kEndOfData) {
    scan_field(source, FieldKind::kString, target);
  }
}

}  // namespace korveld

#include "runtime/print.h"

#include "runtime/number_text.h"

namespace korveld {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void advance_column(PrintTarget& target, std::string_view bytes) {
  for (char byte : bytes) {
    unsigned char code = static_cast<unsigned char>(byte);
    if (code >= 0x20) {
      ++target.column;
    } else if (code == '\r') {
      target.column = 0;
    }
  }
}

// An item of `length` bytes starts a new line when it does not fit the rest
// of a limited line; at column 0 it is written as it is. The rest is
// negative after a longer item was written that way.
void make_room(PrintTarget& target, std::size_t length) {
  if (target.width == kUnlimitedWidth || target.column == 0) return;
  if (length >= 256 ||
      target.width - target.column < static_cast<int>(length)) {
    print_end_line(target);
  }
}

void write_item(PrintTarget& target, std::string_view first,
                std::string_view second, Separator separator) {
  make_room(target, first.size() + second.size());
  // The line end that closes a statement goes out with its last item and
  // sets the column to 0, so the item's bytes need no counting.
  if (separator == Separator::kEndOfStatement) {
    if (second.empty()) {
      target.write_line(first);
    } else {
      target.write_bytes(first);
      target.write_line(second);
    }
    target.column = 0;
    return;
  }
  target.write_bytes(first);
  if (!second.empty()) target.write_bytes(second);
  advance_column(target, first);
  advance_column(target, second);
}

}  // namespace

void print_text(PrintTarget& target, std::string_view text,
                Separator separator) {
  write_item(target, text, {}, separator);
}

void print_text(PrintTarget& target, std::string_view first,
                std::string_view second, Separator separator) {
  write_item(target, first, second, separator);
}

void print_real(PrintTarget& target, Single value, Separator separator) {
  RealText text = real_text(value);
  write_item(target, text.view(), " ", separator);
}

void print_end_line(PrintTarget& target) {
  target.write_bytes(kLineEnd);
  target.column = 0;
}

void print_statements(PrintTarget& target, std::string_view lines) {
  make_room(target, lines.find('\r'));
  target.write_bytes(lines);
  target.column = 0;
}

}  // namespace korveld

// Print statements: the bytes that printing strings and reals writes to the
// screen or an output channel.
//
// A statement prints its items to one target. On a target of limited width
// (the screen: 80 columns) an item that does not fit the rest of the line
// starts a new one; disk channels are unlimited, so their lines hold exactly
// what the statement printed.
#ifndef KORVELD_RUNTIME_PRINT_H_
#define KORVELD_RUNTIME_PRINT_H_

#include <string_view>

#include "runtime/print_target.h"
#include "runtime/real_arith.h"

namespace korveld {

enum class Separator {
  kContinue,        // the next item follows at once
  kEndOfStatement,  // a line end follows
};

// Writes the bytes of `text`.
//   print_text(file, "        ", kContinue) -> "        "
void print_text(PrintTarget& target, std::string_view text,
                Separator separator);

// Writes the bytes of `first` and then those of `second`, as print_text()
// of the two joined, without joining them.
//   print_text(screen, "K3120001", ".tfw", kEndOfStatement)
//     -> "K3120001.tfw\r\n"
void print_text(PrintTarget& target, std::string_view first,
                std::string_view second, Separator separator);

// Writes real_text(value) and one space.
//   2.5 -> " 2.5 "   -1 -> "-1 "
void print_real(PrintTarget& target, Single value, Separator separator);

// Writes a line end, CR LF, and returns to column 0.
void print_end_line(PrintTarget& target);

// Writes statements put together beforehand: each prints one item of
// text and ends, so `lines` holds every item followed by CR LF. Only the
// first item can start a new line before it (the others start at column
// 0), so the bytes written are those of print_text() with
// kEndOfStatement for each item, in one write.
//   "a\r\nb\r\n" -> as print_text("a"), then print_text("b")
void print_statements(PrintTarget& target, std::string_view lines);

}  // namespace korveld

#endif  // KORVELD_RUNTIME_PRINT_H_

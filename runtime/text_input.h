// Input statements: comma-separated fields, whole lines and the typed
// answer to a prompt.
//
// Field rules, for a channel:
//   - spaces (20h only) before a field are skipped;
//   - a string field that begins with a double quote runs to the closing
//     quote (or the end of the data) and keeps commas and spaces;
//   - any other field runs to a comma, a carriage return or the end of the
//     data; a real field also ends at a space or a line feed;
//   - zero bytes are dropped; in an unquoted string field a line feed is
//     dropped together with further line feeds and a carriage return
//     directly after them, and the field goes on;
//   - trailing spaces of an unquoted string field are not part of it;
//   - after the field, spaces are skipped, then one comma, or a carriage
//     return with one line feed after it, is taken;
//   - a field keeps at most 32767 bytes (the longest string); the rest of
//     a longer one is read up to the field's end and dropped.
//   "A1 , 2.5\r\n" -> string "A1", then real 2.5
//   "\"A, B \",x"  -> string "A, B ", then string "x"
#ifndef KORVELD_RUNTIME_TEXT_INPUT_H_
#define KORVELD_RUNTIME_TEXT_INPUT_H_

#include <string>
#include <string_view>

#include "runtime/channel.h"
#include "runtime/console.h"
#include "runtime/real_arith.h"

namespace korveld {

// Reads one string field. The end of the data before the field raises 62.
void read_string_field(Channel& channel, std::string& target);

// Reads one sheet name of a list: a string field that a line feed ends as
// a carriage return does, and after which one line feed is taken, so that
// a list with line feeds alone, as Linux tools make it, gives one name a
// line. A list whose lines end with CR LF reads as with
// read_string_field().
//   "A1\nB2\n" -> "A1", then "B2"   "A1\r\nB2" -> "A1", then "B2"
//   "\"A, 1\"\nB2" -> "A, 1", then "B2"
void read_list_name(Channel& channel, std::string& target);

// Reads one real field, converted like text_to_number and stored as a
// Single: text without a number gives 0, a value beyond the Single range
// raises 6. The end of the data before the field raises 62.
void read_real_field(Channel& channel, Single& target);

// Reads one whole line, commas and quotes included, up to a carriage return
// (taken with one line feed after it on a disk file) or the end of the data.
// A line feed that does not follow a carriage return stays in the line,
// together with further line feeds and a carriage return right after them.
// Zero bytes are dropped. The line keeps its first 32767 bytes; the rest up
// to its end is read and dropped. The end of the data before the line
// raises 62.
//   "a,\"b\"\r\nnext" -> "a,\"b\""   "one\ntwo\n" -> "one\ntwo\n"
void read_line(Channel& channel, std::string& target);

// The same line, lent where it lies: a view of a disk file's buffer when
// the buffer holds the whole line, its carriage return and the byte after
// it, which is all a registration table's first line needs; otherwise the
// line read_line() reads into `scratch`. Either way the channel is then
// past the line. The view holds until the channel is read again.
std::string_view read_line_view(Channel& channel, std::string& scratch);

// Writes `prompt` to the screen unchanged and reads one typed line, which
// keeps its first 32767 bytes; its first item, by the field rules, becomes
// `target`, and any further items are ignored. Unless standard input and
// output are one terminal, which echoes the typing itself, the typed line
// and a line end are written after the prompt, so that the screen output
// reads like a console's. With `typed_answer` set, that text (cut the same
// way) is taken as the typed line. The end of the input before a line
// raises 62; Ctrl-C writes "*Break*" after the text typed so far and throws
// UserBreak.
void prompt_input(Console& console, std::string_view prompt,
                  const std::string* typed_answer, std::string& target);

}  // namespace korveld

#endif  // KORVELD_RUNTIME_TEXT_INPUT_H_

// String operations on byte strings, which may hold any byte.
//
// Parts of a string are returned as views into it, so cutting a line into
// slices copies nothing; a view lives as long as the string it was cut from.
#ifndef KORVELD_RUNTIME_STRINGS_H_
#define KORVELD_RUNTIME_STRINGS_H_

#include <string>
#include <string_view>

namespace korveld {

// The longest string there is room for.
inline constexpr std::size_t kLongestString = 32767;

// The first min(count, length) bytes. count < 0 raises 5.
//   left_part("ABCDE", 4) -> "ABCD"   left_part("AB", 4) -> "AB"
std::string_view left_part(std::string_view text, int count);

// Up to `count` bytes from the 1-based position `start`; empty when start
// lies beyond the end. count < 0 or start < 1 raises 5.
//   mid_part("ABC", 2, 10) -> "BC"   mid_part("ABC", 4, 2) -> ""
//   mid_part("ABC", 0, 1) -> error 5
std::string_view mid_part(std::string_view text, int start, int count);

// `first` followed by `second`. A result longer than 32767 bytes raises 5;
// no memory for it raises 14.
//   join("A1", ".tab") -> "A1.tab"
std::string join(std::string_view first, std::string_view second);
// The same into `out`, whose room is reused, so that a name made again for
// every sheet allocates only when it grows. `out` is left as it was when
// the result is too long.
void join_into(std::string& out, std::string_view first,
               std::string_view second);

// Without its trailing spaces (byte 20h only).
//   trim_right("  A  ") -> "  A"   trim_right("   ") -> ""
std::string_view trim_right(std::string_view text);

// The one-byte string of `code`; a code outside 0..255 raises 5.
//   char_string(26) -> "\x1A"
std::string char_string(int code);

}  // namespace korveld

#endif  // KORVELD_RUNTIME_STRINGS_H_

// The texts a run writes, for tests that compare them byte for byte.
#ifndef KORVELD_TESTS_SUPPORT_TRANSCRIPT_H_
#define KORVELD_TESTS_SUPPORT_TRANSCRIPT_H_

#include <string>
#include <string_view>

namespace korveld::testing {

inline constexpr std::string_view kPrompt = "enter filename of mapsheet list";

// The screen of a run up to and including the count line.
inline std::string screen_start(std::string_view typed,
                                std::string_view count) {
  return std::string(kPrompt) + std::string(typed) + "\r\n" +
         std::string(count) + "\r\n";
}

// The three echo lines of one sheet.
inline std::string echo_lines(std::string_view sheet) {
  std::string name(sheet);
  return name + "\r\n" + name + ".tab\r\n" + name + ".tfw\r\n";
}

// The report of a run-time error raised at the code offset `offset`.
inline std::string report(std::string_view message, std::string_view offset) {
  return "\r\n" + std::string(message) +
         " in module KORVELD  at address 1C3F:" + std::string(offset) + "\r\n";
}

// The last line of every world file: the end-of-file byte 1Ah, CR LF.
inline constexpr std::string_view kWorldFileEnd = "\x1A\r\n";

// A world file of pixels of 2.5 m (line 4 negated) and the given origin
// lines, without their 8 spaces.
inline std::string world_file(std::string_view origin_x,
                              std::string_view origin_y) {
  return "         2.5 \r\n"
         "         0.0\r\n"
         "         0.0\r\n"
         "        -2.5 \r\n"
         "        " +
         std::string(origin_x) + "\r\n" + "        " + std::string(origin_y) +
         "\r\n" + std::string(kWorldFileEnd);
}

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_TRANSCRIPT_H_

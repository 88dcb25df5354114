// Line input over arbitrary data, from a disk file or the keyboard.
//
// Input: one choice byte, then the data; bit 0 of the choice reads the data
// from the keyboard.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/input_channel.h"
#include "runtime/errors.h"
#include "runtime/strings.h"
#include "runtime/text_input.h"
#include "tests/support/raised.h"

namespace korveld::fuzzing {
namespace {

// A carriage return is kept in a line only right after a line feed.
bool carriage_returns_follow_line_feeds(const std::string& line) {
  for (std::size_t at = line.find('\r'); at != std::string::npos;
       at = line.find('\r', at + 1)) {
    if (at == 0 || line[at - 1] != '\n') return false;
  }
  return true;
}

void read_lines(bool keyboard, const std::string& data) {
  InputChannel input(data, keyboard);
  std::string line;
  std::size_t stored = 0;
  std::size_t lines = 0;
  // While data is left a line can always be read.
  const RuntimeError error = testing::raised([&] {
    for (; !input.at_end(); ++lines) {
      require(lines <= data.size(), "a line read takes at least one byte");
      read_line(input.channel(), line);
      stored += line.size();
      require(stored <= data.size(), "lines hold no more bytes than the data");
      require(line.size() <= kLongestString,
              "a line keeps at most the longest string");
      require(line.find('\0') == std::string::npos,
              "a line holds no zero byte");
      require(carriage_returns_follow_line_feeds(line),
              "a line keeps a carriage return only after a line feed");
      require(keyboard || line.find('\x1A') == std::string::npos,
              "a disk file's lines end at its 1Ah byte");
    }
  });
  require(error.number() == 0, "a line read with data left raises no error");
  require(
      testing::raised([&] { read_line(input.channel(), line); }).number() == 62,
      "a line past the end raises 62");
}

}  // namespace
}  // namespace korveld::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  korveld::fuzzing::read_lines(
      (data[0] & 1) != 0,
      std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}

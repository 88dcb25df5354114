// Field input over arbitrary data: string and real fields read in a mix
// chosen by the input, from a disk file or the keyboard.
//
// Input: one choice byte, then the data. Bit 0 of the choice reads the data
// from the keyboard; bits 1 to 7, repeated, give the kind of each field in
// turn (set: a real field); a string field read at an odd count is read as
// a name of a list, which a line feed ends too.
#include <cmath>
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

bool is_real_field(unsigned choice, std::size_t field) {
  return ((choice >> (1 + field % 7)) & 1) != 0;
}

bool expected_error(const RuntimeError& error, bool real_field) {
  if (error.number() == 62) return true;  // the data ended before a field
  return real_field && (error.number() == 6 || error.number() == 13);
}

void read_fields(unsigned choice, const std::string& data) {
  InputChannel input(data, (choice & 1) != 0);
  std::string text;
  Single real = 0;
  std::size_t field = 0;
  bool real_field = false;
  const bool quotes = data.find('"') != std::string::npos;
  const RuntimeError error = testing::raised([&] {
    for (; !input.at_end(); ++field) {
      // Each field read takes at least one byte of the data.
      require(field <= data.size(), "a field read takes at least one byte");
      real_field = is_real_field(choice, field);
      if (real_field) {
        read_real_field(input.channel(), real);
        require(std::isfinite(real), "a real field is finite");
      } else {
        const bool list_name = field % 2 == 1;
        if (list_name) {
          read_list_name(input.channel(), text);
        } else {
          read_string_field(input.channel(), text);
        }
        require(text.size() <= kLongestString,
                "a field keeps at most the longest string");
        // Only a quoted field keeps zero bytes, and in a list a line feed.
        require(quotes || text.find('\0') == std::string::npos,
                "an unquoted string field holds no zero byte");
        require(!list_name || quotes || text.find('\n') == std::string::npos,
                "an unquoted list name holds no line feed");
      }
    }
  });
  if (error.number() != 0) {
    require(expected_error(error, real_field),
            "a field read raises only 62, or 6 or 13 for a real field");
    return;
  }
  // At the end of the data a further field raises 62.
  require(testing::raised([&] {
            read_string_field(input.channel(), text);
          }).number() == 62,
          "a field past the end raises 62");
}

}  // namespace
}  // namespace korveld::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  korveld::fuzzing::read_fields(
      data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}

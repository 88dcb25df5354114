// text_to_number over arbitrary text. A text that is one plain decimal
// number, with nothing after it, must give the nearest double, as the C
// library's strtod finds it.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/errors.h"
#include "runtime/text_to_number.h"
#include "tests/support/raised.h"

namespace korveld::fuzzing {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text as strtod would take it ("D" exponents made "E") when it is
// spaces, then [+-]digits[.digits][(E|D)[+-]digits] with at least one
// digit before the exponent, and nothing more; otherwise empty.
std::string plain_decimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  std::string plain;
  auto take_digits = [&] {
    std::size_t start = at;
    while (at < text.size() && is_digit(text[at])) plain.push_back(text[at++]);
    return at > start;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    plain.push_back(text[at++]);
  }
  bool digits = take_digits();
  if (at < text.size() && text[at] == '.') {
    plain.push_back(text[at++]);
    digits = take_digits() || digits;
  }
  if (!digits) return "";
  if (at < text.size() &&
      std::string_view("EeDd").find(text[at]) != std::string_view::npos) {
    plain.push_back('E');
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      plain.push_back(text[at++]);
    }
    if (!take_digits()) return "";
  }
  return at == text.size() ? plain : "";
}

void convert(std::string_view text) {
  const std::string plain = plain_decimal(text);
  double value = 0;
  const int error =
      testing::raised([&] { value = text_to_number(text); }).number();
  if (error != 0) {
    require(error == 6 || error == 13, "text_to_number raises only 6 or 13");
    if (!plain.empty()) {
      require(error == 6, "a plain number raises only overflow");
      errno = 0;
      double expected = std::strtod(plain.c_str(), nullptr);
      require(std::isinf(expected),
              "a plain number overflows only beyond the double range");
    }
    return;
  }
  require(!std::isnan(value) && !std::isinf(value), "the value is finite");
  if (!plain.empty()) {
    double expected = std::strtod(plain.c_str(), nullptr);
    require(value == expected, "a plain number gives the nearest double");
  }
  std::size_t at = text.find_first_not_of(' ');
  if (at != std::string_view::npos && text[at] == '&') {
    require(value == std::floor(value) && value >= -2147483648.0 &&
                value <= 2147483647.0,
            "an &H or &O number is a 32-bit integer");
  }
}

}  // namespace
}  // namespace korveld::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  korveld::fuzzing::convert(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

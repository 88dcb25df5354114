// Helpers for tests that run the built korveld in a temporary folder.
#ifndef KORVELD_TESTS_END_TO_END_H_
#define KORVELD_TESTS_END_TO_END_H_

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "korveld_command.h"
#include "tests/test_folder.h"
#include "tests/transcript.h"

namespace korveld::testing {

// The words that start the built korveld: its path, after the emulator
// that runs it when it was built for another machine.
inline const std::vector<std::string>& korveld_command() {
  static const std::vector<std::string> command = KORVELD_COMMAND;
  return command;
}

// Runs korveld in `folder` with `typed` on standard input.
inline RunResult run_korveld(const TestFolder& folder, std::string_view typed,
                             const std::vector<std::string>& arguments = {},
                             const std::vector<std::string>& environment = {}) {
  const std::vector<std::string>& command = korveld_command();
  std::vector<std::string> words(command.begin() + 1, command.end());
  words.insert(words.end(), arguments.begin(), arguments.end());
  return run_program(command.front(), folder, typed, words, environment);
}

// One control point as the texts of its four columns.
struct PointColumns {
  std::string x;   // kilometres, 10 columns
  std::string y;   // kilometres, 10 columns
  std::string px;  // pixel column, 8 columns
  std::string py;  // pixel row, 8 columns
};

// A registration line of exactly 323 characters: a header in columns 1 to
// 105, then the four points right-aligned in their fixed columns.
inline std::string registration_line(const std::array<PointColumns, 4>& points,
                                     std::string_view header = "") {
  std::string line(323, ' ');
  line.replace(0, header.size(), header);
  auto put = [&line](int column, std::size_t width, const std::string& text) {
    std::string field = text.size() < width
                            ? std::string(width - text.size(), ' ') + text
                            : text.substr(0, width);
    line.replace(static_cast<std::size_t>(column - 1), width, field);
  };
  for (int k = 0; k < 4; ++k) {
    const PointColumns& point = points[static_cast<std::size_t>(k)];
    int offset = 59 * k;
    put(106 + offset, 10, point.x);
    put(117 + offset, 10, point.y);
    put(130 + offset, 8, point.px);
    put(139 + offset, 8, point.py);
  }
  return line;
}

// A sheet whose upper-left corner is at (x_km, y_km) with pixels of 2.5 m:
// point 2 lies 1 km below point 1 at pixel row 400, point 3 1 km east of it
// at pixel column 400.
inline std::string sheet_registration(double x_km, double y_km) {
  auto km = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return std::string(text);
  };
  return registration_line({{{km(x_km), km(y_km), "0", "0"},
                             {km(x_km), km(y_km - 1), "0", "400"},
                             {km(x_km + 1), km(y_km), "400", "0"},
                             {km(x_km + 1), km(y_km - 1), "400", "400"}}});
}

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_END_TO_END_H_

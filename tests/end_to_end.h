// Helpers for tests that run the built korveld in a temporary folder.
#ifndef KORVELD_TESTS_END_TO_END_H_
#define KORVELD_TESTS_END_TO_END_H_

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/registration_line.h"
#include "tests/support/sheets.h"
#include "tests/support/temporary_names.h"
#include "tests/support/test_folder.h"
#include "tests/support/transcript.h"

namespace korveld::testing {

// Runs korveld in `folder` with `typed` on standard input.
inline RunResult run_korveld(const TestFolder& folder, std::string_view typed,
                             const std::vector<std::string>& arguments = {},
                             const std::vector<std::string>& environment = {}) {
  return run_program(KORVELD_BINARY, folder, typed, arguments, environment);
}

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_END_TO_END_H_

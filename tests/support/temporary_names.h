// The names of the temporary files that output channels write before they
// replace their target, for tests that look for them.
#ifndef KORVELD_TESTS_SUPPORT_TEMPORARY_NAMES_H_
#define KORVELD_TESTS_SUPPORT_TEMPORARY_NAMES_H_

#include <string>
#include <string_view>

namespace korveld::testing {

// Every temporary file's name holds this mark: it is
// ".A1.TFW.korveld-HOST-PID" beside A1.TFW, or ".korveld-HOST-PID" where the
// target's name leaves no room; HOST, the machine's name, and its "-" are
// left out where the file system gives none (as the test file systems do).
inline constexpr std::string_view kTemporaryMark = ".korveld-";

// Whether `name` is the name of a temporary file:
//   ".A1.TFW.korveld-42" -> true, "A1.TFW" -> false
inline bool is_temporary_name(std::string_view name) {
  return name.find(kTemporaryMark) != std::string_view::npos;
}

// The temporary file beside `target` of the process `process_id`:
//   temporary_name("A1.TFW", 42) -> ".A1.TFW.korveld-42"
inline std::string temporary_name(std::string_view target, long process_id) {
  return "." + std::string(target) + std::string(kTemporaryMark) +
         std::to_string(process_id);
}

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_TEMPORARY_NAMES_H_

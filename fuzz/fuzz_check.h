// Checks of the properties a fuzz target asserts. A property that fails
// ends the run like a crash, so that libFuzzer keeps the input.
#ifndef KORVELD_FUZZ_FUZZ_CHECK_H_
#define KORVELD_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

namespace korveld::fuzzing {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %s\n", property);
  std::abort();
}

}  // namespace korveld::fuzzing

#endif  // KORVELD_FUZZ_FUZZ_CHECK_H_

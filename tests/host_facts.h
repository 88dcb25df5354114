// What the host's disk and devices are like, for the tests whose cases
// depend on it.
#ifndef KORVELD_TESTS_HOST_FACTS_H_
#define KORVELD_TESTS_HOST_FACTS_H_

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace korveld::testing {

#if defined(_WIN32)
// Windows finds a name in any letter case, so a folder cannot hold two
// names that differ only in letter case, and the host itself finds "MAPS"
// for a folder "maps".
inline constexpr bool kDiskIgnoresLetterCase = true;
// The null device as a DOS name reaches it: Windows keeps NUL in every
// folder.
inline constexpr const char* kNullDeviceName = "NUL";
#else
inline constexpr bool kDiskIgnoresLetterCase = false;
inline constexpr const char* kNullDeviceName = "\\dev\\null";
#endif

// False where file permissions do not refuse what they say: for root, and
// on Windows, whose folders have no permission bits that refuse new
// entries. There a test injects the failure that they would cause.
inline bool permissions_hold() {
#if defined(_WIN32)
  return false;
#else
  return ::geteuid() != 0;
#endif
}

inline constexpr const char* kNamesDifferingInCaseOnly =
    "the disk cannot hold names that differ only in letter case";

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_HOST_FACTS_H_

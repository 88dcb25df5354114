// Whole runs over file names that leave the current folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

// How many ".." lead from `path` to the root folder.
std::size_t depth_of(const std::string& path) {
#if defined(_WIN32)
  char* real = ::_fullpath(nullptr, path.c_str(), 0);
  constexpr char kSeparator = '\\';
#else
  char* real = ::realpath(path.c_str(), nullptr);
  constexpr char kSeparator = '/';
#endif
  std::string real_path = real != nullptr ? real : "";
  std::free(real);
  return static_cast<std::size_t>(
      std::count(real_path.begin(), real_path.end(), kSeparator));
}

std::string climbs(std::size_t count) {
  std::string name;
  for (std::size_t i = 0; i < count; ++i) name += "..\\";
  return name;
}

TEST(NameRules, ALeadingClimbAboveTheRootIsABadFileName) {
#if defined(_WIN32)
  GTEST_SKIP() << "counts the climbs to the root of a POSIX path; a Windows "
                  "path climbs to its drive";
#endif
  TestFolder folder;
  folder.write("shift.txt", "");
  const std::size_t depth = depth_of(folder.path());
  ASSERT_GT(depth, 0u);
  for (std::size_t extra : {1, 5}) {
    // Without the check the host would stop at the root and open /A.
    const std::string name = climbs(depth + extra) + "A";
    RunResult run = run_korveld(folder, name + "\n");
    EXPECT_EQ(run.screen,
              screen_start(name, " 1 ") + report("Bad file name", "0112"))
        << name;
    EXPECT_EQ(run.status, 64) << name;
  }
  // Down to the root and no further: the name is looked for there.
  const std::string at_root = climbs(depth) + "korveld-no-such-list.txt";
  RunResult run = run_korveld(folder, at_root + "\n");
  EXPECT_EQ(run.status, 53);
}

}  // namespace
}  // namespace korveld::testing

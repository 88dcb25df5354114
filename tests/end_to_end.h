// Helpers for tests that run the built korveld in a temporary folder, and
// the one parameterised test of whole runs: a folder, what is typed and
// given on the command line in, the screen, the exit status and the
// folder's files out.
#ifndef KORVELD_TESTS_END_TO_END_H_
#define KORVELD_TESTS_END_TO_END_H_

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "korveld_command.h"
#include "tests/support/case_name.h"
#include "tests/support/registration_line.h"
#include "tests/support/sheets.h"
#include "tests/support/temporary_names.h"
#include "tests/support/test_folder.h"
#include "tests/support/transcript.h"

namespace korveld::testing {

// Whether the korveld under test is built with GDAL, and so has its GIS
// parts (--crs for conversions, sidecars, shadowed and outside).
#if KORVELD_HAVE_GDAL
inline constexpr bool kKorveldHasGdal = true;
#else
inline constexpr bool kKorveldHasGdal = false;
#endif

// The words that start the built korveld: its path, after the emulator
// that runs it when it was built for another machine.
inline const std::vector<std::string>& korveld_command() {
  static const std::vector<std::string> command = KORVELD_COMMAND;
  return command;
}

// The path of a program of the build machine on the usual PATH, such as
// one of GDAL's tools, or empty when it is not installed. A test running
// under Wine cannot start the build machine's (Linux) programs: there it is
// always empty.
inline std::string find_program(const std::string& name) {
#if defined(_WIN32)
  static_cast<void>(name);
#else
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    std::string path = std::string(folder) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
#endif
  return "";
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

// File names and their bytes; a name ending in "/" is a folder (its bytes
// are empty), and "maps/A1.tab" a file in one.
using Files = std::map<std::string, std::string>;

// Writes every file of `files` into `folder`, parent folders first.
inline void write_files(const TestFolder& folder, const Files& files) {
  for (const auto& [name, bytes] : files) {
    if (!name.empty() && name.back() == '/') {
      folder.make_folder(name);
    } else {
      folder.write(name, bytes);
    }
  }
}

// The folder of the tests of the dialogue: an empty shift list and the
// tables of A1 and B2, with `more` added or put in their place.
inline Files sheet_folder(Files more) {
  more.insert({{"shift.txt", ""}, {"A1.tab", kTableA1}, {"B2.tab", kTableB2}});
  return more;
}

// The fixture of tests of whole runs on small fixtures: a fresh folder that
// holds sheet_folder({}), to which each test adds its list and files.
class SheetFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { write_files(folder_, sheet_folder({})); }
  TestFolder folder_;
};

// One whole run of korveld in a fresh folder holding `files`.
struct RunCase {
  std::string name;
  Files files;
  std::string typed;   // standard input
  std::string screen;  // all the run writes to standard output
  int status;
  // The files the run creates or replaces; every other file is left as it
  // was and no other file is left behind.
  Files written = {};
  std::vector<std::string> arguments = {};
  std::vector<std::string> environment = {};  // "NAME=value"
};

// Shown by the test runner as the case name alone.
inline void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

// Instantiated by each group of cases with
//   INSTANTIATE_TEST_SUITE_P(Group, WholeRun, ValuesIn(cases),
//                            CaseName());
class WholeRun : public ::testing::TestWithParam<RunCase> {};

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_END_TO_END_H_

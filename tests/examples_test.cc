// The example folder: korveld run on a copy of examples/ must give the
// committed transcript and world files of examples/expected byte for byte,
// and write nothing else. The expected files were derived from the
// program's rules by examples/tools/make_example.py, independently of the
// program's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps carriage returns and a closing 0x1A byte as they are on disk, which the
// byte-for-byte comparisons rely on. A file that cannot be opened yields an empty string rather
// than an error.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The names of the regular files directly in `folder`, sorted.
std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // Subfolders are skipped, so listing the examples folder does not pick up "expected" as an
    // input.
    if (entry.is_regular_file())
      names.push_back(entry.path().filename().string());
  }
  // The iteration order of a directory is unspecified; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

const fs::path kExamples = KORVELD_EXAMPLES;
// Must stay below kExamples: namespace-scope objects in one source file are initialised in order
// of definition.
const fs::path kExpected = kExamples / "expected";

std::vector<std::string> expected_world_files() {
  std::vector<std::string> names;
  for (const std::string& name : files_in(kExpected)) {
    // The length test keeps size() - 4 from wrapping round and demands a stem: "A.TFW" passes,
    // ".TFW" and "A.tfw" do not.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".TFW") == 0) {
      names.push_back(name);
    }
  }
  return names;
}

class Examples : public ::testing::Test {
 protected:
  // Runs before each Examples test on a new fixture, copying the inputs but not the expected
  // results, so a world file found later must come from a run.
  void SetUp() override {
    inputs_ = files_in(kExamples);
    for (const std::string& name : inputs_) {
      folder_.write(name, read_file(kExamples / name));
    }
  }
  TestFolder folder_;
  std::vector<std::string> inputs_;
};

TEST_F(Examples, RunGivesTheExpectedTranscriptAndWorldFiles) {
  std::vector<std::string> world_files = expected_world_files();
  // Without this floor, an empty list would let the loop below pass with nothing compared.
  ASSERT_GE(world_files.size(), 5u);
  RunResult run = run_korveld(folder_, "", {"sheets.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, read_file(kExpected / "screen.txt"));
  for (const std::string& name : world_files) {
    EXPECT_EQ(folder_.read(name), read_file(kExpected / name)) << name;
  }
  // The set sorts the names and merges duplicates; the vector comparison below depends on order.
  std::set<std::string> expected(inputs_.begin(), inputs_.end());
  expected.insert(world_files.begin(), world_files.end());
  EXPECT_EQ(folder_.entries(),
            std::vector<std::string>(expected.begin(), expected.end()))
      << "no other file is written";
}

TEST_F(Examples, TypedNameGivesTheSameTranscript) {
  RunResult run = run_korveld(folder_, "sheets.txt\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, read_file(kExpected / "screen.txt"));
}

TEST_F(Examples, SecondRunReplacesEveryWorldFileWithTheSame) {
  // Fatal on failure, because the second run must find world files already in place.
  ASSERT_EQ(run_korveld(folder_, "", {"sheets.txt"}).status, 0);
  RunResult again = run_korveld(folder_, "", {"sheets.txt"});
  EXPECT_EQ(again.status, 0);
  for (const std::string& name : expected_world_files()) {
    EXPECT_EQ(folder_.read(name), read_file(kExpected / name)) << name;
  }
}

// The data set is what it claims to be, so that the run above covers it.
TEST(ExampleData, IsRealistic) {
  std::string list = read_file(kExamples / "sheets.txt");
  std::string shifts = read_file(kExamples / "shift.txt");
  EXPECT_EQ(list.back(), '\x1A') << "ends as a DOS editor leaves it";
  EXPECT_NE(list.find("\r\n"), std::string::npos);
  EXPECT_NE(shifts.find("12.5"), std::string::npos);
  std::vector<std::string> world_files = expected_world_files();
  EXPECT_GE(world_files.size(), 5u);
  EXPECT_LE(world_files.size(), 10u);
  bool fraction_form = false;
  for (const std::string& name : world_files) {
    std::string sheet = name.substr(0, name.size() - 4);
    std::string table = read_file(kExamples / (sheet + ".tab"));
    std::size_t line_end = table.find('\r');
    // Fatal because npos, the largest size_t, would satisfy the column check below.
    ASSERT_NE(line_end, std::string::npos) << sheet;
    // The zero-based index of the carriage return equals the line's length, so 323 means column
    // 323 sits at index 322.
    EXPECT_GE(line_end, 323u) << sheet << ": the first line holds column 323";
    EXPECT_EQ(table.substr(0, sheet.size()), sheet);
    std::string world_file = read_file(kExpected / name);
    EXPECT_EQ(world_file.substr(world_file.size() - 3), kWorldFileEnd) << name;
    // Accumulates over the loop: one file with a line such as "1234.50" is enough.
    fraction_form =
        fraction_form || world_file.find(".50\r\n") != std::string::npos;
  }
  EXPECT_TRUE(fraction_form) << "an origin with two real decimals";
}

}  // namespace
}  // namespace korveld::testing

// GDAL is loaded only by the runs that use it: the dynamic loader's own
// account of a run (LD_DEBUG=libs) names every library the run loads. A
// korveld without its module runs as a build without GDAL and says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/end_to_end.h"
#include "tests/support/case_name.h"

namespace korveld::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLoaderAccount = {"LD_DEBUG=libs"};

const std::string& korveld_path() { return korveld_command().back(); }

bool loads(const RunResult& run, const std::string& library) {
  return run.errors.find(library) != std::string::npos;
}

// The runs that need no GDAL, each with its screen: they load neither the
// module nor GDAL.
struct UnloadedCase {
  std::string name;
  std::vector<std::string> arguments;
};

class RunWithoutGdal : public SheetFolderTest,
                       public ::testing::WithParamInterface<UnloadedCase> {};

TEST_P(RunWithoutGdal, LoadsNeitherTheModuleNorGdal) {
  folder_.write("list.txt", "A1\r\nB2\r\n");
  RunResult plain = run_korveld(folder_, "", GetParam().arguments);
  RunResult run =
      run_korveld(folder_, "", GetParam().arguments, kLoaderAccount);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, plain.screen);
  // The account itself is there, or the test would prove nothing.
  ASSERT_TRUE(loads(run, "libc.so")) << run.errors;
  EXPECT_FALSE(loads(run, "korveld-gdal")) << run.errors;
  EXPECT_FALSE(loads(run, "libgdal")) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunWithoutGdal,
    ::testing::Values(UnloadedCase{"Conversion", {"list.txt"}},
                      UnloadedCase{"Fit", {"--fit", "list.txt"}},
                      UnloadedCase{"KeepGoing", {"--keep-going", "list.txt"}},
                      UnloadedCase{"Help", {"--help"}}),
    CaseName());

class RunWithGdal
    : public SheetFolderTest,
      public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(RunWithGdal, LoadsTheModuleAndGdal) {
  folder_.write("list.txt", "A1\r\nB2\r\n");
  RunResult run = run_korveld(folder_, "", GetParam(), kLoaderAccount);
  EXPECT_TRUE(loads(run, "korveld-gdal.so")) << run.errors;
  EXPECT_TRUE(loads(run, "libgdal")) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunWithGdal,
    ::testing::Values(std::vector<std::string>{"--version"},
                      std::vector<std::string>{"--check", "list.txt"},
                      std::vector<std::string>{"--crs", "EPSG:31467",
                                               "list.txt"}));

// A copy of korveld in `folder`, and of the module `module` (its own by
// default) as its module in `module_folder` unless that is empty.
std::string copy_korveld(
    const TestFolder& folder, const std::string& bin,
    const std::string& module_folder,
    const fs::path& module = fs::path(korveld_path()).parent_path() /
                             "korveld-gdal.so") {
  folder.make_folder(bin);
  fs::path program = fs::path(folder.path_of(bin)) / "korveld";
  fs::copy_file(korveld_path(), program);
  if (!module_folder.empty()) {
    fs::create_directories(folder.path_of(module_folder));
    fs::copy_file(module,
                  fs::path(folder.path_of(module_folder)) / "korveld-gdal.so");
  }
  return program.string();
}

TEST(GdalModule, IsFoundInLibKorveldBesideTheProgramsFolder) {
  TestFolder folder;
  std::string program = copy_korveld(folder, "bin", "lib/korveld");
  RunResult run = run_program(program, folder, "", {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find("with GDAL "), std::string::npos) << run.screen;
  EXPECT_EQ(run.errors, "");
}

TEST(GdalModule, WhenMissingTheRunGoesOnWithoutGdalAndSaysWhy) {
  TestFolder folder;
  std::string program = copy_korveld(folder, "bin", "");
  const std::string bin = fs::canonical(folder.path_of("bin")).string();
  const std::string why = "korveld-gdal.so is neither in " + bin + " nor in " +
                          bin + "/../lib/korveld";
  const std::string with_module = run_korveld(folder, "", {"--version"}).screen;
  const std::string version_line =
      with_module.substr(0, with_module.find('\n') + 1);
  RunResult version = run_program(program, folder, "", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.screen,
            version_line + "without GDAL, its module could not be loaded (" +
                why +
                "): no --crs for conversions, no scan sidecars, no shadowed "
                "or outside flags\n");
  EXPECT_EQ(version.errors,
            "korveld: GDAL's module could not be loaded: " + why + "\n");

  write_files(folder, sheet_folder({{"list.txt", "A1\r\nB2\r\n"}}));
  RunResult check = run_program(program, folder, "", {"--check", "list.txt"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.errors,
            "korveld: GDAL's module could not be loaded: " + why + "\n");
  EXPECT_NE(check.screen.find("2 sheets: 2 ok, 0 flagged, 0 failed"),
            std::string::npos)
      << check.screen;
}

// A module left from another build: its types may differ from the
// program's, so it is refused before anything but its build is asked.
TEST(GdalModule, OfAnotherBuildIsRefusedAndTheRunGoesOnWithoutGdal) {
  TestFolder folder;
  std::string program =
      copy_korveld(folder, "bin", "bin", KORVELD_MODULE_OF_ANOTHER_BUILD);
  const std::string module =
      fs::canonical(folder.path_of("bin")).string() + "/korveld-gdal.so";
  RunResult version = run_program(program, folder, "", {"--version"});
  EXPECT_EQ(version.status, 0);
  const std::string why_start =
      module + " is of another build of korveld (" KORVELD_VERSION
               "-another-build; this one is " KORVELD_VERSION "-";
  EXPECT_EQ(version.errors.rfind(
                "korveld: GDAL's module could not be loaded: " + why_start, 0),
            0u)
      << version.errors;
  EXPECT_NE(version.screen.find("without GDAL, its module could not be "
                                "loaded (" +
                                why_start),
            std::string::npos)
      << version.screen;

  write_files(folder, sheet_folder({{"list.txt", "A1\r\nB2\r\n"}}));
  RunResult check = run_program(program, folder, "", {"--check", "list.txt"});
  EXPECT_EQ(check.status, 0);
  EXPECT_NE(check.screen.find("2 sheets: 2 ok, 0 flagged, 0 failed"),
            std::string::npos)
      << check.screen;
}

}  // namespace
}  // namespace korveld::testing

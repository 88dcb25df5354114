// Runs that meet a file-system fault in real folders: each ends with its
// numbered error and report, keeps the world files written before the
// fault whole, and leaves no temporary file behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/end_to_end.h"
#include "tests/support/small_disk.h"

namespace korveld::testing {
namespace {

constexpr std::string_view kOpenOffset = "0112";
constexpr std::string_view kWriteOffset = "0274";

bool holds_temporary_file(const TestFolder& folder,
                          std::string_view subfolder) {
  for (const std::string& name : folder.entries(subfolder)) {
    if (is_temporary_name(name)) return true;
  }
  return false;
}

#if defined(_WIN32)
// Windows has no permission bits for korveld to be bound by: a folder's
// read-only attribute does not refuse new entries, and Wine keeps no access
// control lists.
constexpr const char* kNoPermissionBinding =
    "Windows has no permission bits that refuse korveld";
bool permissions_bind_korveld(const TestFolder&) { return false; }
RunResult run_korveld_bound_by_permissions(const TestFolder& folder,
                                           std::string_view typed) {
  return run_korveld(folder, typed);
}

#else
constexpr const char* kNoPermissionBinding =
    "running as root without /usr/bin/setpriv to drop the permission override";

// Root passes every permission check, so as root korveld runs without the
// two capabilities that let it; a mode then binds it as it binds any user.
constexpr const char* kSetpriv = "/usr/bin/setpriv";
const std::vector<std::string> kWithoutPermissionOverride = {
    "--bounding-set=-dac_override,-dac_read_search", "--"};

bool permissions_bind_korveld(const TestFolder& folder) {
  if (::geteuid() != 0) return true;
  if (::access(kSetpriv, X_OK) != 0) return false;
  std::vector<std::string> probe = kWithoutPermissionOverride;
  probe.emplace_back("/bin/true");
  return run_program(kSetpriv, folder, "", probe).status == 0;
}

RunResult run_korveld_bound_by_permissions(const TestFolder& folder,
                                           std::string_view typed) {
  if (::geteuid() != 0) return run_korveld(folder, typed);
  std::vector<std::string> arguments = kWithoutPermissionOverride;
  const std::vector<std::string>& command = korveld_command();
  arguments.insert(arguments.end(), command.begin(), command.end());
  return run_program(kSetpriv, folder, typed, arguments);
}

#endif  // _WIN32

class FaultEndToEnd : public SheetFolderTest {
 protected:
  // The screen of a run of a list of A1 and then `sheet`, which fails.
  static std::string screen_failing_after_a1(std::string_view sheet,
                                             std::string_view message,
                                             std::string_view offset) {
    return screen_start("list.txt", " 1 ") + echo_lines("A1") +
           echo_lines(sheet) + report(message, offset);
  }
};

// A read-only folder holds no temporary: its writable world file B2.TFW is
// rewritten in place, and C3's, which would be new, cannot be made.
TEST_F(FaultEndToEnd, ReadOnlyFolderRewritesItsWorldFileInPlace) {
  if (!permissions_bind_korveld(folder_)) {
    GTEST_SKIP() << kNoPermissionBinding;
  }
  folder_.make_folder("ro");
  folder_.write("ro/B2.tab", kTableB2);
  folder_.write("ro/C3.tab", kTableB2);
  folder_.write("ro/B2.TFW", "earlier world file, longer than the new one");
  ::chmod(folder_.path_of("ro").c_str(), 0555);
  folder_.write("list.txt", "A1\r\nro\\B2\r\nro\\C3\r\n");
  RunResult run = run_korveld_bound_by_permissions(folder_, "list.txt\n");
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("ro\\B2") + echo_lines("ro\\C3") +
                            report("Path/File access error", kOpenOffset));
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(folder_.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(folder_.read("ro/B2.TFW"), kWorldFileB2);
  EXPECT_EQ(folder_.entries("ro"),
            (std::vector<std::string>{"B2.TFW", "B2.tab", "C3.tab"}));
  EXPECT_FALSE(holds_temporary_file(folder_, ""));
}

TEST_F(FaultEndToEnd, UnreadableRegistrationTable) {
  if (!permissions_bind_korveld(folder_)) {
    GTEST_SKIP() << kNoPermissionBinding;
  }
  ::chmod(folder_.path_of("B2.tab").c_str(), 0);
  folder_.write("list.txt", "A1\r\nB2\r\n");
  RunResult run = run_korveld_bound_by_permissions(folder_, "list.txt\n");
  EXPECT_EQ(run.screen, screen_failing_after_a1("B2", "Path/File access error",
                                                kOpenOffset));
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(folder_.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(folder_.entries(),
            (std::vector<std::string>{"A1.TFW", "A1.tab", "B2.tab", "list.txt",
                                      "shift.txt"}));
}

#if defined(_WIN32)
// A file that another program holds open without sharing cannot be read:
// a sharing violation, which DOS reports as 70 "Permission denied".
TEST_F(FaultEndToEnd, LockedRegistrationTable) {
  HANDLE lock =
      ::CreateFileA(folder_.path_of("B2.tab").c_str(), GENERIC_READ, 0, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  folder_.write("list.txt", "A1\r\nB2\r\n");
  RunResult run = run_korveld(folder_, "list.txt\n");
  ::CloseHandle(lock);
  EXPECT_EQ(run.screen,
            screen_failing_after_a1("B2", "Permission denied", kOpenOffset));
  EXPECT_EQ(run.status, 70);
  EXPECT_EQ(folder_.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(folder_.entries(),
            (std::vector<std::string>{"A1.TFW", "A1.tab", "B2.tab", "list.txt",
                                      "shift.txt"}));
}
#endif

TEST_F(FaultEndToEnd, FullDiskKeepsTheEarlierWorldFile) {
  folder_.make_folder("disk");
  SmallDisk disk(folder_.path_of("disk"), "64k");
  if (!disk.mounted()) GTEST_SKIP() << kNoSmallDisk;
  folder_.write("disk/B2.tab", kTableB2);
  folder_.write("disk/B2.TFW", "earlier world file");
  disk.fill("filler");
  folder_.write("list.txt", "A1\r\ndisk\\B2\r\n");
  RunResult run = run_korveld(folder_, "list.txt\n");
  EXPECT_EQ(run.screen,
            screen_failing_after_a1("disk\\B2", "Disk full", kWriteOffset));
  EXPECT_EQ(run.status, 61);
  EXPECT_EQ(folder_.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(folder_.read("disk/B2.TFW"), "earlier world file");
  EXPECT_EQ(folder_.entries("disk"),
            (std::vector<std::string>{"B2.TFW", "B2.tab", "filler"}));
  EXPECT_FALSE(holds_temporary_file(folder_, ""));
}

TEST_F(FaultEndToEnd, WriteProtectedDisk) {
  folder_.make_folder("disk");
  SmallDisk disk(folder_.path_of("disk"), "64k");
  if (!disk.mounted()) GTEST_SKIP() << kNoSmallDisk;
  folder_.write("disk/B2.tab", kTableB2);
  folder_.write("disk/C3.tab", kTableB2);
  folder_.write("disk/C3.TFW", "earlier world file");
  ASSERT_TRUE(disk.make_read_only());
  struct Case {
    const char* sheet;
    const char* why;
  };
  for (const Case& sheet : {Case{"disk\\B2", "a new world file"},
                            Case{"disk\\C3", "an existing world file"}}) {
    SCOPED_TRACE(sheet.why);
    ::unlink(folder_.path_of("A1.TFW").c_str());
    folder_.write("list.txt", "A1\r\n" + std::string(sheet.sheet) + "\r\n");
    RunResult run = run_korveld(folder_, "list.txt\n");
    EXPECT_EQ(run.screen, screen_failing_after_a1(
                              sheet.sheet, "Permission denied", kOpenOffset));
    EXPECT_EQ(run.status, 70);
    EXPECT_EQ(folder_.read("A1.TFW"), kWorldFileA1);
  }
  EXPECT_EQ(folder_.read("disk/C3.TFW"), "earlier world file");
  EXPECT_EQ(folder_.entries("disk"),
            (std::vector<std::string>{"B2.tab", "C3.TFW", "C3.tab"}));
  EXPECT_FALSE(holds_temporary_file(folder_, ""));
}

// A folder where a file is expected, or a list named by a device that
// cannot be read, ends the run at its open; the keyboard gives the sheet
// names typed after the list's name, Enter ending each with a carriage
// return.
RunCase device_run(const char* name, const char* list, int status,
                   const char* message) {
  return {name, sheet_folder({}), std::string(list) + "\n",
          screen_start(list, " 1 ") + report(message, kOpenOffset), status};
}

std::vector<RunCase> folder_and_device_runs() {
  const std::string folder_error =
      report("Path/File access error", kOpenOffset);
  return {
      {"FolderWhereARegistrationTableIsExpected",
       sheet_folder({{"C3.tab/", ""}, {"list.txt", "A1\r\nC3\r\n"}}),
       "list.txt\n",
       screen_start("list.txt", " 1 ") + echo_lines("A1") + echo_lines("C3") +
           folder_error,
       75,
       {{"A1.TFW", kWorldFileA1}}},
      {"FolderWhereAWorldFileIsExpected",
       sheet_folder({{"B2.TFW/", ""}, {"list.txt", "A1\r\nB2\r\n"}}),
       "list.txt\n",
       screen_start("list.txt", " 1 ") + echo_lines("A1") + echo_lines("B2") +
           folder_error,
       75,
       {{"A1.TFW", kWorldFileA1}}},
      {"FolderWhereTheListIsExpected", sheet_folder({{"maps/", ""}}), "maps\n",
       screen_start("maps", " 1 ") + folder_error, 75},
      device_run("ListOnThePrinter", "LPT1:", 54, "Bad file mode"),
      device_run("ListOnTheThirdPrinter", "lpt3:", 54, "Bad file mode"),
      device_run("ListOnTheScreen", "SCRN:", 54, "Bad file mode"),
      device_run("ListOnTheConsole", "CONS:", 54, "Bad file mode"),
      device_run("ListOnAPipe", "PIPE:", 68, "Device unavailable"),
      {"KeyboardListReadsTheNamesTypedAfterIt",
       sheet_folder({}),
       "KYBD:\nA1\rB2\r",
       screen_start("KYBD:", " 1 ") + echo_lines("A1") + echo_lines("B2"),
       0,
       {{"A1.TFW", kWorldFileA1}, {"B2.TFW", kWorldFileB2}}},
      {"KeyboardListEndsOnAMissingSheet",
       sheet_folder({}),
       "kybd:\nA1\rC3\rB2\r",
       screen_start("kybd:", " 1 ") + echo_lines("A1") + echo_lines("C3") +
           report("File not found", kOpenOffset),
       53,
       {{"A1.TFW", kWorldFileA1}}},
  };
}

INSTANTIATE_TEST_SUITE_P(FoldersAndDevices, WholeRun,
                         ::testing::ValuesIn(folder_and_device_runs()),
                         CaseName());

}  // namespace
}  // namespace korveld::testing

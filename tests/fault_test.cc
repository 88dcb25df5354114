// Whole runs in a test folder with faults injected at the file-system
// layer: each ends with its numbered error and report, earlier world files
// stay complete, and no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/run.h"
#include "conversion/conversion.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "tests/host_facts.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/sheets.h"
#include "tests/support/test_folder.h"
#include "tests/support/transcript.h"

namespace korveld::testing {
namespace {

using Names = std::vector<std::string>;

// Root is not held to file permissions, so there a test injects the
// failure that the permissions would cause; so it does on Windows, whose
// folders have no permission bits that refuse new entries.
bool permissions_hold() {
#if defined(_WIN32)
  return false;
#else
  return ::geteuid() != 0;
#endif
}

// A folder with an empty shift list, the registration tables of A1 and B2
// and a list of both, and the file system of a run in it.
struct Sheets {
  Sheets() {
    folder.write("shift.txt", "");
    folder.write("A1.tab", kTableA1);
    folder.write("B2.tab", kTableB2);
    folder.write("list.txt", "A1\r\nB2\r\n");
  }
  // Runs the conversion with `typed` on standard input and ends it as the
  // program does: a report for a run-time error, unfinished output removed.
  RunResult run(std::string_view typed = "list.txt\r\n") {
    files.type(typed);
    Console console(files);
    Channels channels(files, console);
    RunResult result;
    result.status = run_to_the_end(channels, console, RunRequest{});
    result.screen = files.screen();
    return result;
  }

  TestFolder folder;
  FakeFileSystem files{folder};
};

const Names kSheetFiles = {"A1.tab", "B2.tab", "list.txt", "shift.txt"};

Names with(Names names, std::initializer_list<std::string> more) {
  names.insert(names.end(), more);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Faults, AFaultlessRunWritesEveryWorldFile) {
  Sheets sheets;
  RunResult run = sheets.run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("B2"));
  EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(sheets.folder.read("B2.TFW"), kWorldFileB2);
  EXPECT_EQ(sheets.files.open_handles(), 0u);
}

// ---- A full disk while a world file is written -----------------------------

TEST(Faults, AFullDiskKeepsTheEarlierWorldFiles) {
  struct Case {
    const char* what;
    bool short_write;
    int errno_value;
  };
  const Case cases[] = {
      {"no space", false, ENOSPC},
      {"over quota", false, EDQUOT},
      {"fewer bytes stored", true, 0},
  };
  for (const Case& test : cases) {
    Sheets sheets;
    sheets.folder.write("B2.TFW", "earlier world file");
    // A1's world file is written with the first write, B2's with the second.
    if (test.short_write) {
      sheets.files.store_short(2);
    } else {
      sheets.files.fail(Call::kWrite, test.errno_value, 2);
    }
    RunResult run = sheets.run();
    EXPECT_EQ(run.status, 61) << test.what;
    EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                              echo_lines("B2") + report("Disk full", "0274"))
        << test.what;
    EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1) << test.what;
    EXPECT_EQ(sheets.folder.read("B2.TFW"), "earlier world file") << test.what;
    EXPECT_EQ(sheets.folder.entries(), with(kSheetFiles, {"A1.TFW", "B2.TFW"}))
        << test.what;
    EXPECT_EQ(sheets.files.open_handles(), 0u) << test.what;
  }
}

// ---- The world file cannot be created -------------------------------------

TEST(Faults, AWorldFileThatCannotBeCreatedEndsTheRunAtItsOpen) {
  struct Case {
    int errno_value;
    int status;
  };
  const Case cases[] = {
      {EMFILE, 67}, {ENFILE, 67}, {ENOSPC, 67}, {EACCES, 75}, {EROFS, 70},
  };
  for (const Case& test : cases) {
    Sheets sheets;
    sheets.files.fail(Call::kCreateNewFile, test.errno_value, 2);  // B2's
    RunResult run = sheets.run();
    EXPECT_EQ(run.status, test.status) << test.errno_value;
    EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                              echo_lines("B2") +
                              report(error_text(test.status), "0112"))
        << test.errno_value;
    EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1);
    EXPECT_EQ(sheets.folder.entries(), with(kSheetFiles, {"A1.TFW"}))
        << test.errno_value;
    EXPECT_EQ(sheets.files.open_handles(), 0u) << test.errno_value;
  }
}

// No temporary can be made: A1's writable world file is rewritten in place,
// and B2's, which would be new, cannot be made.
TEST(Faults, AReadOnlyFolderRewritesOldWorldFilesAndRefusesNewOnes) {
  Sheets sheets;
  sheets.folder.write("A1.TFW", "earlier world file, longer than the new");
  if (permissions_hold()) {
    ::chmod(sheets.folder.path().c_str(), 0555);
  } else {
    sheets.files.fail_always(Call::kCreateNewFile, EACCES);
  }
  RunResult run = sheets.run();
  ::chmod(sheets.folder.path().c_str(), 0755);
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("B2") +
                            report("Path/File access error", "0112"));
  EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(sheets.folder.entries(), with(kSheetFiles, {"A1.TFW"}));
}

// ---- The world file cannot take its name ----------------------------------

TEST(Faults, ARenameThatFailsAtCloseKeepsTheEarlierWorldFile) {
  struct Case {
    int errno_value;
    int status;
  };
  const Case cases[] = {{EACCES, 75}, {EROFS, 70}, {EIO, 57}};
  for (const Case& test : cases) {
    Sheets sheets;
    sheets.folder.write("B2.TFW", "earlier world file");
    sheets.files.fail(Call::kRename, test.errno_value, 2);
    RunResult run = sheets.run();
    EXPECT_EQ(run.status, test.status) << test.errno_value;
    EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                              echo_lines("B2") +
                              report(error_text(test.status), "0186"))
        << test.errno_value;
    EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1);
    EXPECT_EQ(sheets.folder.read("B2.TFW"), "earlier world file");
    EXPECT_EQ(sheets.folder.entries(), with(kSheetFiles, {"A1.TFW", "B2.TFW"}))
        << test.errno_value;
    EXPECT_EQ(sheets.files.open_handles(), 0u) << test.errno_value;
  }
}

// ---- A registration table that cannot be read ------------------------------

TEST(Faults, AnUnreadableRegistrationTableIsAnAccessError) {
  Sheets sheets;
  sheets.folder.write("B2.TFW", "earlier world file");
  if (permissions_hold()) {
    ::chmod(sheets.folder.path_of("B2.tab").c_str(), 0);
  } else {
    // shift.txt, the list and A1.tab are opened before it.
    sheets.files.fail(Call::kOpenForReading, EACCES, 4);
  }
  RunResult run = sheets.run();
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("B2") +
                            report("Path/File access error", "0112"));
  EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(sheets.folder.read("B2.TFW"), "earlier world file");
  EXPECT_EQ(sheets.folder.entries(), with(kSheetFiles, {"A1.TFW", "B2.TFW"}));
}

TEST(Faults, AReadErrorInARegistrationTableIsADeviceError) {
  Sheets sheets;
  // Reads before it: shift.txt's end, the list's block, A1.tab's block.
  sheets.files.fail(Call::kRead, EIO, 4);
  RunResult run = sheets.run();
  EXPECT_EQ(run.status, 57);
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("B2") +
                            report("Device I/O error", "0238"));
  EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(sheets.folder.entries(), with(kSheetFiles, {"A1.TFW"}));
  EXPECT_EQ(sheets.files.open_handles(), 0u);
}

TEST(Faults, AFolderWhereARegistrationTableIsExpected) {
  Sheets sheets;
  ::unlink(sheets.folder.path_of("B2.tab").c_str());
  sheets.folder.make_folder("B2.tab");
  RunResult run = sheets.run();
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("B2") +
                            report("Path/File access error", "0112"));
  EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(sheets.folder.entries(), with(kSheetFiles, {"A1.TFW"}));
  EXPECT_EQ(sheets.files.open_handles(), 0u);
}

TEST(Faults, AFolderWhereAWorldFileIsExpected) {
  Sheets sheets;
  sheets.folder.make_folder("B2.TFW");
  RunResult run = sheets.run();
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("B2") +
                            report("Path/File access error", "0112"));
  EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(sheets.folder.entries(), with(kSheetFiles, {"A1.TFW", "B2.TFW"}));
  EXPECT_EQ(sheets.folder.entries("B2.TFW"), Names{});
  EXPECT_EQ(sheets.files.open_handles(), 0u);
}

// ---- A list file that is a device -----------------------------------------

TEST(Faults, AListThatIsADeviceTheProgramCannotRead) {
  struct Case {
    const char* list;
    int status;
  };
  const Case cases[] = {
      {"LPT1:", 54}, {"scrn:", 54}, {"CONS:", 54}, {"PIPE:", 68}, {"COM1:", 68},
  };
  for (const Case& test : cases) {
    Sheets sheets;
    sheets.files.fail_always(Call::kOpenDevice, ENOENT);  // no serial port
    RunResult run = sheets.run(std::string(test.list) + "\r\n");
    EXPECT_EQ(run.status, test.status) << test.list;
    EXPECT_EQ(run.screen, screen_start(test.list, " 1 ") +
                              report(error_text(test.status), "0112"))
        << test.list;
    EXPECT_EQ(sheets.folder.entries(), kSheetFiles) << test.list;
  }
}

TEST(Faults, AKeyboardListIsReadFromStandardInput) {
  Sheets sheets;
  RunResult run = sheets.run("KYBD:\r\nA1\r\nB2\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen,
            screen_start("KYBD:", " 1 ") + echo_lines("A1") + echo_lines("B2"));
  EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(sheets.folder.read("B2.TFW"), kWorldFileB2);
}

TEST(Faults, AHostDeviceAsTheListIsAnEmptyList) {
  Sheets sheets;
  RunResult run = sheets.run(std::string(kNullDeviceName) + "\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, screen_start(kNullDeviceName, " 1 "));
  EXPECT_EQ(sheets.folder.entries(), kSheetFiles);
}

}  // namespace
}  // namespace korveld::testing

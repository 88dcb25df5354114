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

// ---- A fault at one of B2's calls -----------------------------------------

// Each fault is met at a call of the second sheet, B2, found by the file
// that the call or an earlier one of the sheet names; A1's world file is
// complete by then.
TEST(Faults, AFaultAtACallOfTheSecondSheetEndsTheRunWithItsError) {
  struct Case {
    const char* what;
    const char* named;  // the file whose naming starts the count
    Call call;
    int errno_value;          // 0: a write that stores fewer bytes than asked
    bool earlier_world_file;  // B2.TFW exists before the run
    int status;
    const char* address;
  };
  const Case cases[] = {
      // A full disk while the world file is written.
      {"no space", "B2.tab", Call::kWrite, ENOSPC, true, 61, "0274"},
      {"over quota", "B2.tab", Call::kWrite, EDQUOT, true, 61, "0274"},
      {"fewer bytes stored", "B2.tab", Call::kWrite, 0, true, 61, "0274"},
      // The world file cannot be created.
      {"no handle", "B2.TFW", Call::kCreateNewFile, EMFILE, false, 67, "0112"},
      {"no handle in the system", "B2.TFW", Call::kCreateNewFile, ENFILE, false,
       67, "0112"},
      {"no room for an entry", "B2.TFW", Call::kCreateNewFile, ENOSPC, false,
       67, "0112"},
      {"creating refused", "B2.TFW", Call::kCreateNewFile, EACCES, false, 75,
       "0112"},
      {"a read-only disk", "B2.TFW", Call::kCreateNewFile, EROFS, false, 70,
       "0112"},
      // The world file cannot take its name at the close.
      {"renaming refused", "B2.TFW", Call::kRename, EACCES, true, 75, "0186"},
      {"renaming on a read-only disk", "B2.TFW", Call::kRename, EROFS, true, 70,
       "0186"},
      {"renaming meets a device error", "B2.TFW", Call::kRename, EIO, true, 57,
       "0186"},
      // The registration table cannot be read.
      {"the table's open refused", "B2.tab", Call::kOpenForReading, EACCES,
       true, 75, "0112"},
      {"a read error in the table", "B2.tab", Call::kRead, EIO, false, 57,
       "0238"},
  };
  for (const Case& test : cases) {
    Sheets sheets;
    if (test.earlier_world_file) {
      sheets.folder.write("B2.TFW", "earlier world file");
    }
    if (test.errno_value == 0) {
      sheets.files.store_short_after_naming(test.named);
    } else {
      sheets.files.fail_after_naming(test.named, test.call, test.errno_value);
    }
    RunResult run = sheets.run();
    EXPECT_EQ(run.status, test.status) << test.what;
    EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                              echo_lines("B2") +
                              report(error_text(test.status), test.address))
        << test.what;
    EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1) << test.what;
    if (test.earlier_world_file) {
      EXPECT_EQ(sheets.folder.read("B2.TFW"), "earlier world file")
          << test.what;
      EXPECT_EQ(sheets.folder.entries(),
                with(kSheetFiles, {"A1.TFW", "B2.TFW"}))
          << test.what;
    } else {
      EXPECT_EQ(sheets.folder.entries(), with(kSheetFiles, {"A1.TFW"}))
          << test.what;
    }
    EXPECT_EQ(sheets.files.open_handles(), 0u) << test.what;
    EXPECT_EQ(sheets.files.failed_calls().size(), test.errno_value ? 1u : 0u)
        << "one fault, where it was meant: " << test.what;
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

// The refusal of the table's open, made by the host itself where its
// permissions bind the test.
TEST(Faults, AnUnreadableRegistrationTableIsAnAccessError) {
  if (!permissions_hold()) {
    GTEST_SKIP() << "the permissions do not bind this process; the table of "
                    "faults injects the refusal";
  }
  Sheets sheets;
  sheets.folder.write("B2.TFW", "earlier world file");
  ::chmod(sheets.folder.path_of("B2.tab").c_str(), 0);
  RunResult run = sheets.run();
  EXPECT_EQ(run.status, 75);
  EXPECT_EQ(run.screen, screen_start("list.txt", " 1 ") + echo_lines("A1") +
                            echo_lines("B2") +
                            report("Path/File access error", "0112"));
  EXPECT_EQ(sheets.folder.read("A1.TFW"), kWorldFileA1);
  EXPECT_EQ(sheets.folder.read("B2.TFW"), "earlier world file");
  EXPECT_EQ(sheets.folder.entries(), with(kSheetFiles, {"A1.TFW", "B2.TFW"}));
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

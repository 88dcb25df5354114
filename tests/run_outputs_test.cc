// A check's output files renamed together: whichever file-system call of
// the run fails, the report, the footprints and the overview are all as
// they were or all complete and new, never some of each, and no temporary
// is left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "app/run.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/sheets.h"
#include "tests/support/temporary_names.h"

namespace korveld::testing {
namespace {

const std::vector<std::string> kOutputs = {"r.csv", "f.json", "o.svg"};

struct CheckFolder {
  CheckFolder() {
    MemoryFileSystem& memory = files.memory();
    memory.add_file("shift.txt", "");
    memory.add_file("list.txt", "A1,B2");
    memory.add_file("A1.tab", kTableA1);
    memory.add_file("B2.tab", kTableB2);
    memory.add_file("A1.TFW", kWorldFileA1);
    for (const std::string& output : kOutputs) {
      memory.add_file(output, "earlier " + output);
    }
  }

  int run() {
    RunRequest request;
    request.check = true;
    request.list_name = "list.txt";
    request.check_settings.report = kOutputs[0];
    request.check_settings.footprints = kOutputs[1];
    request.check_settings.overview = kOutputs[2];
    Console console(files);
    Channels channels(files, console);
    return run_to_the_end(channels, console, request);
  }

  // The outputs' contents, in the order of kOutputs.
  std::vector<std::string> outputs() const {
    std::map<std::string, std::string> all = files.memory().files();
    std::vector<std::string> contents;
    for (const std::string& output : kOutputs) contents.push_back(all[output]);
    return contents;
  }

  std::vector<std::string> temporaries() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files.memory().files()) {
      if (is_temporary_name(name)) names.push_back(name);
    }
    return names;
  }

  mutable FakeFileSystem files;
};

std::vector<std::string> earlier_outputs() {
  std::vector<std::string> contents;
  for (const std::string& output : kOutputs) {
    contents.push_back("earlier " + output);
  }
  return contents;
}

TEST(RunOutputs, AFaultlessCheckReplacesEveryOutput) {
  CheckFolder folder;
  EXPECT_EQ(folder.run(), 0);
  std::vector<std::string> written = folder.outputs();
  for (std::size_t i = 0; i < kOutputs.size(); ++i) {
    EXPECT_NE(written[i], earlier_outputs()[i]) << kOutputs[i];
    EXPECT_FALSE(written[i].empty()) << kOutputs[i];
  }
  EXPECT_EQ(folder.temporaries(), std::vector<std::string>{});
  EXPECT_EQ(folder.files.open_handles(), 0u);
}

// The calls whose failure ends a run or fails a sheet, each failed in turn
// at its first, second, ... call until a run meets no more of them. A failed
// rename is left out: the outputs renamed before it keep their new contents
// (see the README).
TEST(RunOutputs, AFailureNeverLeavesOutputsOfTwoRunsSideBySide) {
  int faultless_status = CheckFolder().run();
  struct Fault {
    const char* name;
    Call call;
    int error;
    bool short_write;
  };
  const Fault kFaults[] = {
      {"write", Call::kWrite, EIO, false},
      {"short write", Call::kWrite, 0, true},
      {"close", Call::kClose, EIO, false},
      {"create", Call::kCreateNewFile, ENOSPC, false},
      {"describe", Call::kDescribePath, EIO, false},
      {"listing", Call::kListFolder, EIO, false},
  };
  for (const Fault& fault : kFaults) {
    for (int nth = 1;; ++nth) {
      CheckFolder folder;
      if (fault.short_write) {
        folder.files.store_short(nth);
      } else {
        folder.files.fail(fault.call, fault.error, nth);
      }
      int status = folder.run();
      bool met = fault.short_write ? status != faultless_status
                                   : !folder.files.failed_calls().empty();
      std::vector<std::string> outputs = folder.outputs();
      SCOPED_TRACE(std::string(fault.name) + " " + std::to_string(nth));
      // A run that ends with an error replaces none; one that ends
      // normally, every one (its sheets may differ from the faultless
      // run's where the fault failed a sheet).
      bool ended_normally = status == 0 || status == 1;
      for (std::size_t i = 0; i < kOutputs.size(); ++i) {
        EXPECT_EQ(outputs[i] == earlier_outputs()[i], !ended_normally)
            << kOutputs[i] << " after status " << status;
      }
      EXPECT_EQ(folder.temporaries(), std::vector<std::string>{});
      EXPECT_EQ(folder.files.open_handles(), 0u);
      if (!met) break;
      ASSERT_LT(nth, 1000) << "a run without end of calls";
    }
  }
}

// Outputs that the host will not let the run write are refused before the
// first sheet, with the error of the failed call and a line that names the
// option, the file and the reason; nothing is replaced. (Root is not held
// to file permissions, so the refusals are injected.)
TEST(RunOutputs, AnOutputTheHostRefusesEndsTheRunBeforeTheFirstSheet) {
  struct Case {
    const char* name;
    Call call;
    int error;
    int status;
    const char* errors;
  };
  const Case kCases[] = {
      {"a folder that refuses new files", Call::kCreateNewFile, EACCES, 75,
       "korveld: --report r.csv: cannot be written: 75 Path/File access "
       "error\n"},
      {"a read-only disk", Call::kCreateNewFile, EROFS, 70,
       "korveld: --report r.csv: cannot be written: 70 Permission denied\n"},
      {"a folder with no room for an entry", Call::kCreateNewFile, ENOSPC, 67,
       "korveld: --report r.csv: cannot be written: 67 Too many files\n"},
      {"a report that may not be written", Call::kCheckWritable, EACCES, 75,
       "korveld: --report r.csv: cannot be written: 75 Path/File access "
       "error\n"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    CheckFolder folder;
    folder.files.fail_always(test.call, test.error);
    int status = folder.run();
    EXPECT_EQ(folder.files.standard_error(), test.errors);
    EXPECT_EQ(status, test.status);
    EXPECT_EQ(folder.outputs(), earlier_outputs());
    EXPECT_EQ(folder.temporaries(), std::vector<std::string>{});
    // Nothing of a sheet is shown: the run ended before the first.
    EXPECT_EQ(folder.files.screen().find("A1 "), std::string::npos)
        << folder.files.screen();
  }
}

}  // namespace
}  // namespace korveld::testing

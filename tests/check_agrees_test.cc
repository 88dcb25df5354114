// The check and the conversion that keeps going, run over the same kinds of
// failing sheets in folders made alike, with the world files of the older
// form and fitted: both fail the same sheets with the same error numbers
// and name the same files, every sheet the check does not fail converts or,
// fitted, is not written for the reasons and with the figure the check
// gives it, and the check leaves every file as it was.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "check/run.h"
#include "conversion/conversion.h"
#include "conversion/sheet_pass.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "tests/host_facts.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/registration_line.h"
#include "tests/support/sheets.h"
#include "tests/support/test_folder.h"

namespace korveld::testing {
namespace {

namespace fs = std::filesystem;

// A failed sheet: its name, error number and the file the error concerns.
using Failure = std::tuple<std::string, int, std::string>;
using Failures = std::vector<Failure>;

// A folder with an empty shift list and the tables of A1 and B2, and the
// file system of one run in it.
struct Batch {
  Batch() {
    folder.write("shift.txt", "");
    folder.write("A1.tab", kTableA1);
    folder.write("B2.tab", kTableB2);
  }
  TestFolder folder;
  FakeFileSystem files{folder};
};

// One kind of failing sheet: `prepare` makes it in a batch and sets the
// list; `failed` is what both runs must report, and `failed_fitted` what
// they report with fitted world files, where that differs.
struct FailureKind {
  std::string name;
  std::function<void(Batch&)> prepare;
  Failures failed;
  std::optional<Failures> failed_fitted = std::nullopt;
};

// A failure kind, run with the world files of the older form or fitted.
struct AgreementCase {
  std::string name;  // the kind's, with "Fitted" after it when fitted
  FailureKind kind;
  bool fit;
};

void PrintTo(const AgreementCase& c, std::ostream* out) { *out << c.name; }

void list(Batch& batch, const std::string& names) {
  batch.folder.write("list.txt", names);
}

// Every entry below `folder`, links and special files by their kind, for
// comparing a folder before and after a run without opening a FIFO.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(entry.path(), folder).generic_string();
    fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      entries[name] = bytes.str();
    } else {
      entries[name] = fs::is_directory(status) ? "<folder>" : "<special>";
    }
  }
  return entries;
}

constexpr std::string_view kList = "list.txt";

SheetRules sheet_rules(bool fit) {
  SheetRules rules;
  rules.fit = fit;
  return rules;
}

// The sheets that --keep-going fails, the number it converts and the lines
// of those it does not write.
Failures keep_going(Batch& batch, bool fit, int& converted,
                    std::vector<std::string>& not_written) {
  Console console(batch.files);
  Channels channels(batch.files, console);
  const std::string list_name(kList);
  ConversionRules rules;
  rules.keep_going = true;
  rules.sheets = sheet_rules(fit);
  ConversionTally tally = run_conversion(channels, &list_name, rules);
  channels.close_all_channels(RunEnd::kNormal);
  converted = tally.converted;
  for (const KeptSheet& kept : tally.not_written) {
    not_written.push_back(kept.line);
  }
  Failures failed;
  for (const FailedSheet& sheet : tally.failed) {
    failed.emplace_back(sheet.sheet, sheet.error, sheet.file);
  }
  return failed;
}

// The line a conversion shows for a sheet it does not write, from the
// check's figure and flags of that sheet.
std::string not_written_by_check(const SheetCheck& sheet) {
  FittedSheet fitted;
  fitted.max_residual_px = sheet.fit_max_residual_px;
  fitted.no_fit = std::isnan(sheet.fit_max_residual_px);
  fitted.points_disagree = sheet.has(CheckFlag::kInconsistent);
  fitted.out_of_order = sheet.has(CheckFlag::kOrder);
  return not_written_line(sheet.sheet, fitted, kDefaultTolerancePx);
}

// The sheets that --check fails, the number it does not fail, and, with
// fitted world files, the lines of those it finds a conversion would not
// write.
Failures check(Batch& batch, bool fit, int& passed,
               std::vector<std::string>& not_written) {
  Console console(batch.files);
  Channels channels(batch.files, console);
  const std::string list_name(kList);
  std::vector<SheetCheck> sheets =
      check_sheets(channels, &list_name, sheet_rules(fit), CheckSettings{});
  channels.close_all_channels(RunEnd::kNormal);
  passed = 0;
  Failures failed;
  for (const SheetCheck& sheet : sheets) {
    if (sheet.status == SheetStatus::kFailed) {
      failed.emplace_back(sheet.sheet, sheet.error, sheet.error_file);
      continue;
    }
    ++passed;
    if (fit &&
        (sheet.has(CheckFlag::kInconsistent) || sheet.has(CheckFlag::kOrder))) {
      not_written.push_back(not_written_by_check(sheet));
    }
  }
  return failed;
}

class CheckAgrees : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(CheckAgrees, WithTheConversionOnEveryFailedSheet) {
  const FailureKind& kind = GetParam().kind;
  const bool fit = GetParam().fit;
  Batch for_check;
  Batch for_conversion;
  kind.prepare(for_check);
  kind.prepare(for_conversion);
  std::map<std::string, std::string> before = snapshot(for_check.folder.path());

  int passed = 0;
  int converted = 0;
  std::vector<std::string> checked_not_written;
  std::vector<std::string> not_written;
  Failures checked = check(for_check, fit, passed, checked_not_written);
  Failures kept_going = keep_going(for_conversion, fit, converted, not_written);

  const Failures& failed =
      fit && kind.failed_fitted ? *kind.failed_fitted : kind.failed;
  EXPECT_EQ(checked, failed);
  EXPECT_EQ(kept_going, failed);
  EXPECT_EQ(checked_not_written, not_written);
  EXPECT_EQ(passed, converted + static_cast<int>(not_written.size()));
  EXPECT_EQ(snapshot(for_check.folder.path()), before)
      << "the check writes nothing, and leaves no temporary";
  EXPECT_EQ(for_check.files.open_handles(), 0u);
  EXPECT_EQ(for_conversion.files.open_handles(), 0u);
}

// A table whose line is `line`.
std::function<void(Batch&)> table(const std::string& sheet,
                                  const std::string& line) {
  return [=](Batch& batch) {
    batch.folder.write(sheet + ".tab", line + "\r\n");
    list(batch, "A1," + sheet + ",B2");
  };
}

const std::string kLine = sheet_registration(3456.789, 5678.901);

// R1 in a folder "ro" that refuses new entries (where permissions do not
// hold, every creation fails as they would make it), with `world_file` as
// its world file unless that is empty.
std::function<void(Batch&)> read_only_sheet(const std::string& world_file) {
  return [=](Batch& b) {
    b.folder.make_folder("ro");
    b.folder.write("ro/R1.tab", kTableA1);
    if (!world_file.empty()) b.folder.write("ro/R1.TFW", world_file);
    if (permissions_hold()) {
#if !defined(_WIN32)
      ::chmod(b.folder.path_of("ro").c_str(), 0555);
#endif
    } else {
      b.files.fail_always(Call::kCreateNewFile, EACCES);
    }
    list(b, "ro\\R1");
  };
}

// A sheet 70 folders down: D\D\...\S.
std::string deep_name() {
  std::string name;
  for (int i = 0; i < 70; ++i) name += "D\\";
  return name + "S";
}

#if !defined(_WIN32)
// A1's world file a symbolic link to `target`.
std::function<void(Batch&)> world_file_linked_to(const std::string& target) {
  return [=](Batch& batch) {
    ::symlink(target.c_str(), batch.folder.path_of("A1.TFW").c_str());
    list(batch, "A1,B2");
  };
}
#endif

std::vector<FailureKind> failure_kinds() {
  std::vector<FailureKind> kinds = {
      {"MissingTable",
       [](Batch& b) { list(b, "A1,M,B2"); },
       {{"M", 53, "M.tab"}}},
      {"EmptyTable",
       [](Batch& b) {
         b.folder.write("E.tab", "");
         list(b, "A1,E,B2");
       },
       {{"E", 62, "E.tab"}}},
      {"TableThatIsAFolder",
       [](Batch& b) {
         b.folder.make_folder("F.tab");
         list(b, "A1,F,B2");
       },
       {{"F", 75, "F.tab"}}},
      {"UnreadableTable",
       [](Batch& b) {
         b.folder.write("U.tab", kTableA1);
         if (permissions_hold()) {
#if !defined(_WIN32)
           ::chmod(b.folder.path_of("U.tab").c_str(), 0);
#endif
         } else {
           b.files.fail_after_naming("U.tab", Call::kOpenForReading, EACCES);
         }
         list(b, "U,A1,B2");
       },
       {{"U", 75, "U.tab"}}},
      // Fitted, the pixel sizes of the older form are never divided out:
      // these sheets' fits are refused instead.
      {"TextWhereNumbersBelong",
       table("T", with_slice(with_slice(kLine, 1, Slice::kPx, "left"), 3,
                             Slice::kPx, "right")),
       {{"T", 11, "T.tab"}},
       Failures{}},
      {"DivisionByZero",
       table("D", with_slice(kLine, 2, Slice::kPy, "0")),
       {{"D", 11, "D.tab"}},
       Failures{}},
      {"OverflowOfAnUnusedSlice",
       table("O", with_slice(kLine, 4, Slice::kPy, "1E39")),
       {{"O", 6, "O.tab"}}},
      {"AllBlankLine",
       table("Z", std::string(323, ' ')),
       {{"Z", 6, "Z.tab"}},
       Failures{}},
      {"WorldFileThatIsAFolder",
       [](Batch& b) {
         b.folder.make_folder("A1.TFW");
         list(b, "A1,B2");
       },
       {{"A1", 75, "A1.TFW"}}},
      // A fit that is refused never opens the world file.
      {"InconsistentSheetWhoseWorldFileIsAFolder",
       [](Batch& b) {
         b.folder.write("N.tab", kTableA1Point4East);
         b.folder.make_folder("N.TFW");
         list(b, "A1,N,B2");
       },
       {{"N", 75, "N.TFW"}},
       Failures{}},
      // The world file would be made in a folder that refuses new entries
      // ...
      {"ReadOnlyFolder", read_only_sheet(""), {{"ro\\R1", 75, "ro\\R1.TFW"}}},
      // ... or there rewritten in place, which the check must not cut.
      {"ReadOnlyFolderWithAWorldFile",
       read_only_sheet("earlier world file"),
       {}},
      {"FullDisk",
       [](Batch& b) {
         b.files.fail_always(Call::kWrite, ENOSPC);
         list(b, "A1,B2");
       },
       {{"A1", 61, "A1.TFW"}, {"B2", 61, "B2.TFW"}}},
      // Past the longest full path of a DOS name, 129 characters.
      {"NameTooLongForAPath",
       [](Batch& b) { list(b, "A1," + deep_name() + ",B2"); },
       {{deep_name(), 64, deep_name() + ".tab"}}},
      // Too long to take ".tab" as a string.
      {"NameTooLongForItsFiles",
       [](Batch& b) { list(b, "A1," + std::string(32764, 'N') + ",B2"); },
       {{std::string(32764, 'N'), 5, ""}}},
  };
#if !defined(_WIN32)
  const std::vector<FailureKind> posix_kinds = {
      {"WorldFileThatIsAFifo",
       [](Batch& b) {
         ::mkfifo(b.folder.path_of("A1.TFW").c_str(), 0644);
         list(b, "A1,B2");
       },
       {{"A1", 75, "A1.TFW"}}},
      {"WorldFileThatIsASocket",
       [](Batch& b) {
         int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::string path = b.folder.path_of("A1.TFW");
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
         ::close(server);
         list(b, "A1,B2");
       },
       {{"A1", 75, "A1.TFW"}}},
      // The conversion makes the file the link leads to.
      {"WorldFileThatIsADanglingLink",
       world_file_linked_to("elsewhere.TFW"),
       {}},
      {"WorldFileThatIsALinkIntoAMissingFolder",
       world_file_linked_to("missing/A1.TFW"),
       {{"A1", 76, "A1.TFW"}}},
      {"WorldFileThatIsALinkToAFullDevice",
       world_file_linked_to("/dev/full"),
       {{"A1", 57, "A1.TFW"}}},
      {"WorldFileThatIsALinkToTheNullDevice",
       world_file_linked_to("/dev/null"),
       {}},
  };
  kinds.insert(kinds.end(), posix_kinds.begin(), posix_kinds.end());
#endif
  return kinds;
}

std::vector<AgreementCase> agreement_cases() {
  std::vector<AgreementCase> cases;
  for (bool fit : {false, true}) {
    for (const FailureKind& kind : failure_kinds()) {
      cases.push_back({kind.name + (fit ? "Fitted" : ""), kind, fit});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CheckAgrees,
                         ::testing::ValuesIn(agreement_cases()), CaseName());

}  // namespace
}  // namespace korveld::testing

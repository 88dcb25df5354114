// The check's output files guarded before the first sheet: an output that
// would replace an input of the run, or another output, or that cannot be
// written, ends the run with a line naming its option, file and reason,
// status 2, and every file as it was. Each row sets up one way of reaching
// a file that the run must not write.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

#if !defined(_WIN32)

// Every entry of `folder` with what it is: a link by its target, a FIFO
// by its kind, a file by its bytes, a folder by its entries. Links are not
// followed and FIFOs not opened, so that taking it changes nothing.
std::map<std::string, std::string> snapshot(const TestFolder& folder,
                                            const std::string& below = "") {
  std::map<std::string, std::string> entries;
  for (const std::string& entry : folder.entries(below)) {
    std::string name = below + entry;
    std::string path = folder.path_of(name);
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) continue;
    if (S_ISLNK(status.st_mode)) {
      char target[4096];
      ssize_t length = ::readlink(path.c_str(), target, sizeof target);
      entries[name] =
          "-> " + std::string(target, static_cast<std::size_t>(length));
    } else if (S_ISDIR(status.st_mode)) {
      entries[name + "/"] = "";
      entries.merge(snapshot(folder, name + "/"));
    } else if (S_ISREG(status.st_mode)) {
      entries[name] = folder.read(name).value_or("<unreadable>");
    } else {
      entries[name] = "<special>";
    }
  }
  return entries;
}

void make_link(const TestFolder& folder, const std::string& name,
               const std::string& target) {
  ASSERT_EQ(::symlink(target.c_str(), folder.path_of(name).c_str()), 0) << name;
}

void make_hard_link(const TestFolder& folder, const std::string& name,
                    const std::string& existing) {
  ASSERT_EQ(
      ::link(folder.path_of(existing).c_str(), folder.path_of(name).c_str()), 0)
      << name;
}

std::string machine_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

struct GuardCase {
  std::string name;
  // "{here}" stands for the folder's absolute path, in both.
  std::vector<std::string> arguments;
  std::string errors;
  // Links, FIFOs and folders beyond the common files.
  std::function<void(const TestFolder&)> prepare = nullptr;
  Files files = {};
  // The run-time error that ends a run whose output the host failed, and
  // its number as the status; none for a refusal like a usage error.
  std::string error = "";
  int status = 2;
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

std::string with_folder(std::string text, const TestFolder& folder) {
  const std::string mark = "{here}";
  for (std::size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at)) {
    text.replace(at, mark.size(), folder.path());
  }
  return text;
}

// The sheets A1 (its table as written), B2 (its table in another letter
// case) and longsheetname (its table by its short form), A1's world file,
// and the list of the three.
Files common_files() {
  return {{"shift.txt", ""},          {"list.txt", "A1,B2,longsheetname"},
          {"A1.tab", kTableA1},       {"b2.TAB", kTableB2},
          {"LONGSHEE.TAB", kTableA1}, {"A1.TFW", kWorldFileA1}};
}

const GuardCase kCases[] = {
    // The list and shift.txt, by every name that reaches them.
    {"TheList",
     {"--report", "batch.json", "batch.json"},
     "korveld: --report batch.json: is an input of this run\n",
     nullptr,
     {{"batch.json", "A1"}}},
    {"TheListInAnotherCase",
     {"--report", "BATCH.JSON", "batch.json"},
     "korveld: --report BATCH.JSON: is an input of this run: batch.json\n",
     nullptr,
     {{"batch.json", "A1"}}},
    {"TheListByItsShortForm",
     {"--report", "sheetlist.csv", "SHEETLIS.CSV"},
     "korveld: --report sheetlist.csv: is an input of this run: "
     "SHEETLIS.CSV\n",
     nullptr,
     {{"SHEETLIS.CSV", "A1"}}},
    {"TheListNamedByALongNameCutToIt",
     {"--report", "SHEETLIS.CSV", "sheetlist.csv"},
     "korveld: --report SHEETLIS.CSV: is an input of this run: "
     "sheetlist.csv\n",
     nullptr,
     {{"SHEETLIS.CSV", "A1"}}},
    {"TheListThroughDotSlash",
     {"--report", "./batch.json", "batch.json"},
     "korveld: --report ./batch.json: is an input of this run: batch.json\n",
     nullptr,
     {{"batch.json", "A1"}}},
    {"TheListByAnAbsolutePath",
     {"--overview", "{here}/batch.svg", "batch.svg"},
     "korveld: --overview {here}/batch.svg: is an input of this run: "
     "batch.svg\n",
     nullptr,
     {{"batch.svg", "A1"}}},
    {"TheListThroughAFolderOfItsOwn",
     {"--report", "maps/../batch.json", "batch.json"},
     "korveld: --report maps/../batch.json: is an input of this run: "
     "batch.json\n",
     nullptr,
     {{"batch.json", "A1"}, {"maps/", ""}}},
    {"ShiftListThroughASymbolicLink",
     {"--report", "r.csv", "list.txt"},
     "korveld: --report r.csv: is an input of this run: shift.txt\n",
     [](const TestFolder& f) { make_link(f, "r.csv", "shift.txt"); }},
    {"ShiftListThroughAHardLink",
     {"--footprints", "f.json", "list.txt"},
     "korveld: --footprints f.json: is an input of this run: shift.txt\n",
     [](const TestFolder& f) { make_hard_link(f, "f.json", "shift.txt"); }},
    // A listed sheet's registration table or world file.
    {"ATableThroughASymbolicLink",
     {"--overview", "o.svg", "list.txt"},
     "korveld: --overview o.svg: is an input of this run: A1.tab\n",
     [](const TestFolder& f) { make_link(f, "o.svg", "A1.tab"); }},
    {"ATableInAnotherCaseThroughAHardLink",
     {"--footprints", "f.geojson", "list.txt"},
     "korveld: --footprints f.geojson: is an input of this run: B2.tab\n",
     [](const TestFolder& f) { make_hard_link(f, "f.geojson", "b2.TAB"); }},
    {"ATableFoundByItsShortForm",
     {"--report", "r.json", "list.txt"},
     "korveld: --report r.json: is an input of this run: "
     "longsheetname.tab\n",
     [](const TestFolder& f) { make_link(f, "r.json", "LONGSHEE.TAB"); }},
    {"ATableInAFolder",
     {"--report", "r.csv", "list.txt"},
     "korveld: --report r.csv: is an input of this run: maps\\C3.tab\n",
     [](const TestFolder& f) { make_link(f, "r.csv", "maps/C3.tab"); },
     {{"list.txt", "A1,maps\\C3"}, {"maps/", ""}, {"maps/C3.tab", kTableB2}}},
    {"AWorldFile",
     {"--report", "r.csv", "list.txt"},
     "korveld: --report r.csv: is a sheet's world file: A1.TFW\n",
     [](const TestFolder& f) { make_link(f, "r.csv", "A1.TFW"); }},
    {"AWorldFileNotYetThere",
     {"--report", "r.csv", "list.txt"},
     "korveld: --report r.csv: is a sheet's world file: B2.TFW\n",
     [](const TestFolder& f) { make_link(f, "r.csv", "B2.TFW"); }},
    // Two outputs that are one file.
    {"TwoOutputsInAnotherCase",
     {"--report", "r.json", "--footprints", "R.JSON", "list.txt"},
     "korveld: --footprints R.JSON: is the same file as --report r.json\n"},
    {"TwoOutputsThroughAHardLink",
     {"--report", "r.json", "--footprints", "f.json", "list.txt"},
     "korveld: --footprints f.json: is the same file as --report r.json\n",
     [](const TestFolder& f) { make_hard_link(f, "f.json", "r.json"); },
     {{"r.json", "earlier report"}}},
    {"TwoOutputsThroughASymbolicLink",
     {"--report", "r.json", "--footprints", "f.json", "list.txt"},
     "korveld: --footprints f.json: is the same file as --report r.json\n",
     [](const TestFolder& f) { make_link(f, "f.json", "r.json"); }},
    // Outputs that cannot be written.
    {"ANameWithTwoDots",
     {"--report", "r.csv.json", "list.txt"},
     "korveld: --report r.csv.json: is no valid file name: 64 Bad file "
     "name\n",
     nullptr,
     {},
     "Bad file name",
     64},
    {"AFolder",
     {"--report", "r.csv", "list.txt"},
     "korveld: --report r.csv: is a folder\n",
     nullptr,
     {{"r.csv/", ""}}},
    {"AFifo",
     {"--footprints", "f.json", "list.txt"},
     "korveld: --footprints f.json: is a FIFO or socket\n",
     [](const TestFolder& f) {
       ASSERT_EQ(::mkfifo(f.path_of("f.json").c_str(), 0644), 0);
     }},
    {"ADevice",
     {"--overview", "o.svg", "list.txt"},
     "korveld: --overview o.svg: is a device\n",
     [](const TestFolder& f) { make_link(f, "o.svg", "/dev/null"); }},
    {"AMissingFolder",
     {"--overview", "none/o.svg", "list.txt"},
     "korveld: --overview none/o.svg: its folder does not exist\n",
     nullptr,
     {},
     "Path not found",
     76},
    {"AFolderThatIsAFile",
     {"--overview", "list.txt/o.svg", "list.txt"},
     "korveld: --overview list.txt/o.svg: its folder does not exist\n",
     nullptr,
     {},
     "Path not found",
     76},
    // A list from a device cannot be read ahead for its sheets' names.
    {"AListThatIsADevice",
     {"--report", "r.csv", "KYBD:"},
     "korveld: --report r.csv: cannot be guarded against the sheets of a "
     "list that is no file: KYBD:\n"},
};

class OutputGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(OutputGuard, RefusesBeforeTheFirstSheetAndChangesNothing) {
  const GuardCase& test = GetParam();
  TestFolder folder;
  Files files = common_files();
  for (const auto& [name, bytes] : test.files) files[name] = bytes;
  write_files(folder, files);
  if (test.prepare) test.prepare(folder);
  std::map<std::string, std::string> before = snapshot(folder);

  std::vector<std::string> arguments = {"--check"};
  for (const std::string& argument : test.arguments) {
    arguments.push_back(with_folder(argument, folder));
  }
  RunResult run = run_korveld(folder, "", arguments);
  EXPECT_EQ(run.status, test.status);
  EXPECT_EQ(run.errors, with_folder(test.errors, folder));
  std::string prompt = std::string(kPrompt) + arguments.back() + "\r\n";
  if (test.error.empty()) {
    EXPECT_EQ(run.screen, prompt);
  } else {
    // The error's report, at the address of the open that failed.
    std::string report_start = "\r\n" + test.error + " in module KORVELD ";
    EXPECT_EQ(run.screen.substr(0, prompt.size() + report_start.size()),
              prompt + report_start);
  }
  EXPECT_EQ(snapshot(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputGuard, ::testing::ValuesIn(kCases),
                         CaseName());

// Another run is writing the same report right now: its temporary is
// there, and its process runs (this test's own).
TEST(OutputGuardRun, AnOutputThatAnotherRunIsWritingIsRefused) {
  TestFolder folder;
  write_files(folder, common_files());
  std::string machine = machine_name();
  std::string other = ".r.csv.korveld-" +
                      (machine.empty() ? "" : machine + "-") +
                      std::to_string(::getpid());
  folder.write(other, "half a report");
  std::map<std::string, std::string> before = snapshot(folder);
  RunResult run =
      run_korveld(folder, "", {"--check", "--report", "r.csv", "list.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors,
            "korveld: --report r.csv: is being written by "
            "another run (process " +
                std::to_string(::getpid()) + ")\n");
  EXPECT_EQ(snapshot(folder), before);
}

// The temporary of a run that no longer runs is no reason to refuse: it is
// removed, and the report written.
TEST(OutputGuardRun, TheTemporaryOfAFinishedRunIsNoObstacle) {
  TestFolder folder;
  write_files(folder, common_files());
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  int ignored = 0;
  ::waitpid(child, &ignored, 0);
  std::string machine = machine_name();
  folder.write(".r.csv.korveld-" + (machine.empty() ? "" : machine + "-") +
                   std::to_string(child),
               "half a report");
  RunResult run =
      run_korveld(folder, "", {"--check", "--report", "r.csv", "list.txt"});
  EXPECT_NE(run.status, 2) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(folder.exists("r.csv"));
  for (const std::string& entry : folder.entries()) {
    EXPECT_FALSE(is_temporary_name(entry)) << entry;
  }
}

#endif  // !_WIN32

}  // namespace
}  // namespace korveld::testing

// Whole runs that must not lose or misplace data nor hang: short-form
// aliases, replaced files that keep what they are, hostile files, stopped
// runs and the temporaries that killed runs leave.
#include <gtest/gtest.h>

#if defined(_WIN32)

namespace korveld::testing {
namespace {

// These start korveld with fork(), stop it with signals, and make FIFOs,
// sockets, symbolic links, permission bits and owners for it to meet; none
// of these is at hand on Windows. Their Windows forms are not written.
TEST(Reliability, NeedsPosixProcessesAndFiles) {
  GTEST_SKIP() << "fork, signals, FIFOs, sockets, links and owners are POSIX";
}

}  // namespace
}  // namespace korveld::testing

#else  // POSIX

// gtest is included in both branches of the #if.
#include <fcntl.h>
#include <gtest/gtest.h>  // NOLINT(readability-duplicate-include)
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/end_to_end.h"
#include "tests/support/case_name.h"
#include "tests/support/tiny_tiff.h"

namespace korveld::testing {
namespace {

using Names = std::vector<std::string>;

// Sheets whose world files tell them apart by their origin.
const std::string kSheet1 = sheet_registration(1000, 2000) + "\r\n";
const std::string kSheet2 = sheet_registration(3000, 4000) + "\r\n";
const std::string kWorld1 = world_file(" 1000000.00", " 2000000.00");
const std::string kWorld2 = world_file(" 3000000.00", " 4000000.00");

bool holds_temporary(const TestFolder& folder, std::string_view subfolder) {
  for (const std::string& name : folder.entries(subfolder)) {
    if (name.find(".korveld-") != std::string::npos) return true;
  }
  return false;
}

// ---- Short-form aliases -----------------------------------------------------

struct NameCase {
  const char* name;
  std::map<std::string, std::string> files;  // besides shift.txt
  std::string list;
  int status;
  std::map<std::string, std::string> world_files;  // every *.TFW after
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

const std::string k252 = std::string(252, 'A');

std::vector<NameCase> name_cases() {
  return {
      // Two long names of one short form are two sheets.
      {"LongNamesStayApart",
       {{"longname1.tab", kSheet1}, {"longname2.tab", kSheet2}},
       "longname1\r\nlongname2\r\n",
       0,
       {{"longname1.TFW", kWorld1}, {"longname2.TFW", kWorld2}}},
      // A missing long name does not read another sheet's table.
      {"AMissingLongNameIsMissing",
       {{"longname1.tab", kSheet1}},
       "longname1\r\nlongname2\r\n",
       53,
       {{"longname1.TFW", kWorld1}}},
      // A table found under its long name never writes the 8.3 world file
      // of that short form.
      {"ALongTableKeepsAnotherSheetsShortWorldFile",
       {{"longname1.tab", kSheet1}, {"LONGNAME.TFW", "DOS sheet"}},
       "longname1\r\n",
       0,
       {{"LONGNAME.TFW", "DOS sheet"}, {"longname1.TFW", kWorld1}}},
      // Data from DOS: the long name in the list finds the 8.3 files.
      {"DosFilesByTheirLongName",
       {{"LONGNAME.TAB", kSheet1}, {"LONGNAME.TFW", "old"}},
       "longname1\r\n",
       0,
       {{"LONGNAME.TFW", kWorld1}}},
      {"DosTableWithoutAWorldFile",
       {{"LONGNAME.TAB", kSheet1}},
       "longname1\r\n",
       0,
       {{"longname1.TFW", kWorld1}}},
      // A name too long for the host is read, and made, by its short form.
      {"ANameTooLongForTheHost",
       {{"AAAAAAAA.TAB", kSheet1}},
       k252 + "\r\n",
       0,
       {{"AAAAAAAA.TFW", kWorld1}}},
      {"AMissingNameTooLongForTheHost", {}, k252 + "\r\n", 53, {}},
      {"AMissingFolderTooLongForTheHost",
       {},
       std::string(256, 'B') + "\\A1\r\n",
       76,
       {}},
  };
}

class ShortForms : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShortForms, NoAliasOverwritesOrMisreadsAnotherSheet) {
  const NameCase& c = GetParam();
  TestFolder folder;
  folder.write("shift.txt", "");
  folder.write("list.txt", c.list);
  for (const auto& [name, bytes] : c.files) folder.write(name, bytes);
  RunResult run = run_korveld(folder, "list.txt\n");
  EXPECT_EQ(run.status, c.status) << run.screen;
  std::map<std::string, std::string> world_files;
  for (const std::string& name : folder.entries()) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".TFW") == 0) {
      world_files[name] = *folder.read(name);
    }
  }
  EXPECT_EQ(world_files, c.world_files);
  EXPECT_FALSE(holds_temporary(folder, ""));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortForms, ::testing::ValuesIn(name_cases()),
                         CaseName());

// ---- What a replaced world file keeps ---------------------------------------

class Replacing : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("shift.txt", "");
    folder_.write("A1.tab", kSheet1);
    folder_.write("list.txt", "A1\r\n");
  }
  TestFolder folder_;
};

TEST_F(Replacing, AWorldFileKeepsItsPermissionsOwnerAndGroup) {
  const bool root = ::geteuid() == 0;
  struct Case {
    mode_t mode;
    bool needs_root;  // to replace a read-only file, or to give it away
    uid_t owner;
    gid_t group;
  };
  const Case cases[] = {
      {0600, false, ::geteuid(), ::getegid()},
      {0640, false, ::geteuid(), ::getegid()},
      {0664, false, ::geteuid(), ::getegid()},
      {0444, true, ::geteuid(), ::getegid()},
      {0644, true, 1234, 5678},
  };
  for (const Case& test : cases) {
    if (test.needs_root && !root) continue;
    folder_.write("A1.TFW", "earlier");
    ASSERT_EQ(::chmod(folder_.path_of("A1.TFW").c_str(), test.mode), 0);
    ASSERT_EQ(
        ::chown(folder_.path_of("A1.TFW").c_str(), test.owner, test.group), 0);
    RunResult run = run_korveld(folder_, "list.txt\n");
    EXPECT_EQ(run.status, 0) << std::oct << test.mode;
    struct stat status;
    ASSERT_EQ(::stat(folder_.path_of("A1.TFW").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, test.mode) << std::oct << test.mode;
    EXPECT_EQ(status.st_uid, test.owner) << std::oct << test.mode;
    EXPECT_EQ(status.st_gid, test.group) << std::oct << test.mode;
    EXPECT_EQ(folder_.read("A1.TFW"), kWorld1) << std::oct << test.mode;
  }
}

// A link stays a link; the file it leads to is replaced in its own folder,
// or made when the link dangles.
TEST_F(Replacing, AWorldFileThatIsALinkStaysALink) {
  struct Case {
    const char* name;
    std::string link;    // where A1.TFW points
    const char* target;  // the file that gets the world file
    bool target_exists;
  };
  folder_.make_folder("out");
  const Case cases[] = {
      {"relative", "out/real.TFW", "out/real.TFW", true},
      {"absolute", folder_.path_of("out/abs.TFW"), "out/abs.TFW", true},
      {"dangling", "out/new.TFW", "out/new.TFW", false},
      {"chain", "chain.TFW", "out/end.TFW", true},
  };
  ASSERT_EQ(::symlink("out/end.TFW", folder_.path_of("chain.TFW").c_str()), 0);
  for (const Case& test : cases) {
    ::unlink(folder_.path_of("A1.TFW").c_str());
    ASSERT_EQ(::symlink(test.link.c_str(), folder_.path_of("A1.TFW").c_str()),
              0);
    if (test.target_exists) folder_.write(test.target, "earlier");
    RunResult run = run_korveld(folder_, "list.txt\n");
    EXPECT_EQ(run.status, 0) << test.name << run.screen;
    struct stat status;
    ASSERT_EQ(::lstat(folder_.path_of("A1.TFW").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << test.name;
    EXPECT_EQ(folder_.read(test.target), kWorld1) << test.name;
    EXPECT_FALSE(holds_temporary(folder_, "")) << test.name;
    EXPECT_FALSE(holds_temporary(folder_, "out")) << test.name;
  }
}

// ---- Files that would make a run wait for ever ------------------------------

// Runs korveld in `folder` with `typed` as standard input and its output
// in a file; `finish()` waits for it, killing it after a minute, so that a
// run that hangs fails its test instead of stopping the suite.
class Started {
 public:
  // `tag` tells apart the files of runs started in one folder.
  Started(const TestFolder& folder, std::string_view typed,
          const std::vector<std::string>& arguments = {},
          const std::string& tag = "")
      : input_(folder.path() + tag + ".stdin"),
        output_(folder.path() + tag + ".stdout") {
    std::ofstream(input_, std::ios::binary) << typed;
    std::vector<char*> argv;
    for (const std::string& word : korveld_command()) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      int input = ::open(input_.c_str(), O_RDONLY);
      int output = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (input < 0 || output < 0 || ::chdir(folder.path().c_str()) != 0) {
        ::_exit(126);
      }
      ::dup2(input, 0);
      ::dup2(output, 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~Started() {
    if (pid_ > 0) finish();
    ::unlink(input_.c_str());
    ::unlink(output_.c_str());
  }

  pid_t pid() const { return pid_; }

  // The exit status, or -1 when the run had to be killed.
  RunResult finish() {
    RunResult result;
    int status = 0;
    for (int waited = 0; ::waitpid(pid_, &status, WNOHANG) == 0; ++waited) {
      if (waited == 6000) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::optional<std::string> screen = read_file(output_);
    result.screen = screen.value_or("");
    return result;
  }

 private:
  static std::optional<std::string> read_file(const std::string& path) {
    int handle = ::open(path.c_str(), O_RDONLY);
    if (handle < 0) return std::nullopt;
    std::string bytes;
    char block[4096];
    for (ssize_t count; (count = ::read(handle, block, sizeof block)) > 0;) {
      bytes.append(block, static_cast<std::size_t>(count));
    }
    ::close(handle);
    return bytes;
  }

  std::string input_;
  std::string output_;
  pid_t pid_ = -1;
};

struct HostileCase {
  const char* name;
  std::function<void(const TestFolder&)> make;
  int status;
  std::string_view offset;  // where the error is raised
  const char* message;
};

void make_socket(const TestFolder& folder, const char* name) {
  int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::string path = folder.path_of(name);
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(handle, reinterpret_cast<struct sockaddr*>(&address),
                   sizeof address),
            0);
  ::close(handle);
}

// Two checks started at once with the same outputs: each may see the
// other's temporaries, and one of them must go ahead.
TEST(TwoRuns, OfTwoChecksStartedTogetherOneGoesAhead) {
  const std::vector<std::string> arguments = {
      "--check",   "--report",   "r.csv", "--footprints",
      "f.geojson", "--overview", "o.svg", "list.txt"};
  // A folder of many entries makes each run's look at it take a while, so
  // that the two looks overlap, as on a busy disk.
  Files files = sheet_folder({{"list.txt", "A1\r\nB2\r\n"}});
  for (int i = 0; i < 3000; ++i) files["X" + std::to_string(i) + ".tab"] = "";
  for (int round = 0; round < 20; ++round) {
    TestFolder folder;
    write_files(folder, files);
    Started first(folder, "", arguments, "1");
    Started second(folder, "", arguments, "2");
    RunResult one = first.finish();
    RunResult two = second.finish();
    EXPECT_TRUE(one.status == 0 || two.status == 0)
        << "round " << round << ": " << one.status << " and " << two.status;
    for (int status : {one.status, two.status}) {
      EXPECT_TRUE(status == 0 || status == 2) << "round " << round;
    }
    EXPECT_TRUE(folder.exists("r.csv") && folder.exists("f.geojson") &&
                folder.exists("o.svg"));
  }
}

TEST(Hostile, FilesThatWouldMakeARunWaitEndItWithTheirError) {
  const HostileCase cases[] = {
      {"FifoTable",
       [](const TestFolder& f) { ::mkfifo(f.path_of("A1.tab").c_str(), 0644); },
       75, "0112", "Path/File access error"},
      {"FifoWorldFile",
       [](const TestFolder& f) {
         f.write("A1.tab", kSheet1);
         ::mkfifo(f.path_of("A1.TFW").c_str(), 0644);
       },
       75, "0112", "Path/File access error"},
      {"SocketTable", [](const TestFolder& f) { make_socket(f, "A1.tab"); }, 75,
       "0112", "Path/File access error"},
      {"TableLinkedToDevZero",
       [](const TestFolder& f) {
         ::symlink("/dev/zero", f.path_of("A1.tab").c_str());
       },
       57, "0238", "Device I/O error"},
  };
  for (const HostileCase& test : cases) {
    TestFolder folder;
    folder.write("shift.txt", "");
    folder.write("list.txt", "A1\r\n");
    test.make(folder);
    Started run(folder, "list.txt\n");
    RunResult result = run.finish();
    EXPECT_EQ(result.status, test.status) << test.name;
    EXPECT_EQ(result.screen, screen_start("list.txt", " 1 ") +
                                 echo_lines("A1") +
                                 report(test.message, test.offset))
        << test.name;
    EXPECT_FALSE(holds_temporary(folder, "")) << test.name;
  }
}

// ---- Stopped and killed runs ------------------------------------------------

// Waits until `folder` holds a temporary, for at most a minute.
bool wait_for_temporary(const TestFolder& folder) {
  for (int waited = 0; waited < 6000; ++waited) {
    if (holds_temporary(folder, "")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The run waits for a line from a terminal, its world file's temporary
// open, when it is stopped.
TEST(Stopped, ARunStoppedBySignalRemovesItsTemporaryAndSaysWhy) {
  const std::pair<int, int> cases[] = {
      {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}};
  for (auto [signal_number, status] : cases) {
    TestFolder folder;
    folder.write("shift.txt", "");
    folder.write("list.txt", "A1\r\n");
    folder.write("A1.TFW", "earlier");
    int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    ASSERT_EQ(::symlink(::ptsname(terminal), folder.path_of("A1.tab").c_str()),
              0);
    Started run(folder, "list.txt\n");
    ASSERT_TRUE(wait_for_temporary(folder));
    ::kill(run.pid(), signal_number);
    RunResult result = run.finish();
    ::close(terminal);
    EXPECT_EQ(result.status, status) << signal_number;
    EXPECT_EQ(result.screen, screen_start("list.txt", " 1 ") + echo_lines("A1"))
        << signal_number;
    EXPECT_FALSE(holds_temporary(folder, "")) << signal_number;
    EXPECT_EQ(folder.read("A1.TFW"), "earlier") << signal_number;
  }
}

// A check whose every sheet has a scan that GDAL opens: a stop while GDAL
// works ends the run within a sheet, with the stop's status.
TEST(Stopped, ACheckStoppedWhileGdalWorksEndsAtOnce) {
  if (!kKorveldHasGdal) GTEST_SKIP() << "built without GDAL";
  TestFolder folder;
  std::string list;
  Files files = sheet_folder({{"A1.TFW", kWorldFileA1}});
  for (int i = 0; i < 3000; ++i) list += "A1\r\n";
  files["list.txt"] = list;
  files["A1.tif"] = tiny_tiff(40, 30);
  write_files(folder, files);
  Started run(folder, "", {"--check", "--report", "r.csv", "list.txt"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto stopped = std::chrono::steady_clock::now();
  ::kill(run.pid(), SIGTERM);
  RunResult result = run.finish();
  auto took = std::chrono::steady_clock::now() - stopped;
  EXPECT_EQ(result.status, 143);
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_FALSE(folder.exists("r.csv"));
  EXPECT_FALSE(holds_temporary(folder, ""));
}

// At the prompt, with nothing typed yet, a stop ends the run at once.
TEST(Stopped, ARunStoppedAtThePromptEndsAtOnce) {
  TestFolder folder;
  folder.write("shift.txt", "");
  // Standard input is a FIFO that this test holds open and never writes.
  const std::string input = folder.path() + ".stdin";
  ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
  int writer = ::open(input.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  Started run(folder, "");
  const std::string output = folder.path() + ".stdout";
  bool prompted = false;
  for (int waited = 0; waited < 6000 && !prompted; ++waited) {
    std::ifstream screen(output, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(screen)),
                      std::istreambuf_iterator<char>());
    prompted = bytes == kPrompt;
    if (!prompted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(prompted);
  ::kill(run.pid(), SIGTERM);
  RunResult result = run.finish();
  ::close(writer);
  EXPECT_EQ(result.status, 143);
  EXPECT_EQ(result.screen, kPrompt);
}

std::string machine_name() {
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

// The name of a temporary of process `id` on `machine`.
std::string temporary(std::string_view target, std::string_view machine,
                      long id) {
  std::string name = target.empty() ? "" : "." + std::string(target);
  name += ".korveld-";
  if (!machine.empty()) name += std::string(machine) + "-";
  return name + std::to_string(id);
}

TEST(Killed, TemporariesOfGoneRunsAreRemovedWhenTheirFolderIsListed) {
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const long live = ::getpid();
  const std::string here = machine_name();

  TestFolder folder;
  folder.write("shift.txt", "");
  folder.write("list.txt", "A1\r\n");
  folder.write("A1.tab", kSheet1);
  const Names removed = {temporary("A1.TFW", here, gone),
                         temporary("", here, gone) + "-2"};
  Names kept = {temporary("B2.TFW", here, live),
                temporary("C3.TFW", "elsewhere", gone), "A1.TFW.korveld-x"};
  if (!here.empty()) kept.push_back(temporary("D4.TFW", "", gone));
  for (const std::string& name : removed) folder.write(name, "left");
  for (const std::string& name : kept) folder.write(name, "kept");

  RunResult run = run_korveld(folder, "list.txt\n");
  EXPECT_EQ(run.status, 0);
  Names expected = {"A1.TFW", "A1.tab", "list.txt", "shift.txt"};
  expected.insert(expected.end(), kept.begin(), kept.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.entries(), expected);
}

// ---- Durability -------------------------------------------------------------

TEST(Synced, ARunWithSyncWritesWhatARunWithoutDoes) {
  TestFolder plain;
  TestFolder synced;
  for (const TestFolder* folder : {&plain, &synced}) {
    folder->write("shift.txt", "");
    folder->write("list.txt", "A1\r\nB2\r\n");
    folder->write("A1.tab", kSheet1);
    folder->write("B2.tab", kSheet2);
    folder->write("B2.TFW", "earlier");
  }
  RunResult without = run_korveld(plain, "", {"list.txt"});
  RunResult with = run_korveld(synced, "", {"--sync", "list.txt"});
  EXPECT_EQ(with.status, 0);
  EXPECT_EQ(with.screen, without.screen);
  EXPECT_EQ(synced.read("A1.TFW"), kWorld1);
  EXPECT_EQ(synced.read("B2.TFW"), kWorld2);
  EXPECT_EQ(synced.entries(), plain.entries());
}

}  // namespace
}  // namespace korveld::testing

#endif  // POSIX

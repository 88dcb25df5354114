// Whole runs whose standard input, output or error is closed, full, broken
// or blocked: each ends by itself, with the status it should, says on
// standard error what it could not show, and leaves its files complete.
#include <gtest/gtest.h>

#if defined(_WIN32)

namespace korveld::testing {
namespace {

// These start korveld with fork(), with descriptors closed or led to
// /dev/full and pipes, and stop it with signals; none of these is at hand
// on Windows.
TEST(StandardStreams, NeedPosixProcesses) {
  GTEST_SKIP() << "fork, closed descriptors, /dev/full and signals are POSIX";
}

}  // namespace
}  // namespace korveld::testing

#else  // POSIX

// gtest is included in both branches of the #if.
#include <fcntl.h>
#include <gtest/gtest.h>  // NOLINT(readability-duplicate-include)
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

// What one of descriptors 0, 1 and 2 is when the run starts.
enum class Stream {
  kFile,    // a file: the typed text, or one that collects the output
  kClosed,  // no descriptor at all
  kFull,    // /dev/full, where every write fails with ENOSPC
  kBroken,  // a pipe whose reader has gone, where writes fail with EPIPE
};

// A run that is not over after this is taken to hang, and killed.
constexpr std::chrono::seconds kLongestRun{30};

std::string read_whole_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file),
                     std::istreambuf_iterator<char>());
}

struct Ended {
  int status = -1;  // the exit status, or -1 when it was killed or signalled
  std::string screen;
  std::string error;  // what it wrote to standard error
};

// Waits for `child` at most kLongestRun, then kills it; its exit status.
int wait_for_end(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives descriptor `target` of this (child) process the form `stream`;
// `file` is the file of kFile. False when that cannot be made.
bool make_stream(int target, Stream stream, const std::string& file) {
  int handle = -1;
  switch (stream) {
    case Stream::kClosed:
      return ::close(target) == 0 || errno == EBADF;
    case Stream::kFile:
      handle = target == STDIN_FILENO
                   ? ::open(file.c_str(), O_RDONLY)
                   : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case Stream::kFull:
      handle = ::open("/dev/full", O_WRONLY);
      break;
    case Stream::kBroken: {
      int ends[2];
      if (::pipe(ends) != 0) return false;
      ::close(ends[0]);
      handle = ends[1];
      break;
    }
  }
  if (handle < 0 || ::dup2(handle, target) < 0) return false;
  if (handle != target) ::close(handle);
  return true;
}

// Starts korveld in `folder` with `arguments` once `prepare` has set up
// the child's descriptors (when it cannot, the child ends with 126); the
// child's process id.
pid_t start_korveld(const TestFolder& folder,
                    const std::vector<std::string>& arguments,
                    const std::function<bool()>& prepare) {
  std::vector<std::string> words = korveld_command();
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    if (!prepare() || ::chdir(folder.path().c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

// Runs korveld in `folder` with its three standard descriptors as given;
// `typed` is standard input when that is a file.
Ended run_with_streams(const TestFolder& folder, const std::string& typed,
                       const std::vector<std::string>& arguments, Stream input,
                       Stream output, Stream error) {
  const std::string base = folder.path() + ".";
  const std::string files[] = {base + "stdin", base + "stdout",
                               base + "stderr"};
  std::ofstream(files[0], std::ios::binary) << typed;
  pid_t child = start_korveld(folder, arguments, [&] {
    // Standard error last, so that a failure before it can still be told.
    const Stream streams[] = {input, output, error};
    for (int target : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      if (!make_stream(target, streams[target], files[target])) return false;
    }
    return true;
  });
  Ended ended;
  ended.status = wait_for_end(child);
  ended.screen = read_whole_file(files[1]);
  ended.error = read_whole_file(files[2]);
  for (const std::string& file : files) ::unlink(file.c_str());
  return ended;
}

struct StreamCase {
  std::string name;
  Stream input;
  Stream output;
  Stream error;
  std::vector<std::string> arguments;
  std::string list;  // the sheet list "list.txt"
  int status;
  std::string screen;  // when standard output is a file
  std::string error_text;
  Files written = {};  // the files the run creates, beside those given
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

const std::string kDiskFullLine = "korveld: standard output: 61 Disk full\n";
const std::string kBrokenPipeLine =
    "korveld: standard output: 57 Device I/O error\n";

std::vector<StreamCase> stream_cases() {
  const Stream kFile = Stream::kFile;
  const Stream kClosed = Stream::kClosed;
  const Stream kFull = Stream::kFull;
  const Stream kBroken = Stream::kBroken;
  const std::vector<std::string> kList = {"list.txt"};
  const Files kA1 = {{"A1.TFW", kWorldFileA1}};
  const Files kA1B2 = {{"A1.TFW", kWorldFileA1}, {"B2.TFW", kWorldFileB2}};
  const std::string kConverted =
      screen_start("list.txt", " 1 ") + echo_lines("A1") + echo_lines("B2");
  // clang-format off
  return {
      // A closed standard descriptor is /dev/null: the prompt reads the end
      // of the input, and nothing the run opens takes its place.
      {"InputClosedAtThePrompt", kClosed, kFile, kFile, {}, "A1", 62,
       std::string(kPrompt) + report("Input past end of file", "0330"), ""},
      {"InputClosedWithTheListGiven", kClosed, kFile, kFile, kList, "A1,B2",
       0, kConverted, "", kA1B2},
      {"OutputClosed", kFile, kClosed, kFile, {}, "A1,B2", 0, "", "", kA1B2},
      {"ErrorClosed", kFile, kFile, kClosed, {}, "A1,B2", 0, kConverted, "",
       kA1B2},
      {"AllThreeClosed", kClosed, kClosed, kClosed, kList, "A1,B2", 0, "", "",
       kA1B2},
      {"AllThreeClosedAtThePrompt", kClosed, kClosed, kClosed, {}, "A1", 62,
       "", ""},
      // A screen that cannot be written is told on standard error; a run
      // that comes to its end then ends with the write's error number.
      {"OutputFull", kFile, kFull, kFile, {}, "A1,B2", 61, "", kDiskFullLine,
       kA1B2},
      {"OutputBroken", kFile, kBroken, kFile, {}, "A1,B2", 57, "",
       kBrokenPipeLine, kA1B2},
      {"OutputFullAndErrorClosed", kFile, kFull, kClosed, {}, "A1,B2", 61, "",
       "", kA1B2},
      {"OutputFullKeepingGoingPastAFailedSheet", kFile, kFull, kFile,
       {"--keep-going", "list.txt"}, "A1,M9,B2", 61, "", kDiskFullLine, kA1B2},
      {"OutputFullInACheck", kFile, kFull, kFile, {"--check", "list.txt"},
       "A1,B2", 61, "", kDiskFullLine},
      {"HelpToAFullScreen", kFile, kFull, kFile, {"--help"}, "A1", 61, "",
       kDiskFullLine},
      {"VersionToABrokenPipe", kFile, kBroken, kFile, {"--version"}, "A1", 57,
       "", kBrokenPipeLine},
      // A run that ends with an error keeps that error's number.
      {"OutputFullAndASheetFails", kFile, kFull, kFile, {}, "A1,M9,B2", 53, "",
       kDiskFullLine, kA1},
      {"OutputBrokenAndASheetFails", kFile, kBroken, kFile, {}, "A1,M9", 53,
       "", kBrokenPipeLine, kA1},
  };
  // clang-format on
}

class StandardStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StandardStreams, EndWithTheirStatusAndSayWhatWasLost) {
  const StreamCase& c = GetParam();
  TestFolder folder;
  Files files = sheet_folder({{"list.txt", c.list}});
  write_files(folder, files);
  Ended ended = run_with_streams(folder, "list.txt\n", c.arguments, c.input,
                                 c.output, c.error);
  EXPECT_EQ(ended.status, c.status);
  if (c.output == Stream::kFile) {
    EXPECT_EQ(ended.screen, c.screen);
  }
  if (c.error == Stream::kFile) {
    EXPECT_EQ(ended.error, c.error_text);
  }
  Files expected = files;
  expected.insert(c.written.begin(), c.written.end());
  EXPECT_EQ(files_in(folder), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardStreams,
                         ::testing::ValuesIn(stream_cases()), CaseName());

// ---- A stop while the screen is blocked -------------------------------------

// The state letter of process `id` ('S' while it sleeps in a call), from
// /proc; '?' when it cannot be read.
char process_state(pid_t id) {
  std::string stat = read_whole_file("/proc/" + std::to_string(id) + "/stat");
  std::size_t end_of_name = stat.rfind(')');
  return end_of_name == std::string::npos || end_of_name + 2 >= stat.size()
             ? '?'
             : stat[end_of_name + 2];
}

// Sheets S000 to S299, all alike, so that their echo lines fill a pipe.
Files many_sheets(std::string& list) {
  Files files = {{"shift.txt", ""}};
  for (int i = 0; i < 300; ++i) {
    std::string name = "S" + std::to_string(1000 + i).substr(1);
    files[name + ".tab"] = kTableA1;
    list += name + "\r\n";
  }
  files["list.txt"] = list;
  return files;
}

// The run's standard output is a pipe that the test never reads: once it is
// full, the run's next write waits, in a conversion, a conversion that keeps
// going and a check alike. A stop signal must end that wait and the
// run, with 128 + its number, leaving no temporary and every world file
// either absent or complete.
TEST(BlockedScreen, AStopSignalEndsTheRunWithinOneWrite) {
  struct Case {
    int signal_number;
    int status;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {SIGTERM, 143, {"--keep-going", "list.txt"}},
      {SIGHUP, 129, {"list.txt"}},
      {SIGQUIT, 131, {"--check", "list.txt"}},
  };
  for (const auto& [signal_number, status, arguments] : cases) {
    TestFolder folder;
    std::string list;
    const Files files = many_sheets(list);
    write_files(folder, files);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The smallest pipe the system makes, so that a few sheets fill it.
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    pid_t child = start_korveld(folder, arguments, [&] {
      bool led = ::dup2(ends[1], STDOUT_FILENO) >= 0;
      ::close(ends[0]);
      ::close(ends[1]);
      return led;
    });
    ::close(ends[1]);
    // Waits until the pipe is all but full and the run sleeps, in its write:
    // a small write waits for room for all its bytes.
    bool blocked = false;
    for (int tries = 0; tries < 6000 && !blocked; ++tries) {
      int queued = 0;
      blocked = ::ioctl(ends[0], FIONREAD, &queued) == 0 &&
                queued > capacity / 2 && process_state(child) == 'S';
      if (!blocked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(blocked) << signal_number;
    ::kill(child, signal_number);
    EXPECT_EQ(wait_for_end(child), status) << signal_number;
    ::close(ends[0]);
    for (const auto& [name, bytes] : files_in(folder)) {
      EXPECT_FALSE(is_temporary_name(name)) << name;
      if (files.count(name) == 0) {
        EXPECT_EQ(bytes, kWorldFileA1) << name;
      } else {
        EXPECT_EQ(bytes, files.at(name)) << name;
      }
    }
  }
}

}  // namespace
}  // namespace korveld::testing

#endif  // POSIX

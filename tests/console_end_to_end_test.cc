// The program at a console: the final key prompt, Ctrl-C at the prompt and
// the echo of the typed name when the output is redirected.
#include <gtest/gtest.h>

#if defined(_WIN32)

namespace korveld::testing {
namespace {

// These run korveld on a POSIX pseudo-terminal and send it SIGINT. Their
// Windows form would start it on a pseudo console (CreatePseudoConsole),
// whose console host rewrites the screen into terminal sequences, so the
// transcript could not be compared byte for byte; it is not written.
constexpr const char* kNoConsole =
    "needs a terminal to type into; the Windows pseudo console form is not "
    "written";

TEST(Console, ErrorReportWaitsForAKeyAtAConsole) { GTEST_SKIP() << kNoConsole; }
TEST(Console, ARedirectedOutputGetsTheTypedNameToo) {
  GTEST_SKIP() << kNoConsole;
}
TEST(Console, CtrlCAtThePromptBreaksTheRun) { GTEST_SKIP() << kNoConsole; }
TEST(Console, CtrlCWhileReadingABatchInputBreaksTheRun) {
  GTEST_SKIP() << kNoConsole;
}

}  // namespace
}  // namespace korveld::testing

#else  // POSIX

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/end_to_end.h"

namespace korveld::testing {
namespace {

using std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);

// korveld's command as the argument vector of execve().
std::vector<char*> korveld_argv() {
  std::vector<char*> argv;
  for (const std::string& word : korveld_command()) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

// A korveld started on a pseudo-terminal, as at a real console; with
// `output_path`, its standard output goes to that file instead.
class ConsoleSession {
 public:
  explicit ConsoleSession(const TestFolder& folder,
                          const std::string& output_path = "") {
    std::vector<char*> argv = korveld_argv();
    child_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (child_ == 0) {
      if (!output_path.empty()) {
        int output =
            ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (output < 0 || ::dup2(output, 1) < 0) ::_exit(126);
        ::close(output);
      }
      if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
      char path[] = "PATH=/usr/bin:/bin";
      char* envp[] = {path, nullptr};
      ::execve(argv[0], argv.data(), envp);
      ::_exit(127);
    }
    ::fcntl(terminal_, F_SETFL, O_NONBLOCK);
  }
  ~ConsoleSession() {
    if (child_ > 0 && status_ == kRunning) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::close(terminal_);
  }

  // Reads the screen until `text` appears; false after the patience ends.
  bool wait_for(const std::string& text) {
    auto deadline = steady_clock::now() + kPatience;
    while (screen_without_cr().find(text) == std::string::npos) {
      if (steady_clock::now() > deadline || !read_some()) return false;
    }
    return true;
  }

  void type(const std::string& keys) {
    ::write(terminal_, keys.data(), keys.size());
  }

  // The exit status once the program has ended, or -1. With `key` set, it
  // is pressed again every 50 ms until then, as a user would: the program
  // empties the keyboard buffer after its prompt shows, so a key pressed at
  // once may be lost, above all on a slow (emulated) machine. The key is
  // pressed only once the terminal has stopped echoing, as the program
  // makes it for its wait; pressed before, the terminal would show it.
  int finish(const char* key = nullptr) {
    auto deadline = steady_clock::now() + kPatience;
    auto next_key = steady_clock::now();
    while (status_ == kRunning && steady_clock::now() < deadline) {
      if (key != nullptr && steady_clock::now() >= next_key && !echoes()) {
        type(key);
        next_key = steady_clock::now() + std::chrono::milliseconds(50);
      }
      read_some();
      int wait_status = 0;
      if (::waitpid(child_, &wait_status, WNOHANG) == child_) {
        status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
      }
    }
    while (status_ != kRunning && read_some()) {
    }
    return status_;
  }

  // Whether the terminal shows what is typed on it. The terminal's mode is
  // the one the program set on its side of the pseudo-terminal.
  bool echoes() const {
    struct termios mode;
    return ::tcgetattr(terminal_, &mode) != 0 || (mode.c_lflag & ECHO) != 0;
  }

  // The screen with the terminal's carriage returns taken out, so that the
  // terminal's own line-end translation does not matter.
  std::string screen_without_cr() const {
    std::string text;
    for (char byte : screen_) {
      if (byte != '\r') text.push_back(byte);
    }
    return text;
  }

 private:
  static constexpr int kRunning = -2;

  bool read_some() {
    char buffer[4096];
    ssize_t count = ::read(terminal_, buffer, sizeof buffer);
    if (count > 0) {
      screen_.append(buffer, static_cast<std::size_t>(count));
      return true;
    }
    if (count < 0 && errno == EAGAIN) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return status_ == kRunning;
    }
    return false;
  }

  int terminal_ = -1;
  pid_t child_ = -1;
  int status_ = kRunning;
  std::string screen_;
};

TEST(Console, ErrorReportWaitsForAKeyAtAConsole) {
  TestFolder folder;  // no shift.txt: the run fails after the typed name
  ConsoleSession session(folder);
  ASSERT_TRUE(session.wait_for(std::string(kPrompt)));
  session.type("list.txt\r");
  ASSERT_TRUE(session.wait_for("Hit any key to return to system"));
  EXPECT_EQ(session.finish("x"), 53);
  EXPECT_EQ(session.screen_without_cr(),
            std::string(kPrompt) + "list.txt\n" +
                "\nFile not found in module KORVELD  at address 1C3F:0112\n" +
                "\nHit any key to return to system\n");
}

TEST(Console, ARedirectedOutputGetsTheTypedNameToo) {
  TestFolder folder;  // no shift.txt: the run fails after the typed name
  const std::string output_path = folder.path_of("screen.out");
  ConsoleSession session(folder, output_path);
  auto deadline = steady_clock::now() + kPatience;
  while (folder.read("screen.out").value_or("") != kPrompt &&
         steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  session.type("list.txt\r");
  // The terminal shows the typing; no key is asked for, as the output is
  // no console.
  EXPECT_EQ(session.finish(), 53);
  EXPECT_EQ(session.screen_without_cr(), "list.txt\n");
  EXPECT_EQ(
      folder.read("screen.out"),
      std::string(kPrompt) + "list.txt\r\n" +
          "\r\nFile not found in module KORVELD  at address 1C3F:0112\r\n");
}

TEST(Console, CtrlCAtThePromptBreaksTheRun) {
  TestFolder folder;
  folder.write("shift.txt", "");
  ConsoleSession session(folder);
  ASSERT_TRUE(session.wait_for(std::string(kPrompt)));
  session.type("lis\x03");
  ASSERT_TRUE(session.wait_for("Hit any key to return to system"));
  EXPECT_EQ(session.finish("x"), 130);
  std::string screen = session.screen_without_cr();
  EXPECT_NE(screen.find("*Break*\nHit any key to return to system\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"shift.txt"});
}

TEST(Console, CtrlCWhileReadingABatchInputBreaksTheRun) {
  TestFolder folder;
  folder.write("shift.txt", "");
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  std::string output_path = folder.path_of("screen.out");
  std::vector<char*> argv = korveld_argv();
  pid_t child = ::fork();
  if (child == 0) {
    int output =
        ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0 || ::chdir(folder.path().c_str()) != 0) ::_exit(126);
    ::dup2(input[0], 0);
    ::dup2(output, 1);
    ::close(input[1]);
    char* envp[] = {nullptr};
    ::execve(argv[0], argv.data(), envp);
    ::_exit(127);
  }
  ::close(input[0]);
  ::write(input[1], "lis", 3);
  // Ctrl-C is ignored until the prompt is up; then it breaks the read.
  auto deadline = steady_clock::now() + kPatience;
  while (folder.read("screen.out").value_or("").find(std::string(kPrompt)) ==
             std::string::npos &&
         steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int wait_status = 0;
  while (::waitpid(child, &wait_status, WNOHANG) != child &&
         steady_clock::now() < deadline) {
    ::kill(child, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(input[1]);
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), 130);
  EXPECT_EQ(folder.read("screen.out"), std::string(kPrompt) + "lis*Break*");
}

}  // namespace
}  // namespace korveld::testing

#endif  // POSIX

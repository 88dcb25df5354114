/*
 * Gives a test a private temporary folder and runs a program inside it, using POSIX calls. The
 * constructor makes the folder and fixes its path, path_of() puts that path before the names the
 * file methods take, and the destructor deletes the whole tree. run_program() stores the typed
 * text in a file beside the folder, forks a child whose standard streams are that file and two
 * output files, waits for it, then reads both outputs back into the result.
 */
#include "tests/support/test_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/path_parts.h"

namespace korveld::testing {
namespace {

void remove_tree(const std::string& path) {
  struct stat status;
  // lstat() does not follow links, so a symbolic link is itself unlinked and its target left
  // alone. A path that is already gone needs no work.
  if (::lstat(path.c_str(), &status) != 0) return;
  // rmdir() takes only an empty folder, so the entries go first. The mode is reset before that,
  // because a test may have removed the permissions needed to list or delete them.
  if (S_ISDIR(status.st_mode)) {
    ::chmod(path.c_str(), 0755);
    if (DIR* folder = ::opendir(path.c_str())) {
      while (const struct dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 ||
            std::strcmp(entry->d_name, "..") == 0) {
          continue;
        }
        remove_tree(path + "/" + entry->d_name);
      }
      ::closedir(folder);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

std::string read_all(int handle) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(handle, buffer, sizeof buffer);
    // Zero is the end of the file and a negative count an error; both end the loop and keep what
    // was read so far.
    if (count <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

}  // namespace

TestFolder::TestFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr ? base : "/tmp") + "/korveld-test-XXXXXX";
  // mkdtemp() replaces the six X's in place, so `pattern` holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder");
  }
  path_ = pattern;
}

TestFolder::~TestFolder() { remove_tree(path_); }

std::string TestFolder::path_of(std::string_view name) const {
  return name.empty() ? path_ : path_ + "/" + std::string(name);
}

void TestFolder::write(std::string_view name, std::string_view bytes) const {
  std::ofstream file(path_of(name), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + std::string(name));
}

void TestFolder::make_folder(std::string_view name) const {
  ::mkdir(path_of(name).c_str(), 0755);
}

std::optional<std::string> TestFolder::read(std::string_view name) const {
  std::ifstream file(path_of(name), std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  // Inserting an empty file sets only the fail state of `bytes`, so it still gives an empty
  // string, distinct from nullopt.
  bytes << file.rdbuf();
  return bytes.str();
}

bool TestFolder::exists(std::string_view name) const {
  struct stat status;
  return ::lstat(path_of(name).c_str(), &status) == 0;
}

bool TestFolder::is_folder(std::string_view name) const {
  struct stat status;
  // A link to a folder is not a folder here, which keeps files_in() from following links out of
  // the tree or round in a circle.
  return ::lstat(path_of(name).c_str(), &status) == 0 &&
         S_ISDIR(status.st_mode);
}

bool TestFolder::is_special(std::string_view name) const {
  struct stat status;
  // stat() follows links, so a link to a FIFO counts as special too and files_in() does not block
  // on reading it.
  return ::stat(path_of(name).c_str(), &status) == 0 &&
         !S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode);
}

std::vector<std::string> TestFolder::entries(std::string_view folder) const {
  std::vector<std::string> names;
  if (DIR* handle = ::opendir(path_of(folder).c_str())) {
    while (const struct dirent* entry = ::readdir(handle)) {
      if (std::strcmp(entry->d_name, ".") == 0 ||
          std::strcmp(entry->d_name, "..") == 0) {
        continue;
      }
      names.emplace_back(entry->d_name);
    }
    ::closedir(handle);
  }
  std::sort(names.begin(), names.end());
  return names;
}

RunResult run_program(const std::string& program, const TestFolder& folder,
                      std::string_view typed,
                      const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
  // Standard input and output are files, as in a batch script.
  std::string input_path =
      folder.path() + "/../" + std::string(file_of(folder.path())) + ".stdin";
  // The 6 is the length of ".stdin": "x.stdin" becomes "x.stdout".
  std::string output_path =
      input_path.substr(0, input_path.size() - 6) + ".stdout";
  std::string error_path =
      input_path.substr(0, input_path.size() - 6) + ".stderr";
  {
    // The inner block closes the stream, so the bytes are in the file before the child opens it.
    std::ofstream input(input_path, std::ios::binary | std::ios::trunc);
    input.write(typed.data(), static_cast<std::streamsize>(typed.size()));
  }
  pid_t child = ::fork();
  if (child == 0) {
    int input = ::open(input_path.c_str(), O_RDONLY);
    int output =
        ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errors = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The files are opened before chdir(), as their paths may be relative when TMPDIR is. _exit()
    // skips the exit handlers and stream flushing copied from the test process.
    if (input < 0 || output < 0 || errors < 0 ||
        ::chdir(folder.path().c_str()) != 0) {
      ::_exit(126);
    }
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::dup2(errors, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"PATH=/usr/bin:/bin"};
    variables.insert(variables.end(), environment.begin(), environment.end());
    if (const char* options = std::getenv("ASAN_OPTIONS")) {
      variables.push_back(std::string("ASAN_OPTIONS=") + options);
    }
    if (const char* options = std::getenv("UBSAN_OPTIONS")) {
      variables.push_back(std::string("UBSAN_OPTIONS=") + options);
    }
    // These pointers lead into the strings of `variables`, which must not grow from here on, since
    // that could move them.
    std::vector<char*> envp;
    envp.reserve(variables.size() + 1);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  RunResult result;
  // Besides the program's own statuses, 126 means the child could not set up its files or folder,
  // and 127 that execve() failed.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  int output = ::open(output_path.c_str(), O_RDONLY);
  if (output >= 0) {
    result.screen = read_all(output);
    ::close(output);
  }
  int errors = ::open(error_path.c_str(), O_RDONLY);
  if (errors >= 0) {
    result.errors = read_all(errors);
    ::close(errors);
  }
  ::unlink(input_path.c_str());
  ::unlink(output_path.c_str());
  ::unlink(error_path.c_str());
  return result;
}

}  // namespace korveld::testing

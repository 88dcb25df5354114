#include "runtime/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/posix_host_table.h"

namespace korveld {
namespace {

std::atomic<bool> g_break_requested{false};

extern "C" void note_break(int) { g_break_requested = true; }

int failure() { return -errno; }

void fill_info(const struct stat& status, FileInfo& info) {
  info.is_regular_file = S_ISREG(status.st_mode);
  info.is_directory = S_ISDIR(status.st_mode);
  info.is_character_device = S_ISCHR(status.st_mode);
  info.identity.volume = static_cast<std::uint64_t>(status.st_dev);
  info.identity.file = static_cast<std::uint64_t>(status.st_ino);
}

}  // namespace

PosixFileSystem::PosixFileSystem() : root_(AT_FDCWD), owns_root_(false) {}

PosixFileSystem::PosixFileSystem(const std::string& root)
    : root_(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      owns_root_(true) {}

PosixFileSystem::~PosixFileSystem() {
  if (owns_root_ && root_ >= 0) ::close(root_);
}

void PosixFileSystem::install_signal_handling() {
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

const HostTable& PosixFileSystem::host_table() const {
  return posix_host_table();
}

// The empty path names the root folder itself.
const char* PosixFileSystem::host_path(const std::string& path) const {
  return path.empty() ? "." : path.c_str();
}

int PosixFileSystem::open_for_reading(const std::string& path) {
  int handle = ::openat(root_, host_path(path), O_RDONLY | O_CLOEXEC);
  return handle >= 0 ? handle : failure();
}

int PosixFileSystem::open_device(const std::string& path, bool for_output) {
  int flags = (for_output ? O_WRONLY : O_RDWR) | O_NOCTTY | O_CLOEXEC;
  int handle = ::openat(root_, host_path(path), flags);
  return handle >= 0 ? handle : failure();
}

int PosixFileSystem::create_new_file(const std::string& path) {
  int handle = ::openat(root_, host_path(path),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return handle >= 0 ? handle : failure();
}

long PosixFileSystem::read(int handle, char* buffer, std::size_t size) {
  ssize_t count;
  do {
    count = ::read(handle, buffer, size);
  } while (count < 0 && errno == EINTR && !g_break_requested);
  return count >= 0 ? count : failure();
}

long PosixFileSystem::write(int handle, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t count = ::write(handle, data + done, size - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;
      return failure();
    }
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
  }
  return static_cast<long>(done);
}

int PosixFileSystem::close(int handle) {
  return ::close(handle) == 0 || errno == EINTR ? 0 : failure();
}

int PosixFileSystem::describe(int handle, FileInfo& info) {
  struct stat status;
  if (::fstat(handle, &status) != 0) return failure();
  fill_info(status, info);
  return 0;
}

int PosixFileSystem::describe_path(const std::string& path, FileInfo& info) {
  struct stat status;
  if (::fstatat(root_, host_path(path), &status, 0) != 0) return failure();
  fill_info(status, info);
  return 0;
}

int PosixFileSystem::check_writable(const std::string& path) {
  return ::faccessat(root_, host_path(path), W_OK, AT_EACCESS) == 0
             ? 0
             : failure();
}

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return ::renameat(root_, from.c_str(), root_, to.c_str()) == 0 ? 0
                                                                 : failure();
}

int PosixFileSystem::remove(const std::string& path) {
  return ::unlinkat(root_, path.c_str(), 0) == 0 ? 0 : failure();
}

int PosixFileSystem::list_folder(const std::string& path,
                                std::vector<FolderEntry>& entries) {
  entries.clear();
  int handle = ::openat(root_, host_path(path),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return failure();
  DIR* folder = ::fdopendir(handle);
  if (folder == nullptr) {
    int error = failure();
    ::close(handle);
    return error;
  }
  while (const struct dirent* entry = ::readdir(folder)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    entries.push_back(FolderEntry{name, entry->d_type == DT_REG});
  }
  ::closedir(folder);
  return 0;
}

bool PosixFileSystem::is_terminal(int handle) { return ::isatty(handle) == 1; }

const char* PosixFileSystem::environment_value(const char* name) {
  return std::getenv(name);
}

int PosixFileSystem::process_id() { return static_cast<int>(::getpid()); }

void PosixFileSystem::watch_for_break(bool on) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a Ctrl-C must interrupt the blocked keyboard read.
  action.sa_handler = on ? note_break : SIG_IGN;
  ::sigaction(SIGINT, &action, nullptr);
}

bool PosixFileSystem::break_requested() { return g_break_requested; }

void PosixFileSystem::wait_for_key() {
  struct termios saved;
  bool is_tty = ::tcgetattr(kStandardInput, &saved) == 0;
  if (is_tty) {
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(kStandardInput, TCSANOW, &raw);
    ::tcflush(kStandardInput, TCIFLUSH);
  }
  char key;
  while (::read(kStandardInput, &key, 1) < 0 && errno == EINTR) {
  }
  if (is_tty) ::tcsetattr(kStandardInput, TCSANOW, &saved);
}

}  // namespace korveld

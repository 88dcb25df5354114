#include "runtime/posix_file_system.h"

#include "runtime/path_parts.h"

#if KORVELD_LOADS_MODULES
#include <dlfcn.h>
#endif
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/posix_host_table.h"

namespace korveld {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int kSignalStatusBase = 128;
constexpr int kMostLinksFollowed = 40;
// Once a stop is requested, a call that still blocks is interrupted this
// often, so that one that began just as the signal arrived ends too.
constexpr unsigned kStopRepeatSeconds = 1;

std::atomic<bool> g_break_requested{false};
// 128 + the first stop signal that arrived, else 0.
volatile sig_atomic_t g_stop_status = 0;
// The stop handler writes a byte here, so that a wait in poll() that began
// just before the signal still ends.
int g_stop_pipe[2] = {-1, -1};

extern "C" void note_break(int) { g_break_requested = true; }

extern "C" void note_stop(int signal_number) {
  if (g_stop_status == 0) g_stop_status = kSignalStatusBase + signal_number;
  int saved = errno;
  if (g_stop_pipe[1] >= 0) {
    [[maybe_unused]] ssize_t ignored = ::write(g_stop_pipe[1], "", 1);
  }
  ::alarm(kStopRepeatSeconds);
  errno = saved;
}

// Does nothing but interrupt the call in progress, and comes again.
extern "C" void repeat_stop(int) { ::alarm(kStopRepeatSeconds); }

// Gives each of descriptors 0, 1 and 2 that is closed /dev/null, so that
// the run reads nothing and writes nowhere there, and so that no descriptor
// the run opens later takes the place of a standard one.
void open_closed_standard_descriptors() {
  for (int descriptor = kStandardInput; descriptor <= kStandardError;
       ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is this one.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != descriptor) ::close(opened);
  }
}

int failure() { return -errno; }

void fill_info(const struct stat& status, FileInfo& info) {
  info.is_regular_file = S_ISREG(status.st_mode);
  info.is_directory = S_ISDIR(status.st_mode);
  info.is_character_device = S_ISCHR(status.st_mode);
  info.identity.volume = static_cast<std::uint64_t>(status.st_dev);
  info.identity.file = static_cast<std::uint64_t>(status.st_ino);
  info.attributes.permissions = status.st_mode & 07777;
  info.attributes.owner = status.st_uid;
  info.attributes.group = status.st_gid;
  info.size =
      S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
}

// The permission bits that create_new_file() gives a file: 0666 less the
// process's umask, which can only be read by setting it.
mode_t new_file_permissions() {
  static const mode_t permissions = [] {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
  }();
  return permissions;
}

enum class Wait { kReady, kTimedOut, kGiveUp };

// True when `handle` takes data now, without waiting.
bool takes_data_now(int handle) {
  struct pollfd watched = {handle, POLLOUT, 0};
  return ::poll(&watched, 1, 0) > 0 && (watched.revents & POLLOUT) != 0;
}

// Waits until `handle` is ready for `events`, at most `milliseconds` (-1:
// no limit). kGiveUp once Ctrl-C is noticed or the run is asked to stop.
Wait wait_for(int handle, short events, int milliseconds) {
  for (;;) {
    if (g_stop_status != 0) return Wait::kGiveUp;
    struct pollfd watched[2] = {{handle, events, 0},
                                {g_stop_pipe[0], POLLIN, 0}};
    int ready = ::poll(watched, 2, milliseconds);
    if (ready > 0) {
      return watched[0].revents != 0 ? Wait::kReady : Wait::kGiveUp;
    }
    if (ready == 0) return Wait::kTimedOut;
    if (errno != EINTR) return Wait::kReady;  // the call itself will tell
    if (g_break_requested) return Wait::kGiveUp;
  }
}

}  // namespace

PosixFileSystem::PosixFileSystem()
    : root_(AT_FDCWD),
      owns_root_(false),
      device_wait_(kDeviceWait),
      effective_user_(::geteuid()),
      effective_group_(::getegid()) {}

PosixFileSystem::PosixFileSystem(const std::string& root,
                                 std::chrono::milliseconds device_wait)
    : root_(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      owns_root_(true),
      device_wait_(device_wait),
      effective_user_(::geteuid()),
      effective_group_(::getegid()) {}

PosixFileSystem::~PosixFileSystem() {
  if (owns_root_ && root_ >= 0) ::close(root_);
}

void PosixFileSystem::prepare_process() {
  open_closed_standard_descriptors();
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  if (g_stop_pipe[0] < 0 && ::pipe2(g_stop_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_stop_pipe[0] = g_stop_pipe[1] = -1;
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (int signal_number : kStopSignals) {
    sigaddset(&action.sa_mask, signal_number);
  }
  // No SA_RESTART: a stop must interrupt a blocked read.
  action.sa_handler = note_stop;
  for (int signal_number : kStopSignals) {
    ::sigaction(signal_number, &action, nullptr);
  }
  action.sa_handler = repeat_stop;
  ::sigaction(SIGALRM, &action, nullptr);
}

const HostTable& PosixFileSystem::host_table() const {
  return posix_host_table();
}

// The empty path names the root folder itself.
const char* PosixFileSystem::host_path(const std::string& path) {
  return path.empty() ? "." : path.c_str();
}

bool PosixFileSystem::is_device(int handle) const {
  return std::find(devices_.begin(), devices_.end(), handle) != devices_.end();
}

int PosixFileSystem::wait_limit(int handle) const {
  return is_device(handle) ? static_cast<int>(device_wait_.count()) : -1;
}

// Non-blocking, so that a FIFO opens at once; a read that would wait waits
// in read() instead, where a stop request ends it.
int PosixFileSystem::open_for_reading(const std::string& path) {
  int handle =
      ::openat(root_, host_path(path), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return handle >= 0 ? handle : failure();
}

int PosixFileSystem::open_device(const std::string& path, bool for_output) {
  int flags =
      (for_output ? O_WRONLY : O_RDWR) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int handle = ::openat(root_, host_path(path), flags);
  if (handle < 0) return failure();
  devices_.push_back(handle);
  return handle;
}

int PosixFileSystem::create_new_file(const std::string& path) {
  int handle = ::openat(root_, host_path(path),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return handle >= 0 ? handle : failure();
}

int PosixFileSystem::open_for_rewriting(const std::string& path) {
  int handle = ::openat(root_, host_path(path), O_WRONLY | O_TRUNC | O_CLOEXEC);
  return handle >= 0 ? handle : failure();
}

long PosixFileSystem::read(int handle, char* buffer, std::size_t size) {
  // Standard input is shared with other processes, so it stays blocking;
  // a stop signal interrupts a read of it.
  for (;;) {
    ssize_t count = ::read(handle, buffer, size);
    if (count >= 0) return count;
    if (errno == EINTR) {
      if (g_break_requested || g_stop_status != 0) return -EINTR;
      continue;
    }
    if (errno != EAGAIN) return failure();
    switch (wait_for(handle, POLLIN, wait_limit(handle))) {
      case Wait::kReady:
        break;
      case Wait::kTimedOut:
        return -ETIMEDOUT;
      case Wait::kGiveUp:
        return -EINTR;
    }
  }
}

long PosixFileSystem::read_at(int handle, std::uint64_t offset, char* buffer,
                              std::size_t size) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
  for (;;) {
    ssize_t count = ::pread(handle, buffer, size, static_cast<off_t>(offset));
    if (count >= 0) return count;
    if (errno != EINTR) return failure();
  }
}

long PosixFileSystem::write(int handle, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // Standard output stays blocking, like standard input; once the run is
    // asked to stop, a write that would wait gives up instead.
    if (g_stop_status != 0 && !takes_data_now(handle)) {
      return done > 0 ? static_cast<long>(done) : -EINTR;
    }
    ssize_t count = ::write(handle, data + done, size - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        if (wait_for(handle, POLLOUT, wait_limit(handle)) == Wait::kReady) {
          continue;
        }
        return -ETIMEDOUT;
      }
      if (done > 0) break;
      return failure();
    }
    if (count == 0) break;
    done += static_cast<std::size_t>(count);
  }
  return static_cast<long>(done);
}

int PosixFileSystem::close(int handle) {
  devices_.erase(std::remove(devices_.begin(), devices_.end(), handle),
                 devices_.end());
  return ::close(handle) == 0 || errno == EINTR ? 0 : failure();
}

int PosixFileSystem::sync_data(int handle) {
  int status;
  do {
    status = ::fdatasync(handle);
  } while (status != 0 && errno == EINTR);
  return status == 0 ? 0 : failure();
}

int PosixFileSystem::sync_folder(const std::string& path) {
  int handle =
      ::openat(root_, host_path(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return failure();
  int status = ::fsync(handle) == 0 ? 0 : failure();
  ::close(handle);
  return status;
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
  return ::faccessat(root_, host_path(path), W_OK, AT_EACCESS) == 0 ? 0
                                                                    : failure();
}

int PosixFileSystem::copy_attributes(const FileInfo& model, int handle) {
  const FileAttributes& wanted = model.attributes;
  // The owner first, since changing it may clear set-id bits. A process
  // that may not give the file away may still set its group.
  if (wanted.owner != effective_user_ || wanted.group != effective_group_) {
    if (::fchown(handle, wanted.owner, wanted.group) != 0) {
      [[maybe_unused]] int ignored =
          ::fchown(handle, static_cast<uid_t>(-1), wanted.group);
    }
  } else if (wanted.permissions == new_file_permissions()) {
    return 0;
  }
  return ::fchmod(handle, wanted.permissions) == 0 ? 0 : failure();
}

int PosixFileSystem::resolve_link(const std::string& path,
                                  std::string& target) {
  target = path;
  char link[PATH_MAX];
  for (int followed = 0; followed < kMostLinksFollowed; ++followed) {
    ssize_t length = ::readlinkat(root_, host_path(target), link, sizeof link);
    if (length < 0) {
      // EINVAL: not a link; ENOENT: nothing there, so no link either.
      return errno == EINVAL || errno == ENOENT ? 0 : failure();
    }
    if (static_cast<std::size_t>(length) == sizeof link) return -ENAMETOOLONG;
    std::string next(link, static_cast<std::size_t>(length));
    target = next.front() == '/' ? next : std::string(folder_of(target)) + next;
  }
  return -ELOOP;
}

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return ::renameat(root_, from.c_str(), root_, to.c_str()) == 0 ? 0
                                                                 : failure();
}

int PosixFileSystem::remove(const std::string& path) {
  return ::unlinkat(root_, path.c_str(), 0) == 0 ? 0 : failure();
}

int PosixFileSystem::list_folder(const std::string& path,
                                 FolderEntrySink& entries) {
  int handle =
      ::openat(root_, host_path(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    entries.take(
        FolderEntry{name, entry->d_type == DT_REG, entry->d_type == DT_LNK});
  }
  ::closedir(folder);
  return 0;
}

bool PosixFileSystem::is_terminal(int handle) { return ::isatty(handle) == 1; }

const char* PosixFileSystem::environment_value(const char* name) {
  return std::getenv(name);
}

int PosixFileSystem::process_id() { return static_cast<int>(::getpid()); }

void PosixFileSystem::pause(int milliseconds) {
  // A stop signal ends the sleep early, as it ends any wait of the run.
  struct timespec wait {};
  wait.tv_sec = milliseconds / 1000;
  wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  ::nanosleep(&wait, nullptr);
}

// EPERM: it runs, under another user.
bool PosixFileSystem::process_is_running(int id) {
  return id <= 0 || ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

int PosixFileSystem::stop_requested() { return g_stop_status; }

std::string PosixFileSystem::machine_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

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
  // A stop signal ends the wait too.
  char key;
  while (::read(kStandardInput, &key, 1) < 0 && errno == EINTR &&
         g_stop_status == 0) {
  }
  if (is_tty) ::tcsetattr(kStandardInput, TCSANOW, &saved);
}

std::string PosixFileSystem::program_path() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return "";
  return std::string(path, static_cast<std::size_t>(length));
}

void* PosixFileSystem::load_module(const std::string& path, const char* entry,
                                   std::string& why) {
#if KORVELD_LOADS_MODULES
  // RTLD_NOW: a module that does not fit this program fails here, not in
  // the middle of a run.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    why = ::dlerror();
    return nullptr;
  }
  void* found = ::dlsym(handle, entry);
  if (found == nullptr) {
    why = path + " has no " + entry;
    ::dlclose(handle);
  }
  return found;
#else
  static_cast<void>(entry);
  why = "this build loads no modules: " + path;
  return nullptr;
#endif
}

}  // namespace korveld

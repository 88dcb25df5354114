/*
 * Stands between the code under test and a file system in memory or on the host, counting calls
 * and making chosen ones fail. On the usual path an override hands its paths to notice(), which
 * may start a named count, then asks injected() whether this call is to fail, and forwards it to
 * target() if not. The plans recorded through the header's functions and the counters in them are
 * the state these steps share. Reads of standard input and writes to standard output and error are
 * served from strings held here, ahead of any counting.
 */
#include "tests/support/fake_file_system.h"

#if defined(_WIN32)
#include "runtime/win32_host_table.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>

#include "runtime/host_file_system.h"

namespace korveld::testing {
namespace {

// The handles the fake stands in for must not be handed out for files.
// (The Win32 host never hands out 0 and 1 for files.)
const std::string& keep_standard_handles_open(const std::string& root) {
#if !defined(_WIN32)
  // POSIX gives a new file the lowest free descriptor. With descriptor 0 closed, a host file could
  // be opened as 0, and read() would then take it for the keyboard.
  for (int handle : {kStandardInput, kStandardOutput}) {
    if (::fcntl(handle, F_GETFD) < 0) {
      int spare = ::open("/dev/null", O_RDWR);
      // The open may itself land on the missing handle, and then it must stay open. Otherwise the
      // spare is copied onto the handle and closed.
      if (spare >= 0 && spare != handle) {
        ::dup2(spare, handle);
        ::close(spare);
      }
    }
  }
#endif
  // Handing the root back lets the call sit in the constructor's initialiser, so the handles are
  // filled before the host file system is made.
  return root;
}

}  // namespace

// Bases are initialised in the order the class declares them, not the order written here, so
// FakeFileSystemFiles must stay the first base for *files to exist when the wrapper takes it.
FakeFileSystem::FakeFileSystem()
    : FakeFileSystemFiles{std::make_unique<MemoryFileSystem>()},
      FileSystemWrapper(*files) {}

FakeFileSystem::FakeFileSystem(const TestFolder& folder)
    : FakeFileSystemFiles{std::make_unique<HostFileSystem>(
          keep_standard_handles_open(folder.path()))},
      FileSystemWrapper(*files) {}

int FakeFileSystem::open_for_reading(const std::string& path) {
  // This must come before injected(), so that the call that names the path counts as number 1 of a
  // plan it starts. The other overrides that take a path keep the same order.
  notice(path);
  if (int error = injected(Call::kOpenForReading)) return error;
  // A handle is noted as open only when the target really gave one; a negative status passes
  // through unrecorded.
  return opened(target().open_for_reading(path));
}

int FakeFileSystem::open_device(const std::string& path, bool for_output) {
  notice(path);
  if (int error = injected(Call::kOpenDevice)) return error;
  return opened(target().open_device(path, for_output));
}

int FakeFileSystem::create_new_file(const std::string& path) {
  notice(path);
  if (int error = injected(Call::kCreateNewFile)) return error;
  return opened(target().create_new_file(path));
}

int FakeFileSystem::open_for_rewriting(const std::string& path) {
  notice(path);
  if (int error = injected(Call::kOpenForRewriting)) return error;
  return opened(target().open_for_rewriting(path));
}

long FakeFileSystem::read(int handle, char* buffer, std::size_t size) {
  if (handle == kStandardInput) return read_keyboard(buffer, size);
  if (int error = injected(Call::kRead)) return error;
  return target().read(handle, buffer, size);
}

long FakeFileSystem::write(int handle, const char* data, std::size_t size) {
  if (handle == kStandardOutput) {
    screen_.append(data, size);
    return static_cast<long>(size);
  }
  if (handle == kStandardError) {
    standard_error_.append(data, size);
    return static_cast<long>(size);
  }
  // Recorded before any fault is looked up, so write_sizes() also lists writes that fail or are
  // cut short, at the size asked for.
  write_sizes_.push_back(size);
  if (int error = injected(Call::kWrite)) return error;
  // injected() has already counted this write, so count() is its own number: store_short(1) before
  // any write stores 1, which the first write matches. The other condition takes the mark left by
  // a named plan and clears it.
  if (short_writes_.count(count(Call::kWrite)) != 0 ||
      std::exchange(short_write_due_, false)) {
    // The division rounds down: of 9 bytes 4 are stored, of 1 byte none.
    return target().write(handle, data, size / 2);
  }
  return target().write(handle, data, size);
}

long FakeFileSystem::read_at(int handle, std::uint64_t offset, char* buffer,
                             std::size_t size) {
  if (int error = injected(Call::kReadAt)) return error;
  return target().read_at(handle, offset, buffer, size);
}

int FakeFileSystem::close(int handle) {
  int error = injected(Call::kClose);
  // The handle goes even when the close reports a failure, as on the host.
  open_handles_.erase(handle);
  // The target is closed even when a failure is injected, or the handle beneath would leak. The
  // injected error takes precedence over the real status.
  int status = target().close(handle);
  return error != 0 ? error : status;
}

int FakeFileSystem::sync_data(int handle) {
  if (int error = injected(Call::kSyncData)) return error;
  return target().sync_data(handle);
}

int FakeFileSystem::sync_folder(const std::string& path) {
  notice(path);
  if (int error = injected(Call::kSyncFolder)) return error;
  return target().sync_folder(path);
}

int FakeFileSystem::describe(int handle, FileInfo& info) {
  if (handle == kStandardInput || handle == kStandardOutput) {
    // A terminal device; input and output on one unless told otherwise.
    info = FileInfo{};
    info.is_character_device = true;
    // On one terminal both handles report file 1. On two, handle 0 reports 1 and handle 1 reports
    // 2, so a comparison of identities tells them apart.
    info.identity.file =
        same_terminal_ ? 1 : static_cast<std::uint64_t>(handle) + 1;
    return 0;
  }
  if (int error = injected(Call::kDescribe)) return error;
  return target().describe(handle, info);
}

int FakeFileSystem::describe_path(const std::string& path, FileInfo& info) {
  notice(path);
  if (int error = injected(Call::kDescribePath)) return error;
  return target().describe_path(path, info);
}

int FakeFileSystem::check_writable(const std::string& path) {
  notice(path);
  if (int error = injected(Call::kCheckWritable)) return error;
  return target().check_writable(path);
}

int FakeFileSystem::copy_attributes(const FileInfo& model, int handle) {
  if (int error = injected(Call::kCopyAttributes)) return error;
  return target().copy_attributes(model, handle);
}

int FakeFileSystem::resolve_link(const std::string& path,
                                 std::string& target_path) {
  notice(path);
  if (int error = injected(Call::kResolveLink)) return error;
  return target().resolve_link(path, target_path);
}

int FakeFileSystem::rename(const std::string& from, const std::string& to) {
  // Either name can start a named count, so a plan may be tied to the old name or to the new one.
  notice(from);
  notice(to);
  if (int error = injected(Call::kRename)) return error;
  return target().rename(from, to);
}

int FakeFileSystem::remove(const std::string& path) {
  notice(path);
  if (int error = counted(plan_of(Call::kRemove))) return error;
  return target().remove(path);
}

int FakeFileSystem::list_folder(const std::string& path,
                                FolderEntrySink& entries) {
  notice(path);
  if (int error = injected(Call::kListFolder)) return error;
  return target().list_folder(path, entries);
}

bool FakeFileSystem::is_terminal(int handle) {
  if (handle == kStandardInput) return input_is_terminal_;
  if (handle == kStandardOutput) return output_is_terminal_;
  return false;
}

int FakeFileSystem::host_failure(int errno_value) const {
#if defined(_WIN32)
  // A table other than the Win32 one, such as the POSIX table of the files in memory, goes with
  // plain negated errno values, even on Windows.
  if (&host_table() != &win32_host_table()) return -errno_value;
  // Several errno values share one Win32 code: EACCES, EPERM and EISDIR all become
  // ERROR_ACCESS_DENIED, so on that host a caller cannot tell them apart.
  switch (errno_value) {
    case ENOENT:
      return -ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return -ERROR_DIRECTORY;
    case EEXIST:
      return -ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
      return -ERROR_FILENAME_EXCED_RANGE;
    case EACCES:
    case EPERM:
    case EISDIR:
      return -ERROR_ACCESS_DENIED;
    case EROFS:
      return -ERROR_WRITE_PROTECT;
    case ETXTBSY:
    case EAGAIN:
    case EBUSY:
      return -ERROR_SHARING_VIOLATION;
    case EMFILE:
    case ENFILE:
      return -ERROR_TOO_MANY_OPEN_FILES;
    case EIO:
      return -ERROR_GEN_FAILURE;
    case ENOSPC:
    case EFBIG:
      return -ERROR_DISK_FULL;
    case EDQUOT:
      return -ERROR_DISK_QUOTA_EXCEEDED;
    case EINTR:
      return -ERROR_OPERATION_ABORTED;
    case ETIMEDOUT:
      return -ERROR_SEM_TIMEOUT;
    case ELOOP:
      return -ERROR_CANT_RESOLVE_FILENAME;
    case ENXIO:
      return -ERROR_ACCESS_DENIED;  // a FIFO without a reader
    default:
      return -ERROR_INVALID_FUNCTION;
  }
#else
  return -errno_value;
#endif
}

int FakeFileSystem::injected(Call call) {
  // All three counters move before any result is looked at, so a failure from one plan does not
  // hold back the numbering of the others. When several are due, the call's own kind wins, then
  // kAnyCall, then the named plans.
  int error = counted(plan_of(call));
  int any_error = counted(plan_of(Call::kAnyCall));
  int named_error = counted_after_naming(call);
  if (error == 0) error = any_error;
  if (error == 0) error = named_error;
  if (error == 0) return 0;
  // The errno is kept as the test gave it, before host_failure() turns it into the host's code, so
  // expectations read the same on each host.
  failed_calls_.emplace_back(call, error);
  return host_failure(error);
}

int FakeFileSystem::counted(Plan& plan) {
  // The call is counted even when it fails. After 2 calls, fail(call, EIO, 2) files the error
  // under number 4, so call 3 works, 4 fails and 5 works; fail_from with the same numbers fails 4
  // and all later ones.
  int number = ++plan.calls;
  if (plan.always != 0) return plan.always;
  if (plan.from != 0 && number >= plan.from) return plan.from_error;
  auto planned = plan.failures.find(number);
  return planned == plan.failures.end() ? 0 : planned->second;
}

void FakeFileSystem::notice(std::string_view path) {
  for (NamedPlan& plan : named_plans_) {
    // The part may match anywhere in the path, folders included. A later match does not restart
    // the count, as calls is left alone.
    if (path.find(plan.part) != std::string_view::npos) plan.counting = true;
  }
}

int FakeFileSystem::counted_after_naming(Call call) {
  int error = 0;
  for (NamedPlan& plan : named_plans_) {
    if (!plan.counting || (plan.call != call && plan.call != Call::kAnyCall)) {
      continue;
    }
    // The test is for equality, so a plan takes effect once: with nth 2, the second counted call
    // is hit and the third is not.
    if (++plan.calls != plan.nth) continue;
    // Error 0 stands for a short write, which is left for write() to carry out. The loop runs on
    // after a hit so that the remaining plans still count this call; the first error found is
    // kept.
    if (plan.error == 0) {
      short_write_due_ = true;
    } else if (error == 0) {
      error = plan.error;
    }
  }
  return error;
}

long FakeFileSystem::read_keyboard(char* buffer, std::size_t size) {
  if (keyboard_at_ == keyboard_.size()) {
    // The break comes only if the program is watching for it; otherwise the end of the typed bytes
    // reads as end of input, 0.
    if (break_after_typing_ && watching_break_) {
      break_requested_ = true;
      return host_failure(EINTR);
    }
    return 0;
  }
  // A read may take part of the typed bytes: with 5 typed and a size of 3, successive reads return
  // 3, 2 and then 0.
  std::size_t count = std::min(size, keyboard_.size() - keyboard_at_);
  keyboard_.copy(buffer, count, keyboard_at_);
  keyboard_at_ += count;
  return static_cast<long>(count);
}

}  // namespace korveld::testing

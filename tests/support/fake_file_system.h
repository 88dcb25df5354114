// A FileSystem for tests and fuzz targets: files in memory or the real host
// rooted at a test folder, with faults that a test injects, calls that it
// counts, and a standard input and output held in memory, so that files,
// the keyboard and the screen can be tested without a disk that fails or a
// terminal. A fault is injected as the nth call of a kind (or of any kind)
// that fails with a chosen errno, counted from now on or from the first
// call that names a file.
#ifndef KORVELD_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_
#define KORVELD_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_

#if defined(_WIN32)
#include "runtime/win32_host_table.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/file_system.h"
#include "runtime/host_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/test_folder.h"

#if !defined(EDQUOT)
// The C run time of Windows has no errno for an exceeded quota; the fake
// hands the Win32 host ERROR_DISK_QUOTA_EXCEEDED for this one.
#define EDQUOT 1133
#endif

namespace korveld::testing {

// The calls that a test can count or make fail.
enum class Call {
  kOpenForReading,
  kOpenDevice,
  kCreateNewFile,
  kOpenForRewriting,
  kRead,   // of a file or device; the keyboard is not counted
  kWrite,  // to a file or device; the screen is not counted
  kClose,
  kSyncData,
  kSyncFolder,
  kDescribe,
  kDescribePath,
  kCheckWritable,
  kCopyAttributes,
  kResolveLink,
  kRename,
  kRemove,
  kListFolder,
  kAnyCall,  // each of the calls above but kRemove, counted together
};

class FakeFileSystem final : public FileSystem {
 public:
  // Files in memory, which memory() adds.
  FakeFileSystem()
      : owned_(std::make_unique<MemoryFileSystem>()), host_(*owned_) {}
  // The real host; relative paths are taken from `folder`.
  explicit FakeFileSystem(const TestFolder& folder)
      : owned_(std::make_unique<HostFileSystem>(
            keep_standard_handles_open(folder.path()))),
        host_(*owned_) {}

  // The files in memory of a FakeFileSystem made without a folder.
  MemoryFileSystem& memory() { return static_cast<MemoryFileSystem&>(host_); }

  // The `nth` call of `call` from now on (1: the next one) fails with
  // -error; the calls before and after it work.
  void fail(Call call, int error, int nth = 1) {
    Plan& plan = plan_of(call);
    plan.failures[plan.calls + nth] = error;
  }
  // Every call of `call` from now on fails with -error.
  void fail_always(Call call, int error) { plan_of(call).always = error; }
  // The `nth` call of `call` from now on and every call after it fail with
  // -error, as on a disk that stops working.
  void fail_from(Call call, int error, int nth = 1) {
    Plan& plan = plan_of(call);
    plan.from = plan.calls + nth;
    plan.from_error = error;
  }
  // The `nth` write from now on stores only half of its bytes (none of a
  // single byte) and reports the shorter count, as a full disk does.
  void store_short(int nth = 1) {
    short_writes_.insert(plan_of(Call::kWrite).calls + nth);
  }
  // The `nth` call of `call`, counted from the first call that names a path
  // holding `part` (that call included), fails with -error; so a test finds
  // a sheet's call by the sheet's file, not by counting the calls before it:
  //   fail_after_naming("B2.tab", Call::kRead, EIO)  B2.tab's first read
  void fail_after_naming(std::string part, Call call, int error, int nth = 1) {
    named_plans_.push_back({std::move(part), call, error, nth});
  }
  // The `nth` write counted as fail_after_naming counts stores only half of
  // its bytes, as store_short's does.
  void store_short_after_naming(std::string part, int nth = 1) {
    named_plans_.push_back({std::move(part), Call::kWrite, 0, nth});
  }

  // The kind of each call made to fail so far, with its errno, in order.
  const std::vector<std::pair<Call, int>>& failed_calls() const {
    return failed_calls_;
  }
  // How often `call` has been made.
  int count(Call call) const {
    return plans_[static_cast<std::size_t>(call)].calls;
  }
  // The size asked for by each write to a file or device, in order.
  const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }
  // Handles opened or created and not closed yet.
  std::size_t open_handles() const { return open_handles_.size(); }

  // Bytes that standard input holds; reading past them is its end.
  void type(std::string_view bytes) { keyboard_.append(bytes); }
  // Ctrl-C is pressed once standard input has no more typed bytes.
  void press_break_after_typing() { break_after_typing_ = true; }
  // Standard input and output at terminals: one terminal for both unless
  // `same_terminal` is false.
  void set_terminals(bool input, bool output, bool same_terminal = true) {
    input_is_terminal_ = input;
    output_is_terminal_ = output;
    same_terminal_ = same_terminal;
  }
  // Everything written to standard output.
  const std::string& screen() const { return screen_; }

  static constexpr int kProcessId = 4242;

  const HostTable& host_table() const override { return host_.host_table(); }

  int open_for_reading(const std::string& path) override {
    notice(path);
    if (int error = injected(Call::kOpenForReading)) return error;
    return opened(host_.open_for_reading(path));
  }
  int open_device(const std::string& path, bool for_output) override {
    notice(path);
    if (int error = injected(Call::kOpenDevice)) return error;
    return opened(host_.open_device(path, for_output));
  }
  int create_new_file(const std::string& path) override {
    notice(path);
    if (int error = injected(Call::kCreateNewFile)) return error;
    return opened(host_.create_new_file(path));
  }

  int open_for_rewriting(const std::string& path) override {
    notice(path);
    if (int error = injected(Call::kOpenForRewriting)) return error;
    return opened(host_.open_for_rewriting(path));
  }

  long read(int handle, char* buffer, std::size_t size) override {
    if (handle == kStandardInput) return read_keyboard(buffer, size);
    if (int error = injected(Call::kRead)) return error;
    return host_.read(handle, buffer, size);
  }
  long write(int handle, const char* data, std::size_t size) override {
    if (handle == kStandardOutput) {
      screen_.append(data, size);
      return static_cast<long>(size);
    }
    write_sizes_.push_back(size);
    if (int error = injected(Call::kWrite)) return error;
    if (short_writes_.count(count(Call::kWrite)) != 0 ||
        std::exchange(short_write_due_, false)) {
      return host_.write(handle, data, size / 2);
    }
    return host_.write(handle, data, size);
  }
  int close(int handle) override {
    int error = injected(Call::kClose);
    // The handle goes even when the close reports a failure, as on the host.
    open_handles_.erase(handle);
    int status = host_.close(handle);
    return error != 0 ? error : status;
  }

  int sync_data(int handle) override {
    if (int error = injected(Call::kSyncData)) return error;
    return host_.sync_data(handle);
  }
  int sync_folder(const std::string& path) override {
    notice(path);
    if (int error = injected(Call::kSyncFolder)) return error;
    return host_.sync_folder(path);
  }

  int describe(int handle, FileInfo& info) override {
    if (handle == kStandardInput || handle == kStandardOutput) {
      // A terminal device; input and output on one unless told otherwise.
      info = FileInfo{};
      info.is_character_device = true;
      info.identity.file =
          same_terminal_ ? 1 : static_cast<std::uint64_t>(handle) + 1;
      return 0;
    }
    if (int error = injected(Call::kDescribe)) return error;
    return host_.describe(handle, info);
  }
  int describe_path(const std::string& path, FileInfo& info) override {
    notice(path);
    if (int error = injected(Call::kDescribePath)) return error;
    return host_.describe_path(path, info);
  }
  int check_writable(const std::string& path) override {
    notice(path);
    if (int error = injected(Call::kCheckWritable)) return error;
    return host_.check_writable(path);
  }
  int copy_attributes(const FileInfo& model, int handle) override {
    if (int error = injected(Call::kCopyAttributes)) return error;
    return host_.copy_attributes(model, handle);
  }
  int resolve_link(const std::string& path, std::string& target) override {
    notice(path);
    if (int error = injected(Call::kResolveLink)) return error;
    return host_.resolve_link(path, target);
  }
  int rename(const std::string& from, const std::string& to) override {
    notice(from);
    notice(to);
    if (int error = injected(Call::kRename)) return error;
    return host_.rename(from, to);
  }
  // Not counted under kAnyCall: a run that fails must still be able to
  // remove its temporary.
  int remove(const std::string& path) override {
    notice(path);
    if (int error = counted(plan_of(Call::kRemove))) return error;
    return host_.remove(path);
  }
  int list_folder(const std::string& path,
                  std::vector<FolderEntry>& entries) override {
    notice(path);
    if (int error = injected(Call::kListFolder)) return error;
    return host_.list_folder(path, entries);
  }

  bool is_terminal(int handle) override {
    if (handle == kStandardInput) return input_is_terminal_;
    if (handle == kStandardOutput) return output_is_terminal_;
    return false;
  }
  const char* environment_value(const char*) override { return nullptr; }
  int process_id() override { return kProcessId; }
  void pause(int) override {}
  bool process_is_running(int id) override {
    return id == kProcessId || host_.process_is_running(id);
  }
  int stop_requested() override { return 0; }
  std::string machine_name() override { return ""; }
  void watch_for_break(bool on) override { watching_break_ = on; }
  bool break_requested() override { return break_requested_; }
  void wait_for_key() override {}

 private:
  struct Plan {
    int calls = 0;
    int always = 0;
    int from = 0;  // the first call number of from_error, 0 for none
    int from_error = 0;
    std::map<int, int> failures;  // call number -> errno
  };
  struct NamedPlan {
    std::string part;  // of the path that starts the count
    Call call;
    int error;  // 0: a short write
    int nth;
    bool counting = false;
    int calls = 0;
  };

  // The handles the fake stands in for must not be handed out for files.
  // (The Win32 host never hands out 0 and 1 for files.)
  static const std::string& keep_standard_handles_open(
      const std::string& root) {
#if !defined(_WIN32)
    for (int handle : {kStandardInput, kStandardOutput}) {
      if (::fcntl(handle, F_GETFD) < 0) {
        int spare = ::open("/dev/null", O_RDWR);
        if (spare >= 0 && spare != handle) {
          ::dup2(spare, handle);
          ::close(spare);
        }
      }
    }
#endif
    return root;
  }

  // Failures are named by their POSIX errno; the Win32 host is handed the
  // error that reports the same condition there, and any errno without one
  // a value that its table does not know. Files in memory report errno.
  int host_failure(int errno_value) const {
#if defined(_WIN32)
    if (&host_.host_table() != &win32_host_table()) return -errno_value;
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

  Plan& plan_of(Call call) { return plans_[static_cast<std::size_t>(call)]; }

  // Counts the call, under its kind and under kAnyCall; the host's failure
  // when it is to fail, else 0.
  int injected(Call call) {
    int error = counted(plan_of(call));
    int any_error = counted(plan_of(Call::kAnyCall));
    int named_error = counted_after_naming(call);
    if (error == 0) error = any_error;
    if (error == 0) error = named_error;
    if (error == 0) return 0;
    failed_calls_.emplace_back(call, error);
    return host_failure(error);
  }
  // The errno the call is to fail with, or 0.
  static int counted(Plan& plan) {
    int number = ++plan.calls;
    if (plan.always != 0) return plan.always;
    if (plan.from != 0 && number >= plan.from) return plan.from_error;
    auto planned = plan.failures.find(number);
    return planned == plan.failures.end() ? 0 : planned->second;
  }

  // Starts the count of every named plan whose part `path` holds.
  void notice(std::string_view path) {
    for (NamedPlan& plan : named_plans_) {
      if (path.find(plan.part) != std::string_view::npos) plan.counting = true;
    }
  }
  // Counts `call` for the named plans counting; the errno it is to fail
  // with, or 0 (a short write due is noted instead).
  int counted_after_naming(Call call) {
    int error = 0;
    for (NamedPlan& plan : named_plans_) {
      if (!plan.counting ||
          (plan.call != call && plan.call != Call::kAnyCall)) {
        continue;
      }
      if (++plan.calls != plan.nth) continue;
      if (plan.error == 0) {
        short_write_due_ = true;
      } else if (error == 0) {
        error = plan.error;
      }
    }
    return error;
  }

  int opened(int handle) {
    if (handle >= 0) open_handles_.insert(handle);
    return handle;
  }

  long read_keyboard(char* buffer, std::size_t size) {
    if (keyboard_at_ == keyboard_.size()) {
      if (break_after_typing_ && watching_break_) {
        break_requested_ = true;
        return host_failure(EINTR);
      }
      return 0;
    }
    std::size_t count = std::min(size, keyboard_.size() - keyboard_at_);
    keyboard_.copy(buffer, count, keyboard_at_);
    keyboard_at_ += count;
    return static_cast<long>(count);
  }

  std::unique_ptr<FileSystem> owned_;
  FileSystem& host_;  // the files, in memory or on the host
  std::array<Plan, static_cast<std::size_t>(Call::kAnyCall) + 1> plans_;
  std::set<int> short_writes_;
  std::vector<NamedPlan> named_plans_;
  bool short_write_due_ = false;
  std::vector<std::pair<Call, int>> failed_calls_;
  std::set<int> open_handles_;
  std::vector<std::size_t> write_sizes_;
  std::string keyboard_;
  std::size_t keyboard_at_ = 0;
  bool break_after_typing_ = false;
  bool watching_break_ = false;
  bool break_requested_ = false;
  bool input_is_terminal_ = false;
  bool output_is_terminal_ = false;
  bool same_terminal_ = true;
  std::string screen_;
};

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_

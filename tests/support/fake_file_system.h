// A FileSystem for tests and fuzz targets: files in memory or the real host
// rooted at a test folder, with faults that a test injects, calls that it
// counts, and a standard input and output held in memory, so that files,
// the keyboard and the screen can be tested without a disk that fails or a
// terminal. A fault is injected as the nth call of a kind (or of any kind)
// that fails with a chosen errno, counted from now on or from the first
// call that names a file.
#ifndef KORVELD_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_
#define KORVELD_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/file_system.h"
#include "runtime/file_system_wrapper.h"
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
  kReadAt,   // a read at an offset, as GDAL reads a scan
  kAnyCall,  // each of the calls above but kRemove, counted together
};

// The file system under the fake, made before the wrapper that hands it
// the calls.
struct FakeFileSystemFiles {
  std::unique_ptr<FileSystem> files;
};

class FakeFileSystem final : private FakeFileSystemFiles,
                             public FileSystemWrapper {
 public:
  // Files in memory, which memory() adds.
  FakeFileSystem();
  // The real host; relative paths are taken from `folder`.
  explicit FakeFileSystem(const TestFolder& folder);

  // The files in memory of a FakeFileSystem made without a folder.
  MemoryFileSystem& memory() { return static_cast<MemoryFileSystem&>(*files); }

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
  // Everything written to standard error.
  const std::string& standard_error() const { return standard_error_; }

  static constexpr int kProcessId = 4242;

  // The calls a test counts or makes fail; the rest go to the files as
  // they are.
  int open_for_reading(const std::string& path) override;
  int open_device(const std::string& path, bool for_output) override;
  int create_new_file(const std::string& path) override;
  int open_for_rewriting(const std::string& path) override;
  long read(int handle, char* buffer, std::size_t size) override;
  long write(int handle, const char* data, std::size_t size) override;
  long read_at(int handle, std::uint64_t offset, char* buffer,
               std::size_t size) override;
  int close(int handle) override;
  int sync_data(int handle) override;
  int sync_folder(const std::string& path) override;
  int describe(int handle, FileInfo& info) override;
  int describe_path(const std::string& path, FileInfo& info) override;
  int check_writable(const std::string& path) override;
  int copy_attributes(const FileInfo& model, int handle) override;
  int resolve_link(const std::string& path, std::string& target) override;
  int rename(const std::string& from, const std::string& to) override;
  // Not counted under kAnyCall: a run that fails must still be able to
  // remove its temporary.
  int remove(const std::string& path) override;
  int list_folder(const std::string& path, FolderEntrySink& entries) override;

  // The console and the process, played by the fake.
  bool is_terminal(int handle) override;
  const char* environment_value(const char*) override { return nullptr; }
  int process_id() override { return kProcessId; }
  void pause(int) override {}
  bool process_is_running(int id) override {
    return id == kProcessId || target().process_is_running(id);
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

  // Failures are named by their POSIX errno; the Win32 host is handed the
  // error that reports the same condition there, and any errno without one
  // a value that its table does not know. Files in memory report errno.
  int host_failure(int errno_value) const;

  Plan& plan_of(Call call) { return plans_[static_cast<std::size_t>(call)]; }

  // Counts the call, under its kind and under kAnyCall; the host's failure
  // when it is to fail, else 0.
  int injected(Call call);
  // The errno the call is to fail with, or 0.
  static int counted(Plan& plan);

  // Starts the count of every named plan whose part `path` holds.
  void notice(std::string_view path);
  // Counts `call` for the named plans counting; the errno it is to fail
  // with, or 0 (a short write due is noted instead).
  int counted_after_naming(Call call);

  int opened(int handle) {
    if (handle >= 0) open_handles_.insert(handle);
    return handle;
  }

  long read_keyboard(char* buffer, std::size_t size);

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
  std::string standard_error_;
};

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_FAKE_FILE_SYSTEM_H_

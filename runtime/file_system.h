// The host system layer: every system call the program makes goes through a
// FileSystem, so tests can point it at a temporary folder or inject faults,
// and each host system supplies one of its own (runtime/host_file_system.h
// picks the one this program is built with).
//
// Paths are host paths relative to the layer's root folder (the current
// folder in the program), with '/' between components. Calls that can fail
// return a negative value on failure: the host's own error value, negated
// (-errno on a POSIX host). Only the host's HostTable says what such a value
// means, so nothing above this layer depends on one host's numbering.
#ifndef KORVELD_RUNTIME_FILE_SYSTEM_H_
#define KORVELD_RUNTIME_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/errors.h"

namespace korveld {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Which file a host file is, whatever name reached it: two names with equal
// identities lead to the same file.
struct FileIdentity {
  std::uint64_t volume = 0;  // the device or volume that holds it
  std::uint64_t file = 0;    // its number on that volume
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && file == other.file;
  }
};

// What a file's replacement keeps of it: the host's own permission bits,
// owner and group, which only the host reads.
struct FileAttributes {
  std::uint32_t permissions = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

struct FileInfo {
  bool is_regular_file = false;
  bool is_directory = false;
  bool is_character_device = false;  // else, if none of these, a FIFO,
                                     // socket or block device
  FileIdentity identity;
  FileAttributes attributes;
  std::uint64_t size = 0;  // of a regular file, in bytes; else 0
};

// An entry of a folder listing, as the host hands it on: its name is valid
// only during the call that takes it.
struct FolderEntry {
  std::string_view name;
  // True when the listing itself says the entry is a regular file; false
  // for anything else and when it does not say.
  bool is_regular_file = false;
  // True when the listing says the entry is a symbolic link.
  bool is_link = false;
};

// Takes a folder's entries one at a time as the host lists them, so that
// a listing goes straight to where it is kept, with no copy of every name
// in between.
class FolderEntrySink {
 public:
  virtual void take(const FolderEntry& entry) = 0;

 protected:
  ~FolderEntrySink() = default;
};

// The few kinds of host failure that the run time acts on beyond reporting
// them; every other failure is kOther.
enum class HostCondition {
  kOther,
  kNotFound,       // no entry of that name
  kNotAFolder,     // a component of the path is not a folder
  kRefused,        // the host refuses the access (permissions)
  kAlreadyExists,  // a file to be created exists
  kNameTooLong,    // a name longer than the host allows
  kTimedOut,       // a device made no progress for the host's fixed wait
  kInterrupted,    // the call gave up because the run is asked to stop
};

// The kinds of operation whose failures map to run-time errors differently.
enum class HostOperation {
  kOpenForInput,   // opening or looking at an existing file
  kCreate,         // creating a new file
  kTransfer,       // reading, writing, closing or renaming a file
  kFolderListing,  // resolving or listing a folder
};

// One host failure value and what it means for each kind of operation.
struct HostFailure {
  int value;  // the host's error value, positive
  HostCondition condition;
  ErrorNumber open_for_input;
  ErrorNumber create;
  ErrorNumber transfer;
  ErrorNumber folder_listing;
};

// A DOS device name ("COM1") and the host path that stands for it.
struct HostDevice {
  std::string_view name;
  const char* path;
};

// What a host's failures mean, and which host paths stand for the DOS
// devices. Each host keeps one, as a table, beside its FileSystem.
struct HostTable {
  const HostFailure* failures;
  std::size_t failure_count;
  // The meaning of any value not in `failures` (its value is unused).
  HostFailure otherwise;
  const HostDevice* devices;
  std::size_t device_count;
  // The longest name of one path component the host can store, in bytes.
  std::size_t longest_name;

  // The run-time error for `failure` (a negated host value) in `operation`.
  //   POSIX: -ENOENT, kOpenForInput -> kFileNotFound
  //          -ENOENT, kCreate       -> kPathNotFound
  ErrorNumber error_number(HostOperation operation, int failure) const;
  // What `failure` is, as far as the run time tells failures apart.
  //   POSIX: -ENOENT -> kNotFound   -EIO -> kOther
  HostCondition condition(int failure) const;
  // The negated host value that reports `condition`; for a layer that
  // reports a failure of its own, such as a name missing from a listing.
  int failure_for(HostCondition condition) const;
  // The host path of the DOS device `name` ("COM1"), or nullptr when this
  // host has none.
  const char* device_path(std::string_view name) const;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // What this layer's failure values mean, and its device paths.
  virtual const HostTable& host_table() const = 0;

  // A handle (>= 0) or a failure. Never waits in the open itself, even
  // for a FIFO that has no writer; describe() then tells what was opened.
  virtual int open_for_reading(const std::string& path) = 0;
  // Opens a device such as a serial port or printer; a handle or a failure.
  // Its reads and writes give up with a kTimedOut failure when the device
  // makes no progress for the host's fixed wait.
  virtual int open_device(const std::string& path, bool for_output) = 0;
  // Creates a file that must not exist yet, write-only; a handle or a
  // failure.
  virtual int create_new_file(const std::string& path) = 0;
  // Opens an existing file write-only and cuts it to empty; a handle or a
  // failure. For a file that must be rewritten where it is.
  virtual int open_for_rewriting(const std::string& path) = 0;

  // Bytes moved (0 at the end of the data) or a failure. A read or write
  // that waits (a terminal, a pipe) gives up when the run is asked to stop:
  // with a kInterrupted failure, or the count of the bytes it wrote.
  virtual long read(int handle, char* buffer, std::size_t size) = 0;
  virtual long write(int handle, const char* data, std::size_t size) = 0;
  // Reads up to `size` bytes from byte `offset` of the regular file behind
  // `handle`, leaving the position that read() moves where it is; bytes
  // read (0 at or past the end) or a failure. For a library that reads a
  // file out of order, as GDAL reads a scan.
  virtual long read_at(int handle, std::uint64_t offset, char* buffer,
                       std::size_t size) = 0;
  virtual int close(int handle) = 0;
  // Makes the data written through `handle` durable on its storage; 0 or a
  // failure.
  virtual int sync_data(int handle) = 0;
  // Makes the entries of folder `path` ("" is the root folder) durable, so
  // that a rename in it survives a power loss; 0 or a failure.
  virtual int sync_folder(const std::string& path) = 0;

  // 0 or a failure.
  virtual int describe(int handle, FileInfo& info) = 0;
  virtual int describe_path(const std::string& path, FileInfo& info) = 0;
  // 0 when the existing file at `path` may be written, else a failure.
  virtual int check_writable(const std::string& path) = 0;
  // Gives the new file behind `handle` the attributes of `model`: its
  // permission bits, and its owner and group as far as the process may set
  // them. Asks the host nothing when the new file has them already.
  // 0 or a failure.
  virtual int copy_attributes(const FileInfo& model, int handle) = 0;
  // The path that a symbolic link at `path` finally leads to, following
  // links in turn, relative to the root unless absolute; `path` itself when
  // it is no link. The target need not exist. 0 or a failure.
  //   "A1.TFW" -> "A1.TFW"   link "A1.TFW" to "../out/A1.TFW" -> same
  virtual int resolve_link(const std::string& path, std::string& target) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
  // Hands the entries of a folder ("" is the root folder), without "."
  // and "..", to `entries`; 0 or a failure, after which the entries handed
  // on so far are not the whole folder.
  virtual int list_folder(const std::string& path,
                          FolderEntrySink& entries) = 0;

  virtual bool is_terminal(int handle) = 0;
  // The value of an environment variable, or nullptr.
  virtual const char* environment_value(const char* name) = 0;
  virtual int process_id() = 0;
  // The name of this machine, so that temporaries of runs on other machines
  // sharing a folder are told apart; "" when it has none.
  virtual std::string machine_name() = 0;
  // False only when no process with this id runs on this machine.
  virtual bool process_is_running(int id) = 0;
  // Waits about `milliseconds`, or less when the run is asked to stop.
  virtual void pause(int milliseconds) = 0;
  // 0, or the exit status to end the run with once the host asked it to
  // stop (128 + the signal's number for SIGTERM, SIGHUP and SIGQUIT on a
  // POSIX host).
  virtual int stop_requested() = 0;

  // While watched, Ctrl-C interrupts a read of the keyboard instead of
  // ending the process, and break_requested() turns true. Unwatched, Ctrl-C
  // is ignored.
  virtual void watch_for_break(bool on) = 0;
  virtual bool break_requested() = 0;
  // Empties the keyboard buffer, then waits for one key, without echo.
  virtual void wait_for_key() = 0;

  // The host path of the running program's file, or "" when the host
  // cannot say.
  virtual std::string program_path() = 0;
  // Loads the program module at host path `path` for the rest of the
  // process and returns its entry point `entry`; nullptr, with the host's
  // reason in `why`, when it cannot be loaded or has no such entry.
  virtual void* load_module(const std::string& path, const char* entry,
                            std::string& why) = 0;
};

// Writes `message` on standard error, the one way the program tells what
// the screen cannot show; a failure of that write has nowhere left to go.
inline void tell_standard_error(FileSystem& file_system,
                                std::string_view message) {
  file_system.write(kStandardError, message.data(), message.size());
}

// Throws StopRequest when the host has asked the run to stop; checked
// before every wait for data and at every open, so that a stop ends the run
// within one sheet.
inline void stop_if_requested(FileSystem& file_system) {
  if (int status = file_system.stop_requested()) throw StopRequest{status};
}

// Lists a folder through `take`, called with each entry:
//   list_folder_with(files, "maps/", [&](const FolderEntry& entry) {...});
template <class Take>
int list_folder_with(FileSystem& file_system, const std::string& path,
                     Take take) {
  class Sink final : public FolderEntrySink {
   public:
    explicit Sink(Take& take) : take_(take) {}
    void take(const FolderEntry& entry) override { take_(entry); }

   private:
    Take& take_;
  };
  Sink sink(take);
  return file_system.list_folder(path, sink);
}

}  // namespace korveld

#endif  // KORVELD_RUNTIME_FILE_SYSTEM_H_

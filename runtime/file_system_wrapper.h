// A FileSystem that hands every call to another one, as leveldb's
// EnvWrapper does, so that a layer over a file system (a test's fake that
// injects faults, counts calls or plays the console) overrides only the
// calls it changes.
#ifndef KORVELD_RUNTIME_FILE_SYSTEM_WRAPPER_H_
#define KORVELD_RUNTIME_FILE_SYSTEM_WRAPPER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/file_system.h"

namespace korveld {

// Passes each overridden call on as it came: one call on target_ with the same arguments, and its
// result returned unchanged. A derived class replaces the methods it wants to change and reaches
// the wrapped file system through target(). Calls that the wrapped object makes on itself stay
// inside it and do not come back to such an override. A virtual method that has a default body in
// FileSystem needs a forwarder here as well, or the layer would run that default instead of the
// target's version.
class FileSystemWrapper : public FileSystem {
 public:
  // Hands every call to `target`, which must outlive the wrapper.
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  FileSystem& target() const { return target_; }

  // Statuses that pass through are the target's own, so they have to be read with the target's
  // table. A layer that makes up a failure takes its number from this table too.
  const HostTable& host_table() const override { return target_.host_table(); }
  int open_for_reading(const std::string& path) override {
    return target_.open_for_reading(path);
  }
  int open_device(const std::string& path, bool for_output) override {
    return target_.open_device(path, for_output);
  }
  int create_new_file(const std::string& path) override {
    return target_.create_new_file(path);
  }
  int open_for_rewriting(const std::string& path) override {
    return target_.open_for_rewriting(path);
  }
  // Handles are the target's. A layer that hands out handles of its own has to override each
  // method that takes one, or they would reach a target that never opened them.
  long read(int handle, char* buffer, std::size_t size) override {
    return target_.read(handle, buffer, size);
  }
  long write(int handle, const char* data, std::size_t size) override {
    return target_.write(handle, data, size);
  }
  long read_at(int handle, std::uint64_t offset, char* buffer,
               std::size_t size) override {
    return target_.read_at(handle, offset, buffer, size);
  }
  int close(int handle) override { return target_.close(handle); }
  int sync_data(int handle) override { return target_.sync_data(handle); }
  int sync_folder(const std::string& path) override {
    return target_.sync_folder(path);
  }
  int describe(int handle, FileInfo& info) override {
    return target_.describe(handle, info);
  }
  int describe_path(const std::string& path, FileInfo& info) override {
    return target_.describe_path(path, info);
  }
  int check_writable(const std::string& path) override {
    return target_.check_writable(path);
  }
  int copy_attributes(const FileInfo& model, int handle) override {
    return target_.copy_attributes(model, handle);
  }
  // The parameter `target` hides the method target() in this body, so the call has to go through
  // target_.
  int resolve_link(const std::string& path, std::string& target) override {
    return target_.resolve_link(path, target);
  }
  int rename(const std::string& from, const std::string& to) override {
    return target_.rename(from, to);
  }
  int remove(const std::string& path) override { return target_.remove(path); }
  // The caller's sink goes straight to the target. A layer that hides or adds entries has to pass
  // a sink of its own.
  int list_folder(const std::string& path, FolderEntrySink& entries) override {
    return target_.list_folder(path, entries);
  }
  bool is_terminal(int handle) override { return target_.is_terminal(handle); }
  const char* environment_value(const char* name) override {
    return target_.environment_value(name);
  }
  int process_id() override { return target_.process_id(); }
  std::string machine_name() override { return target_.machine_name(); }
  bool process_is_running(int id) override {
    return target_.process_is_running(id);
  }
  void pause(int milliseconds) override { target_.pause(milliseconds); }
  int stop_requested() override { return target_.stop_requested(); }
  void watch_for_break(bool on) override { target_.watch_for_break(on); }
  bool break_requested() override { return target_.break_requested(); }
  void wait_for_key() override { target_.wait_for_key(); }
  std::string program_path() override { return target_.program_path(); }
  void* load_module(const std::string& path, const char* entry,
                    std::string& why) override {
    return target_.load_module(path, entry, why);
  }

 private:
  // Not owned. Being a reference, it is fixed at construction: a copy of the wrapper shares the
  // target, and wrappers cannot be assigned.
  FileSystem& target_;
};

}  // namespace korveld

#endif  // KORVELD_RUNTIME_FILE_SYSTEM_WRAPPER_H_

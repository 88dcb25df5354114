// Temporary folders for tests, and running the built program in one.
#ifndef KORVELD_TESTS_SUPPORT_TEST_FOLDER_H_
#define KORVELD_TESTS_SUPPORT_TEST_FOLDER_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::testing {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string path_of(std::string_view name) const;

  // Writes `bytes` to `name` (parent folders must exist).
  void write(std::string_view name, std::string_view bytes) const;
  void make_folder(std::string_view name) const;
  // The bytes of `name`, or nothing when it cannot be read.
  std::optional<std::string> read(std::string_view name) const;
  bool exists(std::string_view name) const;
  bool is_folder(std::string_view name) const;
  // A FIFO, socket or device, whose reading could wait for ever.
  bool is_special(std::string_view name) const;
  // Names in the folder, sorted, without "." and "..".
  std::vector<std::string> entries(std::string_view folder = "") const;

 private:
  std::string path_;
};

// Every file and folder in `folder` below `below`, at any depth, with its
// bytes: a folder as "NAME/" with none, a file that cannot be read as
// "<unreadable>", a FIFO, socket or device, never read, as "<special>".
inline std::map<std::string, std::string> files_in(
    const TestFolder& folder, const std::string& below = "") {
  std::map<std::string, std::string> files;
  for (const std::string& entry : folder.entries(below)) {
    std::string name = below + entry;
    if (folder.is_folder(name)) {
      files[name + "/"] = "";
      files.merge(files_in(folder, name + "/"));
    } else if (folder.is_special(name)) {
      files[name] = "<special>";
    } else {
      files[name] = folder.read(name).value_or("<unreadable>");
    }
  }
  return files;
}

struct RunResult {
  std::string screen;  // everything written to standard output
  std::string errors;  // everything written to standard error
  int status = -1;     // the exit status, or -1 when killed by a signal
};

// Runs `program` with `arguments` in `folder`, standard input read from
// `typed` (not a terminal), and returns its output and exit status.
// `environment` entries ("NAME=value") are added to a minimal environment.
RunResult run_program(const std::string& program, const TestFolder& folder,
                      std::string_view typed,
                      const std::vector<std::string>& arguments = {},
                      const std::vector<std::string>& environment = {});

}  // namespace korveld::testing

#endif  // KORVELD_TESTS_SUPPORT_TEST_FOLDER_H_

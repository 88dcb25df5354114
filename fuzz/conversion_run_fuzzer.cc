// A whole run of the conversion over a folder made from the input, held in
// memory. However the run ends, no handle stays open, no temporary file is
// left, no file that was there goes missing, and every file the run wrote
// is a complete world file.
//
// Input: the bytes of shift.txt, then any number of sections, each a line
// "@@ NAME" followed by the bytes of that file up to the line end before
// the next section:
//   @@ list.txt        the list the typed answer names
//   @@ A1.tab          any other file; "maps/A1.tab" puts it in a folder
//   @@ maps/           an empty folder
//   @@ KYBD:           what the keyboard yields
//   @@ !COUNT ERRNO    the COUNT-th file operation fails with ERRNO
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/conversion.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file_system.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"

namespace korveld::fuzzing {
namespace {

constexpr std::string_view kSectionStart = "@@ ";
constexpr std::string_view kTemporaryMark = ".korveld-";
const std::string kTypedAnswer = "list.txt";

void add_section(MemoryFileSystem& file_system, const std::string& name,
                 std::string bytes) {
  if (name == "KYBD:") {
    file_system.set_keyboard(std::move(bytes));
  } else if (!name.empty() && name[0] == '!') {
    char* rest = nullptr;
    long count = std::strtol(name.c_str() + 1, &rest, 10);
    long error = std::strtol(rest, nullptr, 10);
    if (count > 0 && error > 0 && error < 4096) {
      file_system.fail_operation(count, static_cast<int>(error));
    }
  } else if (name.find(kTemporaryMark) == std::string::npos) {
    // Names such as temporary files would confuse the checks below.
    if (!name.empty() && name.back() == '/') {
      file_system.add_folder(name);
    } else {
      file_system.add_file(name, std::move(bytes));
    }
  }
}

void build_folder(std::string_view input, MemoryFileSystem& file_system) {
  std::string name = "shift.txt";
  std::size_t at = 0;
  if (input.substr(0, kSectionStart.size()) != kSectionStart) {
    std::size_t next = input.find(std::string("\n").append(kSectionStart));
    std::size_t end = next == std::string_view::npos ? input.size() : next;
    add_section(file_system, name, std::string(input.substr(0, end)));
    at = next == std::string_view::npos ? input.size() : next + 1;
  }
  while (at < input.size()) {
    std::size_t name_start = at + kSectionStart.size();
    std::size_t name_end = input.find('\n', name_start);
    if (name_end == std::string_view::npos) name_end = input.size();
    name = std::string(input.substr(name_start, name_end - name_start));
    std::size_t body = name_end < input.size() ? name_end + 1 : name_end;
    std::size_t next =
        input.find(std::string("\n").append(kSectionStart), name_end);
    std::size_t end = next == std::string_view::npos ? input.size() : next;
    if (end < body) end = body;
    add_section(file_system, name, std::string(input.substr(body, end - body)));
    at = next == std::string_view::npos ? input.size() : next + 1;
  }
}

bool is_complete_world_file(const std::string& bytes) {
  constexpr std::string_view kEnd = "\x1A\r\n";
  return bytes.size() >= kEnd.size() &&
         std::string_view(bytes).substr(bytes.size() - kEnd.size()) == kEnd;
}

void check_folder(const std::map<std::string, std::string>& before,
                  const std::map<std::string, std::string>& after) {
  for (const auto& [path, bytes] : before) {
    require(after.count(path) > 0, "no file that was there goes missing");
  }
  for (const auto& [path, bytes] : after) {
    require(path.find(kTemporaryMark) == std::string::npos,
            "no temporary file is left");
    auto earlier = before.find(path);
    if (earlier != before.end() && earlier->second == bytes) continue;
    require(is_complete_world_file(bytes),
            "every file written is a complete world file");
  }
}

void run(std::string_view input) {
  MemoryFileSystem file_system;
  build_folder(input, file_system);
  const std::map<std::string, std::string> before = file_system.files();
  {
    Console console(file_system);
    auto channels = std::make_unique<Channels>(file_system, console);
    try {
      run_conversion(*channels, &kTypedAnswer);
      channels->close_all_channels(RunEnd::kNormal);
    } catch (const RuntimeError& error) {
      require(error_text(error.number()) != "Unprintable error",
              "a run ends with a known error");
      channels->close_all_channels(RunEnd::kFailed);
    }
  }
  require(file_system.open_handles() == 0, "no handle stays open");
  check_folder(before, file_system.files());
}

}  // namespace
}  // namespace korveld::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  korveld::fuzzing::run(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

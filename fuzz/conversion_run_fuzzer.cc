// A whole run of the conversion over a folder made from the input, held in
// memory. However the run ends, no handle stays open, no temporary file is
// left, no file that was there goes missing, and every file the run wrote
// is a complete world file (unless a refused temporary made the run rewrite
// an existing file in place, which is not atomic). A check of the batch
// runs with every output on and writes no other file; each output it
// writes is valid for its reader (strict JSON, well-formed SVG, a CSV with
// as many fields on every line), and every figure on its screen prints as
// a number.
//
// Input: the bytes of shift.txt, then any number of sections, each a line
// "@@ NAME" followed by the bytes of that file up to the line end before
// the next section:
//   @@ list.txt        the list the typed answer names
//   @@ A1.tab          any other file; "maps/A1.tab" puts it in a folder
//   @@ maps/           an empty folder
//   @@ KYBD:           what the keyboard yields
//   @@ !COUNT CHOICE   the COUNT-th file operation fails, with the
//                      CHOICE-th of the host errors below (modulo their
//                      number)
//   @@ --keep-going    the conversion goes on after a failed sheet
//   @@ --check         the batch is checked instead of converted
//   @@ --csv           with --check, the report is CSV instead of JSON
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/run.h"
#include "conversion/conversion.h"
#include "fuzz/fuzz_check.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/output_checks.h"
#include "tests/support/temporary_names.h"
#include "tests/support/transcript.h"

namespace korveld::fuzzing {
namespace {

constexpr std::string_view kSectionStart = "@@ ";
const std::string kTypedAnswer = "list.txt";

// The errors a file operation can meet on the host.
constexpr int kHostErrors[] = {
    ENOENT, ENOTDIR, EACCES, EPERM,  EISDIR, EROFS,   ENOSPC, EDQUOT,
    EFBIG,  EIO,     EMFILE, ENFILE, EEXIST, ETXTBSY, EBUSY,  EAGAIN,
};
constexpr unsigned long kHostErrorCount = sizeof kHostErrors / sizeof(int);

using testing::Call;
using testing::FakeFileSystem;

// The check's outputs, all of them on.
const std::string kJsonReport = "r.json";
const std::string kCsvReport = "r.csv";
const std::string kFootprints = "f.geojson";
const std::string kOverview = "o.svg";

// True for the check's outputs, and for every name that the rules of file
// names could take for one of them (another letter case, a short form):
// the stems r, f and o.
bool is_output(const std::string& path) {
  std::size_t stem = path.find('.');
  return stem == 1 && std::string("rRfFoO").find(path[0]) != std::string::npos;
}

void add_section(FakeFileSystem& file_system, RunRequest& request,
                 const std::string& name, std::string bytes) {
  if (name == "--keep-going") {
    request.keep_going = true;
  } else if (name == "--check") {
    request.check = true;
  } else if (name == "--csv") {
    request.check_settings.report_format = ReportFormat::kCsv;
  } else if (name == "KYBD:") {
    file_system.type(bytes);
  } else if (!name.empty() && name[0] == '!') {
    char* rest = nullptr;
    long count = std::strtol(name.c_str() + 1, &rest, 10);
    auto choice = static_cast<unsigned long>(std::strtol(rest, nullptr, 10));
    if (count > 0) {
      file_system.fail(Call::kAnyCall, kHostErrors[choice % kHostErrorCount],
                       static_cast<int>(count));
    }
  } else if (!testing::is_temporary_name(name) && !is_output(name)) {
    // Names such as temporary files or the check's outputs would confuse
    // the checks below.
    if (!name.empty() && name.back() == '/') {
      file_system.memory().add_folder(name);
    } else {
      file_system.memory().add_file(name, std::move(bytes));
    }
  }
}

// The input read as if it began with "@@ shift.txt", cut at each "\n@@ ".
void build_folder(std::string_view input, FakeFileSystem& file_system,
                  RunRequest& request) {
  const std::string text = "@@ shift.txt\n" + std::string(input);
  constexpr std::string_view kSectionBreak = "\n@@ ";
  for (std::size_t at = kSectionStart.size(); at <= text.size();) {
    std::size_t next = text.find(kSectionBreak, at);
    if (next == std::string::npos) next = text.size();
    std::string_view section = std::string_view(text).substr(at, next - at);
    std::size_t name_end = section.find('\n');
    std::string bytes;
    if (name_end != std::string_view::npos) {
      bytes = std::string(section.substr(name_end + 1));
    }
    add_section(file_system, request, std::string(section.substr(0, name_end)),
                std::move(bytes));
    at = next + kSectionBreak.size();
  }
}

bool is_complete_world_file(const std::string& bytes) {
  using testing::kWorldFileEnd;
  return bytes.size() >= kWorldFileEnd.size() &&
         std::string_view(bytes).substr(bytes.size() - kWorldFileEnd.size()) ==
             kWorldFileEnd;
}

// True when a temporary was refused, so that an existing world file was
// rewritten in place, which is not atomic: a run that fails after it leaves
// that file cut short.
bool rewrote_in_place(const FakeFileSystem& file_system) {
  for (const auto& [call, error] : file_system.failed_calls()) {
    if (call == Call::kCreateNewFile && (error == EACCES || error == EPERM)) {
      return true;
    }
  }
  return false;
}

void check_folder(const std::map<std::string, std::string>& before,
                  const std::map<std::string, std::string>& after,
                  bool in_place) {
  for (const auto& [path, bytes] : before) {
    require(after.count(path) > 0, "no file that was there goes missing");
  }
  for (const auto& [path, bytes] : after) {
    require(!testing::is_temporary_name(path), "no temporary file is left");
    auto earlier = before.find(path);
    if (earlier != before.end() && (earlier->second == bytes || in_place)) {
      continue;
    }
    require(is_complete_world_file(bytes),
            "every file written is a complete world file");
  }
}

void ask_for_every_output(CheckSettings& settings) {
  settings.report =
      settings.report_format == ReportFormat::kCsv ? kCsvReport : kJsonReport;
  settings.footprints = kFootprints;
  settings.epsg_code = "31467";
  settings.overview = kOverview;
}

// Each output the check wrote holds what its reader accepts.
void check_outputs(const std::map<std::string, std::string>& files) {
  using testing::csv_fault;
  using testing::geojson_fault;
  using testing::json_report_fault;
  using testing::svg_fault;
  for (const auto& [path, bytes] : files) {
    if (path == kJsonReport) {
      require(json_report_fault(bytes).empty(), "the JSON report is valid");
    } else if (path == kCsvReport) {
      require(csv_fault(bytes).empty(),
              "the CSV report has as many fields on every line");
    } else if (path == kFootprints) {
      require(geojson_fault(bytes).empty(), "the footprints are valid");
    } else if (path == kOverview) {
      require(svg_fault(bytes).empty(), "the overview is well-formed SVG");
    }
  }
}

// The files apart from the check's outputs.
std::map<std::string, std::string> without_outputs(
    std::map<std::string, std::string> files) {
  for (auto at = files.begin(); at != files.end();) {
    at = is_output(at->first) ? files.erase(at) : std::next(at);
  }
  return files;
}

void run(std::string_view input) {
  FakeFileSystem file_system;
  RunRequest request;
  request.list_name = kTypedAnswer;
  request.check_settings.report_format = ReportFormat::kJson;
  build_folder(input, file_system, request);
  if (request.check) {
    request.keep_going = false;
    ask_for_every_output(request.check_settings);
  }
  const std::map<std::string, std::string> before =
      file_system.memory().files();
  {
    Console console(file_system);
    Channels channels(file_system, console);
    const int status = run_to_the_end(channels, console, request);
    require(status != kLowLevelFaultStatus && status != kBreakStatus,
            "a run ends normally or with a run-time error");
    // A check, or a conversion that keeps going, ends with 1 when a sheet
    // failed (or was flagged).
    bool tally = (request.check || request.keep_going) && status == 1;
    require(status == 0 || tally || error_text(status) != "Unprintable error",
            "a run ends with a known error");
  }
  require(file_system.open_handles() == 0, "no handle stays open");
  const std::map<std::string, std::string> after = file_system.memory().files();
  if (!request.check) {
    check_folder(before, after, rewrote_in_place(file_system));
    return;
  }
  check_folder(without_outputs(before), without_outputs(after), false);
  require(without_outputs(after) == without_outputs(before),
          "a check writes no file but its outputs");
  check_outputs(after);
  require(testing::check_screen_fault(file_system.screen()).empty(),
          "every figure on the check's screen is a number");
}

}  // namespace
}  // namespace korveld::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  korveld::fuzzing::run(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

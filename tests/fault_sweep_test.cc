// Every call of the file-system seam failed in turn: for n = 1, 2, ... the
// nth call of a run fails, until a run makes fewer than n calls; then the
// same with every call from the nth on failing, and with any two calls.
// The calls include GDAL's, which reads the scans of a check with --crs
// through the seam. Whatever fails, the run ends with success or a
// numbered error, closes every handle, leaves no temporary file, and leaves
// every world file, report and sidecar either as it was or complete.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/gis_parts.h"
#include "app/run.h"
#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/registration_line.h"
#include "tests/support/temporary_names.h"
#include "tests/support/test_folder.h"
#include "tests/support/tiny_tiff.h"

namespace korveld::testing {
namespace {

using Files = std::map<std::string, std::string>;

enum class Mode { kConversion, kKeepGoing, kCheck };

// A run of the batch; the folder is in memory, or a real one on the host.
struct SweepCase {
  const char* name;
  Mode mode;
  bool replacing;  // every output exists before the run
  bool on_host;
  bool synced = false;  // as with --sync
  bool fit = false;     // as with --fit
  bool crs = false;     // as with --crs in a build with GDAL: sidecars
  // FIFOs beside the scans, with names GDAL looks for (on the host only,
  // which has FIFOs): neither korveld nor GDAL may wait on them.
  bool fifos = false;
  bool series = false;  // with --crs: --mosaic m.vrt --index i.geojson
};

// The FIFOs of a case with `fifos`; one named METADATA.DIM is beside
// every scan of the folder.
const char* const kFifosBesideScans[] = {
    "METADATA.DIM", "A1.tif.aux.xml", "A1.tif.ovr", "B2.tif.msk",
    "B2.aux",       "C3.wld",         "C3.IMD",     "summary.txt"};

void PrintTo(const SweepCase& test, std::ostream* out) { *out << test.name; }

// D4 is checked only, and flagged: a typo puts its point 4 90 m east.
const char* const kSheets[] = {"A1", "B2", "C3", "D4"};
// Where the sweep gives up: far above the calls a run of four sheets makes.
constexpr int kMostCalls = 2000;

std::size_t sheet_count(const SweepCase& test) {
  return test.mode == Mode::kCheck ? 4 : 3;
}

// The batch: a shift list that moves A1, a list of the sheets, and their
// registration tables.
Files batch_inputs(const SweepCase& test) {
  Files files = {
      {"shift.txt", "A1,10.5,-20.25\r\n"},
      // Lines ended as Linux tools and as DOS end them, mixed.
      {"list.txt", "A1\nB2\r\nC3\n"},
      {"A1.tab", sheet_registration(3456.789, 5678.901) + "\r\n"},
      {"B2.tab", sheet_registration(1234.5, 2345.25) + "\r\n"},
      {"C3.tab", sheet_registration(4567.125, 5432.5) + "\r\n"},
  };
  if (test.crs) {
    // A check opens each scan with GDAL, through the run's file system.
    for (const char* sheet : {"A1", "B2", "C3"}) {
      files[std::string(sheet) + ".tif"] = tiny_tiff(40, 30);
    }
  }
  if (test.mode == Mode::kCheck) {
    files["list.txt"] += "D4\r\n";
    files["D4.tab"] = with_slice(sheet_registration(2345.5, 3456.75), 4,
                                 Slice::kX, "2346.590") +
                      "\r\n";
  }
  return files;
}

// The files a run of `test` writes: the world files of a conversion, or
// the report, footprints and overview of a check and the points of its
// flagged sheet.
std::vector<std::string> outputs_of(const SweepCase& test) {
  if (test.mode == Mode::kCheck) {
    return {test.replacing ? "report.json" : "report.csv", "batch.geojson",
            "batch.svg", "D4.points"};
  }
  if (test.series) {
    return {"A1.TFW",         "B2.TFW",         "C3.TFW",   "A1.tif.aux.xml",
            "B2.tif.aux.xml", "C3.tif.aux.xml", "A1.vrt",   "B2.vrt",
            "C3.vrt",         "m.vrt",          "i.geojson"};
  }
  if (test.crs) {
    return {"A1.TFW",         "B2.TFW",         "C3.TFW",
            "A1.tif.aux.xml", "B2.tif.aux.xml", "C3.tif.aux.xml"};
  }
  return {"A1.TFW", "B2.TFW", "C3.TFW"};
}

// The one output per batch of a check, written at its end; the rest are
// the sheets' own.
bool is_batch_output(const std::string& name) {
  return name.rfind("report.", 0) == 0 || name.rfind("batch.", 0) == 0 ||
         name == "m.vrt" || name == "i.geojson";
}

// The folder before the run: the inputs, and, when replacing, an earlier
// version of every output; an earlier sidecar holds metadata, which its
// rewrite keeps.
Files folder_before(const SweepCase& test) {
  Files files = batch_inputs(test);
  if (test.replacing) {
    for (const std::string& output : outputs_of(test)) {
      files[output] = "earlier " + output + "\r\n";
    }
    for (auto& [name, bytes] : files) {
      if (name.size() > 8 && name.substr(name.size() - 8) == ".aux.xml") {
        bytes = "<PAMDataset>\n  <Metadata>\n    <MDI key=\"by\">" + name +
                "</MDI>\n  </Metadata>\n</PAMDataset>\n";
      }
    }
  }
  return files;
}

// The descriptors this process holds; -1 where the host cannot tell.
int open_descriptors() {
#if defined(__linux__)
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
#else
  return -1;
#endif
}

struct Outcome {
  int status = -1;
  std::string screen;
  Files files;
  std::size_t open_handles = 0;
  std::size_t failed_calls = 0;
  int reads_at = 0;          // GDAL's reads of the scans
  int descriptors_left = 0;  // of the whole process
};

// How a sweep's fault lasts.
enum class Fault { kOneCall, kEveryCallFromThenOn, kTwoCalls };

// The calls of a run that fail, by their number among all calls, with
// -error.
struct FailedCalls {
  std::vector<int> once;  // each of these calls
  int from = 0;           // this call and every later one; 0: none
  int error = 0;
};

// Runs `test` with the calls `failing` failing.
Outcome run(const SweepCase& test, const FailedCalls& failing = {}) {
  std::unique_ptr<TestFolder> folder;
  std::unique_ptr<FakeFileSystem> files;
  if (test.on_host) {
    folder = std::make_unique<TestFolder>();
    for (const auto& [name, bytes] : folder_before(test)) {
      folder->write(name, bytes);
    }
#if !defined(_WIN32)
    if (test.fifos) {
      for (const char* name : kFifosBesideScans) {
        if (::mkfifo(folder->path_of(name).c_str(), 0600) != 0) {
          ADD_FAILURE() << "no FIFO " << name;
        }
      }
    }
#endif
    files = std::make_unique<FakeFileSystem>(*folder);
  } else {
    files = std::make_unique<FakeFileSystem>();
    for (const auto& [name, bytes] : folder_before(test)) {
      files->memory().add_file(name, bytes);
    }
  }
  for (int call : failing.once)
    files->fail(Call::kAnyCall, failing.error, call);
  if (failing.from > 0) {
    files->fail_from(Call::kAnyCall, failing.error, failing.from);
  }
  RunRequest request;
  request.list_name = "list.txt";
  request.keep_going = test.mode == Mode::kKeepGoing;
  request.check = test.mode == Mode::kCheck;
  request.rules.fit = test.fit;
  if (test.crs && !take_gis_crs(*files, "EPSG:31467", request)) {
    ADD_FAILURE() << "GDAL knows no EPSG:31467";
  }
  if (test.series) {
    request.mosaic = "m.vrt";
    request.index = "i.geojson";
  }
  if (request.check) {
    std::vector<std::string> outputs = outputs_of(test);
    CheckSettings& settings = request.check_settings;
    settings.report = outputs[0];
    settings.report_format =
        test.replacing ? ReportFormat::kJson : ReportFormat::kCsv;
    settings.footprints = outputs[1];
    settings.epsg_code = "31467";
    settings.overview = outputs[2];
    settings.points = true;
  }
  Outcome outcome;
  const int descriptors = open_descriptors();
  {
    Console console(*files);
    Channels channels(*files, console,
                      test.synced ? Durability::kSynced : Durability::kDefault);
    outcome.status = run_to_the_end(channels, console, request);
  }
  outcome.descriptors_left = open_descriptors() - descriptors;
  outcome.screen = files->screen();
  outcome.open_handles = files->open_handles();
  outcome.failed_calls = files->failed_calls().size();
  outcome.reads_at = files->count(Call::kReadAt);
  outcome.files = test.on_host ? files_in(*folder) : files->memory().files();
  return outcome;
}

bool parses_as_json(const std::string& text) {
  return nlohmann::json::accept(text);
}

// Whether `bytes` is a whole report, footprints or overview of the batch,
// as far as its format tells: the last of them can be cut short only where
// its format shows it.
bool is_complete_output(const std::string& name, const std::string& bytes,
                        std::size_t sheets) {
  if (name == "report.csv") {
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos;
         at += 2) {
      ++lines;
    }
    return lines == sheets + 1 && bytes.size() >= 2 &&
           bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
  }
  if (name == "report.json") {
    return parses_as_json(bytes) &&
           nlohmann::json::parse(bytes).size() == sheets;
  }
  if (name == "batch.geojson") {
    return parses_as_json(bytes) &&
           nlohmann::json::parse(bytes)["type"] == "FeatureCollection";
  }
  if (name == "i.geojson") {  // a sheet that failed has no feature
    return parses_as_json(bytes) &&
           nlohmann::json::parse(bytes)["features"].size() <= sheets;
  }
  if (name == "m.vrt") {
    std::string_view end = "</VRTDataset>\n";
    return bytes.size() > end.size() &&
           bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
  }
  if (name == "batch.svg") {
    std::string_view end = "</svg>\n";
    return bytes.size() > end.size() &&
           bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
  }
  return false;
}

// The sheets that the screen shows, in order: a conversion's echo of each
// name, or a check's line per sheet.
std::vector<std::string> shown_sheets(const std::string& screen) {
  std::vector<std::string> shown;
  for (const char* sheet : kSheets) {
    std::string echo = std::string("\r\n") + sheet + "\r\n";
    std::string line = std::string("\r\n") + sheet + "  ";
    if (screen.find(echo) != std::string::npos ||
        screen.find(line) != std::string::npos) {
      shown.emplace_back(sheet);
    }
  }
  return shown;
}

// The sheets that a keep-going summary lists as failed: the first word of
// each line after "failed:".
std::vector<std::string> failed_sheets(const std::string& screen) {
  std::vector<std::string> failed;
  std::size_t at = screen.find("failed:\r\n");
  if (at == std::string::npos) return failed;
  at += 9;
  while (screen.compare(at, 2, "  ") == 0) {
    std::size_t end = screen.find_first_of(" \r", at + 2);
    failed.push_back(screen.substr(at + 2, end - at - 2));
    at = screen.find("\r\n", at);
    if (at == std::string::npos) break;
    at += 2;
  }
  return failed;
}

// The errors each call fails with in turn: in memory, one for each kind
// of failure that the run time tells apart (HostCondition) and the full
// disk; on the host, where a run costs more (most under Wine), a device
// error only.
// A sidecar is rewritten with what it held; one that the host reports
// missing is taken as missing and made anew, which is right for a host
// that tells the truth, so the sidecars' runs are not told a file is gone.
std::vector<int> failures_for(const SweepCase& test) {
  if (test.on_host) return {EIO};
  if (test.crs) {
    return {EIO,    ENOTDIR,      EACCES,    EEXIST,
            ENOSPC, ENAMETOOLONG, ETIMEDOUT, EINTR};
  }
  return {EIO,    ENOENT,       ENOTDIR,   EACCES, EEXIST,
          ENOSPC, ENAMETOOLONG, ETIMEDOUT, EINTR};
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    if (test_.crs && !kHasGisParts) {
      GTEST_SKIP() << "sidecars are written by a build with GDAL";
    }
    before_ = folder_before(test_);
    faultless_ = run(test_);
    // A check flags D4; everything else converts or is ok.
    ASSERT_EQ(faultless_.status, test_.mode == Mode::kCheck ? 1 : 0)
        << faultless_.screen;
    for (const std::string& output : outputs_of(test_)) {
      ASSERT_TRUE(faultless_.files.count(output)) << output;
    }
    // GDAL's reads of the scans are calls of the seam, which the sweep
    // fails in turn as every other.
    if (test_.crs && test_.mode == Mode::kCheck) {
      ASSERT_GT(faultless_.reads_at, 0);
    }
  }

  // Runs the batch with call n failing, for n = 1, 2, ... until a run
  // makes fewer than n calls, with each error of the case. With two
  // calls, call m fails too, for each m after n until a run makes fewer
  // than m calls.
  void sweep(Fault fault) {
    std::vector<int> errors = failures_for(test_);
    if (fault == Fault::kTwoCalls) errors = {EIO};
    for (int error_value : errors) {
      int fail_at = 1;
      for (; fail_at <= kMostCalls; ++fail_at) {
        FailedCalls failing;
        failing.error = error_value;
        if (fault == Fault::kEveryCallFromThenOn) {
          failing.from = fail_at;
        } else {
          failing.once = {fail_at};
        }
        if (!run_and_expect_clean_end(failing)) break;
        if (HasFatalFailure()) return;
        if (fault != Fault::kTwoCalls) continue;
        for (int second = fail_at + 1; second <= kMostCalls; ++second) {
          failing.once = {fail_at, second};
          if (!run_and_expect_clean_end(failing)) break;
          if (HasFatalFailure()) return;
        }
      }
      EXPECT_LE(fail_at, kMostCalls) << "the runs end";
    }
  }

  // Runs the batch with `failing` and checks its end; false when no call
  // failed, or fewer than were to, because the run made fewer calls.
  bool run_and_expect_clean_end(const FailedCalls& failing) {
    const Outcome outcome = run(test_, failing);
    std::string where = "calls";
    for (int call : failing.once) where += " " + std::to_string(call);
    if (failing.from > 0) where += " " + std::to_string(failing.from) + " on";
    where += " failing with errno " + std::to_string(failing.error) + ":\n" +
             outcome.screen;
    if (outcome.failed_calls == 0) {
      // The run made fewer calls: it is the faultless one.
      EXPECT_EQ(outcome.status, faultless_.status) << where;
      EXPECT_EQ(outcome.files, faultless_.files) << where;
      return false;
    }
    expect_clean_end(outcome, where);
    return failing.from > 0 || outcome.failed_calls == failing.once.size();
  }

  // The promises of a run that met a fault.
  void expect_clean_end(const Outcome& outcome, const std::string& where) {
    EXPECT_EQ(outcome.open_handles, 0u) << "no handle open after " << where;
    EXPECT_EQ(outcome.descriptors_left, 0) << "after " << where;

    // The status: success, a sheet that failed, or a numbered error.
    bool tally = test_.mode != Mode::kConversion && outcome.status == 1;
    EXPECT_TRUE(outcome.status == 0 || tally ||
                (outcome.status != kLowLevelFaultStatus &&
                 outcome.status != kBreakStatus &&
                 error_text(outcome.status) != "Unprintable error"))
        << "status " << outcome.status << " after " << where;

    for (const auto& [name, bytes] : outcome.files) {
      EXPECT_FALSE(is_temporary_name(name)) << name << " left after " << where;
    }
    for (const auto& [name, bytes] : before_) {
      auto after = outcome.files.find(name);
      ASSERT_NE(after, outcome.files.end()) << name << " lost after " << where;
      bool is_input = batch_inputs(test_).count(name) > 0;
      if (is_input) {
        EXPECT_EQ(after->second, bytes) << name << ", " << where;
      }
    }
    for (const auto& [name, bytes] : outcome.files) {
      if (before_.count(name) && before_.at(name) == bytes) continue;
      ASSERT_TRUE(faultless_.files.count(name))
          << name << " is no file of the run, after " << where;
      if (is_batch_output(name)) {
        EXPECT_TRUE(is_complete_output(name, bytes, sheet_count(test_)))
            << name << " incomplete after " << where << "\n"
            << bytes;
      } else {
        EXPECT_EQ(bytes, faultless_.files.at(name))
            << name << " incomplete after " << where;
      }
    }
    // An error ends the run with its report.
    bool ended_by_error = outcome.status != 0 && !tally;
    if (ended_by_error) {
      EXPECT_NE(
          outcome.screen.find("\r\n" + std::string(error_text(outcome.status)) +
                              " in module "),
          std::string::npos)
          << "the report of error " << outcome.status << " after " << where;
    }
    // Every sheet done before the fault has its world file: in a
    // conversion each sheet before the last one shown, and with
    // --keep-going every sheet not listed as failed.
    std::vector<std::string> done;
    std::vector<std::string> shown = shown_sheets(outcome.screen);
    if (test_.mode == Mode::kConversion && !shown.empty()) {
      done.assign(shown.begin(), shown.end() - 1);
    } else if (test_.mode == Mode::kKeepGoing && !ended_by_error) {
      std::vector<std::string> failed = failed_sheets(outcome.screen);
      EXPECT_EQ(failed.empty(), outcome.status == 0) << where;
      for (const std::string& sheet : shown) {
        if (std::find(failed.begin(), failed.end(), sheet) == failed.end()) {
          done.push_back(sheet);
        }
      }
    }
    for (const std::string& sheet : done) {
      const std::string world_file = sheet + ".TFW";
      auto written = outcome.files.find(world_file);
      ASSERT_NE(written, outcome.files.end()) << world_file << ", " << where;
      EXPECT_EQ(written->second, faultless_.files.at(world_file))
          << world_file << " of a sheet done, after " << where;
    }
    // A check that ends by itself has written every file it was asked
    // for.
    if (test_.mode == Mode::kCheck && !ended_by_error) {
      EXPECT_EQ(shown.size(), sheet_count(test_)) << where;
      for (const std::string& output : outputs_of(test_)) {
        if (!is_batch_output(output)) continue;
        auto written = outcome.files.find(output);
        ASSERT_NE(written, outcome.files.end()) << output << ", " << where;
        EXPECT_TRUE(
            is_complete_output(output, written->second, sheet_count(test_)))
            << output << " incomplete after " << where;
        if (before_.count(output)) {
          EXPECT_NE(written->second, before_.at(output))
              << output << " not written after " << where;
        }
      }
    }
    // A run that reports success, or ends as the faultless one does, has
    // done all of its work.
    if (outcome.status == 0 || (outcome.status == faultless_.status &&
                                outcome.screen == faultless_.screen)) {
      EXPECT_EQ(outcome.files, faultless_.files) << "success after " << where;
      EXPECT_EQ(outcome.screen, faultless_.screen) << "success after " << where;
    }
  }

  const SweepCase& test_ = GetParam();
  Files before_;
  Outcome faultless_;
};

TEST_P(FaultSweep, EveryFailedCallEndsTheRunCleanly) { sweep(Fault::kOneCall); }

// A disk that stops working: the failing call and every call after it,
// the closes and syncs of the ending too, fail.
TEST_P(FaultSweep, ADiskThatStopsAtAnyCallEndsTheRunCleanly) {
  sweep(Fault::kEveryCallFromThenOn);
}

// A second fault after the first: in the first one's clean-up, or in a
// later sheet of a run that goes on.
class FaultSweepOfTwoCalls : public FaultSweep {};

TEST_P(FaultSweepOfTwoCalls, AnyTwoFailedCallsEndTheRunCleanly) {
  sweep(Fault::kTwoCalls);
}

const SweepCase kCases[] = {
    {"ConversionCreating", Mode::kConversion, false, false},
    {"ConversionReplacing", Mode::kConversion, true, false},
    {"KeepGoingCreating", Mode::kKeepGoing, false, false},
    {"KeepGoingReplacing", Mode::kKeepGoing, true, false},
    {"CheckCreating", Mode::kCheck, false, false},
    {"CheckReplacing", Mode::kCheck, true, false},
    {"ConversionReplacingOnTheHost", Mode::kConversion, true, true},
    {"KeepGoingCreatingOnTheHost", Mode::kKeepGoing, false, true},
    {"CheckReplacingOnTheHost", Mode::kCheck, true, true},
    {"KeepGoingReplacingSynced", Mode::kKeepGoing, true, false, true},
    {"ConversionCreatingSyncedOnTheHost", Mode::kConversion, false, true, true},
    {"FitConversionReplacing", Mode::kConversion, true, false, false, true},
    {"FitKeepGoingCreating", Mode::kKeepGoing, false, false, false, true},
    {"FitCheckReplacing", Mode::kCheck, true, false, false, true},
    {"CrsConversionReplacing", Mode::kConversion, true, false, false, false,
     true},
    {"CrsKeepGoingCreating", Mode::kKeepGoing, false, false, false, false,
     true},
    {"CrsCheckReplacing", Mode::kCheck, true, false, false, false, true},
    {"CrsCheckCreatingOnTheHostBesideFifos", Mode::kCheck, false, true, false,
     false, true, true},
    {"SeriesKeepGoingReplacing", Mode::kKeepGoing, true, false, false, true,
     true, false, true},
};

// The cases swept for two calls: files in memory, and of the checks, whose
// runs cost the most, the one that creates its outputs.
std::vector<SweepCase> two_call_cases() {
  std::vector<SweepCase> cases;
  for (const SweepCase& test : kCases) {
    bool costly = (test.mode == Mode::kCheck && test.replacing) || test.series;
    if (!test.on_host && !costly) cases.push_back(test);
  }
  return cases;
}

std::string case_name(const ::testing::TestParamInfo<SweepCase>& instance) {
  return instance.param.name;
}

INSTANTIATE_TEST_SUITE_P(Batches, FaultSweep, ::testing::ValuesIn(kCases),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Batches, FaultSweepOfTwoCalls,
                         ::testing::ValuesIn(two_call_cases()), case_name);

}  // namespace
}  // namespace korveld::testing

// Compares Extended with the x87 (long double) on PAIRS operand pairs, bit
// for bit: widening, sum, difference, product, quotient, each rounded to a
// float, the faults and the comparisons. The pairs are spread evenly over
// the families of tests/extended_real_check.cc in chunks; chunk n uses the
// seed n, so a run is repeatable.
//
//   extended_real_full_check [PAIRS] [--threads N] [--family F]
//     default 1e11 pairs, at most 8 threads, all families (F: 0 to 11, just
//     that one)
//   extended_real_full_check --golden FILE PER_FAMILY
//
// Prints progress to stderr, and at the end the pairs checked per family,
// the mismatches with the first few of them, and the time taken. Exits with
// 1 when any differ. --golden writes PER_FAMILY pairs of every family with
// the x87's results, one line each, for tests/extended_real_golden_test.cc.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/extended_real_check.h"

namespace {

using namespace korveld::extended_check;

constexpr std::uint64_t kChunk = std::uint64_t{1} << 16;
constexpr std::size_t kMismatchesShown = 10;
// Golden pairs come from seeds apart from those of the full run.
constexpr std::uint64_t kGoldenSeed = std::uint64_t{1} << 48;

class FullCheck {
 public:
  FullCheck(std::uint64_t pairs, int only_family)
      : chunks_((pairs + kChunk - 1) / kChunk), only_family_(only_family) {}

  void run_worker() {
    for (;;) {
      const std::uint64_t chunk = next_chunk_.fetch_add(1);
      if (chunk >= chunks_) break;
      const int family = only_family_ >= 0
                             ? only_family_
                             : static_cast<int>(chunk % kFamilyCount);
      std::string first_mismatch;
      const std::uint64_t mismatches =
          check_pairs(family, chunk, kChunk, &first_mismatch);
      if (mismatches != 0) record(chunk, mismatches, first_mismatch);
      checked_[family] += kChunk;
      done_ += 1;
    }
  }

  void report_progress_until_done(std::chrono::steady_clock::time_point start) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_.wait_for(lock, std::chrono::seconds(60),
                               [this] { return done_ == chunks_; })) {
      const double seconds = std::chrono::duration<double>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
      std::fprintf(
          stderr, "%6.2f%%: %llu pairs, %llu mismatches, %.0f s\n",
          100.0 * static_cast<double>(done_) / static_cast<double>(chunks_),
          static_cast<unsigned long long>(done_) * kChunk,
          static_cast<unsigned long long>(mismatch_count_.load()), seconds);
    }
  }

  void notify_finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.notify_all();
  }

  std::uint64_t checked(int family) const { return checked_[family]; }
  std::uint64_t mismatch_count() const { return mismatch_count_; }
  std::vector<std::string> first_mismatches() {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_mismatches_;
  }

 private:
  void record(std::uint64_t chunk, std::uint64_t mismatches,
              const std::string& first) {
    mismatch_count_ += mismatches;
    std::lock_guard<std::mutex> lock(mutex_);
    if (first_mismatches_.size() < kMismatchesShown) {
      first_mismatches_.push_back("chunk " + std::to_string(chunk) + ": " +
                                  first);
    }
  }

  const std::uint64_t chunks_;
  const int only_family_;
  std::atomic<std::uint64_t> next_chunk_{0};
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> checked_[64] = {};
  std::atomic<std::uint64_t> mismatch_count_{0};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<std::string> first_mismatches_;
};

int write_golden(const char* path, long per_family) {
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    std::perror(path);
    return 2;
  }
  std::fprintf(file,
               "# Extended against the x87: family a b, then widen a, widen b,"
               " a+b, a-b, a*b, a/b, comparisons\n");
  for (int family = 0; family < kFamilyCount; ++family) {
    Random random(kGoldenSeed + static_cast<std::uint64_t>(family));
    for (long i = 0; i < per_family; ++i) {
      Operand a;
      Operand b;
      kFamilies[family].make(random, a, b);
      std::fprintf(file, "%d %s %s %s\n", family, operand_text(a).c_str(),
                   operand_text(b).c_str(),
                   results_text(x87_results(a, b)).c_str());
    }
  }
  return std::fclose(file) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  set_x87_extended_precision();
  if (argc == 4 && std::strcmp(argv[1], "--golden") == 0) {
    return write_golden(argv[2], std::atol(argv[3]));
  }
  std::uint64_t pairs = 100'000'000'000;
  int only_family = -1;
  unsigned thread_count =
      std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      thread_count = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (std::strcmp(argv[i], "--family") == 0 && i + 1 < argc) {
      only_family = std::clamp(std::atoi(argv[++i]), 0, kFamilyCount - 1);
    } else {
      pairs = static_cast<std::uint64_t>(std::strtod(argv[i], nullptr));
    }
  }

  const auto start = std::chrono::steady_clock::now();
  std::fprintf(
      stderr, "checking %llu operand pairs in %d families on %u threads\n",
      static_cast<unsigned long long>(pairs), kFamilyCount, thread_count);
  FullCheck check(pairs, only_family);
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < thread_count; ++i) {
    workers.emplace_back([&check] {
      check.run_worker();
      check.notify_finished();
    });
  }
  check.report_progress_until_done(start);
  for (auto& worker : workers) worker.join();

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  std::uint64_t total = 0;
  for (int family = 0; family < kFamilyCount; ++family) {
    std::printf("%-32s %15llu pairs\n", kFamilies[family].name,
                static_cast<unsigned long long>(check.checked(family)));
    total += check.checked(family);
  }
  std::printf(
      "checked %llu pairs, each: widening, +, -, *, / with their floats,"
      " and the comparisons: %llu mismatches, %.1f s on %u threads\n",
      static_cast<unsigned long long>(total),
      static_cast<unsigned long long>(check.mismatch_count()), seconds,
      thread_count);
  for (const auto& mismatch : check.first_mismatches()) {
    std::printf("  %s\n", mismatch.c_str());
  }
  return check.mismatch_count() == 0 ? 0 : 1;
}

// Compares real_text, its text and its flag of a whole number, with the slow
// reference for every finite Single, on all cores. Prints progress to stderr
// and, at the end, the number of differences with the first few of them and the
// time taken. Exits with 1 when any differ.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/number_text.h"
#include "tests/real_text_reference.h"

namespace {

// One more than 32 bits can hold, so patterns are counted in 64 bits; a 32-bit counter would wrap
// to 0 and never reach the end.
constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
// Must divide kPatterns: the 4096 chunks then end exactly at 2^32, and done_ meets the value that
// the progress loop compares for equality.
constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
constexpr std::size_t kDifferencesShown = 10;

struct Difference {
  std::uint32_t bits;
  std::string actual;
  std::string expected;
};

// Workers draw chunks from a shared counter while one thread reports progress. The totals are
// atomic; the list of differences is guarded by mutex_.
class FullCheck {
 public:
  void run_worker() {
    for (;;) {
      // Each chunk number goes to one worker only. Number 4096 gives 2^32, which ends the loop.
      const std::uint64_t first = next_chunk_.fetch_add(1) * kChunk;
      if (first >= kPatterns) break;
      std::uint64_t finite = 0;
      for (std::uint64_t pattern = first; pattern < first + kChunk; ++pattern) {
        const auto bits = static_cast<std::uint32_t>(pattern);
        // Leaves out 2^24 patterns, 2^23 for each sign, so a full run checks 4278190080 Singles.
        if (((bits >> 23) & 0xFF) == 0xFF) continue;  // infinity or NaN
        float value;
        std::memcpy(&value, &bits, sizeof value);
        ++finite;
        const std::string expected = korveld::reference_real_text(value);
        const auto actual = korveld::real_text(value);
        // The flag of a whole number in fixed form: no point, no exponent.
        const bool expected_whole =
            expected.find_first_of(".E") == std::string::npos;
        if (actual.view() != expected || actual.whole != expected_whole) {
          std::string shown(actual.view());
          if (actual.whole != expected_whole) shown += " (wrong whole flag)";
          record({bits, shown, expected});
        }
      }
      // Added before done_, so checked_ is complete once done_ reaches kPatterns. Counting in a
      // local first spares an atomic step per pattern.
      checked_ += finite;
      done_ += kChunk;
    }
  }

  void report_progress_until_done(std::chrono::steady_clock::time_point start) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Wakes after ten seconds to print a line, or as soon as a notification finds all patterns
    // done.
    while (!finished_.wait_for(lock, std::chrono::seconds(10),
                               [this] { return done_ == kPatterns; })) {
      const double seconds = std::chrono::duration<double>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
      std::fprintf(
          stderr, "%5.1f%% of the patterns, %llu differences, %.0f s\n",
          100.0 * static_cast<double>(done_) / kPatterns,
          static_cast<unsigned long long>(difference_count_.load()), seconds);
    }
  }

  void notify_finished() {
    // done_ changes without the lock. Taking it here keeps the notification from falling between
    // the waiter's test and its sleep, where it would be lost and the end noticed only at the next
    // timeout.
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.notify_all();
  }

  std::uint64_t checked() const { return checked_; }
  std::uint64_t difference_count() const { return difference_count_; }
  std::vector<Difference> first_differences() {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_differences_;
  }

 private:
  // Keeps the differences of the lowest patterns.
  void record(Difference difference) {
    // Counts differences that the list drops, too.
    ++difference_count_;
    std::lock_guard<std::mutex> lock(mutex_);
    first_differences_.push_back(std::move(difference));
    // Chunks run side by side, so differences arrive in no fixed order. Sorting and dropping the
    // highest beyond ten keeps the same ones whatever the timing.
    std::sort(first_differences_.begin(), first_differences_.end(),
              [](const Difference& a, const Difference& b) {
                return a.bits < b.bits;
              });
    if (first_differences_.size() > kDifferencesShown)
      first_differences_.pop_back();
  }

  std::atomic<std::uint64_t> next_chunk_{0};
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> checked_{0};
  std::atomic<std::uint64_t> difference_count_{0};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<Difference> first_differences_;
};

}  // namespace

int main() {
  const auto start = std::chrono::steady_clock::now();
  // hardware_concurrency may return 0 when the number is not known; one worker is then started.
  const unsigned thread_count =
      std::max(1u, std::thread::hardware_concurrency());
  std::fprintf(stderr, "checking every finite Single on %u threads\n",
               thread_count);

  FullCheck check;
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < thread_count; ++i) {
    workers.emplace_back([&check] {
      check.run_worker();
      // Each worker notifies when no chunk is left for it. Others may still be busy, but the one
      // that completes done_ notifies after doing so.
      check.notify_finished();
    });
  }
  check.report_progress_until_done(start);
  // Still needed after the report returns: a worker may be inside notify_finished, and destroying
  // a joinable thread ends the program.
  for (auto& worker : workers) worker.join();

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  std::printf(
      "checked %llu finite Singles: %llu differences, %.1f s on %u threads\n",
      static_cast<unsigned long long>(check.checked()),
      static_cast<unsigned long long>(check.difference_count()), seconds,
      thread_count);
  for (const auto& difference : check.first_differences()) {
    std::printf("  pattern %08X: real_text \"%s\", reference \"%s\"\n",
                difference.bits, difference.actual.c_str(),
                difference.expected.c_str());
  }
  return check.difference_count() == 0 ? 0 : 1;
}

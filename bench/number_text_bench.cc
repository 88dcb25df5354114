// Speed of the number texts, and a count of heap allocations per call (the
// "allocations" counter; it should read 0).
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include "runtime/number_text.h"
#include "runtime/text_to_number.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// The blocks come from malloc above, which GCC cannot see once it inlines
// these into a caller of the standard operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

// Counts the allocations made while the timed loop runs.
class AllocationCounter {
 public:
  explicit AllocationCounter(benchmark::State& state)
      : state_(state), before_(allocations.load()) {}
  ~AllocationCounter() {
    state_.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before_),
                           benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  long long before_;
};

// Values of the kinds a world file holds, and the far ends of the range;
// 16 of them, so that the next one is picked with a mask.
const std::array<float, 16> kValues = {
    2.5f,       -2.5f,       0.25f,  3456789.0f, 5678901.0f, 1234.5678f,
    0.0001234f, 12345678.0f, 1e-45f, 3.4e38f,    123456.25f, -0.333333f,
    1e-20f,     7.5e15f,     1e20f,  42.0f,
};

void BM_RealText(benchmark::State& state) {
  std::size_t i = 0;
  AllocationCounter counter(state);
  for (auto _ : state) {
    const float value = kValues[i++ & 15];
    benchmark::DoNotOptimize(value);
    auto text = korveld::real_text(value);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_RealText);

void BM_RealTextOf(benchmark::State& state) {
  const float value = kValues[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(korveld::real_text(value).view()));
  AllocationCounter counter(state);
  // The value is read through a pointer the compiler must assume changed:
  // a float passed to DoNotOptimize itself can reach the call garbled.
  const float* source = &value;
  for (auto _ : state) {
    benchmark::DoNotOptimize(source);
    auto text = korveld::real_text(*source);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_RealTextOf)->DenseRange(0, static_cast<int>(kValues.size()) - 1);

// Slices as a registration line holds them.
const std::vector<std::string_view> kSlices = {
    "  3456.789", "    1234", "5678.90123", "   -12.5", "", "  0.0001",
};

void BM_TextToNumber(benchmark::State& state) {
  std::size_t i = 0;
  AllocationCounter counter(state);
  for (auto _ : state) {
    std::string_view slice = kSlices[i++ % kSlices.size()];
    benchmark::DoNotOptimize(slice);
    benchmark::DoNotOptimize(korveld::text_to_number(slice));
  }
}
BENCHMARK(BM_TextToNumber);

void BM_TextToNumberOf(benchmark::State& state) {
  const std::string_view slice =
      kSlices[static_cast<std::size_t>(state.range(0))];
  state.SetLabel("\"" + std::string(slice) + "\"");
  AllocationCounter counter(state);
  for (auto _ : state) {
    std::string_view s = slice;
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(korveld::text_to_number(s));
  }
}
BENCHMARK(BM_TextToNumberOf)
    ->DenseRange(0, static_cast<int>(kSlices.size()) - 1);

}  // namespace

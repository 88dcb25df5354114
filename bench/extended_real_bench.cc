// Speed of the extended arithmetic: each operation of Extended, and one
// sheet's arithmetic (compute_georeference: two differences and a quotient
// per pixel size, two sums, five stores). Extended runs on the x87 where
// KORVELD_EXTENDED_ON_X87 says so; the "Integer" rows time the integer
// forms, which run everywhere else, and the "X87" rows the bare x87
// operation where long double is the x87 format.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "conversion/conversion.h"
#include "runtime/extended_real.h"

namespace korveld {
namespace {

// Operands of the sizes a conversion meets: coordinates in metres and
// pixel positions, as Singles.
constexpr std::size_t kOperands = 64;
std::array<Single, kOperands> operands() {
  std::array<Single, kOperands> values;
  for (std::size_t i = 0; i < kOperands; ++i) {
    values[i] = static_cast<Single>(3456789 + 977 * i) /
                static_cast<Single>(1 + (i % 7));
  }
  return values;
}
const std::array<Single, kOperands> kValues = operands();

template <typename Operation>
void run(benchmark::State& state, Operation operation) {
  std::size_t i = 0;
  for (auto _ : state) {
    const Single a = kValues[i % kOperands];
    const Single b = kValues[(i + 1) % kOperands];
    benchmark::DoNotOptimize(operation(a, b));
    ++i;
  }
}

void BM_ExtendedAdd(benchmark::State& state) {
  run(state, [](Single a, Single b) { return Extended{a} + b; });
}
void BM_ExtendedMultiply(benchmark::State& state) {
  run(state, [](Single a, Single b) { return Extended{a} * b; });
}
void BM_ExtendedDivide(benchmark::State& state) {
  run(state, [](Single a, Single b) { return Extended{a} / b; });
}
void BM_ExtendedStore(benchmark::State& state) {
  run(state,
      [](Single a, Single b) { return round_to_float(Extended{a} / b); });
}
BENCHMARK(BM_ExtendedAdd);
BENCHMARK(BM_ExtendedMultiply);
BENCHMARK(BM_ExtendedDivide);
BENCHMARK(BM_ExtendedStore);

Extended integer_quotient(Single a, Single b) {
  Extended quotient;
  integer_arithmetic::divide(integer_arithmetic::widen(a),
                             integer_arithmetic::widen(b), quotient);
  return quotient;
}
void BM_IntegerAdd(benchmark::State& state) {
  run(state, [](Single a, Single b) {
    Extended sum;
    integer_arithmetic::add(integer_arithmetic::widen(a),
                            integer_arithmetic::widen(b), sum);
    return sum;
  });
}
void BM_IntegerDivide(benchmark::State& state) { run(state, integer_quotient); }
void BM_IntegerStore(benchmark::State& state) {
  run(state, [](Single a, Single b) {
    float stored = 0;
    integer_arithmetic::round_to_float(integer_quotient(a, b), stored);
    return stored;
  });
}
BENCHMARK(BM_IntegerAdd);
BENCHMARK(BM_IntegerDivide);
BENCHMARK(BM_IntegerStore);

void BM_SheetArithmetic(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const Single x = kValues[i % kOperands];
    const Single px = kValues[(i + 3) % kOperands] / 1000;
    const std::array<ControlPoint, 4> points = {{
        {x, x + 1000, px, px + 7},
        {x, x, px + 1, px + 4000},
        {x + 1000, x + 1000, px + 4000, px + 2},
        {},
    }};
    benchmark::DoNotOptimize(compute_georeference(points, {12.5f, -7.25f}));
    ++i;
  }
}
BENCHMARK(BM_SheetArithmetic);

#if defined(__x86_64__) && __LDBL_MANT_DIG__ == 64
void BM_X87Divide(benchmark::State& state) {
  run(state,
      [](Single a, Single b) { return static_cast<long double>(a) / b; });
}
void BM_X87Store(benchmark::State& state) {
  run(state, [](Single a, Single b) {
    return static_cast<float>(static_cast<long double>(a) / b);
  });
}
BENCHMARK(BM_X87Divide);
BENCHMARK(BM_X87Store);
#endif

}  // namespace
}  // namespace korveld

BENCHMARK_MAIN();

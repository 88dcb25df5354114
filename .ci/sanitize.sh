#!/usr/bin/env bash
# The whole test suite, end-to-end tests included, built and run under
# AddressSanitizer and UndefinedBehaviorSanitizer, with every warning an
# error (KORVELD_WERROR). Any report fails the run.
#   .ci/sanitize.sh [BUILD_DIR]     (default: build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-asan}"
jobs="${JOBS:-$(nproc)}"

# intercept_tls_get_addr=0: the leak checker of GCC 12 takes a library's
# thread-local block that happens to start 16 bytes into a page for a block
# with a header in front of it, reads a size and a start out of the heap, and
# crashes scanning them at exit (seen with GDAL loaded). Without the
# interception it scans no dynamically loaded library's thread-locals and
# every other range as before.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVELD_SANITIZE=ON -DKORVELD_WERROR=ON -DKORVELD_BENCHMARKS=OFF -DKORVELD_FUZZERS=OFF
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" -j"$jobs" --output-on-failure

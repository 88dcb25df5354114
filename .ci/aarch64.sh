#!/usr/bin/env bash
# The whole test suite, end-to-end tests included, cross-built for 64-bit
# ARM Linux with Debian's aarch64 g++ and run under qemu-user.
#   .ci/aarch64.sh [BUILD_DIR]     (default: build-aarch64)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-aarch64}"
jobs="${JOBS:-$(nproc)}"

if ! command -v aarch64-linux-gnu-g++ >/dev/null ||
   ! command -v qemu-aarch64 >/dev/null ||
   [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y g++-aarch64-linux-gnu qemu-user googletest
fi

cmake -S . -B "$build" --toolchain cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKORVELD_BENCHMARKS=OFF -DKORVELD_FUZZERS=OFF
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" -j"$jobs" --output-on-failure

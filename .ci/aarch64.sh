#!/usr/bin/env bash
# The whole test suite, end-to-end tests included, cross-built for 64-bit
# ARM Linux with Debian's aarch64 g++ and run under qemu-user.
#   .ci/aarch64.sh [BUILD_DIR]     (default: build-aarch64)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-aarch64}"
jobs="${JOBS:-$(nproc)}"

# The cross compiler, the emulator, GoogleTest's sources, and the target's
# own GMP and zlib for the tests (Debian's arm64 packages, installed beside
# the build machine's own).
if ! command -v aarch64-linux-gnu-g++ >/dev/null ||
   ! command -v qemu-aarch64 >/dev/null ||
   [ ! -f /usr/src/googletest/CMakeLists.txt ] ||
   [ ! -f /usr/include/nlohmann/json.hpp ] ||
   [ ! -f /usr/lib/aarch64-linux-gnu/libgmpxx.a ] ||
   [ ! -f /usr/lib/aarch64-linux-gnu/libz.a ]; then
  dpkg --add-architecture arm64
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y g++-aarch64-linux-gnu \
    qemu-user googletest nlohmann-json3-dev libgmp-dev:arm64 zlib1g-dev:arm64
fi

cmake -S . -B "$build" --toolchain cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKORVELD_BENCHMARKS=OFF -DKORVELD_FUZZERS=OFF
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" -j"$jobs" --output-on-failure

#!/usr/bin/env bash
# The whole test suite, end-to-end tests included, cross-built for Windows
# x86-64 with MinGW-w64 (statically linked) and run under Wine.
#   .ci/windows.sh [BUILD_DIR]     (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-windows}"
jobs="${JOBS:-$(nproc)}"

# The cross compiler, Wine, GoogleTest's sources, and MinGW-w64's zlib for
# the tests.
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
   ! command -v wine >/dev/null ||
   [ ! -f /usr/src/googletest/CMakeLists.txt ] ||
   [ ! -f /usr/include/nlohmann/json.hpp ] ||
   [ ! -f /usr/x86_64-w64-mingw32/lib/libz.a ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y g++-mingw-w64-x86-64-posix \
    wine wine64 googletest nlohmann-json3-dev libz-mingw-w64-dev
fi

cmake -S . -B "$build" --toolchain cmake/x86_64-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKORVELD_BENCHMARKS=OFF -DKORVELD_FUZZERS=OFF

# A Wine of the build's own, started once before anything runs under it:
# the test discovery at build time and every test reuse its server, and no
# test's output pipe is held open by Wine's background services.
export WINEPREFIX="$PWD/$build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p 2>/dev/null || true  # already running for this prefix
trap 'wineserver -k || true' EXIT
wineboot --init >/dev/null 2>&1 </dev/null

cmake --build "$build" -j"$jobs"
# Wine now and then fails to start a process under a full load ("cannot
# start ...: error 1359", or a test program that ends before its first
# line); such a test is run again, and one that fails three times fails.
ctest --test-dir "$build" -j"$jobs" --output-on-failure --repeat until-pass:3

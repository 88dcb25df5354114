#!/usr/bin/env bash
# Builds the release binaries of korveld, statically linked, into one
# folder, and runs each on a copy of examples/ against examples/expected:
#   korveld-linux-x86_64    x86-64 Linux (g++)
#   korveld-linux-aarch64   64-bit ARM Linux (aarch64-linux-gnu-g++; checked
#                           under qemu-aarch64)
#   korveld.exe             Windows x86-64 (MinGW-w64; checked under Wine)
# and SHA256SUMS.
#   bash tools/release.sh [OUT_DIR]     (default: release)
# Needs the packages that .ci/aarch64.sh and .ci/windows.sh install.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-release}"
jobs="${JOBS:-$(nproc)}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

# build NAME BINARY [TOOLCHAIN]: korveld alone, in build-release-NAME.
build() {
  local name="$1" binary="$2" toolchain="${3:-}"
  local dir="build-release-$name"
  # Static and on their own: without GDAL, whose parts a static program
  # could not load.
  local options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
                 -DKORVELD_BENCHMARKS=OFF -DKORVELD_FUZZERS=OFF
                 -DCMAKE_DISABLE_FIND_PACKAGE_GDAL=ON)
  if [ -n "$toolchain" ]; then
    options+=(--toolchain "$toolchain")
  else
    options+=(-DCMAKE_EXE_LINKER_FLAGS=-static)
  fi
  cmake -S . -B "$dir" "${options[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs" --target korveld >/dev/null
  local built=korveld
  if [[ "$binary" == *.exe ]]; then built=korveld.exe; fi
  cp "$dir/$built" "$out/$binary"
}

# check BINARY [RUNNER...]: the example run gives the expected files.
check() {
  local binary="$1"
  shift
  local work
  work="$(mktemp -d)"
  cp -r examples/. "$work"
  (cd "$work" && "$@" "$out/$binary" sheets.txt >screen.out </dev/null)
  cmp -s "$work/screen.out" examples/expected/screen.txt
  for expected in examples/expected/*.TFW; do
    cmp -s "$expected" "$work/$(basename "$expected")"
  done
  rm -rf "$work"
  echo "$binary: the examples match"
}

build linux-x86_64 korveld-linux-x86_64
build linux-aarch64 korveld-linux-aarch64 cmake/aarch64-linux-gnu.cmake
build windows-x86_64 korveld.exe cmake/x86_64-w64-mingw32.cmake

check korveld-linux-x86_64
check korveld-linux-aarch64 qemu-aarch64
export WINEPREFIX="$PWD/build-release-windows-x86_64/wine" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
check korveld.exe wine
wineserver -k 2>/dev/null || true

(cd "$out" && sha256sum korveld-linux-x86_64 korveld-linux-aarch64 korveld.exe >SHA256SUMS)
file "$out"/korveld-linux-x86_64 "$out"/korveld-linux-aarch64 "$out"/korveld.exe

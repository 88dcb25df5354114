#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs each one for a short,
# fixed time on a copy of its seed corpus; any crash, sanitizer report,
# leak or timeout fails the run. The corpora in the repository are never
# written to.
#   .ci/fuzz.sh [SECONDS] [BUILD_DIR]     (defaults: 20, build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
build="${2:-build-fuzz}"
jobs="${JOBS:-$(nproc)}"
targets=(field_input line_input text_to_number file_name conversion_run)

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVELD_FUZZERS=ON -DKORVELD_SANITIZE=OFF -DKORVELD_WERROR=ON -DKORVELD_BENCHMARKS=OFF -DBUILD_TESTING=OFF
cmake --build "$build" -j"$jobs" --target "${targets[@]/%/_fuzzer}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/findings"
  cp -r "fuzz/corpus/$target" "$work/$target/corpus"
  dictionary=()
  if [ -f "fuzz/$target.dict" ]; then dictionary=(-dict="fuzz/$target.dict"); fi
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "${dictionary[@]}" \
        -artifact_prefix="$work/$target/findings/" \
        "$work/$target/corpus" >"$work/$target/log" 2>&1; then
    failed=1
    echo "!! $target found a fault:"
    tail -n 60 "$work/$target/log"
    for finding in "$work/$target/findings"/*; do
      [ -e "$finding" ] || continue
      echo "-- $(basename "$finding") (base64):"
      base64 -w0 "$finding"
      echo
    done
  else
    grep -E '^stat::number_of_executed_units|^Done ' "$work/$target/log" || true
  fi
done
exit "$failed"

#!/usr/bin/env bash
# The annotation page of a batch of scans (--annotations): how long a run
# takes against only opening its scans, and its peak memory, at 500 and
# 5000 sheets.
#
#   bash bench/annotations_benchmark.sh [BUILD_DIR]     (default: build-bench)
#
# Builds korveld and bench/scan_open_floor.cc in Release, makes a series
# batch of turned scans of about 240 x 270 pixels with
# examples/tools/make_series.py (python3 with GDAL's bindings and numpy;
# about 75 seconds for 5000 sheets) under $TMPDIR, and runs RUNS times
# (default 5) each, alternately:
#   floor        scan_open_floor: every scan opened and its size read, as
#                --annotations does, and nothing else;
#   sidecars     korveld --fit --crs EPSG:31467: world files and sidecars;
#   annotations  the same with --annotations page.json --image-service ...
# and prints the median wall time and peak memory (RSS) of each.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
runs="${RUNS:-5}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j"$(nproc)" --target korveld korveld_gdal \
  scan_open_floor > /dev/null
korveld="$(pwd)/$build/korveld"
floor="$(pwd)/$build/bench/scan_open_floor"
work="$(mktemp -d "${TMPDIR:-/tmp}/korveld-annotations-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {  # FOLDER NAME COMMAND...: "NAME wall_s peak_MiB"
  local folder="$1" name="$2"
  shift 2
  local walls=() peaks=()
  (cd "$folder" && "$@" > /dev/null 2>&1) || true  # unmeasured first run
  for _ in $(seq "$runs"); do
    local line
    line="$(cd "$folder" && /usr/bin/time -f "%e %M" "$@" 2>&1 > /dev/null \
            | tail -1)"
    walls+=("${line% *}")
    peaks+=("${line#* }")
  done
  printf '%-12s %8.3f s %8.1f MiB\n' "$name" \
    "$(printf '%s\n' "${walls[@]}" | median)" \
    "$(printf '%s\n' "${peaks[@]}" | median | awk '{ print $1 / 1024 }')"
}

for grid in "25 20" "100 50"; do
  read -r columns rows <<< "$grid"
  sheets=$((columns * rows))
  folder="$work/$sheets"
  mkdir -p "$folder"
  /usr/bin/python3 examples/tools/make_series.py "$folder" --columns "$columns" \
    --rows "$rows" --pixels 200 > /dev/null
  echo "$sheets sheets, median of $runs runs:"
  measure "$folder" floor "$floor" series.txt
  measure "$folder" sidecars "$korveld" --fit --crs EPSG:31467 series.txt
  measure "$folder" annotations "$korveld" --fit --crs EPSG:31467 \
    --annotations page.json \
    --image-service 'https://iiif.example.org/iiif/3/{name}' series.txt
  echo "  page: $(wc -c < "$folder/page.json") bytes"
done

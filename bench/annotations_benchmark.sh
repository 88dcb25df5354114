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
# about 75 seconds for 5000 sheets) under $TMPDIR, runs the annotated run
# once unmeasured, and then RUNS times (default 5) each, in turn:
#   floor        scan_open_floor: every scan opened and its size read, as
#                --annotations does, and nothing else;
#   sidecars     korveld --fit --crs EPSG:31467: world files and sidecars;
#   annotations  the same with --annotations page.json --image-service ...
# and prints the median wall time, CPU time and peak memory (RSS) of each.
# On a shared disk the wall times move with the other writers; the CPU
# times and peaks are the steadier figures.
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

floor_run=("$floor" series.txt)
sidecars_run=("$korveld" --fit --crs EPSG:31467 series.txt)
annotations_run=("$korveld" --fit --crs EPSG:31467 --annotations page.json
                 --image-service 'https://iiif.example.org/iiif/3/{name}'
                 series.txt)

# Runs the three in turn, RUNS times, in FOLDER, and prints for each the
# median wall time, CPU time (user + system) and peak memory.
measure() {
  local folder="$1" name line
  declare -A wall cpu peak
  for _ in $(seq "$runs"); do
    for name in floor sidecars annotations; do
      local -n command="${name}_run"
      line="$(cd "$folder" && /usr/bin/time -f "%e %U %S %M" "${command[@]}" \
              2>&1 > /dev/null | tail -1)"
      read -r w u s m <<< "$line"
      wall[$name]+="$w "
      cpu[$name]+="$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }') "
      peak[$name]+="$m "
    done
  done
  for name in floor sidecars annotations; do
    printf '  %-12s wall %7.3f s  cpu %7.3f s  peak %6.1f MiB\n' "$name" \
      "$(tr ' ' '\n' <<< "${wall[$name]}" | grep . | median)" \
      "$(tr ' ' '\n' <<< "${cpu[$name]}" | grep . | median)" \
      "$(tr ' ' '\n' <<< "${peak[$name]}" | grep . | median \
         | awk '{ print $1 / 1024 }')"
  done
}

for grid in "25 20" "100 50"; do
  read -r columns rows <<< "$grid"
  sheets=$((columns * rows))
  folder="$work/$sheets"
  mkdir -p "$folder"
  /usr/bin/python3 examples/tools/make_series.py "$folder" --columns "$columns" \
    --rows "$rows" --pixels 200 > /dev/null
  # Every run then meets the folder with its world files, sidecars and
  # page in place.
  (cd "$folder" && "${annotations_run[@]}" > /dev/null)
  echo "$sheets sheets, median of $runs runs:"
  measure "$folder"
  echo "  page: $(wc -c < "$folder/page.json") bytes"
done

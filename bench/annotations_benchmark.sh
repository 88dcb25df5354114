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
source bench/series_runs.sh
build_series_bench "$build"
work="$(mktemp -d "${TMPDIR:-/tmp}/korveld-annotations-XXXXXX")"
trap 'rm -rf "$work"' EXIT

floor_run=("$floor" series.txt)
sidecars_run=("$korveld" --fit --crs EPSG:31467 series.txt)
annotations_run=("$korveld" --fit --crs EPSG:31467 --annotations page.json
                 --image-service 'https://iiif.example.org/iiif/3/{name}'
                 series.txt)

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
  measure_runs "$folder" 12 floor sidecars annotations
  echo "  page: $(wc -c < "$folder/page.json") bytes"
done

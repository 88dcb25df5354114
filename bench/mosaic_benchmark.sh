#!/usr/bin/env bash
# The mosaic and the sheet index of a batch of 5000 scans (--mosaic,
# --index): how long a run takes against only opening its scans, its peak
# memory, and what it does per sheet.
#
#   bash bench/mosaic_benchmark.sh [BUILD_DIR]     (default: build-bench)
#
# Builds korveld and bench/scan_open_floor.cc in Release, makes a series
# batch of 50 x 100 small turned scans with collars (about 60 x 90 pixels)
# with examples/tools/make_series.py (python3 with GDAL's bindings and
# numpy) under $TMPDIR, and runs once unmeasured and then RUNS times
# (default 5) each, in turn:
#   floor     scan_open_floor: every scan opened and its size read;
#   sidecars  korveld --fit --crs EPSG:31467: world files and sidecars;
#   mosaic    the same with --mosaic series.vrt;
#   both      the same with --mosaic series.vrt --index index.geojson;
# and prints the median wall time, CPU time and peak memory (RSS) of
# each. With strace, it then counts what the mosaic run opens: each scan
# once (its header), and each sheet's warped VRT written once.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
runs="${RUNS:-5}"
source bench/series_runs.sh
build_series_bench "$build"
work="$(mktemp -d "${TMPDIR:-/tmp}/korveld-mosaic-XXXXXX")"
trap 'rm -rf "$work"' EXIT

floor_run=("$floor" series.txt)
sidecars_run=("$korveld" --fit --crs EPSG:31467 series.txt)
mosaic_run=("$korveld" --fit --crs EPSG:31467 --mosaic series.vrt series.txt)
both_run=("$korveld" --fit --crs EPSG:31467 --mosaic series.vrt
          --index index.geojson series.txt)
names=(floor sidecars mosaic both)

folder="$work/5000"
mkdir -p "$folder"
/usr/bin/python3 examples/tools/make_series.py "$folder" --columns 50 \
  --rows 100 --pixels 20 > /dev/null
(cd "$folder" && "${both_run[@]}" > /dev/null)

echo "5000 sheets, median of $runs runs:"
measure_runs "$folder" 9 "${names[@]}"
echo "  mosaic: $(wc -c < "$folder/series.vrt") bytes," \
     "a sheet's VRT: $(wc -c < "$folder/S6310101.vrt") bytes," \
     "index: $(wc -c < "$folder/index.geojson") bytes"
if command -v strace > /dev/null; then
  trace="$work/trace"
  (cd "$folder" && strace -f -qq -e trace=openat -o "$trace" \
     "${mosaic_run[@]}" > /dev/null)
  echo "  per sheet in the mosaic run:" \
       "$(grep -c '\.tif", O_RDONLY' "$trace") scan opens," \
       "$(grep -c '\.vrt\.korveld-.*O_CREAT' "$trace") warped VRTs written" \
       "(for 5000 sheets)"
fi

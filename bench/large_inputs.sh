#!/usr/bin/env bash
# Large-input benchmark: korveld's peak memory and time over inputs far
# longer than the longest string (32767 bytes), each of which korveld keeps
# only the first 32767 bytes of:
#
#   bash bench/run_benchmark.sh --large-inputs [BUILD_DIR]   (default: build-bench)
#
# In a temporary folder under $TMPDIR (default /tmp, removed at the end), one
# input at a time of BYTES bytes (default 300,000,000; LARGE_INPUT_BYTES):
#   registration line  a sheet's .tab whose first line holds its control
#                      points and then runs on, without a line end, to BYTES
#   list field         a list file that is one field of BYTES bytes
#   shift key          a shift.txt whose first key is a field of BYTES bytes
#   typed name         a typed line of BYTES bytes on standard input
#   typed name, 10 MB  the same with 10,000,000 bytes, for the time it takes
# Each case runs RUNS times (default 3); the table gives the median wall
# time, the mean CPU times and the median peak resident size, and the exit
# status the input must end with.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-bench}"
runs="${RUNS:-3}"
bytes="${LARGE_INPUT_BYTES:-300000000}"
typed_bytes=10000000

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target korveld generate_sheets run_timed >/dev/null

korveld="$(cd "$build" && pwd)/korveld"
tools="$(cd "$build/bench" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/korveld-large.XXXXXX")"
trap 'rm -rf "$work"' EXIT
folder="$work/sheets"
"$tools/generate_sheets" "$folder" 1
sheet="$(head -n 1 "$folder/sheets.txt" | tr -d '\r\n')"

filler() {  # BYTES CHARACTER -> BYTES copies of CHARACTER
  head -c "$1" /dev/zero | tr '\0' "$2"
}

calc() {  # EXPRESSION [FORMAT]
  awk "BEGIN { printf \"${2:-%.3f}\", $1 }"
}

median() {  # FILE COLUMN
  cut -d' ' -f"$2" "$1" | sort -n |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

mean() {  # FILE COLUMN
  cut -d' ' -f"$2" "$1" | awk '{ s += $1 } END { print s / NR }'
}

verdict() {  # VALUE LIMIT
  calc "($1 < $2) ? 1 : 0" %d | sed 's/1/met/; s/0/MISSED/'
}

# Runs korveld RUNS times with standard input from INPUT and prints a row.
measure() {  # LABEL INPUT STATUS ARGS...
  local label="$1" input="$2" status="$3"
  shift 3
  : >"$work/results"
  for ((i = 0; i < runs; i++)); do
    "$tools/run_timed" --stdin "$input" "$folder" "$korveld" "$@" \
      >>"$work/results"
  done
  local got
  got="$(median "$work/results" 5)"
  if [[ "$got" != "$status" ]]; then
    echo "large_inputs: $label ended with status $got, not $status" >&2
    exit 1
  fi
  local rss
  rss="$(calc "$(median "$work/results" 4) / 1024" %.2f)"
  printf '%-28s %9.1f %9.1f %9.1f %8s %6s   %s\n' "$label" \
    "$(calc "$(median "$work/results" 1) / 1000")" \
    "$(calc "$(mean "$work/results" 2) / 1000")" \
    "$(calc "$(mean "$work/results" 3) / 1000")" "$rss" "$got" \
    "$(verdict "$rss" 16)"
  last_wall_ms="$(calc "$(median "$work/results" 1) / 1000")"
}

echo "korveld large-input benchmark, $runs runs each, inputs of $bytes bytes"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "folder: $work ($(stat -f -c %T "$work"))"
echo
printf '%-28s %9s %9s %9s %8s %6s   %s\n' "input" "wall ms" "user ms" \
  "sys ms" "RSS MiB" "status" "under 16 MiB"

# The control points, then the rest of the line up to BYTES.
head -n 1 "$folder/$sheet.tab" | tr -d '\r\n' >"$work/line"
cp "$folder/$sheet.tab" "$work/table"
{ cat "$work/line"; filler "$((bytes - $(wc -c <"$work/line")))" 9; } \
  >"$folder/$sheet.tab"
measure "registration line" /dev/null 0 sheets.txt
mv "$work/table" "$folder/$sheet.tab"

filler "$bytes" L >"$folder/long.txt"
measure "list field" /dev/null 5 long.txt
rm "$folder/long.txt"

mv "$folder/shift.txt" "$work/shift.txt"
filler "$bytes" K >"$folder/shift.txt"
measure "shift key" /dev/null 62 sheets.txt
mv "$work/shift.txt" "$folder/shift.txt"

{ filler "$((bytes - 1))" n; echo; } >"$work/typed"
measure "typed name" "$work/typed" 53
{ filler "$((typed_bytes - 1))" n; echo; } >"$work/typed"
measure "typed name, 10 MB" "$work/typed" 53
rm "$work/typed"

echo
printf '  %-42s %8s   %s\n' "10 MB typed name under 1 s (wall ms)" \
  "$last_wall_ms" "$(verdict "$last_wall_ms" 1000)"

#!/usr/bin/env bash
# Whole-run benchmark: korveld against the I/O floor (bench/io_floor.cc),
# the program that does only the file operations a conversion needs.
#
#   bash bench/run_benchmark.sh [BUILD_DIR]      (default: build-bench)
#
# Builds korveld and the bench tools in Release (BUILD_DIR is configured
# with CMAKE_BUILD_TYPE=Release), makes the sheet folders in a temporary
# folder under $TMPDIR (default /tmp, removed at the end), and prints the
# medians of RUNS runs (default 7) of each program, run alternately in the
# same folder:
#   1. 5000 sheets: korveld and the floor, wall and CPU time, their ratio,
#      user CPU per sheet, peak memory;
#   2. 500 sheets: the same, to show that a run grows linearly;
#   3. a folder of 20,000 entries, 5000 of them listed: a lower-case list
#      over upper-case file names against the same folder with exact names.
#
# Folder state: every program runs once unmeasured in each folder first,
# which creates the world files; every measured run then replaces the world
# files of the run before it, so korveld and the floor always face the same
# folder. World files are never deleted between runs.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-bench}"
runs="${RUNS:-7}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target korveld io_floor generate_sheets run_timed >/dev/null

korveld="$(cd "$build" && pwd)/korveld"
tools="$(cd "$build/bench" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/korveld-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$tools/generate_sheets" "$work/s500" 500
"$tools/generate_sheets" "$work/s5000" 5000
"$tools/generate_sheets" "$work/exact" 5000 --entries 20000
"$tools/generate_sheets" "$work/upper" 5000 --entries 20000 --upper-case-files

# run_timed prints "wall_us user_us sys_us max_rss_kib exit_status".
run_once() {  # FOLDER PROGRAM -> one result line
  local result
  result="$("$tools/run_timed" "$1" "$2" sheets.txt)"
  if [[ "${result##* }" != 0 ]]; then
    echo "run_benchmark: $2 in $1 ended with status ${result##* }" >&2
    exit 1
  fi
  echo "$result"
}

# Runs A in FOLDER_A and B in FOLDER_B alternately; results go to NAME.a
# and NAME.b.
compare() {  # NAME FOLDER_A PROGRAM_A FOLDER_B PROGRAM_B
  run_once "$2" "$3" >/dev/null
  run_once "$4" "$5" >/dev/null
  : >"$work/$1.a"
  : >"$work/$1.b"
  for ((i = 0; i < runs; i++)); do
    run_once "$2" "$3" >>"$work/$1.a"
    run_once "$4" "$5" >>"$work/$1.b"
  done
}

median() {  # FILE COLUMN
  cut -d' ' -f"$2" "$1" | sort -n |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

compare s5000 "$work/s5000" "$korveld" "$work/s5000" "$tools/io_floor"
compare s500 "$work/s500" "$korveld" "$work/s500" "$tools/io_floor"
compare names "$work/upper" "$korveld" "$work/exact" "$korveld"

report() {  # LABEL FILE SHEETS
  printf '%-28s %9.2f %9.2f %9.2f %9.2f %9.3f %8.2f\n' "$1" \
    "$(awk "BEGIN { print $(median "$2" 1) / 1000 }")" \
    "$(awk "BEGIN { print $(median "$2" 2) / 1000 }")" \
    "$(awk "BEGIN { print $(median "$2" 3) / 1000 }")" \
    "$(awk "BEGIN { print $(median "$2" 1) / $3 }")" \
    "$(awk "BEGIN { print $(median "$2" 2) / $3 }")" \
    "$(awk "BEGIN { print $(median "$2" 4) / 1024 }")"
}

ratio() {  # FILE_A FILE_B COLUMN
  awk "BEGIN { printf \"%.3f\", $(median "$1" "$3") / $(median "$2" "$3") }"
}

cpu_ratio() {  # FILE_A FILE_B: (user + sys) of A over that of B
  local a b
  a=$(awk "BEGIN { print $(median "$1" 2) + $(median "$1" 3) }")
  b=$(awk "BEGIN { print $(median "$2" 2) + $(median "$2" 3) }")
  awk "BEGIN { printf \"%.3f\", $a / $b }"
}

verdict() {  # VALUE LIMIT
  awk "BEGIN { print ($1 < $2) ? \"met\" : \"MISSED\" }"
}

echo "korveld whole-run benchmark: medians of $runs alternating runs"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "folder: $work ($(stat -f -c %T "$work"))"
echo
printf '%-28s %9s %9s %9s %9s %9s %8s\n' "run" "wall ms" "user ms" "sys ms" \
  "wall/sh" "user/sh" "RSS MiB"
printf '%-28s %9s %9s %9s %9s %9s %8s\n' "" "" "" "" "us" "us" ""
report "korveld, 5000 sheets" "$work/s5000.a" 5000
report "io_floor, 5000 sheets" "$work/s5000.b" 5000
report "korveld, 500 sheets" "$work/s500.a" 500
report "io_floor, 500 sheets" "$work/s500.b" 500
report "korveld, 20000 entries, case" "$work/names.a" 5000
report "korveld, 20000 entries, exact" "$work/names.b" 5000
echo

wall_ratio=$(ratio "$work/s5000.a" "$work/s5000.b" 1)
wall_ratio_500=$(ratio "$work/s500.a" "$work/s500.b" 1)
user_per_sheet=$(awk "BEGIN { printf \"%.3f\", $(median "$work/s5000.a" 2) / 5000 }")
peak_mib=$(awk "BEGIN { printf \"%.2f\", $(median "$work/s5000.a" 4) / 1024 }")
case_ratio=$(ratio "$work/names.a" "$work/names.b" 1)
# Linear growth: the cost per sheet at 5000 sheets against that at 500.
growth=$(awk "BEGIN { printf \"%.3f\", ($(median "$work/s5000.a" 1) / 5000) / ($(median "$work/s500.a" 1) / 500) }")
floor_growth=$(awk "BEGIN { printf \"%.3f\", ($(median "$work/s5000.b" 1) / 5000) / ($(median "$work/s500.b" 1) / 500) }")

printf 'korveld / floor, 5000 sheets: wall %s, user+sys CPU %s (500 sheets: wall %s)\n' \
  "$wall_ratio" "$(cpu_ratio "$work/s5000.a" "$work/s5000.b")" "$wall_ratio_500"
printf 'wall per sheet, 5000 / 500 sheets: korveld %s, floor %s\n' \
  "$growth" "$floor_growth"
echo
echo "target                                   measured   verdict"
printf '%-40s %8s   %s\n' "wall within 1.10 x floor at 5000 sheets" \
  "$wall_ratio" "$(verdict "$wall_ratio" 1.10)"
printf '%-40s %8s   %s\n' "user CPU under 5 us per sheet" \
  "$user_per_sheet" "$(verdict "$user_per_sheet" 5)"
printf '%-40s %8s   %s\n' "peak memory under 8 MiB" \
  "$peak_mib" "$(verdict "$peak_mib" 8)"
printf '%-40s %8s   %s\n' "letter-case run within 1.2 x exact run" \
  "$case_ratio" "$(verdict "$case_ratio" 1.2)"
printf '%-40s %8s   %s\n' "linear: per-sheet wall 5000/500 < 1.10" \
  "$growth" "$(verdict "$growth" 1.10)"

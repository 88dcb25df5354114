#!/usr/bin/env bash
# Whole-run benchmark: korveld against the I/O floor (bench/io_floor.cc),
# the program that does only the file operations a conversion needs.
#
#   bash bench/run_benchmark.sh [BUILD_DIR]      (default: build-bench)
#   bash bench/run_benchmark.sh --large-inputs [BUILD_DIR]
#                                   (bench/large_inputs.sh: memory over
#                                   inputs of 300 MB)
#
# Builds korveld and the bench tools in Release (BUILD_DIR is configured
# with CMAKE_BUILD_TYPE=Release), makes the sheet folders in a temporary
# folder under $TMPDIR (default /tmp, removed at the end), and prints the
# figures of RUNS runs (default 7) of each program, run alternately in the
# same folder:
#   1. 5000 sheets: korveld and the floor, wall and CPU time, their ratio,
#      user CPU per sheet, peak memory;
#   2. 500 sheets: the same, to show that a run grows linearly;
#   3. a folder of 20,000 entries, 5000 of them listed: a lower-case list
#      over upper-case file names against the same folder with exact names;
#      and korveld's peak memory in a folder of 50,000 entries;
#   4. instructions per sheet of korveld and of the floor, counted by
#      callgrind as the marginal cost from 500 to 5000 sheets
#      (bench/instructions_per_sheet.sh; left out without valgrind).
#
# All of it is done for two states of the folder (STATES, default both):
#   create   the world files are deleted (untimed) before every run, so
#            every run creates all of them;
#   replace  the world files are left in place, so every run replaces the
#            world files of the run before it.
# korveld and the floor always face the same state. Every program runs once
# unmeasured in each folder first.
set -euo pipefail
cd "$(dirname "$0")/.."

# The large-input mode: peak memory over inputs of 300 MB.
if [[ "${1:-}" == --large-inputs ]]; then
  shift
  exec bash bench/large_inputs.sh "$@"
fi

build="${1:-build-bench}"
runs="${RUNS:-7}"
states="${STATES:-create replace}"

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
"$tools/generate_sheets" "$work/crowded" 5000 --entries 50000

# "instructions STATE PROGRAM COUNT" lines, one per state and program.
STATES="$states" bash bench/instructions_per_sheet.sh "$korveld" \
  "$tools/io_floor" "$tools/generate_sheets" "$work" >"$work/instructions"

# Instructions per sheet of PROGRAM in STATE, or "-" when not counted.
instructions() {  # STATE PROGRAM
  awk -v s="$1" -v p="$2" '$2 == s && $3 == p { n = $4 } END { print (n == "") ? "-" : n }' \
    "$work/instructions"
}

state=create

# run_timed prints "wall_us user_us sys_us max_rss_kib exit_status".
run_once() {  # FOLDER PROGRAM -> one result line
  local result
  if [[ "$state" == create ]]; then
    find "$1" -maxdepth 1 -name '*.TFW' -delete
  fi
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

# CPU times come in whole clock ticks (4 ms at 250 Hz), a sample of where
# the process was at each tick; their median sticks to multiples of a tick,
# while their mean over the runs estimates the time itself.
mean() {  # FILE COLUMN
  cut -d' ' -f"$2" "$1" | awk '{ s += $1 } END { print s / NR }'
}

calc() {  # EXPRESSION [FORMAT]
  awk "BEGIN { printf \"${2:-%.3f}\", $1 }"
}

report() {  # LABEL FILE SHEETS
  printf '%-30s %9.2f %9.2f %9.2f %9.2f %9.3f %8.2f\n' "$1" \
    "$(calc "$(median "$2" 1) / 1000")" "$(calc "$(mean "$2" 2) / 1000")" \
    "$(calc "$(mean "$2" 3) / 1000")" "$(calc "$(median "$2" 1) / $3")" \
    "$(calc "$(mean "$2" 2) / $3")" "$(calc "$(median "$2" 4) / 1024")"
}

verdict() {  # VALUE LIMIT
  calc "($1 < $2) ? 1 : 0" %d | sed 's/1/met/; s/0/MISSED/'
}

target() {  # TEXT VALUE LIMIT
  printf '  %-42s %8s   %s\n' "$1" "$2" "$(verdict "$2" "$3")"
}

echo "korveld whole-run benchmark, $runs alternating runs: wall time and memory their median, CPU time their mean"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "folder: $work ($(stat -f -c %T "$work"); mount options: $(findmnt -n -o OPTIONS --target "$work" 2>/dev/null | head -n 1))"

for state in $states; do
  compare s5000 "$work/s5000" "$korveld" "$work/s5000" "$tools/io_floor"
  compare s500 "$work/s500" "$korveld" "$work/s500" "$tools/io_floor"
  compare names "$work/upper" "$korveld" "$work/exact" "$korveld"
  compare crowded "$work/crowded" "$korveld" "$work/crowded" "$tools/io_floor"

  echo
  if [[ "$state" == create ]]; then
    echo "== every run creates the world files"
  else
    echo "== every run replaces the world files of the run before"
  fi
  printf '%-30s %9s %9s %9s %9s %9s %8s\n' "run" "wall ms" "user ms" \
    "sys ms" "wall/sh" "user/sh" "RSS MiB"
  printf '%-30s %9s %9s %9s %9s %9s %8s\n' "" "" "" "" "us" "us" ""
  report "korveld, 5000 sheets" "$work/s5000.a" 5000
  report "io_floor, 5000 sheets" "$work/s5000.b" 5000
  report "korveld, 500 sheets" "$work/s500.a" 500
  report "io_floor, 500 sheets" "$work/s500.b" 500
  report "korveld, 20000 entries, case" "$work/names.a" 5000
  report "korveld, 20000 entries, exact" "$work/names.b" 5000
  report "korveld, 50000 entries" "$work/crowded.a" 5000
  report "io_floor, 50000 entries" "$work/crowded.b" 5000

  k="$work/s5000.a"
  f="$work/s5000.b"
  wall_ratio=$(calc "$(median "$k" 1) / $(median "$f" 1)")
  cpu_ratio=$(calc "($(mean "$k" 2) + $(mean "$k" 3)) / ($(mean "$f" 2) + $(mean "$f" 3))")
  user_per_sheet=$(calc "$(mean "$k" 2) / 5000")
  user_above_floor=$(calc "($(mean "$k" 2) - $(mean "$f" 2)) / 5000")
  peak_mib=$(calc "$(median "$k" 4) / 1024" %.2f)
  case_peak_mib=$(calc "$(median "$work/names.a" 4) / 1024" %.2f)
  crowded_peak_mib=$(calc "$(median "$work/crowded.a" 4) / 1024" %.2f)
  case_ratio=$(calc "$(median "$work/names.a" 1) / $(median "$work/names.b" 1)")
  # Linear growth: the wall time per sheet at 5000 sheets against that at
  # 500; a fixed start-up cost makes it fall below 1.
  growth=$(calc "($(median "$k" 1) / 5000) / ($(median "$work/s500.a" 1) / 500)")
  floor_growth=$(calc "($(median "$f" 1) / 5000) / ($(median "$work/s500.b" 1) / 500)")

  echo
  echo "  korveld / floor at 5000 sheets: wall $wall_ratio, user+sys CPU $cpu_ratio"
  echo "  user CPU per sheet above the floor's: $user_above_floor us"
  echo "  wall per sheet, 5000 over 500 sheets: korveld $growth, floor $floor_growth"
  echo "  peak memory of the letter-case run: $case_peak_mib MiB"
  echo "  peak memory in the folder of 50,000 entries: $crowded_peak_mib MiB"
  korveld_instructions=$(instructions "$state" korveld)
  echo "  instructions per sheet (callgrind, 500 to 5000 sheets): korveld $korveld_instructions, floor $(instructions "$state" io_floor)"
  echo
  echo "  target                                     measured   verdict"
  target "wall within 1.10 x floor at 5000 sheets" "$wall_ratio" 1.10
  if [[ "$korveld_instructions" != - ]]; then
    target "at most 8,000 instructions per sheet" "$korveld_instructions" 8001
  fi
  target "user CPU under 5 us per sheet" "$user_per_sheet" 5
  target "peak memory under 8 MiB" "$peak_mib" 8
  target "the same in a folder of 50,000 entries" "$crowded_peak_mib" 8
  target "letter-case run within 1.2 x exact run" "$case_ratio" 1.2
  target "linear: wall per sheet 5000/500 under 1.10" "$growth" 1.10
done

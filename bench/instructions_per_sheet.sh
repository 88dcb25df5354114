#!/usr/bin/env bash
# Instructions per sheet of korveld and of the I/O floor, counted by
# callgrind: the marginal cost between a run over 500 sheets and one over
# 5000, (I(5000) - I(500)) / 4500, so that start-up, the shift list and the
# folder's listing drop out. An instruction count is the same on every run
# and every machine of one kind, where wall time moves with the load.
#
#   bash bench/instructions_per_sheet.sh KORVELD IO_FLOOR GENERATE_SHEETS WORK
#
# Makes its folders under WORK. Prints one line per program and state:
#   instructions create korveld 7890
# The states are those of STATES (default "create replace"): `create`
# deletes the world files before the counted run, `replace` leaves those of
# an uncounted run before it. Needs valgrind; without it prints nothing and
# says so on stderr.
set -euo pipefail

korveld="$(realpath "$1")"
io_floor="$(realpath "$2")"
generate_sheets="$(realpath "$3")"
work="$(realpath "$4")"
states="${STATES:-create replace}"

if ! command -v valgrind >/dev/null; then
  echo "instructions_per_sheet: valgrind not found, no instruction counts" >&2
  exit 0
fi

for sheets in 500 5000; do
  [[ -d "$work/i$sheets" ]] || "$generate_sheets" "$work/i$sheets" "$sheets"
done

# Instructions that callgrind counts over one run of PROGRAM in FOLDER.
count() {  # STATE FOLDER PROGRAM
  (
    cd "$2"
    "$3" sheets.txt </dev/null >/dev/null
    [[ "$1" == create ]] && find . -maxdepth 1 -name '*.TFW' -delete
    valgrind --tool=callgrind --callgrind-out-file=/dev/null \
      --log-file="$work/callgrind.log" "$3" sheets.txt </dev/null >/dev/null
  )
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.log"
}

for state in $states; do
  for program in korveld io_floor; do
    path="$korveld"
    [[ "$program" == io_floor ]] && path="$io_floor"
    small="$(count "$state" "$work/i500" "$path")"
    large="$(count "$state" "$work/i5000" "$path")"
    echo "instructions $state $program $(((large - small) / 4500))"
  done
done

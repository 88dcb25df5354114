# What the series benchmarks share (sourced, not run): the Release build of
# korveld and the scan-open floor, and the timing of whole runs.
#
#   source bench/series_runs.sh
#   build_series_bench BUILD_DIR     # sets $korveld and $floor
#   measure_runs FOLDER WIDTH NAME... # NAME_run holds each command

# Builds korveld, its GDAL module and bench/scan_open_floor.cc in Release.
build_series_bench() {
  local build="$1"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j"$(nproc)" --target korveld korveld_gdal \
    scan_open_floor > /dev/null
  korveld="$(pwd)/$build/korveld"
  floor="$(pwd)/$build/bench/scan_open_floor"
}

# Median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs each named command in turn, RUNS times, in FOLDER, and prints for
# each the median wall time, CPU time (user + system) and peak memory, its
# name in a column WIDTH wide.
measure_runs() {
  local folder="$1" width="$2" name line w u s m
  shift 2
  local -A wall cpu peak
  for _ in $(seq "$runs"); do
    for name in "$@"; do
      local -n command="${name}_run"
      line="$(cd "$folder" && /usr/bin/time -f "%e %U %S %M" "${command[@]}" \
              2>&1 > /dev/null | tail -1)"
      read -r w u s m <<< "$line"
      wall[$name]+="$w "
      cpu[$name]+="$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }') "
      peak[$name]+="$m "
      unset -n command
    done
  done
  for name in "$@"; do
    printf "  %-${width}s wall %7.3f s  cpu %7.3f s  peak %6.1f MiB\n" "$name" \
      "$(tr ' ' '\n' <<< "${wall[$name]}" | grep . | median)" \
      "$(tr ' ' '\n' <<< "${cpu[$name]}" | grep . | median)" \
      "$(tr ' ' '\n' <<< "${peak[$name]}" | grep . | median \
         | awk '{ print $1 / 1024 }')"
  done
}

#!/usr/bin/env bash
# Checks what a user installs: a build without the libraries of the tests
# and benchmarks, the install rules, the manual page and the Debian package
# (made from a build of the program alone), whose korveld then converts the
# example folder to the expected bytes.
#   .ci/package.sh [BUILD_DIR]     (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-package}"
jobs="${JOBS:-$(nproc)}"

# man and groff render the page; dpkg-shlibdeps and file let CPack find the
# package's dependencies.
missing=()
command -v man >/dev/null || missing+=(man-db)
command -v groff >/dev/null || missing+=(groff)
command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
command -v file >/dev/null || missing+=(file)
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "!! package check: $*" >&2; exit 1; }

echo "== build without the test and benchmark libraries"
bare="$build-bare"
cmake -S . -B "$bare" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DGMP_LIBRARY=GMP_LIBRARY-NOTFOUND -DGMPXX_LIBRARY=GMPXX_LIBRARY-NOTFOUND \
  >"$work/configure.log"
grep -q 'Tests left out: GoogleTest (libgtest-dev), GMP (libgmp-dev), zlib (zlib1g-dev) not found' \
  "$work/configure.log" || fail "no message about the suite left out"
grep -q 'Google Benchmark not found: number_text_bench and extended_real_bench' \
  "$work/configure.log" || fail "no message about the missing Google Benchmark"
cmake --build "$bare" -j"$jobs"
for bench in number_text_bench extended_real_bench; do
  [ ! -e "$bare/bench/$bench" ] || fail "$bench was built"
done
for tool in io_floor generate_sheets run_timed; do
  [ -x "$bare/bench/$tool" ] || fail "bench/$tool was not built"
done
[ ! -e "$bare/tests/korveld_tests" ] || fail "the suite was built"

echo "== the package's build: the program alone, on every core"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DKORVELD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$jobs"

version="$("$build/korveld" --version)"
grep -q "^\.TH KORVELD 1 .* \"$version\"" doc/korveld.1 ||
  fail "doc/korveld.1 does not name \"$version\""

echo "== manual page"
if ! groff -ww -man -Tutf8 -z doc/korveld.1 2>"$work/groff.log" ||
   [ -s "$work/groff.log" ]; then
  cat "$work/groff.log"
  fail "groff warns about doc/korveld.1"
fi
MANWIDTH=80 man --warnings -l doc/korveld.1 >"$work/man.txt" 2>"$work/man.log"
if [ -s "$work/man.log" ]; then cat "$work/man.log"; fail "man -l warns"; fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
  grep -q "^$section\$" "$work/man.txt" || fail "manual page lacks $section"
done

echo "== install"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f | sort) >"$work/installed"
# A build with GDAL has its GDAL parts in a module that korveld loads from
# ../lib/korveld, only for the runs that use GDAL.
# The QGIS plugin goes to QGIS's own folder under a prefix outside the
# home folder (under /usr: /usr/share/qgis/python/plugins).
files=(./bin/korveld ./share/man/man1/korveld.1)
gdal_module=""
if [ -e "$build/korveld-gdal.so" ]; then
  gdal_module=lib/korveld/korveld-gdal.so
  files=(./bin/korveld "./$gdal_module" ./share/man/man1/korveld.1)
fi
plugin=share/qgis/python/plugins/korveld
plugin_files=()
for source in qgis/korveld/*.py qgis/korveld/metadata.txt qgis/korveld/icon.svg; do
  plugin_files+=("./$plugin/$(basename "$source")")
done
printf '%s\n' "${files[@]}" "${plugin_files[@]}" | sort | diff - "$work/installed" ||
  fail "install puts other files than the program, its module, its manual page and the QGIS plugin"
for source in qgis/korveld/*.py qgis/korveld/metadata.txt qgis/korveld/icon.svg; do
  cmp "$source" "$work/prefix/$plugin/$(basename "$source")" ||
    fail "the installed plugin's $(basename "$source") differs from its source"
done
[ "$("$work/prefix/bin/korveld" --version)" = "$version" ] ||
  fail "the installed korveld gives another version"
if [ -n "$gdal_module" ]; then
  "$work/prefix/bin/korveld" --version | grep -q '^with GDAL ' ||
    fail "the installed korveld does not find its GDAL module"
fi

echo "== Debian package"
(cd "$build" && CMAKE_BUILD_PARALLEL_LEVEL="$jobs" cpack -G DEB >/dev/null)
deb="$(ls "$build"/korveld_*.deb)"
[ "$(dpkg-deb -f "$deb" Package)" = korveld ] || fail "package name"
dpkg-deb -f "$deb" Maintainer | grep -q . || fail "no maintainer"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no libc6 dependency"
dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for path in ./usr/bin/korveld ./usr/share/man/man1/korveld.1 \
            ./usr/$plugin/metadata.txt ./usr/$plugin/__init__.py \
            ${gdal_module:+./usr/$gdal_module}; do
  grep -qx "$path" "$work/contents" || fail "$deb lacks $path"
done
if [ -n "$gdal_module" ]; then
  dpkg-deb -f "$deb" Depends | grep -q libgdal || fail "no libgdal dependency"
fi
dpkg -x "$deb" "$work/root"
man -l "$work/root/usr/share/man/man1/korveld.1" >/dev/null 2>"$work/man.log"
[ ! -s "$work/man.log" ] || fail "the packaged manual page does not render"

# The packaged program converts the example folder to the expected bytes.
cp -r examples "$work/example"
(cd "$work/example" &&
  "$work/root/usr/bin/korveld" sheets.txt </dev/null >"$work/screen.txt") ||
  fail "the packaged korveld failed on the example folder"
cmp "$work/screen.txt" examples/expected/screen.txt || fail "example screen"
if [ -n "$gdal_module" ]; then
  "$work/root/usr/bin/korveld" --version | grep -q '^with GDAL ' ||
    fail "the packaged korveld does not find its GDAL module"
  # A default conversion loads neither the module nor GDAL.
  (cd "$work/example" && LD_DEBUG=libs "$work/root/usr/bin/korveld" \
    sheets.txt </dev/null 2>"$work/libs.txt" >/dev/null) ||
    fail "the packaged korveld failed on the example folder"
  grep -q 'libc\.so' "$work/libs.txt" || fail "no account of the loaded libraries"
  ! grep -q 'korveld-gdal\|libgdal' "$work/libs.txt" ||
    fail "a default conversion loads GDAL"
fi
for expected in examples/expected/*.TFW; do
  cmp "$work/example/$(basename "$expected")" "$expected" ||
    fail "example $(basename "$expected")"
done
echo "== package checks done: $deb ($(dpkg-deb -f "$deb" Depends))"

#!/bin/sh
# Installs the library into a temporary prefix and builds the example
# program against it twice, through pkg-config and through CMake, as a
# program outside the project would; both must run and say the same.
#   install_test.sh BUILD_DIR EXAMPLE_DIR C_COMPILER CMAKE [EXTRA_FLAGS]
set -eu
build=$1 example=$2 cc=$3 cmake=$4 extra=${5:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" --component tarsel >/dev/null

pc=$(find "$prefix" -name tarsel.pc)
[ -n "$pc" ] || { echo "no tarsel.pc under the prefix" >&2; exit 1; }
if grep -q "$build" "$pc"; then echo "tarsel.pc names the build folder" >&2; exit 1; fi
for header in tarsel.h tarsel_version.h; do
  [ -f "$prefix/include/$header" ] || { echo "include/$header is not installed" >&2; exit 1; }
done

# pkg-config, with the library path given at run time.
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
# shellcheck disable=SC2046,SC2086
"$cc" -std=c11 -Wall -Wextra -Werror $extra $(pkg-config --cflags tarsel) "$example/example.c" \
  -o "$work/by_pkg_config" $(pkg-config --libs tarsel)
LD_LIBRARY_PATH=$(pkg-config --variable=libdir tarsel) "$work/by_pkg_config" "$work/a.ppi" >"$work/a.txt"

# CMake; the program built in its build folder finds the library itself.
"$cmake" -S "$example" -B "$work/cmake_build" -G Ninja -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="$extra" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$cmake" --build "$work/cmake_build" >/dev/null
"$work/cmake_build/tarsel_example" "$work/b.ppi" >"$work/b.txt"

cat "$work/a.txt"
cmp "$work/a.txt" "$work/b.txt"
grep -q '^1 type(s), 1 POI(s)$' "$work/a.txt"
grep -q '^as expected: no POI named "Lighthouse" in type 0$' "$work/a.txt"

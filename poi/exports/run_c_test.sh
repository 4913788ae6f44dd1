#!/bin/sh
# Builds c_test.c against tarsel.h and libtarsel.so found through pkg-config,
# as a tool outside the project would, and runs it in a fresh folder.
#   run_c_test.sh SOURCE BUILD_DIR C_COMPILER [EXTRA_FLAGS]
set -eu
source=$1 build=$2 cc=$3 extra=${4:-}
export PKG_CONFIG_PATH="$build/lib/pkgconfig"
work=$(mktemp -d "${TMPDIR:-/tmp}/tarsel-c-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046,SC2086
"$cc" -std=c11 -Wall -Wextra -Werror $extra $(pkg-config --cflags tarsel) "$source" -o "$work/c_test" \
  $(pkg-config --libs tarsel) -Wl,-rpath,"$(pkg-config --variable=libdir tarsel)"
mkdir "$work/files"
"$work/c_test" "$work/files"

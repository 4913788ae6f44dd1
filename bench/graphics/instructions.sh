#!/usr/bin/env bash
# Instruction counts under callgrind: a full-screen fill against memset of the
# same bytes, and one wizard page (each counted on its second call).
#   bench/graphics/instructions.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
program=$build/bench/graphics_instructions
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$program" >/dev/null 2>"$out/log" || true
callgrind_annotate --inclusive=yes --threshold=100 "$out/cg" >"$out/annotated"
count() {  # inclusive instructions of the function named $1 (all its calls)
  grep -E "[ :]fw::bench::$1\(" "$out/annotated" | head -1 | awk '{gsub(",", "", $1); print $1}'
}
fill=$(count CountFill); memset=$(count CountMemset); page=$(count CountPage)
# CountPage runs twice; report one page.
printf 'full-screen fill   %12d instructions\n' "$fill"
printf 'memset, same bytes %12d instructions\n' "$memset"
printf 'fill / memset      %12.2f\n' "$(echo "$fill / $memset" | bc -l)"
printf 'one wizard page    %12d instructions\n' "$((page / 2))"

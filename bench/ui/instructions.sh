#!/usr/bin/env bash
# Instruction counts under callgrind of the gallery screen: one full-screen
# repaint and the repaint of one pressed button (each run twice, reported
# once), against the goal of 2 million instructions for a full repaint.
#   bench/ui/instructions.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
program=$build/bench/ui_instructions
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$program" >/dev/null 2>"$out/log" || {
  cat "$out/log" >&2
  exit 1
}
callgrind_annotate --inclusive=yes --threshold=100 "$out/cg" >"$out/annotated"
count() {  # inclusive instructions of the function named $1 (all its calls)
  grep -E "[ :]fw::bench::$1\(" "$out/annotated" | head -1 | awk '{gsub(",", "", $1); print $1}'
}
full=$(($(count CountFullRepaint) / 2))
button=$(($(count CountPressedButton) / 2))
goal=2000000
printf 'full 480x272 repaint of the gallery %10d instructions (goal %d: %s)\n' "$full" "$goal" \
  "$([[ $full -lt $goal ]] && echo met || echo MISSED)"
printf 'one pressed button                  %10d instructions\n' "$button"

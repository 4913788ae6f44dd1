#!/usr/bin/env bash
# Instruction counts under callgrind of one full 480x272 repaint of every
# wizard page (each run twice, reported once), against the goal of 2 million
# instructions for the most complex page.
#   bench/wizard/instructions.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
program=$build/bench/page_instructions
[[ -x $program ]] || cmake --build "$build" --target page_instructions >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$program" >/dev/null 2>"$out/log" || {
  cat "$out/log" >&2
  exit 1
}
callgrind_annotate --inclusive=yes --threshold=100 "$out/cg" >"$out/annotated"
names=(splash language keyboard voice-language speech-confirmation voice distance mode time-format
       time card-usage reboot-notice launch)
goal=2000000
most=0 most_name=
for i in "${!names[@]}"; do
  total=$(grep -E "[ :]void fw::bench::Repaint<$i>\(" "$out/annotated" | head -1 | awk '{gsub(",", "", $1); print $1}')
  n=$((total / 2))
  printf '%-22s %10d instructions\n' "${names[$i]}" "$n"
  if ((n > most)); then most=$n most_name=${names[$i]}; fi
done
printf 'most complex page: %s, %d instructions (goal %d: %s)\n' "$most_name" "$most" "$goal" \
  "$([[ $most -lt $goal ]] && echo met || echo MISSED)"

#!/usr/bin/env bash
# Extraction of a large package archive, side by side with the zlib limit
# (in-process uncompress loop over the same chunks, writing to the same disk)
# and gzip -dc of the same data. Usage: bench/archive/run.sh [MB] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
mb=${1:-256}
runs=${2:-5}
bench=build/bench/archive_extract_bench
[[ -x $bench ]] || cmake --build build --target archive_extract_bench >/dev/null
dir=$(mktemp -d "${TMPDIR:-/tmp}/archive_bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

$bench prepare "$dir" "$mb"
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours=() limit=() gz=()
for ((i = 0; i < runs; i++)); do
  ours+=("$($bench ours "$dir" | cut -d' ' -f1)")
  limit+=("$($bench zlib "$dir" | cut -d' ' -f1)")
  start=$(date +%s.%N)
  gzip -dc "$dir/map.bin.gz" > "$dir/gz.out"
  gz+=("$(awk -v a="$(date +%s.%N)" -v b="$start" 'BEGIN {print a - b}')")
done
cmp "$dir/src/map.bin" "$dir/out/map.bin"
cmp "$dir/src/map.bin" "$dir/gz.out"
o=$(printf '%s\n' "${ours[@]}" | median)
l=$(printf '%s\n' "${limit[@]}" | median)
g=$(printf '%s\n' "${gz[@]}" | median)
printf 'extract %d MiB (median of %d): ours %.3f s, zlib limit %.3f s, gzip -dc (big entry only) %.3f s\n' "$mb" "$runs" "$o" "$l" "$g"
awk -v o="$o" -v l="$l" -v g="$g" 'BEGIN {printf "ours / zlib limit = %.3f   ours / gzip -dc = %.3f\n", o / l, o / g}'
big=$($bench ours "$dir" data.zdb | cut -d' ' -f3)
small=$($bench ours "$dir" small.zdb | cut -d' ' -f3)
echo "peak memory: ${big} KiB extracting the ${mb} MiB entry, ${small} KiB extracting an 8 MiB entry"

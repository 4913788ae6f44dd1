#!/usr/bin/env bash
# The sound layer's speed: .snd conversion of a long sample as a whole
# process beside sox decoding the same samples into a WAV file, the mixer's
# share of a core block by block and in real time.
# Usage: bench/sound/run.sh [SECONDS-OF-AUDIO] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
runs=${2:-5}
bench=build/bench/sound_bench
[[ -x $bench ]] || cmake --build build --target sound_bench >/dev/null
command -v sox >/dev/null || { echo "run.sh: sox is missing (tools/ensure-deps)" >&2; exit 1; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/sound_bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
$bench make "$dir" "$seconds"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$end" -v b="$start" 'BEGIN {print a - b}'
}
for coding in pcm ima; do
  ours=() peer=()
  if [[ $coding == pcm ]]; then
    sox_in=(-t raw -r 16000 -e signed-integer -b 16 -c 1 "$dir/pcm.raw")
  else
    sox_in=(-t ima -r 16000 -c 1 "$dir/ima.raw")
  fi
  for ((i = 0; i < runs; i++)); do
    ours+=("$(timed $bench convert "$dir/$coding.snd" "$dir/ours.wav")")
    peer+=("$(timed sox -V1 "${sox_in[@]}" -e signed-integer -b 16 "$dir/sox.wav")")
  done
  o=$(printf '%s\n' "${ours[@]}" | median)
  p=$(printf '%s\n' "${peer[@]}" | median)
  awk -v c="$coding" -v s="$seconds" -v o="$o" -v p="$p" -v n="$runs" 'BEGIN {
    printf "%s: %d s of audio (median of %d): ours %.3f s = %.0fx real time; sox %.3f s = %.0fx real time\n",
           c, s, n, o, s / o, p, s / p }'
done
# The PCM path decodes nothing: the samples must come out as they went in.
$bench convert "$dir/pcm.snd" "$dir/ours.wav"
sox -t raw -r 16000 -e signed-integer -b 16 -c 1 "$dir/pcm.raw" "$dir/sox.wav"
cmp <(tail -c +57 "$dir/ours.wav") <(tail -c +45 "$dir/sox.wav") && echo "pcm: same samples as sox"

$bench --benchmark_filter=Mix
$bench realtime 10

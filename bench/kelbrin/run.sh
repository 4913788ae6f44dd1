#!/usr/bin/env bash
# The installer against its peer, in one run: kelbrin /INSTALL of a sample card
# with MB MiB of extra content (320 makes a card of about 270 MiB that
# installs as 320 MiB) on the 320x240 device (memory = 32M), side by side with
# `zdb extract` of the same packages plus `cp` of the same copy items into the
# same file system. Then the installer's peak memory with that card and with a
# small one. Usage: bench/kelbrin/run.sh [MB] [RUNS]   (default 320 3)
set -euo pipefail
cd "$(dirname "$0")/../.."
mb=${1:-320}
runs=${2:-3}
bin=build/bin
cmake --build build --target kelbrin cedev samplecard zdb externapi sample_content >/dev/null
dir=$(mktemp -d "${TMPDIR:-/tmp}/kelbrin_bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

# make_device DIR MB: a 320x240 device with a card of MB MiB of extra content.
make_device() {
  "$bin/cedev" new "$1" --profile km42 >/dev/null
  "$bin/samplecard" "$1/cards/Storage Card" --screen 320x240 --rondel --size "$2" >/dev/null
}
device=$dir/device
make_device "$device" "$mb"
card=$device/cards/'Storage Card'/Nuvexa
echo "card: $(du -sm "$device/cards" | cut -f1) MiB in $(find "$device/cards" -type f | wc -l) files"

now() { date +%s.%N; }
elapsed() { awk -v a="$(now)" -v b="$1" 'BEGIN {printf "%.3f", a - b}'; }

install() {
  rm -rf "$device/root/Program Files/Orvanta" "$device/root/DiskOnChip/Speech"
  local start status=0
  start=$(now)
  CEDEV_DISPLAY=headless "$bin/cedev" run "$device" '\Storage Card\Kelbrin\Kelbrin.exe' /INSTALL || status=$?
  [[ $status -eq 0 ]] || { echo "kelbrin failed with status $status" >&2; exit 1; }
  elapsed "$start"
}

peer() {
  local out=$dir/peer start
  rm -rf "$out"
  mkdir -p "$out/program/resources" "$out/speech"
  start=$(now)
  for p in Common Pocket RondelPocket; do "$bin/zdb" extract "$card/$p.zdb" "$out/program" >/dev/null 2>&1; done
  cp "$card"/{Resources.rdb,GUI3.rdb,GUI3Common.rdb,CBCommon.zdb,CBNav.zdb,CBWeather.zdb,CBMyOrv.zdb} "$out/program/resources/"
  cp "$card"/{CBTrafic.zdb,CBSize1.zdb,CBSize2.zdb,CBSize4.zdb} "$out/program/resources/"
  cp "$card/Sound.zdb" "$out/speech/"
  cp "$card/EN.zdb" "$out/speech/Speech.zdb"
  elapsed "$start"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours=() theirs=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(install)")
  theirs+=("$(peer)")
done
# Same bytes in the same places.
diff -r "$device/root/Program Files/Orvanta/Navigation/resources" "$dir/peer/program/resources"
for f in $(cd "$dir/peer/program" && find . -type f ! -path './resources/*'); do
  cmp "$device/root/Program Files/Orvanta/Navigation/$f" "$dir/peer/program/$f"
done
o=$(printf '%s\n' "${ours[@]}" | median)
t=$(printf '%s\n' "${theirs[@]}" | median)
installed=$(du -sm "$device/root/Program Files/Orvanta" "$device/root/DiskOnChip/Speech" | awk '{s += $1} END {print s}')
printf 'install of %s MiB (median of %d): kelbrin %s s, zdb extract + cp %s s\n' "$installed" "$runs" "$o" "$t"
awk -v o="$o" -v t="$t" 'BEGIN {printf "kelbrin / (zdb extract + cp) = %.3f   (goal: within 1.2)\n", o / t}'

# Peak memory of the installer itself, with this card and with a small one.
peak() {
  rm -rf "$1/root/Program Files/Orvanta" "$1/root/DiskOnChip/Speech"
  CEDEV_DISPLAY=headless CEDEV_DEVICE="$1" CEDEV_PROGRAM='\Storage Card\Kelbrin\Kelbrin.exe' \
    CEDEV_COMMAND_LINE=/INSTALL CEDEV_BIN="$PWD/$bin" /usr/bin/time -f %M "$bin/kelbrin" /INSTALL 2>&1 >/dev/null | tail -1
}
small=$dir/small
make_device "$small" 0
echo "peak memory: $(peak "$device") KiB installing $mb MiB, $(peak "$small") KiB installing a card without extra content"

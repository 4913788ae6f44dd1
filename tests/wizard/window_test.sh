#!/usr/bin/env bash
# The wizard in an SDL window on an X server of its own (Xvfb), driven by the
# same script as a headless run on a copy of the same device: every shot
# (read back from what the window renders) equals the headless one, and both
# runs leave the same PREFS.BIN.
#   window_test.sh BIN_DIR SCRIPT
set -euo pipefail
bin=$1
script=$2
command -v xvfb-run >/dev/null || { echo "window_test: xvfb-run is missing (tools/ensure-deps)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$bin/cedev" new "$dir/headless" >/dev/null
"$bin/samplecard" "$dir/headless/cards/Storage Card" --screen 480x272 >/dev/null
cp -a "$dir/headless" "$dir/window"
mkdir -p "$dir/shots-headless" "$dir/shots-window"

run() {  # run DEVICE DISPLAY SHOTS [xvfb-run ...]
  local device=$1 display=$2 shots=$3
  shift 3
  env CEDEV_DISPLAY="$display" CEDEV_INPUT="$script" CEDEV_SCREENSHOTS="$shots" \
    CEDEV_AUDIO_OUT="$dir/$display.wav" timeout -k 5 120 "$@" \
    "$bin/cedev" run "$device" '\Storage Card\Kelbrin\Kelbrin.exe' 2>"$dir/$display.err" ||
    fail "$display run: status $? $(cat "$dir/$display.err")"
  [[ ! -s "$dir/$display.err" ]] || fail "$display run: $(cat "$dir/$display.err")"
}
run "$dir/headless" headless "$dir/shots-headless"
run "$dir/window" sdl "$dir/shots-window" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"

expected=$(grep -c '^shot ' "$script")
[[ $(ls "$dir/shots-headless" | wc -l) -eq $expected ]] || fail "headless: $(ls "$dir/shots-headless" | wc -l) of $expected shots"
for shot in "$dir"/shots-headless/*.png; do
  name=$(basename "$shot")
  cmp -s "$shot" "$dir/shots-window/$name" || fail "$name differs between the window and the headless run"
done
prefs='root/Program Files/Orvanta/Navigation/PREFS.BIN'
[[ -s "$dir/headless/$prefs" ]] || fail "no PREFS.BIN"
cmp -s "$dir/headless/$prefs" "$dir/window/$prefs" || fail "PREFS.BIN differs"
echo "window_test: $expected shots of the SDL window equal the headless ones"

# What the desktop-install tests share: emulated devices, a program folder,
# pelquin run as a caller runs it, and checks from outside.
#
#   source lib.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
bin=$build/bin
pelquin=$bin/pelquin
cedev=$bin/cedev
dir=$(mktemp -d)

# Waits until every program started on device folder $1 has ended (the log
# holds an exit for each start). pelquin need not wait for what it started
# (a link cut while it polls, the GPS utility), and a program still at work
# would write into a folder while it is being removed.
settle() {
  local log=$1/device.log starts exits i
  [[ -f $log ]] || return 0
  for ((i = 0; i < 600; i++)); do
    starts=$(grep -c $'^start\t' "$log" || true)
    exits=$(grep -c $'^exit\t' "$log" || true)
    [[ $exits -lt $starts ]] || return 0
    sleep 0.1
  done
  echo "FAIL: a program started on $1 did not end within a minute" >&2
  return 1
}
cleanup() {
  local log
  for log in "$dir"/*/device.log; do [[ ! -f $log ]] || settle "${log%/device.log}" || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [[ -f ${log:-/nonexistent} ]] && { echo "--- transcript" >&2; cat "$log" >&2; }
  [[ -f ${device:-/nonexistent}/device.log ]] && { echo "--- device log" >&2; cat "$device/device.log" >&2; }
  [[ -s $dir/err ]] && { echo "--- stderr" >&2; cat "$dir/err" >&2; }
  exit 1
}

# A navigation device with an empty storage card: $device.
new_device() {
  device=$dir/${1:-device}
  settle "$device" || exit 1
  rm -rf "$device"
  "$cedev" new "$device" ${2:+--profile "$2"} >/dev/null
  card="$device/cards/Storage Card"
}

# Maps program NAME of the device to a shell script with BODY.
map_program() {
  local name=$1 body=$2
  printf '#!/bin/sh\n%s\n' "$body" >"$device/$name.sh"
  chmod +x "$device/$name.sh"
  if grep -q "^$name = " "$device/device.ini"; then
    sed -i "s|^$name = .*|$name = $name.sh|" "$device/device.ini"
  else
    sed -i "s|^\\[programs\\]|[programs]\\n$name = $name.sh|" "$device/device.ini"
  fi
}

# The card becomes a product card: Nuvexa\ and Kelbrin\Kelbrin.rdb.
product_card() {
  mkdir -p "$card/Nuvexa" "$card/Kelbrin"
  printf 'old database' >"$card/Kelbrin/Kelbrin.rdb"
}

# A program folder with the language files: $home.
new_home() {
  home=$dir/${1:-home}
  rm -rf "$home"
  mkdir -p "$home/SendTo"
  cp -r "$bin/resources" "$home/"
}

# A file of N bytes of pseudo-random content.
blob() { head -c "$2" /dev/urandom >"$1"; }

# Runs pelquin against $device with the script lines given on stdin; sets
# $status and $log (the transcript). Extra VAR=VALUE words go first.
run_pelquin() {
  local vars=()
  while [[ $# -gt 0 && $1 == *=* && $1 != /* ]]; do vars+=("$1"); shift; done
  cat >"$dir/script"
  log=$dir/transcript
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u RAPI_FAULT -u RAPI_FAULT_STATE \
    RAPI_DEVICE="$device" PELQUIN_HOME="$home" PELQUIN_RAPI="$bin/librapi.so" \
    PELQUIN_UI="script:$dir/script" PELQUIN_UI_LOG="$log" CEDEV_BIN="$bin" "${vars[@]}" \
    timeout 120 "$pelquin" "$@" >"$dir/out" 2>"$dir/err"
  status=$?
  set -e
  [[ $status != 124 ]] || fail "pelquin $* did not end"
  [[ $status -lt 128 || $status == 252 || $status == 255 ]] || fail "pelquin $* died: $status"
}

expect_status() { [[ $status == "$1" ]] || fail "status $status, expected $1"; }
# The transcript has a line matching the extended regular expression.
shown() { grep -qE "$1" "$log" || fail "not shown: $1"; }
not_shown() { ! grep -qE "$1" "$log" || fail "shown: $1"; }
shown_count() {
  local n
  n=$(grep -cE "$1" "$log" || true)
  [[ $n == "$2" ]] || fail "shown $n times, expected $2: $1"
}
# Lines of the device log matching the pattern.
log_count() { grep -cE "$1" "$device/device.log" || true; }
same() { cmp -s "$1" "$2" || fail "differ: $1 $2"; }
absent() { [[ ! -e $1 ]] || fail "present: $1"; }
# No part or set-aside file anywhere on the device.
no_leftovers() {
  local left
  left=$(find "$device/root" "$device/cards" -name '*.pqpart' -o -name '*.pqold' | head -3)
  [[ -z $left ]] || fail "left on the device: $left"
}

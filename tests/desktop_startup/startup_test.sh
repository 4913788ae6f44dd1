#!/usr/bin/env bash
# Usage: startup_test.sh PELQUIN LANGUAGE_FOLDER CEDEV LIBRAPI
# pelquin's start-up from outside: --help and --version, the probe, the
# language files (none, one the system does not ask for), uninstall of a
# Pocket PC, a program folder named "uninstall", and runs without a display.
set -euo pipefail
pelquin=$1
languages=$2
cedev=$3
rapi=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs pelquin with the given environment and arguments; sets $status,
# $out and $err. No display unless a test gives one.
run() {
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u PELQUIN_UI -u PELQUIN_UI_LOG -u PELQUIN_HOME "$@" \
    >"$dir/out" 2>"$dir/err"
  status=$?
  set -e
  out=$(cat "$dir/out")
  err=$(cat "$dir/err")
}

# A program folder with the language files beside it.
home="$dir/home"
mkdir -p "$home/resources"
cp "$languages"/pelquin_*.xml "$home/resources/"
: > "$dir/empty-script"

run "$pelquin" --help
[[ $status == 0 && $out == *"Usage: pelquin"* && $out == *"/PNDCONNECTED"* && -z $err ]] || fail "--help: $status $err"
run "$pelquin" --version
[[ $status == 0 && $out == "pelquin "* ]] || fail "--version"

# The probe: -4 (252), nothing shown, nothing written, no display needed.
run PELQUIN_HOME="$home" "$pelquin" /PNDCONNECTED /DEVICE PND /PATCHBIN /DYNAMICPATH '\nowhere\'
[[ $status == 252 && -z $out && -z $err ]] || fail "probe: $status $err"
[[ ! -e $home/config.dtp ]] || fail "the probe wrote config.dtp"
# ... and it leaves a device in the cradle alone.
"$cedev" new "$dir/device" >/dev/null
run PELQUIN_HOME="$home" RAPI_DEVICE="$dir/device" PELQUIN_RAPI="$rapi" "$pelquin" /PNDCONNECTED /DEVICE PND
[[ $status == 252 ]] || fail "probe with a device: $status"
! grep -q rapi "$dir/device/device.log" || fail "the probe reached the device: $(cat "$dir/device/device.log")"
# uninstall takes precedence over the probe.
printf 'PPC' > "$home/config.dtp"
run PELQUIN_HOME="$home" "$pelquin" /PNDCONNECTED /uninstall
[[ $status == 4 ]] || fail "uninstall before probe: $status"

# Uninstall of a Pocket PC ends at once with 4, without the device or a display.
for kind in PPC ppc PPCX; do
  printf '%s' "$kind" > "$home/config.dtp"
  run PELQUIN_HOME="$home" "$pelquin" /uninstall
  [[ $status == 4 ]] || fail "uninstall $kind: $status $err"
done
rm "$home/config.dtp"
run PELQUIN_HOME="$home" "$pelquin" /uninstall
[[ $status == 255 && $err == *"nothing to uninstall"* ]] || fail "uninstall without config.dtp: $status $err"

# A program folder named "uninstall" is no switch: the program's own path is
# not part of the switches.
mkdir -p "$dir/opt/uninstall"
cp "$pelquin" "$dir/opt/uninstall/pelquin"
cp -r "$home/resources" "$dir/opt/uninstall/"
printf 'PPC' > "$dir/opt/uninstall/config.dtp"
run "$dir/opt/uninstall/pelquin" /PNDCONNECTED
[[ $status == 252 ]] || fail "a folder named uninstall changed the mode: $status"

# No language file: the fixed box, then -1.
mkdir -p "$dir/bare/resources"
run PELQUIN_HOME="$dir/bare" PELQUIN_UI="script:$dir/empty-script" PELQUIN_UI_LOG="$dir/log" "$pelquin" /PNDCONNECTED
[[ $status == 255 ]] || fail "no language file: $status"
expected=$'message\tnone\tok\tNo Language Files\tcan not find any language file,\\n please reinstall application.\tok'
[[ $(cat "$dir/log") == "$expected" ]] || fail "no language file: transcript $(cat "$dir/log")"
# ... and without anything to show it on, the message goes to the error stream.
run PELQUIN_HOME="$dir/bare" "$pelquin" /PNDCONNECTED
[[ $status == 255 && $err == *"can not find any language file"* && $err == *"no display"* ]] ||
  fail "no language file, no display: $status $err"

# Only the Czech file on an English system: neither the system's language
# nor English loads, so the fixed box again; on a Czech system it starts.
cp "$languages/pelquin_czech.xml" "$dir/bare/resources/"
run PELQUIN_HOME="$dir/bare" LC_ALL=en_GB.UTF-8 PELQUIN_UI="script:$dir/empty-script" PELQUIN_UI_LOG="$dir/log" \
  "$pelquin" /PNDCONNECTED
[[ $status == 255 && $(cat "$dir/log") == "$expected" ]] || fail "Czech only, English system: $status"
run PELQUIN_HOME="$dir/bare" LC_ALL=cs_CZ.UTF-8 "$pelquin" /PNDCONNECTED
[[ $status == 252 ]] || fail "Czech only, Czech system: $status"
run PELQUIN_HOME="$dir/bare" LC_ALL=en_GB.UTF-8 "$pelquin" /IHMLanguage 1029 /PNDCONNECTED
[[ $status == 252 ]] || fail "Czech only, chosen by the switch: $status"

# Runs that must show forms and have neither a display nor a script say so.
run PELQUIN_HOME="$home" "$pelquin" /DEVICE PND /PATCHBIN
[[ $status == 255 && $err == *"no display"* && $err == *"PELQUIN_UI=script:FILE"* ]] ||
  fail "no display: $status $err"
run PELQUIN_HOME="$home" PELQUIN_UI=bogus "$pelquin" /DEVICE PND
[[ $status == 255 && $err == *"PELQUIN_UI"* ]] || fail "bad PELQUIN_UI: $status $err"
printf 'click NEXT\n' > "$dir/bad-script"
run PELQUIN_HOME="$home" PELQUIN_UI="script:$dir/bad-script" "$pelquin" /DEVICE PND
[[ $status == 255 && $err == *"line 1"* ]] || fail "bad script: $status $err"
# A display that cannot be opened is a message, not an exit inside the toolkit.
run PELQUIN_HOME="$home" DISPLAY=:987 "$pelquin" /DEVICE PND
[[ $status == 255 && $err == *"cannot open the display :987"* ]] || fail "bad display: $status $err"

# The real message box on a display, driven by a script, pictured.
printf 'answer ok\n' > "$dir/ok-script"
run PELQUIN_HOME="$dir/empty-home" PELQUIN_UI="fltk:$dir/ok-script" PELQUIN_UI_LOG="$dir/log" \
  PELQUIN_SCREENSHOTS="$dir/shots/made" xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$pelquin" /PNDCONNECTED
[[ $status == 255 && $(cat "$dir/log") == "$expected" ]] || fail "fixed box on a display: $status $err"
[[ -s $dir/shots/made/01-message.png ]] || fail "no picture of the fixed box"
echo "desktop start-up: all passed"

#!/usr/bin/env bash
# pelquin fills a navigation device's card from the data path and starts the
# installer there, checked from outside: status, transcript, the card's files
# against their sources, the staging folder and the device log.
source "$(dirname "$0")/lib.sh" "$1"

# The data path a caller prepares, and the staging folder.
data=$dir/data
sd=$data/RESTORE/SD-CARD
mkdir -p "$sd/Kelbrin" "$sd/Nuvexa" "$sd/OrvNav_Maps/DEU" "$sd/OrvNav_Maps/FRA"
blob "$sd/Kelbrin/Kelbrin.rdb" 300000
blob "$sd/Kelbrin/Kelbrin.exe" 1000
blob "$sd/Nuvexa/Common.zdb" 200000
blob "$sd/Nuvexa/Pocket.zdb" 65536
blob "$sd/OrvNav_Maps/DEU/de.fdp" 70000
blob "$sd/OrvNav_Maps/FRA/fr.fdp" 100
new_home
printf '102\r\n' >"$home/iscom.dtp"
blob "$home/SendTo/a.poi" 5000
blob "$home/SendTo/notes.txt" 10
cp -r "$home/SendTo" "$dir/staged"

# The installer on the device: records its command line, takes a moment and
# leaves a mark when it ends, so the wait for it shows.
stub='echo "$CEDEV_PROGRAM $*" > "$CEDEV_DEVICE/installer-ran"; sleep 1; touch "$CEDEV_DEVICE/installer-ended"'

# The whole install: program, points of interest and maps.
new_device
product_card
map_program Kelbrin.exe "$stub"
run_pelquin /DEVICE PND /PATCHBIN /PATCHPOI /PATCHMAP /DYNAMICPATH "${data//\//\\}\\" </dev/null
expect_status 8
for f in Kelbrin/Kelbrin.rdb Kelbrin/Kelbrin.exe Nuvexa/Common.zdb Nuvexa/Pocket.zdb; do
  same "$sd/$f" "$card/$f"
done
same "$sd/OrvNav_Maps/DEU/de.fdp" "$card/OrvNav_Maps/de.fdp"
absent "$card/OrvNav_Maps/fr.fdp"
same "$dir/staged/a.poi" "$card/OrvNav_POIs/a.poi"
[[ -z $(ls -A "$home/SendTo") ]] || fail "the staging folder is not empty"
[[ $(cat "$device/installer-ran") == '\Storage Card\Kelbrin\Kelbrin.exe /PATCH' ]] || fail "installer: $(cat "$device/installer-ran")"
[[ -e $device/installer-ended ]] || fail "pelquin ended before the installer"
no_leftovers
shown $'^form\tprogress\t'
shown $'^closed\tprogress\t'
not_shown $'^message\t'
[[ $(grep -E $'^(rapi|start)\t' "$device/device.log") == $'rapi\tconnect\nstart\t\\Storage Card\\Kelbrin\\Kelbrin.exe\t/PATCH\nrapi\tdisconnect' ]] ||
  fail "device log"
[[ ! -e $home/config.dtp ]] || fail "config.dtp written for a navigation device"

# Points of interest only: the installer is not started.
new_device
product_card
map_program Kelbrin.exe "$stub"
cp "$dir/staged/a.poi" "$home/SendTo/"
run_pelquin /DEVICE PND /PATCHPOI /DYNAMICPATH "${data//\//\\}\\" </dev/null
expect_status 8
same "$dir/staged/a.poi" "$card/OrvNav_POIs/a.poi"
absent "$card/Nuvexa/Common.zdb"
absent "$device/installer-ran"

# Uninstall of a navigation device: connects, an empty copy, the staging
# folder emptied.
new_device
product_card
cp "$dir/staged/a.poi" "$home/SendTo/"
printf 'PND' >"$home/config.dtp"
run_pelquin /uninstall </dev/null
expect_status 8
[[ -z $(ls -A "$home/SendTo") ]] || fail "uninstall left the staging folder"
absent "$card/OrvNav_POIs"
shown $'^closed\tprogress\t100%$'
[[ $(log_count $'^rapi\tconnect$') == 1 ]] || fail "uninstall did not connect once"
rm "$home/config.dtp"

# A rerun over a filled card: the files already there are replaced whole.
new_device
product_card
map_program Kelbrin.exe "$stub"
printf 'older' >"$card/Nuvexa/Common.zdb"
run_pelquin /DEVICE PND /PATCHBIN /DYNAMICPATH "${data//\//\\}\\" </dev/null
expect_status 8
same "$sd/Nuvexa/Common.zdb" "$card/Nuvexa/Common.zdb"
no_leftovers
# The real installer: a sample card's content is the data path; Kelbrin,
# started in patch mode, installs it, and pelquin ends once it has ended.
real=$dir/real/RESTORE/SD-CARD
"$bin/samplecard" "$real" -q
new_device
product_card
run_pelquin CEDEV_DISPLAY=headless /DEVICE PND /PATCHBIN /DYNAMICPATH "${dir//\//\\}\\real\\" </dev/null
expect_status 8
while IFS= read -r f; do same "$real/$f" "$card/$f"; done < <(cd "$real" && find . -type f | sed 's|^\./||')
no_leftovers
program='\Storage Card\Kelbrin\Kelbrin.exe'
[[ $(grep -E $'^(rapi|start|exit)\t' "$device/device.log" | grep -vF Satquill) == \
  $'rapi\tconnect\nstart\t'"$program"$'\t/PATCH\nexit\t'"$program"$'\t0\nrapi\tdisconnect' ]] ||
  fail "Kelbrin's run is not between the connection's ends"
install="$device/root/Program Files/Orvanta/Navigation"
same "$card/Nuvexa/Resources.rdb" "$install/resources/Resources.rdb"
[[ $(cat "$device/root/Windows/Start Menu/Programs/Orvanta Navigation.lnk") == '46#"\Program Files\Orvanta\Navigation\Nuvexa.exe"' ]] ||
  fail "Kelbrin made no shortcut"
grep -q '"SDMountingFolder"="Storage Card"' "$device/registry.reg" || fail "Kelbrin recorded no card"
echo "navigation device: ok"

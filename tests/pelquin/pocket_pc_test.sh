#!/usr/bin/env bash
# pelquin installs onto a Pocket PC: the welcome and voice forms, the
# previous installation uninstalled with its points of interest parked and
# given back, the copy, the shortcut and the GPS utility; checked from
# outside: status, transcript, device files, shortcut text, device log.
source "$(dirname "$0")/lib.sh" "$1"

install='root/Program Files/Orvanta/Navigation'
old='root/Program Files/Old Nav'

# The program folder a caller prepares.
new_home
for f in Nuvexa.exe uninstallOrv.exe Map.pro USERPRESETS.TPL; do blob "$home/$f" 3000; done
mkdir -p "$home/SpeechPDA" "$home/TMC" "$home/ResourcesPDA/PPC" "$home/Rondel/PPC"
for f in FR EN GE Speech Sound; do blob "$home/SpeechPDA/$f.zdb" 70000; done
blob "$home/TMC/tmc.bin" 100
blob "$home/TMC/tmc.rdb" 100
blob "$home/ResourcesPDA/res.rdb" 100
blob "$home/ResourcesPDA/PPC/ppc.zdb" 100
blob "$home/Rondel/PPC/Satquill.exe" 100
blob "$home/Rondel/PPC/gps.dll" 100
blob "$home/SendTo/mine.poi" 100
blob "$home/SendTo/cartography.rgt" 100
cp -r "$home" "$dir/home-before"

# A Pocket PC with a product card and a previous installation that a
# shortcut points to; its uninstaller removes the old program.
previous_installation() {
  new_device
  product_card
  mkdir -p "$device/$old" "$device/root/Windows/Start Menu/Programs"
  printf 'old program' >"$device/$old/Nuvexa.exe"
  printf 'my places' >"$device/$old/Mine.POI"
  printf 'tours' >"$device/$old/t.PPI"
  printf '%s' '35#"\Program Files\Old Nav\Nuvexa.exe"' >"$device/root/Windows/Start Menu/Programs/Nuvexa.lnk"
  map_program uninstallOrv.exe "$1"
}
uninstaller='sleep 0.3; rm -f "$CEDEV_DEVICE/root/Program Files/Old Nav/Nuvexa.exe"; echo "$*" > "$CEDEV_DEVICE/uninstalled"'

# The whole installation: welcome, German then English (French starts
# chosen and is unticked), previous installation replaced.
previous_installation "$uninstaller"
run_pelquin /PATCHBIN /PATCHPOI /PATCHMAP <<'EOF'
press NEXT
toggle VOICE_fra
toggle VOICE_deu
toggle VOICE_eng
press NEXT
EOF
expect_status 4
[[ $(cat "$home/config.dtp") == PPC ]] || fail "config.dtp: $(cat "$home/config.dtp")"
shown $'^form\twelcome\t'
shown $'^form\tvoice\t'
shown $'^closed\tprogress\t'
not_shown $'^message\t'
for f in Nuvexa.exe uninstallOrv.exe Map.pro USERPRESETS.TPL; do same "$home/$f" "$device/$install/$f"; done
absent "$device/$install/NuvexaPhone.dll"
same "$dir/home-before/SpeechPDA/GE.zdb" "$home/SpeechPDA/Speech.zdb"
same "$dir/home-before/SpeechPDA/GE.zdb" "$device/$install/Speech/Speech.zdb"
same "$home/SpeechPDA/Sound.zdb" "$device/$install/Speech/Sound.zdb"
same "$home/SpeechPDA/GE.zdb" "$card/Nuvexa/GE.zdb"
same "$home/SpeechPDA/EN.zdb" "$card/Nuvexa/EN.zdb"
absent "$card/Nuvexa/FR.zdb"
same "$home/TMC/tmc.bin" "$device/$install/tmc.bin"
same "$home/TMC/tmc.rdb" "$card/Nuvexa/tmc.rdb"
same "$home/ResourcesPDA/res.rdb" "$device/$install/resources/res.rdb"
same "$home/ResourcesPDA/PPC/ppc.zdb" "$device/$install/resources/ppc.zdb"
same "$home/Rondel/PPC/gps.dll" "$device/$install/gps.dll"
same "$dir/home-before/SendTo/mine.poi" "$card/OrvNav_POIs/mine.poi"
same "$dir/home-before/SendTo/cartography.rgt" "$card/OrvNav_Maps/cartography.rgt"
absent "$card/OrvNav_POIs/cartography.rgt"
[[ -z $(ls -A "$home/SendTo") ]] || fail "the staging folder is not empty"
# The previous installation: uninstalled, its files parked and given back
# into the new install folder.
[[ $(cat "$device/uninstalled") == patch ]] || fail "the uninstaller did not run with patch"
absent "$device/$old/Nuvexa.exe"
[[ $(cat "$device/$install/Mine.POI") == 'my places' ]] || fail "Mine.POI not given back"
[[ $(cat "$device/$install/t.PPI") == tours ]] || fail "t.PPI not given back"
[[ -z $(ls -A "$device/root/Temp") ]] || fail "files left in \\Temp"
same "$home/uninstallOrv.exe" "$device/$old/uninstallOrv.exe"
# The shortcut and the programs started.
[[ $(cat "$device/root/Windows/Start Menu/Programs/Orvanta Navigation.lnk") == '46#"\Program Files\Orvanta\Navigation\Nuvexa.exe"' ]] ||
  fail "shortcut: $(cat "$device/root/Windows/Start Menu/Programs/Orvanta Navigation.lnk")"
[[ $(grep -E $'^start\t' "$device/device.log") == $'start\t\\Program Files\\Old Nav\\uninstallOrv.exe\tpatch\nstart\t\\Program Files\\Orvanta\\Navigation\\Satquill.exe\tsilent' ]] ||
  fail "programs started"
no_leftovers

# An uninstaller that ends and leaves the old program: the parked files go
# back where they were and the unknown error is reported.
cp -r "$dir/home-before/." "$home/"
rm -f "$home/config.dtp"
previous_installation 'exit 0'
run_pelquin /PATCHBIN <<'EOF'
press NEXT
press NEXT
EOF
expect_status 255
shown $'^message\tstop\tok\t'
[[ $(cat "$device/$old/Mine.POI") == 'my places' && $(cat "$device/$old/t.PPI") == tours ]] ||
  fail "parked files not given back"
absent "$device/$install/Nuvexa.exe"
[[ $(log_count $'^rapi\tdisconnect$') == 1 ]] || fail "the link was not closed"

# A file that cannot be copied, and Cancel: status 0, the staging folder as
# it was, the parked files still parked (a rerun gives them back).
cp -r "$dir/home-before/." "$home/"
previous_installation "$uninstaller"
mkdir -p "$card/Nuvexa/GE.zdb/in the way"
run_pelquin /PATCHBIN /PATCHPOI <<'EOF'
press NEXT
toggle VOICE_fra
toggle VOICE_deu
press NEXT
answer cancel
EOF
expect_status 0
shown_count $'^message\tnone\tretry-cancel\t.*GE\.zdb\t' 1
same "$dir/home-before/SendTo/mine.poi" "$home/SendTo/mine.poi"
[[ $(cat "$device/root/Temp/Mine.POI") == 'my places' ]] || fail "the parked files moved"
absent "$device/root/Windows/Start Menu/Programs/Orvanta Navigation.lnk"
[[ $(log_count $'^start\t.*Satquill') == 0 ]] || fail "the GPS utility started after a cancel"
no_leftovers

# Cancel on the welcome form: status 0, nothing copied; a closed welcome
# form comes back.
previous_installation "$uninstaller"
run_pelquin /PATCHBIN /PATCHPOI <<'EOF'
close
press CANCEL
EOF
expect_status 0
shown_count $'^form\twelcome\t' 2
absent "$device/$install"
same "$dir/home-before/SendTo/mine.poi" "$home/SendTo/mine.poi"

# Uninstall of a Pocket PC ends at once with 4, the device untouched.
printf 'PPC' >"$home/config.dtp"
run_pelquin /uninstall </dev/null
expect_status 4
[[ $(log_count $'^rapi\t') == 2 ]] || fail "uninstall contacted the device"
echo "pocket pc: ok"

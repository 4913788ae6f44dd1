#!/usr/bin/env bash
# pelquin's failures from outside: no device, no device-link library, no
# product card, a file that cannot be copied, names the device cannot hold.
# Each shows its message (or question), ends with its status and leaves the
# device and the staging folder as a rerun needs them.
source "$(dirname "$0")/lib.sh" "$1"

data=$dir/data
mkdir -p "$data/RESTORE/SD-CARD/Nuvexa" "$data/RESTORE/SD-CARD/Kelbrin"
blob "$data/RESTORE/SD-CARD/Nuvexa/Common.zdb" 100000
blob "$data/RESTORE/SD-CARD/Kelbrin/Kelbrin.exe" 100
datapath="${data//\//\\}\\"
new_home
blob "$home/SendTo/a.poi" 100
cp -r "$home/SendTo" "$dir/staged"
new_device

# No device answers: the question comes, Retry asks again, Cancel ends with 0.
run_pelquin RAPI_DEVICE= /DEVICE PND /PATCHPOI /DYNAMICPATH "$datapath" <<'EOF'
answer retry
answer cancel
EOF
expect_status 0
shown_count $'^message\tstop\tretry-cancel\t' 2
same "$dir/staged/a.poi" "$home/SendTo/a.poi"

# No device-link library: the navigation device says so when it connects,
# the Pocket PC before anything (and config.dtp stays unwritten).
for kind in PND PPC; do
  run_pelquin PELQUIN_RAPI=/nonexistent/librapi.so /DEVICE $kind /PATCHPOI /DYNAMICPATH "$datapath" </dev/null
  expect_status 255
  shown_count $'^message\tstop\tok\t' 1
  not_shown $'^form\t'
done
absent "$home/config.dtp"
# ... and the library is looked for beside the program when no path is given.
cp "$bin/librapi.so" "$home/"
run_pelquin PELQUIN_RAPI= /DEVICE PND /PATCHPOI /DYNAMICPATH "$datapath" </dev/null
rm "$home/librapi.so"
shown $'^message\tstop\tok\t'  # no product card yet, but connected
[[ $(log_count $'^rapi\tconnect$') == 1 ]] || fail "the library beside the program was not used"

# No product card (a card without Kelbrin\Kelbrin.rdb): the no-card message,
# nothing copied, not even to the device's root.
new_device
mkdir -p "$card/Nuvexa"
run_pelquin /DEVICE PND /PATCHBIN /PATCHPOI /DYNAMICPATH "$datapath" </dev/null
expect_status 255
shown_count $'^message\tstop\tok\t' 1
not_shown $'^form\tprogress'
absent "$device/root/Nuvexa"
absent "$device/root/OrvNav_POIs"
absent "$card/OrvNav_POIs"
same "$dir/staged/a.poi" "$home/SendTo/a.poi"
[[ $(log_count $'^rapi\tdisconnect$') == 1 ]] || fail "the link was not closed"

# A file that cannot be copied (a folder stands where it goes): the question
# with the file's path; Cancel stops with 0, the staging folder as it was.
new_device
product_card
mkdir -p "$card/Nuvexa/Common.zdb/in the way"
run_pelquin /DEVICE PND /PATCHBIN /PATCHPOI /DYNAMICPATH "$datapath" <<'EOF'
answer retry
answer cancel
EOF
expect_status 0
shown_count $'^message\tnone\tretry-cancel\t.*\t.*Common\.zdb\t' 2
same "$dir/staged/a.poi" "$home/SendTo/a.poi"
absent "$card/OrvNav_POIs/a.poi"
no_leftovers
# ... and a rerun once the obstacle has gone copies it.
rm -r "$card/Nuvexa/Common.zdb"
map_program Kelbrin.exe 'exit 0'
run_pelquin /DEVICE PND /PATCHBIN /PATCHPOI /DYNAMICPATH "$datapath" </dev/null
expect_status 8
same "$data/RESTORE/SD-CARD/Nuvexa/Common.zdb" "$card/Nuvexa/Common.zdb"

# An installer on the card that cannot run is not waited for: the unknown
# error comes at once, after a whole copy.
new_device
product_card
map_program Kelbrin.exe ''
printf '#!/no/such/interpreter\n' >"$device/Kelbrin.exe.sh"
cp -r "$dir/staged/." "$home/SendTo/"
SECONDS=0
run_pelquin /DEVICE PND /PATCHBIN /DYNAMICPATH "$datapath" </dev/null
expect_status 255
[[ $SECONDS -lt 30 ]] || fail "waited $SECONDS s for an installer that never ran"
[[ $(log_count $'^exit\t\\\\Storage Card\\\\Kelbrin\\\\Kelbrin\.exe\t127$') == 1 ]] || fail "the installer's start was not tried"
shown_count $'^message\tstop\tok\t' 1
same "$data/RESTORE/SD-CARD/Nuvexa/Common.zdb" "$card/Nuvexa/Common.zdb"
[[ $(log_count $'^rapi\tdisconnect$') == 1 ]] || fail "the link was not closed"

# Names the device cannot hold are left out and kept in the staging folder.
new_device
product_card
blob "$home/SendTo/good.poi" 10
blob "$home/SendTo/Łódź.poi" 10
blob "$home/SendTo/back\\slash.poi" 10
run_pelquin /DEVICE PND /PATCHPOI /DYNAMICPATH "$datapath" </dev/null
expect_status 8
[[ $(ls "$card/OrvNav_POIs") == good.poi ]] || fail "copied: $(ls "$card/OrvNav_POIs")"
[[ -e "$home/SendTo/Łódź.poi" && -e "$home/SendTo/back\\slash.poi" && ! -e $home/SendTo/good.poi ]] ||
  fail "staging folder: $(ls "$home/SendTo")"
grep -q 'left out' "$dir/err" || fail "the names left out are not reported"
echo "errors: ok"

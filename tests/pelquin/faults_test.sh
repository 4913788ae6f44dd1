#!/usr/bin/env bash
# pelquin over the faulty device link: resets in the middle of a file, a
# device that fills up, a late or silent device, and the cable cut after
# every number of calls until the install completes. Never a hang, never a
# crash, never success for a copy that did not complete, never a part file
# under a real name.
source "$(dirname "$0")/lib.sh" "$1"

data=$dir/data
sd=$data/RESTORE/SD-CARD
mkdir -p "$sd/Kelbrin" "$sd/Nuvexa"
blob "$sd/Kelbrin/Kelbrin.exe" 100
blob "$sd/Kelbrin/Kelbrin.rdb" 1000
blob "$sd/Nuvexa/Common.zdb" 300000
blob "$sd/Nuvexa/Pocket.zdb" 70000
datapath="${data//\//\\}\\"
new_home
blob "$home/SendTo/a.poi" 1000
cp -r "$home/SendTo" "$dir/staged"
faulty=(PELQUIN_RAPI="$bin/librapi_faulty.so")
install=(/DEVICE PND /PATCHBIN /PATCHPOI /DYNAMICPATH "$datapath")

fresh() {
  new_device
  product_card
  printf 'the good one' >"$card/Nuvexa/Common.zdb"
  map_program Kelbrin.exe 'touch "$CEDEV_DEVICE/installer-ran"'
  rm -rf "$dir/card-before"
  cp -r "$card" "$dir/card-before"
  rm -rf "$home/SendTo"
  cp -r "$dir/staged" "$home/SendTo"
}
# Every file on the card is whole: absent, as it was, or its source.
card_whole() {
  local f
  for f in Kelbrin/Kelbrin.exe Kelbrin/Kelbrin.rdb Nuvexa/Common.zdb Nuvexa/Pocket.zdb; do
    [[ ! -e $card/$f ]] || cmp -s "$sd/$f" "$card/$f" || cmp -s "$dir/card-before/$f" "$card/$f" ||
      fail "$f is neither as it was nor whole ($1)"
  done
  [[ ! -e $card/OrvNav_POIs/a.poi ]] || cmp -s "$dir/staged/a.poi" "$card/OrvNav_POIs/a.poi" || fail "a.poi cut short ($1)"
}
complete() {
  local f
  for f in Kelbrin/Kelbrin.exe Kelbrin/Kelbrin.rdb Nuvexa/Common.zdb Nuvexa/Pocket.zdb; do same "$sd/$f" "$card/$f"; done
  same "$dir/staged/a.poi" "$card/OrvNav_POIs/a.poi"
  [[ -z $(ls -A "$home/SendTo") ]] || fail "the staging folder is not empty"
  [[ -e $device/installer-ran ]] || fail "the installer did not run"
}

# A reset in the middle of Common.zdb (its second block is the 4th write):
# one more connection, and every file arrives whole.
fresh
run_pelquin "${faulty[@]}" RAPI_FAULT=reset-write=4 "${install[@]}" </dev/null
expect_status 8
complete
no_leftovers
[[ $(log_count $'^rapi\tconnect$') == 2 ]] || fail "not one more connection"
[[ $(log_count $'^rapi\tfault\treset-write') == 1 ]] || fail "no reset"

# Two resets in the same block: the question; Cancel leaves no part file,
# the old file and the staging folder as they were.
fresh
run_pelquin "${faulty[@]}" RAPI_FAULT=reset-write=4,reset-write=5 "${install[@]}" <<<'answer cancel'
expect_status 0
shown_count $'^message\tnone\tretry-cancel\t.*Common\.zdb\t' 1
[[ $(cat "$card/Nuvexa/Common.zdb") == 'the good one' ]] || fail "the old Common.zdb is gone"
same "$dir/staged/a.poi" "$home/SendTo/a.poi"
absent "$device/installer-ran"
no_leftovers

# A device that fills up: the question, then Cancel.
fresh
run_pelquin "${faulty[@]}" RAPI_FAULT=full-after=100000 "${install[@]}" <<<'answer cancel'
expect_status 0
card_whole full
no_leftovers

# A device that answers late is waited for; one that never answers is asked
# about after the wait.
fresh
run_pelquin "${faulty[@]}" RAPI_FAULT=init-delay=1500 "${install[@]}" </dev/null
expect_status 8
complete
fresh
run_pelquin "${faulty[@]}" RAPI_FAULT=nosignal "${install[@]}" </dev/null
expect_status 0
shown_count $'^message\tstop\tretry-cancel\t' 1

# The cable cut after N calls, for every N until the install completes.
for ((n = 1; ; n++)); do
  [[ $n -le 1000 ]] || fail "the install never completed"
  fresh
  run_pelquin "${faulty[@]}" RAPI_FAULT=cut-after=$n "${install[@]}" </dev/null
  card_whole "cut after $n"
  case $status in
    8) complete; break ;;
    0 | 255) ;;
    *) fail "cut after $n: status $status" ;;
  esac
done
echo "faults: ok (the install completes from $n calls on)"

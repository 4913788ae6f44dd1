#!/usr/bin/env bash
# zdb create then zdb extract gives back the folder tree byte for byte;
# damaged archives end with a message and exit status 1, never a crash.
set -euo pipefail
zdb=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

src="$dir/src"
mkdir -p "$src/maps/europe/west" "$src/voices"
: > "$src/empty.txt"
head -c 65536 /dev/urandom > "$src/maps/noise.bin"                  # incompressible, two whole chunks
repeat() { yes "$1" | head -c "$2" || true; }
repeat 'navigation data line' 32768 > "$src/maps/europe/exact.txt"  # ends on the chunk boundary
repeat 'abc' 100000 > "$src/maps/europe/west/long.txt"
echo "first" > "$src/voices/Readme.txt"
echo "second" > "$src/voices/README.TXT"                            # differs only in case
printf 'caf\xc3\xa9' > "$src/voices/café.txt"
head -c 1 /dev/urandom > "$src/one"

for variant in "" "--chunk 4096" "--chunk 333" "--store"; do
  # shellcheck disable=SC2086
  "$zdb" create -q --force "$dir/a.zdb" "$src" $variant
  rm -rf "$dir/out"
  "$zdb" extract -q "$dir/a.zdb" "$dir/out"
  diff -r "$src" "$dir/out" || fail "round trip with '$variant'"
done
[[ $("$zdb" list "$dir/a.zdb" | wc -l) == 8 ]] || fail "list"

rm -rf "$dir/one"
"$zdb" extract -q "$dir/a.zdb" "$dir/one" 'MAPS\EUROPE\EXACT.TXT'
cmp "$src/maps/europe/exact.txt" "$dir/one/maps/europe/exact.txt" || fail "extract one"
if "$zdb" extract "$dir/a.zdb" "$dir/one" 'nothing' 2>/dev/null; then fail "missing entry"; fi

# Damaged archives: truncations and flipped bytes.
"$zdb" create -q "$dir/d.zdb" "$src" --chunk 4096
size=$(stat -c %s "$dir/d.zdb")
expect_clean_failure() {
  set +e
  "$zdb" extract "$dir/bad.zdb" "$dir/bad" >/dev/null 2>"$dir/err"
  local status=$?
  set -e
  [[ $status == 0 || ($status == 1 && -s "$dir/err") ]] || fail "$1: status $status"
}
for cut in 1 10 30 100 $((size / 3)) $((size - 1)); do
  head -c "$cut" "$dir/d.zdb" > "$dir/bad.zdb"
  expect_clean_failure "cut at $cut"
  grep -q "zdb:" "$dir/err" || fail "cut at $cut: no message"
done
for at in 0 3 12 25 40 200 5000 $((size - 5)); do
  cp "$dir/d.zdb" "$dir/bad.zdb"
  printf '\xff\x7f' | dd of="$dir/bad.zdb" bs=1 seek="$at" conv=notrunc status=none
  expect_clean_failure "flip at $at"
done
: > "$dir/bad.zdb"
if "$zdb" list "$dir/bad.zdb" 2>/dev/null; then fail "empty archive"; fi
if "$zdb" list "$dir/missing.zdb" 2>/dev/null; then fail "missing archive"; fi
if "$zdb" create "$dir/x.zdb" "$src" --chunk 40000 2>/dev/null; then fail "chunk size accepted"; fi
"$zdb" --help | grep -q "zdb create" || fail "help"

# A write that fails midway (here: the file size limit) leaves the archive
# that was there untouched, and no temporary file.
cp "$dir/d.zdb" "$dir/keep.zdb"
set +e
(trap '' XFSZ; ulimit -f 8; exec "$zdb" create --force "$dir/keep.zdb" "$src") 2>"$dir/err"
status=$?
set -e
[[ $status == 1 ]] || fail "size limit: status $status"
grep -q "cannot write $dir/keep.zdb: File too large" "$dir/err" || fail "size limit: $(cat "$dir/err")"
cmp -s "$dir/d.zdb" "$dir/keep.zdb" || fail "size limit: the old archive was changed"
[[ -z $(find "$dir" -maxdepth 1 -name '.keep.zdb.*') ]] || fail "size limit: a temporary file was left"
echo "zdb cli: all checks passed"

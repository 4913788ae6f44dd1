#!/usr/bin/env bash
# rdb build then rdb get gives back every key, for each codec and block size;
# damaged databases end with a message and exit status 1, never a crash.
set -euo pipefail
rdb=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<root><header/><language name="english">'
  for i in $(seq 1 400); do
    echo "  <text key=\"KLB_TEXT_$i\">Text number $i &amp; caf&#233; $((i * 7919 % 1000))</text>"
  done
  echo '</language></root>'
} > "$dir/klb_english.xml"
{
  echo '# skin'
  for i in $(seq 1 300); do echo "KLB_ELEMENT_${i}_X = $((i * 3))"; done
  echo 'BLACK=(0, 0, 0)'
} > "$dir/klb_PND.skn"

fail() { echo "FAIL: $*" >&2; exit 1; }

{
  echo "encoding=UTF-8"
  for i in $(seq 1 400); do echo "KLB_TEXT_$i=Text number $i & café $((i * 7919 % 1000))"; done
  for i in $(seq 1 300); do echo "KLB_ELEMENT_${i}_X=$((i * 3))"; done
  echo 'BLACK=(0, 0, 0)'
} | sort > "$dir/expected"

for codec in zlib bitlz mixed; do
  for block in 512 1024 4096 16384 65536; do
    db="$dir/k.rdb"
    "$rdb" build -q --force "$db" "$dir/klb_english.xml" "$dir/klb_PND.skn" --codec "$codec" --block-size "$block"
    # Every key through one dump, then spot checks through get.
    "$rdb" dump "$db" | grep -v '^\[' | tail -n +2 | sort > "$dir/dump"
    diff "$dir/expected" "$dir/dump" > /dev/null || fail "$codec $block: dump differs"
    [[ $("$rdb" get "$db" klb_english.xml encoding) == UTF-8 ]] || fail "$codec $block encoding"
    [[ $("$rdb" get "$db" KLB_ENGLISH.XML KLB_TEXT_17) == "Text number 17 & café $((17 * 7919 % 1000))" ]] ||
      fail "$codec $block get"
    [[ $("$rdb" get "$db" klb_PND.skn BLACK) == "(0, 0, 0)" ]] || fail "$codec $block skin get"
    if "$rdb" get "$db" klb_PND.skn black 2>/dev/null; then fail "keys are case-sensitive"; fi
  done
done

# Damage: every truncation point class and byte flips give status 1 with a message.
"$rdb" build -q --force "$dir/k.rdb" "$dir/klb_english.xml" "$dir/klb_PND.skn" --block-size 512
size=$(stat -c %s "$dir/k.rdb")
for cut in 0 1 31 32 40 100 $((size / 2)) $((size - 1)); do
  head -c "$cut" "$dir/k.rdb" > "$dir/bad.rdb"
  set +e
  "$rdb" get "$dir/bad.rdb" klb_english.xml KLB_TEXT_5 >/dev/null 2>"$dir/err"
  status=$?
  set -e
  [[ $status == 1 && -s "$dir/err" ]] || fail "truncated at $cut: status $status"
done
for at in 2 5 20 60 300 $((size - 200)) $((size - 3)); do
  cp "$dir/k.rdb" "$dir/bad.rdb"
  printf '\xff\xfe' | dd of="$dir/bad.rdb" bs=1 seek="$at" conv=notrunc status=none
  set +e
  "$rdb" dump "$dir/bad.rdb" >/dev/null 2>"$dir/err"
  status=$?
  set -e
  [[ $status == 0 || ($status == 1 && -s "$dir/err") ]] || fail "flip at $at: status $status"
done

if "$rdb" build "$dir/x.rdb" "$dir/klb_english.xml" --codec lz4 2>/dev/null; then fail "bad codec accepted"; fi
if "$rdb" build "$dir/x.rdb" "$dir/klb_english.xml" --block-size 1000 2>/dev/null; then fail "bad block size accepted"; fi
"$rdb" --help | grep -q "rdb build" || fail "help"

# A write that fails midway (here: the file size limit) leaves the database
# that was there untouched, and no temporary file.
cp "$dir/k.rdb" "$dir/keep.rdb"
set +e
(trap '' XFSZ; ulimit -f 2; exec "$rdb" build --force "$dir/keep.rdb" "$dir/klb_english.xml" "$dir/klb_PND.skn") 2>"$dir/err"
status=$?
set -e
[[ $status == 1 ]] || fail "size limit: status $status"
grep -q "cannot write $dir/keep.rdb: File too large" "$dir/err" || fail "size limit: $(cat "$dir/err")"
cmp -s "$dir/k.rdb" "$dir/keep.rdb" || fail "size limit: the old database was changed"
[[ -z $(find "$dir" -maxdepth 1 -name '.keep.rdb.*') ]] || fail "size limit: a temporary file was left"
echo "rdb cli: all checks passed"

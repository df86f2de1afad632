#!/usr/bin/env bash
# The batch example converts a folder tree, mirrors it in the output folder,
# and reports the file that failed with its exit code.
# Usage: batch_convert_test.sh SOURCE_DIR TAVREL
set -euo pipefail
src="$1"
tavrel="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in/sub dir"
cp "$src/examples/sample.pdf" "$work/in/a.pdf"
cp "$src/examples/sample.pdf" "$work/in/sub dir/b.pdf"
echo "not a PDF" > "$work/in/sub dir/broken.pdf"

rc=0
"$src/scripts/batch-convert.sh" -j 2 -t 60 -p "$tavrel" "$work/in" "$work/out" -- -r 36 -gray \
  > "$work/log" 2>&1 || rc=$?
fail() { echo "FAIL: $*"; cat "$work/log"; exit 1; }
[ "$rc" -eq 1 ] || fail "exit code $rc, expected 1 (one file failed)"
[ -s "$work/out/a.png" ] || fail "a.png missing"
[ -s "$work/out/sub dir/b.png" ] || fail "sub dir/b.png missing"
[ "$(cat "$work/out/failures.tsv")" = "sub dir/broken.pdf	1" ] || fail "failures.tsv: $(cat "$work/out/failures.tsv")"
grep -q "2 of 3 files converted, 1 failed" "$work/log" || fail "summary line"

# A list of files (relative to the input folder) converts only those, and
# the failures go where -f says.
printf 'sub dir/broken.pdf\na.pdf\n' > "$work/list.txt"
rc=0
"$src/scripts/batch-convert.sh" -p "$tavrel" -l "$work/list.txt" -f "$work/listed-failures.tsv" \
  "$work/in" "$work/out3" -- -r 36 > "$work/log" 2>&1 || rc=$?
[ "$rc" -eq 1 ] || fail "list: exit code $rc, expected 1"
[ "$(cd "$work/out3" && find . -type f ! -name errors.log | sort | tr '\n' ' ')" = "./a.png " ] ||
  fail "list: converted $(cd "$work/out3" && find . -type f | tr '\n' ' ')"
[ "$(cat "$work/listed-failures.tsv")" = "sub dir/broken.pdf	1" ] || fail "list: failures"
grep -q "1 of 2 files converted, 1 failed" "$work/log" || fail "list: summary line"

# Without failures the exit code is 0.
rm "$work/in/sub dir/broken.pdf"
"$src/scripts/batch-convert.sh" -p "$tavrel" "$work/in" "$work/out2" > "$work/log" 2>&1 || fail "clean run failed"
[ ! -s "$work/out2/failures.tsv" ] || fail "clean run listed failures"
echo "1 passed, 0 failed"

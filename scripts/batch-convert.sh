#!/usr/bin/env bash
# Converts every PDF file under a folder with tavrel, several at a time, into
# a mirror folder of images, and reports the files that failed.
#
#   scripts/batch-convert.sh [-j JOBS] [-t SECONDS] [-e EXT] [-p TAVREL] [-l LIST] [-f FAILURES]
#                            IN_DIR OUT_DIR [-- TAVREL_OPTIONS...]
#
#   -j JOBS      conversions at a time (default: the number of cores)
#   -t SECONDS   time allowed per file; a file over it counts as failed (default 300)
#   -e EXT       image extension (default png)
#   -p TAVREL    the program (default: tavrel on PATH, else build/tavrel)
#   -l LIST      convert only the files named in LIST, one path relative to
#                IN_DIR per line (default: every *.pdf under IN_DIR)
#   -f FAILURES  where to list the failures (default OUT_DIR/failures.tsv)
#
# IN_DIR/a/b.pdf becomes OUT_DIR/a/b.png (or b0001.png, b0002.png ... for
# several pages). Every failure is listed in the failures file as
# "file<TAB>exit code" (124 = timed out, 255 = memory ran out, 1 = not opened
# or a page not written); the script exits with 1 when any file failed, 0
# otherwise (2 for a bad command line).
set -euo pipefail

usage() { sed -n '2,22p' "$0" >&2; exit 2; }
jobs="$(nproc)"
limit=300
ext=png
tavrel=""
list=""
failures=""
while getopts "j:t:e:p:l:f:" opt; do
  case "$opt" in
    j) jobs="$OPTARG" ;;
    t) limit="$OPTARG" ;;
    e) ext="$OPTARG" ;;
    p) tavrel="$OPTARG" ;;
    l) list="$OPTARG" ;;
    f) failures="$OPTARG" ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || usage
in_dir="${1%/}"
out_dir="${2%/}"
shift 2
[ "${1:-}" = "--" ] && shift
if [ -z "$tavrel" ]; then
  tavrel="$(command -v tavrel || true)"
  [ -n "$tavrel" ] || tavrel="$(cd "$(dirname "$0")/.." && pwd)/build/tavrel"
fi
[ -x "$tavrel" ] || { echo "batch-convert: no tavrel program at '$tavrel'" >&2; exit 2; }

[ -z "$list" ] || [ -r "$list" ] || { echo "batch-convert: cannot read the list '$list'" >&2; exit 2; }

mkdir -p "$out_dir"
[ -n "$failures" ] || failures="$out_dir/failures.tsv"
: > "$failures"

# One file: $1 is the PDF path relative to IN_DIR. Options for tavrel come
# through the exported array text in TAVREL_OPTS (NUL-free, one per line).
convert_one() {
  local rel="$1"
  local target="$OUT_DIR/${rel%.*}.$EXT"
  mkdir -p "$(dirname "$target")"
  local -a opts=()
  [ -n "$TAVREL_OPTS" ] && mapfile -t opts <<< "$TAVREL_OPTS"
  local rc=0
  timeout --kill-after=10 "$LIMIT" "$TAVREL" "${opts[@]}" "$IN_DIR/$rel" "$target" \
    > /dev/null 2>> "$OUT_DIR/errors.log" || rc=$?
  if [ "$rc" -ne 0 ]; then
    # One short line per failure; appends of this size do not interleave.
    printf '%s\t%s\n' "$rel" "$rc" >> "$FAILURES"
  fi
  return 0
}
export -f convert_one
export IN_DIR="$in_dir" OUT_DIR="$out_dir" EXT="$ext" LIMIT="$limit" TAVREL="$tavrel" FAILURES="$failures"
TAVREL_OPTS="$(printf '%s\n' "$@")"
[ $# -eq 0 ] && TAVREL_OPTS=""
export TAVREL_OPTS

# The files to convert, NUL-separated, relative to IN_DIR.
files() {
  if [ -n "$list" ]; then
    grep -v '^$' "$list" | tr '\n' '\0' || true
  else
    (cd "$in_dir" && find . -type f -iname '*.pdf' -printf '%P\0')
  fi
}
total="$(files | tr -dc '\0' | wc -c)"
files | xargs -0 -r -n 1 -P "$jobs" bash -c 'convert_one "$1"' convert_one

failed="$(wc -l < "$failures")"
echo "batch-convert: $((total - failed)) of $total files converted, $failed failed"
if [ "$failed" -gt 0 ]; then
  echo "failed files (file, exit code) are listed in $failures:" >&2
  sort "$failures" >&2
  exit 1
fi

#!/usr/bin/env bash
# Whole-run benchmark: converts every PDF of a folder with tavrel and with
# `mutool draw` at the same resolution into the same image format, and prints
# pages per second for both and their ratio (above 1: tavrel is faster).
#
#   bench/run_compare.sh [-r DPI] [-f png|pnm] [-t TAVREL] [-n REPEAT] FOLDER
#
# DPI defaults to 150, the format to png, TAVREL to build/tavrel, REPEAT
# (conversions of each file, the fastest counts) to 1. Times are CPU seconds
# (user + system) of each conversion, so other work on the machine does not
# distort the ratio; wall-clock totals are printed too. Pages are counted
# from the files each program wrote, so a page one of them cannot render
# counts only for the other; such files are marked.
set -euo pipefail

dpi=150
format=png
tavrel=
repeat=1
while getopts "r:f:t:n:" opt; do
  case $opt in
    r) dpi=$OPTARG ;;
    f) format=$OPTARG ;;
    t) tavrel=$OPTARG ;;
    n) repeat=$OPTARG ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  sed -n '2,13p' "$0"
  exit 2
fi
folder=$1
if [ -z "$tavrel" ]; then tavrel="$(dirname "$0")/../build/tavrel"; fi
if [ ! -x "$tavrel" ]; then echo "no tavrel program at $tavrel" >&2; exit 2; fi
command -v mutool > /dev/null || { echo "mutool is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CPU and wall seconds of the fastest of `repeat` runs of a command
# ("cpu wall" on stdout); the command's own output is discarded.
fastest() {
  local best= bestWall= line cpu wall
  for ((i = 0; i < repeat; i++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    line=$( { TIMEFORMAT='%U %S %R'; time "$@" > /dev/null 2>&1 || true; } 2>&1 )
    cpu=$(echo "$line" | awk '{print $1 + $2}')
    wall=$(echo "$line" | awk '{print $3}')
    if [ -z "$best" ] || [ "$(echo "$cpu < $best" | bc -l)" = 1 ]; then best=$cpu; bestWall=$wall; fi
  done
  echo "$best $bestWall"
}

ours_time=0 ours_wall=0 ours_pages=0 ref_time=0 ref_wall=0 ref_pages=0 files=0
printf "%-48s %6s %9s %6s %9s\n" file pages tavrel pages mutool
for pdf in "$folder"/*.pdf; do
  [ -f "$pdf" ] || continue
  name=$(basename "$pdf" .pdf)
  read -r t w < <(fastest "$tavrel" -r "$dpi" "$pdf" "$work/out/$name.$format")
  p=$(find "$work/out" -type f | wc -l)
  ours_time=$(echo "$ours_time + $t" | bc -l); ours_wall=$(echo "$ours_wall + $w" | bc -l)
  ours_pages=$((ours_pages + p))
  read -r t2 w2 < <(fastest mutool draw -q -r "$dpi" -c rgb -o "$work/out/$name-%d.$format" "$pdf")
  p2=$(find "$work/out" -type f | wc -l)
  ref_time=$(echo "$ref_time + $t2" | bc -l); ref_wall=$(echo "$ref_wall + $w2" | bc -l)
  ref_pages=$((ref_pages + p2))
  files=$((files + 1))
  note=""
  if [ "$p" -ne "$p2" ]; then note="  (page counts differ)"; fi
  printf "%-48s %6d %8.2fs %6d %8.2fs%s\n" "$name" "$p" "$t" "$p2" "$t2" "$note"
done

if [ "$files" -eq 0 ]; then echo "no PDF files in $folder" >&2; exit 2; fi
ours_pps=$(echo "$ours_pages / $ours_time" | bc -l)
ref_pps=$(echo "$ref_pages / $ref_time" | bc -l)
printf "\n%d files at %s dpi, %s output (CPU seconds; wall-clock in brackets)\n" "$files" "$dpi" "$format"
printf "tavrel: %d pages in %.2f s (%.2f s) = %.2f pages/s\n" "$ours_pages" "$ours_time" "$ours_wall" "$ours_pps"
printf "mutool: %d pages in %.2f s (%.2f s) = %.2f pages/s\n" "$ref_pages" "$ref_time" "$ref_wall" "$ref_pps"
printf "ratio tavrel/mutool: %.2f\n" "$(echo "$ours_pps / $ref_pps" | bc -l)"

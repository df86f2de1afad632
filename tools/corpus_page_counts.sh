#!/usr/bin/env bash
# Compares our page counts with `qpdf --show-npages` over a corpus folder that
# has a MANIFEST.tsv (path, ..., password in column 8). Prints one line per
# file and a summary; files qpdf opens only with warnings are reported apart.
#   tools/corpus_page_counts.sh <build-dir>/tools/page_count /work/shared/corpus
set -u
tool="$1"
corpus="$2"
qpdfErr=$(mktemp) || exit 1
trap 'rm -f "$qpdfErr"' EXIT
matches=0; mismatches=0; qpdfWarned=0; failed=0; slowest=0; slowestFile=""
while IFS= read -r line; do
  # cut keeps empty columns (read would merge neighbouring tabs).
  path=$(cut -f1 <<<"$line"); password=$(cut -f8 <<<"$line")
  [ "$path" = "path" ] && continue
  file="$corpus/$path"
  pwArgs=(); qpdfPw=()
  if [ -n "$password" ]; then pwArgs=(-p "$password"); qpdfPw=("--password=$password"); fi
  ours=$(timeout 10 "$tool" "${pwArgs[@]}" "$file" </dev/null)
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "CRASH/HANG rc=$rc $path"; failed=$((failed + 1)); continue
  fi
  ourPages=$(cut -f2 <<<"$ours"); ourError=$(cut -f3 <<<"$ours"); ms=$(cut -f4 <<<"$ours")
  if awk -v a="$ms" -v b="$slowest" 'BEGIN{exit !(a>b)}'; then slowest=$ms; slowestFile=$path; fi
  qpdfOut=$(qpdf "${qpdfPw[@]}" --show-npages "$file" 2>"$qpdfErr" </dev/null)
  qpdfRc=$?
  if [ $qpdfRc -ne 0 ] || [ -s "$qpdfErr" ]; then
    qpdfWarned=$((qpdfWarned + 1))
    echo "QPDF-WARN qpdf=${qpdfOut:-?} ours=$ourPages err=$ourError $path"
    continue
  fi
  if [ "$qpdfOut" = "$ourPages" ]; then
    matches=$((matches + 1))
  else
    mismatches=$((mismatches + 1))
    echo "MISMATCH qpdf=$qpdfOut ours=$ourPages err=$ourError $path"
  fi
done < "$corpus/MANIFEST.tsv"
echo "matches=$matches mismatches=$mismatches qpdf-warned=$qpdfWarned crashed-or-hung=$failed slowest=${slowest}ms ($slowestFile)"

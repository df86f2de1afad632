#!/usr/bin/env bash
# Converts every PDF file under a folder on a Slurm cluster: the list of
# files is cut into shards, one task of a job array converts each shard with
# batch-convert.sh, and a last job merges the shards' failures lists.
#
#   scripts/slurm-convert.sh [-n SHARDS] [-c CPUS] [-t SECONDS] [-e EXT] [-p TAVREL]
#                            [-s SBATCH_OPTION]... IN_DIR OUT_DIR [-- TAVREL_OPTIONS...]
#
#   -n SHARDS         array tasks (default 16; never more than there are files)
#   -c CPUS           CPUs per task, the conversions it runs at a time (default 2)
#   -t SECONDS        time allowed per file (default 300)
#   -e EXT            image extension (default png)
#   -p TAVREL         the program on the compute nodes (default: tavrel on PATH)
#   -s SBATCH_OPTION  passed to both sbatch calls (e.g. -s --partition=batch); repeatable
#
# IN_DIR, OUT_DIR, the program and this folder of scripts must be reachable
# under the same paths on every node (a shared file system). The shard lists,
# the tasks' logs and failures lists go to OUT_DIR/.slurm; when the array has
# finished (whatever became of its tasks), the merge job writes
# OUT_DIR/failures.tsv ("file<TAB>exit code", as batch-convert.sh; "lost"
# for the files of a task that never finished) and a summary line in
# OUT_DIR/.slurm/merge.log. Prints "ARRAY_JOB_ID MERGE_JOB_ID" on success.
set -euo pipefail

usage() { sed -n '2,23p' "$0" >&2; exit 2; }
shards=16
cpus=2
limit=300
ext=png
tavrel=""
sbatch_opts=()
while getopts "n:c:t:e:p:s:" opt; do
  case "$opt" in
    n) shards="$OPTARG" ;;
    c) cpus="$OPTARG" ;;
    t) limit="$OPTARG" ;;
    e) ext="$OPTARG" ;;
    p) tavrel="$OPTARG" ;;
    s) sbatch_opts+=("$OPTARG") ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || usage
[[ "$shards" =~ ^[1-9][0-9]*$ && "$cpus" =~ ^[1-9][0-9]*$ ]] || usage
in_dir="$(cd "$1" && pwd)"
mkdir -p "$2"
out_dir="$(cd "$2" && pwd)"
shift 2
[ "${1:-}" = "--" ] && shift
[ -n "$tavrel" ] || tavrel="$(command -v tavrel || true)"
[ -n "$tavrel" ] || { echo "slurm-convert: no tavrel program; give one with -p" >&2; exit 2; }
tavrel="$(cd "$(dirname "$tavrel")" && pwd)/$(basename "$tavrel")"
scripts="$(cd "$(dirname "$0")" && pwd)"

work="$out_dir/.slurm"
rm -rf "$work"
mkdir -p "$work"
(cd "$in_dir" && find . -type f -iname '*.pdf' -printf '%P\n') | sort > "$work/files.txt"
total="$(wc -l < "$work/files.txt")"
[ "$total" -gt 0 ] || { echo "slurm-convert: no PDF file under $in_dir" >&2; exit 1; }
[ "$shards" -le "$total" ] || shards="$total"
# Round robin, so that the files of one folder (often alike) spread out.
split -n "r/$shards" -d -a 5 --additional-suffix=.txt "$work/files.txt" "$work/shard-"

# The options of tavrel, one per line, read back by the task.
if [ $# -gt 0 ]; then printf '%s\n' "$@"; fi > "$work/tavrel-options.txt"

# The settings of the task and merge scripts, quoted for the shell.
settings="$(printf 'work=%q in_dir=%q out_dir=%q scripts=%q tavrel=%q cpus=%q limit=%q ext=%q total=%q' \
  "$work" "$in_dir" "$out_dir" "$scripts" "$tavrel" "$cpus" "$limit" "$ext" "$total")"

{
  echo '#!/usr/bin/env bash'
  echo '# One array task: converts shard $SLURM_ARRAY_TASK_ID.'
  echo "$settings"
  cat <<'EOF'
set -uo pipefail
shard="$(printf '%05d' "$SLURM_ARRAY_TASK_ID")"
mapfile -t opts < "$work/tavrel-options.txt"
rc=0
"$scripts/batch-convert.sh" -j "$cpus" -t "$limit" -e "$ext" -p "$tavrel" \
  -l "$work/shard-$shard.txt" -f "$work/failures-$shard.tsv" "$in_dir" "$out_dir" -- "${opts[@]}" || rc=$?
# 1 only says that some files failed: they are listed. Anything else is a
# fault of the task itself, and its files count as lost.
[ "$rc" -le 1 ] || exit "$rc"
touch "$work/done-$shard"
EOF
} > "$work/task.sh"

{
  echo '#!/usr/bin/env bash'
  echo '# Merges the failures lists of the array tasks into one.'
  echo "$settings"
  cat <<'EOF'
set -euo pipefail
for list in "$work"/shard-*.txt; do
  shard="${list##*/shard-}"
  shard="${shard%.txt}"
  if [ -e "$work/done-$shard" ]; then
    cat "$work/failures-$shard.tsv"
  else
    sed 's/$/\tlost/' "$list"
  fi
done | LC_ALL=C sort > "$work/failures.tsv"
mv "$work/failures.tsv" "$out_dir/failures.tsv"
failed="$(wc -l < "$out_dir/failures.tsv")"
echo "slurm-convert: $((total - failed)) of $total files converted, $failed failed"
EOF
} > "$work/merge.sh"
chmod +x "$work/task.sh" "$work/merge.sh"

array="$(sbatch --parsable "${sbatch_opts[@]}" --job-name=tavrel-convert --array="0-$((shards - 1))" \
  --cpus-per-task="$cpus" --output="$work/task-%a.log" "$work/task.sh")"
array="${array%%;*}"
merge="$(sbatch --parsable "${sbatch_opts[@]}" --job-name=tavrel-merge --dependency="afterany:$array" \
  --output="$work/merge.log" "$work/merge.sh")"
merge="${merge%%;*}"
echo "$array $merge"

#!/usr/bin/env bash
# The Slurm recipe on a one-node cluster started here: munged, slurmctld and
# slurmd on localhost with a generated configuration (two CPUs), all in a
# private folder and on free ports. The job array converts a folder of PDFs
# in three shards; every image and the merged failures list must be those
# of a direct run of batch-convert.sh. The daemons are stopped on every
# path, and the test fails if one is left running. Needs root (slurmd runs
# the tasks as the submitting user) and the packages slurm-wlm and munge.
# Usage: slurm_convert_test.sh SOURCE_DIR TAVREL
set -euo pipefail
started=$SECONDS
src="$(cd "$1" && pwd)"
tavrel="$(readlink -f "$2")"
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log "$work"/out-slurm/.slurm/*.log; do
    [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
  done
  exit 1
}
for tool in munged slurmctld slurmd sbatch squeue scontrol sinfo; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs slurm-wlm and munge)"; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "FAIL: the Slurm test runs the daemons as root"; exit 1; }

work="$(mktemp -d /tmp/tavrel-slurm.XXXXXX)"
chmod 711 "$work"
export SLURM_CONF="$work/slurm.conf"

# The daemon behind a pid file, if it still runs.
daemon_pid() {
  local pid
  pid="$(cat "$work/$1.pid" 2>/dev/null)" || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ] &&
    echo "$pid"
}
# Stops the daemons (asked first, killed after 20 s); false if one is left.
stop_daemons() {
  [ -f "$SLURM_CONF" ] && scontrol shutdown > /dev/null 2>&1
  daemon_pid munged > /dev/null && munged --stop --socket="$work/munge.sock" > /dev/null 2>&1
  local name pid left=0
  for name in slurmctld slurmd munged; do
    for _ in $(seq 200); do daemon_pid "$name" > /dev/null || break; sleep 0.1; done
    if pid="$(daemon_pid "$name")"; then
      kill -9 "$pid" 2> /dev/null
      sleep 0.5
      daemon_pid "$name" > /dev/null && { echo "$name ($pid) is still running"; left=1; }
    fi
  done
  return "$left"
}
cleanup() {
  local rc=$?
  set +e
  stop_daemons || rc=1
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Two free ports, found by trying to connect.
free_port() {
  local p
  for _ in $(seq 100); do
    p=$((20000 + RANDOM % 30000))
    [ "$p" != "${1:-}" ] || continue
    (exec 3<> "/dev/tcp/127.0.0.1/$p") 2> /dev/null || { echo "$p"; return 0; }
  done
  return 1
}
ctld_port="$(free_port)"
slurmd_port="$(free_port "$ctld_port")"

mkdir -p "$work/state" "$work/spool"
head -c 1024 /dev/urandom > "$work/munge.key"
chmod 600 "$work/munge.key"
munged --force --socket="$work/munge.sock" --key-file="$work/munge.key" --log-file="$work/munged.log" \
  --pid-file="$work/munged.pid" --seed-file="$work/munged.seed" || fail "munged did not start"

cat > "$SLURM_CONF" <<EOF
ClusterName=tavreltest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.sock
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
NodeName=localhost NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=local Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -i || fail "slurmctld did not start"
slurmd -N localhost || fail "slurmd did not start"
for _ in $(seq 120); do
  [ "$(sinfo -h -n localhost -o %t 2>/dev/null)" = "idle" ] && break
  sleep 0.5
done
[ "$(sinfo -h -n localhost -o %t 2>/dev/null)" = "idle" ] || fail "the node did not come up"

# Seven files in two folders; two of them fail (not a PDF, no password).
mkdir -p "$work/in/sub dir"
for name in a b c; do cp "$src/examples/sample.pdf" "$work/in/$name.pdf"; done
cp "$src/tests/data/pdf/plain.pdf" "$work/in/sub dir/plain.pdf"
cp "$src/tests/data/pdf/plain.pdf" "$work/in/sub dir/d e.pdf"
cp "$src/tests/data/pdf/encrypted/rc4-128.pdf" "$work/in/sub dir/locked.pdf"
echo "not a PDF" > "$work/in/broken.pdf"

submitted="$("$src/scripts/slurm-convert.sh" -n 3 -c 1 -t 120 -p "$tavrel" "$work/in" "$work/out-slurm" \
  -- -r 36 -gray)" || fail "slurm-convert.sh failed: $submitted"
read -r array merge <<< "$submitted"
[ -n "$merge" ] || fail "no job numbers: '$submitted'"
deadline=$((SECONDS + 300))
while [ -n "$(squeue -h -j "$array,$merge" 2>/dev/null)" ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the jobs did not finish within 300 s"
  sleep 1
done
[ -f "$work/out-slurm/failures.tsv" ] || fail "no merged failures list"

rc=0
"$src/scripts/batch-convert.sh" -j 2 -t 120 -p "$tavrel" "$work/in" "$work/out-direct" -- -r 36 -gray \
  > "$work/direct.log" 2>&1 || rc=$?
[ "$rc" -eq 1 ] || fail "direct run: exit code $rc, expected 1"

images() { (cd "$1" && find . -path ./.slurm -prune -o -type f ! -name failures.tsv ! -name errors.log -print | LC_ALL=C sort); }
[ "$(images "$work/out-slurm")" = "$(images "$work/out-direct")" ] ||
  fail "images differ: $(diff <(images "$work/out-slurm") <(images "$work/out-direct") | tr '\n' ' ')"
[ "$(images "$work/out-direct" | wc -l)" -eq 7 ] || fail "expected 7 images: $(images "$work/out-direct" | tr '\n' ' ')"
while read -r image; do
  cmp -s "$work/out-slurm/$image" "$work/out-direct/$image" || fail "$image differs"
done < <(images "$work/out-direct")
[ "$(cat "$work/out-slurm/failures.tsv")" = "$(LC_ALL=C sort "$work/out-direct/failures.tsv")" ] ||
  fail "failures: $(cat "$work/out-slurm/failures.tsv" | tr '\n\t' '| ')"
[ "$(wc -l < "$work/out-slurm/failures.tsv")" -eq 2 ] || fail "expected 2 failures"
grep -q "5 of 7 files converted, 2 failed" "$work/out-slurm/.slurm/merge.log" || fail "merge summary"

stop_daemons || fail "a daemon is still running"
echo "slurm_convert_test: 1 passed in $((SECONDS - started)) s"

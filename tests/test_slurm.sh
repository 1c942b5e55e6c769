#!/usr/bin/env bash
# The experiment and portfolio scripts' --slurm, against a real one-node
# Slurm cluster that this test starts and stops: munged, slurmctld and
# slurmd on free ports, with their keys, sockets, state and spool in a
# temporary directory.
#
# usage: test_slurm.sh BRENNIK GEN
# Exit status 77 (skipped) when Slurm, munge, GNU parallel or python3 is
# missing, or when not run as root (slurmd starts the jobs as their user).
set -u

[ $# -eq 2 ] || { echo "usage: $0 BRENNIK GEN" >&2; exit 2; }
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
brennik=$(abs "$1") gen=$(abs "$2")
skip() { echo "skipped: $*"; exit 77; }
export PATH=$PATH:/usr/sbin:/sbin
for tool in munged slurmctld slurmd sbatch squeue scancel scontrol sinfo; do
  command -v $tool >/dev/null ||
    skip "$tool is not installed (Debian packages slurm-wlm and munge)"
done
command -v python3 >/dev/null || skip "python3 is not installed"
parallel --version 2>/dev/null | grep -q 'GNU parallel' ||
  skip "GNU parallel is not installed (Debian package 'parallel')"
[ "$(id -u)" = 0 ] || skip "slurmd needs root to start jobs"

root=$(cd "$(dirname "$0")/.." && pwd)
portfolio=$root/scripts/brennik-portfolio
experiment=$root/scripts/brennik-experiment
tmp=$(mktemp -d "${TMPDIR:-/tmp}/brennik-slurm.XXXXXX")
# munged wants every directory above its socket searchable by all.
chmod 711 "$tmp"
daemons=()
stop_cluster() {
  local p i
  if [ ${#daemons[@]} -eq 3 ]; then
    # Jobs first, while slurmd is there to end their steps.
    scancel --quiet --full --user="$(id -un)" 2>/dev/null
    for i in $(seq 50); do
      [ -z "$(squeue -h 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  for p in "${daemons[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${daemons[@]}"; do
    for i in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap stop_cluster EXIT
cd "$tmp" || exit 2

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
eventually() { # seconds, command...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# The cluster. Ports are asked from the kernel, so that a cluster of another
# run of this test, or a real one, does not get in the way.
mkdir -p munge state spool
dd if=/dev/urandom of=munge/key bs=1024 count=1 2>/dev/null
chmod 400 munge/key
# The daemons run in a session of their own, so that a signal to this test's
# process group (tests/run.sh stopped) leaves them to stop_cluster, which
# cancels the jobs first.
setsid munged --foreground --force --socket="$tmp/munge/socket" --key-file="$tmp/munge/key" \
  --pid-file="$tmp/munge/pid" --seed-file="$tmp/munge/seed" --log-file="$tmp/munge/log" \
  >munge/out 2>&1 &
daemons+=($!)
eventually 20 test -S munge/socket || { cat munge/out; fail "munged did not start"; exit 1; }
read -r ctl_port node_port < <(python3 -c 'import socket
s = [socket.socket() for _ in range(2)]
for x in s:
    x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
host=$(hostname -s)
user=$(id -un)
cat >slurm.conf <<EOF
ClusterName=brennik-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctl_port
SlurmdPort=$node_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
AuthInfo=socket=$tmp/munge/socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
DefMemPerCPU=200
SlurmdParameters=config_overrides
ReturnToService=2
KillWait=5
NodeName=node1 NodeHostname=$host NodeAddr=127.0.0.1 CPUs=4 RealMemory=4000 State=UNKNOWN
PartitionName=main Nodes=node1 Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$tmp/slurm.conf
setsid slurmctld -D -f "$SLURM_CONF" >slurmctld.out 2>&1 &
daemons+=($!)
setsid slurmd -D -N node1 -f "$SLURM_CONF" >slurmd.out 2>&1 &
daemons+=($!)
idle() { [ "$(sinfo -h -n node1 -o %T 2>/dev/null)" = idle ]; }
if ! eventually 60 idle; then
  fail "the node did not become idle: $(sinfo -h -o '%T %E' 2>&1)"
  tail -n 5 slurmctld.log slurmd.log slurmctld.out slurmd.out
  exit 1
fi

# sbatch, counting its calls.
mkdir shim
cat >shim/sbatch <<EOF
#!/bin/sh
echo "\$*" >>"$tmp/submitted"
exec $(command -v sbatch) "\$@"
EOF
chmod +x shim/sbatch
export PATH=$tmp/shim:$PATH
submissions() { cat submitted 2>/dev/null | wc -l; }

# Formulas of two sets; the same experiment locally and on the cluster.
mkdir -p sets/a sets/b
"$gen" planted 3 60 250 1 >sets/a/p1.cnf
"$gen" planted 5 30 400 2 | gzip >sets/a/p2.cnf.gz
"$gen" planted 3 80 330 3 >sets/b/p3.cnf
exp() { BRENNIK=$brennik "$experiment" sets/a sets/b -s 1..3 -t 10 "$@"; }
exp -o local -j 2 >local.out 2>&1 || { fail "local experiment"; cat local.out; }
exp -o cluster --slurm --runs-per-task 2 -m 300 >cluster.out 2>&1; st=$?
[ $st = 0 ] && [ "$(submissions)" = 1 ] || { fail "--slurm: status $st, $(submissions) submissions"; cat cluster.out; }
grep -q -- '--array=0-4 ' submitted && grep -q -- '--mem=400M' submitted ||
  fail "--slurm: not 5 tasks with 400 MiB each: $(cat submitted)"
# Rows equal the local ones run for run; each says where it ran, its task
# being the run's place in the list over two.
same_rows() { # directory, expected number of rows
  python3 - local/runs.csv "$1/runs.csv" "$2" <<'EOF'
import csv, sys
read = lambda p: {(r["formula"], r["seed"]): r for r in csv.DictReader(open(p))}
local, cluster = read(sys.argv[1]), read(sys.argv[2])
assert len(cluster) == int(sys.argv[3]), sorted(cluster)
for k, r in cluster.items():
    l = local[k]
    assert [r[c] for c in ("status", "tries", "steps", "solver")] == \
        [l[c] for c in ("status", "tries", "steps", "solver")], (r, l)
    assert r["status"] == "SAT" and r["host"] and r["slurm_job"].isdigit(), r
    # Measured as locally: the solver's own peak, not the wrapper's.
    assert 0.8 < int(r["max_rss_kib"]) / int(l["max_rss_kib"]) < 1.25, (r, l)
assert l["slurm_job"] == l["slurm_task"] == "", l
EOF
}
same_rows cluster 9 || fail "--slurm: rows differ from the local run"
python3 - cluster/runs.csv <<'EOF' || fail "--slurm: tasks do not take fixed slices"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
order = sorted(rows, key=lambda r: (r["formula"].replace(".gz", ""), int(r["seed"])))
formulas = sorted({r["formula"] for r in rows}, key=lambda f: ["sets/a/p1.cnf", "sets/a/p2.cnf.gz", "sets/b/p3.cnf"].index(f))
place = {(f, str(s)): i for i, (f, s) in enumerate((f, s) for f in formulas for s in (1, 2, 3))}
for r in rows:
    assert int(r["slurm_task"]) == place[(r["formula"], r["seed"])] // 2, r
EOF
grep -Eq '^sets/a +brennik +6 +6 ' cluster.out || fail "--slurm: summary $(cat cluster.out)"
[ ! -e cluster/slurm ] || [ -z "$(ls cluster/slurm)" ] || fail "--slurm: batch left behind: $(ls cluster/slurm)"

# A rerun submits nothing and changes nothing.
cp cluster/runs.csv before.csv
exp -o cluster --slurm --runs-per-task 2 -m 300 >again.out 2>&1; st=$?
[ $st = 0 ] && [ "$(submissions)" = 1 ] && cmp -s before.csv cluster/runs.csv ||
  fail "--slurm rerun: status $st, $(submissions) submissions"

# A task cancelled before it ran leaves its runs rowless; collecting says
# so, and a rerun submits just those.
rm -f submitted
exp -o held --slurm --runs-per-task 4 --no-wait --sbatch-arg=--hold >held.out 2>&1; st=$?
job=$(sed -n 's/^brennik-experiment: submitted job array \([0-9]*\):.*/\1/p' held.out)
[ $st = 0 ] && [ -n "$job" ] || { fail "--no-wait: status $st"; cat held.out; }
scancel "${job}_1" && scontrol release "$job" || fail "cannot cancel task 1 of job $job"
exp -o held --collect >collect.out 2>&1; st=$?
[ $st = 1 ] && grep -q "4 of its 9 runs not made" collect.out ||
  { fail "--collect after a cancelled task: status $st"; cat collect.out; }
[ "$(($(wc -l <held/runs.csv) - 1))" = 5 ] || fail "--collect: $(cat held/runs.csv)"
exp -o held --slurm --runs-per-task 4 >resume.out 2>&1; st=$?
[ $st = 0 ] && [ "$(submissions)" = 2 ] && grep -q -- '--array=0-0 ' submitted ||
  { fail "resume after a cancelled task: status $st, $(cat submitted)"; cat resume.out; }
grep -q '9 runs, 5 already done, 4 to make' resume.out || fail "resume: $(cat resume.out)"
same_rows held 9 || fail "resume: rows differ from the local run"

# Errors: one clear line and a non-zero exit, and no row.
error_case() { # what, expected text, command...
  local what=$1 text=$2; shift 2
  rm -rf bad
  "$@" >err.out 2>&1; st=$?
  [ $st != 0 ] && grep -qF -- "$text" err.out ||
    { fail "$what: status $st"; cat err.out; }
  [ ! -e bad/runs.csv ] || [ "$(wc -l <bad/runs.csv)" -le 1 ] || fail "$what: rows $(cat bad/runs.csv)"
}
mkdir nosbatch
ln -s "$(python3 -c 'import sys; print(sys.executable)')" nosbatch/python3
error_case "no sbatch" "needs sbatch on PATH" env PATH="$tmp/nosbatch" BRENNIK="$brennik" \
  python3 "$experiment" sets/a -s 1..2 -t 5 -o bad --slurm
error_case "no partition" "invalid partition" exp -o bad --slurm --partition=nope
error_case "rejected" "unrecognized option '--bogus'" \
  exp -o bad --slurm --sbatch-arg=--bogus
error_case "no solver on the nodes" "cannot run the solver /nonexistent/brennik on $host: No such file or directory" \
  env BRENNIK=/nonexistent/brennik "$experiment" sets/a -s 1..2 -t 5 -o bad --slurm
# A cancelled job may take a moment to leave the queue.
gone() { [ -z "$(squeue -h)" ]; }
eventually 30 gone || fail "jobs left after the errors: $(squeue -h)"

# Portfolio: the winner's seed repeats the run; losers are cancelled.
BRENNIK=$brennik "$portfolio" sets/b/p3.cnf --slurm -j 3 --seeds 1..30 >race.out 2>race.err; st=$?
seed=$(sed -n '1s/^c portfolio: seed \([0-9]*\) won (brennik sets\/b\/p3.cnf \1 reproduces this run)$/\1/p' race.out)
[ $st = 0 ] && [ -n "$seed" ] || { fail "portfolio --slurm: status $st, $(head -1 race.out) $(cat race.err)"; }
[ -n "$seed" ] && "$brennik" sets/b/p3.cnf "$seed" | grep -v '^c solveTime' >again.out &&
  tail -n +2 race.out | grep -v '^c solveTime' | cmp -s - again.out || fail "portfolio --slurm: seed $seed does not repeat"

# Seeds 1 and 2 give up, 3 wins, the others would sleep for a minute.
cat >stub <<EOF
#!/usr/bin/env bash
echo \$\$ >>"$tmp/calls"
case \${@: -1} in
  1|2) echo "c this is Brennik"; echo "s UNKNOWN"; exit 0 ;;
  3) exec "$brennik" "\$@" ;;
esac
sleep 60 & nap=\$!
trap 'kill \$nap; trap - TERM; kill -TERM \$\$' TERM
wait \$nap && echo \$\$ >>"$tmp/overslept"
EOF
chmod +x stub
BRENNIK=$tmp/stub "$portfolio" sets/b/p3.cnf --slurm -j 3 --seeds 1..30 >race.out 2>race.err; st=$?
[ $st = 0 ] && head -1 race.out | grep -qFx "c portfolio: seed 3 won (brennik sets/b/p3.cnf 3 reproduces this run)" ||
  fail "portfolio --slurm race: status $st, $(head -1 race.out) $(cat race.err)"
eventually 30 gone || fail "portfolio --slurm: the losing tasks were not cancelled: $(squeue -h)"
none_alive() { local p; for p in $(cat calls); do kill -0 "$p" 2>/dev/null && return 1; done; return 0; }
eventually 30 none_alive ||
  fail "portfolio --slurm: losing runs still alive: $(for p in $(cat calls); do ps -o pid=,ppid=,args= -p "$p"; done | tr '\n' ';')"
[ ! -e overslept ] || fail "portfolio --slurm: a loser ran to its end"
[ "$(cat calls | wc -l)" -ge 5 ] || fail "portfolio --slurm: only $(cat calls | wc -l) runs started"
BRENNIK=/nonexistent/brennik "$portfolio" sets/b/p3.cnf --slurm -j 2 --seeds 1..10 >race.out 2>race.err; st=$?
[ $st != 0 ] && [ ! -s race.out ] && grep -qF "cannot run the solver /nonexistent/brennik on the nodes" race.err ||
  fail "portfolio --slurm without a solver: status $st, $(cat race.out race.err)"
ls -a | grep -q '^\.brennik-portfolio' && fail "portfolio --slurm left its folder behind"

# Threads: tasks take blocks of seeds and ask for a CPU per thread. A solver
# without --threads fails the cases that need it (it does not skip them).
cat >blocks <<EOF
#!/usr/bin/env bash
[ "\${@: -2:1}" = - ] || echo "\${@: -1} \${1#--threads=}" >>"$tmp/blocks.log"
echo "c this is Brennik"; echo "s UNKNOWN"
EOF
chmod +x blocks
rm -f submitted blocks.log
BRENNIK=$tmp/blocks "$portfolio" sets/b/p3.cnf --slurm -j 2 --threads 2 --seeds 1..9 >race.out 2>race.err; st=$?
[ $st = 0 ] && grep -q -- '--array=0-1 .*--cpus-per-task=2 ' submitted &&
  [ "$(sort -n blocks.log | tr '\n' ' ')" = "1 2 3 2 5 2 7 2 9 1 " ] ||
  fail "portfolio --slurm --threads: status $st, $(cat submitted race.err), blocks $(cat blocks.log 2>/dev/null | tr '\n' ' ')"
if "$brennik" --threads=1 sets/b/p3.cnf 1 >/dev/null 2>&1 || [ $? != 255 ]; then
  BRENNIK=$brennik "$portfolio" sets/b/p3.cnf --slurm --threads 2 --seeds 1..20 >race.out 2>race.err; st=$?
  seed=$(sed -n '1s/^c portfolio: seed \([0-9]*\) won (brennik sets\/b\/p3.cnf \1 reproduces this run)$/\1/p' race.out)
  [ $st = 0 ] && [ -n "$seed" ] && "$brennik" sets/b/p3.cnf "$seed" | grep -v '^c solveTime' >again.out &&
    tail -n +2 race.out | grep -v '^c solveTime' | cmp -s - again.out ||
    fail "portfolio --slurm --threads: status $st, seed '$seed' does not repeat: $(head -3 race.out) $(cat race.err)"
  rm -f submitted
  exp -o threads --slurm --threads 3 >threads.out 2>&1; st=$?
  [ $st = 0 ] && grep -q -- '--cpus-per-task=3 ' submitted && grep -Eq '^sets/a +brennik-3threads +2 +2 ' threads.out &&
    python3 - threads/runs.csv <<'EOF' || { fail "experiment --slurm --threads: status $st"; cat threads.out; }
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
assert len(rows) == 3 and all(r["seed"] == "1" and r["solver"] == "brennik-3threads" and
                              r["winner"] in "123" and r["slurm_job"].isdigit() for r in rows), rows
EOF
else
  fail "$brennik does not take --threads=1: the threaded Slurm cases are not run"
fi
eventually 30 gone || fail "jobs left after the threaded cases: $(squeue -h)"

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all Slurm tests passed"

#!/usr/bin/env bash
# The portfolio and experiment scripts, run for real on GNU parallel with the
# ':' login (this machine).
#
# The pure parts of the experiment tool have their own tests (tests/study).
#
# Every search of the real solver here has a cap, the experiment's own time
# limit or the one below; a search that reaches the cap ends the test at once.
#
# usage: test_scripts.sh BRENNIK CNFCHECK GEN
# Exit status 77 (skipped) when GNU parallel, python3 or its matplotlib is
# missing.
set -u

[ $# -eq 3 ] || { echo "usage: $0 BRENNIK CNFCHECK GEN" >&2; exit 2; }
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
brennik=$(abs "$1") cnfcheck=$(abs "$2") gen=$(abs "$3")
# The first python3 that has matplotlib (Debian's may not come first on PATH).
python=''
for candidate in python3 /usr/bin/python3; do
  if command -v $candidate >/dev/null && $candidate -c 'import matplotlib' 2>/dev/null; then
    python=$(command -v $candidate)
    break
  fi
done
[ -n "$python" ] || { echo "skipped: no python3 with matplotlib (Debian package python3-matplotlib)"; exit 77; }
parallel --version 2>/dev/null | grep -q 'GNU parallel' ||
  { echo "skipped: GNU parallel is not installed (Debian package 'parallel')"; exit 77; }

root=$(cd "$(dirname "$0")/.." && pwd)
portfolio=$root/scripts/brennik-portfolio
experiment=$root/scripts/brennik-experiment
tmp=$(mktemp -d "${TMPDIR:-/tmp}/brennik-scripts.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2
# The scripts' python3 is that one.
mkdir bin && ln -s "$python" bin/python3
export PATH=$tmp/bin:$PATH

# CPU seconds; every search here takes a small fraction of it, in any build.
case $("$brennik" --version 2>/dev/null) in
  *sanitizers*) cap=20 ;;
  *) cap=5 ;;
esac
# The real solver under the cap. A run that reaches it is logged, and exits
# 3: to the portfolio an outcome that every seed shares, which ends a race.
capped=$tmp/capped-brennik
cat >"$capped" <<EOF
#!/usr/bin/env bash
out=\$("$brennik" -t $cap "\$@"); st=\$?
[ -z "\$out" ] || printf '%s\n' "\$out"
case \$out in *"c time limit of "*) echo "brennik \$*" >>"$tmp/capped.log"; exit 3 ;; esac
exit \$st
EOF
chmod +x "$capped"
# Ends the test at the first search that reached the cap: the search is
# broken, and each later one would wait out the cap as well.
check_cap() {
  [ -s "$tmp/capped.log" ] || return 0
  echo "FAIL: search did not finish within the cap of $cap s: $(head -n 1 "$tmp/capped.log")"
  exit 1
}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); check_cap; }
drop_time() { grep -v '^c solveTime = '; }

# A stand-in solver. It logs its pid. On formulas named hang* it computes
# forever. In a race, seeds 1 and 2 use up their limits at once, seed 3 is
# the real solver under the cap and later seeds wait until stopped,
# answering a signal as the solver does; one that is never stopped logs its
# pid in overslept.
# Otherwise it is the real solver. The formula and the seed are its last
# two arguments, behind any options.
cat >stub <<EOF
#!/usr/bin/env bash
echo \$\$ >>"$tmp/calls"
formula=\${@: -2:1} seed=\${@: -1}
case \$formula in *hang*) while :; do :; done ;; esac
case \${STUB_RACE:-}\$seed in
  race1|race2) echo "c this is Brennik"; echo "s UNKNOWN"; exit 0 ;;
  race3) exec "$capped" "\$@" ;;
  [!r]*|"") exec "$brennik" "\$@" ;;
esac
echo "c this is Brennik"
sleep 60 & nap=\$!
trap 'kill \$nap; echo "c interrupted"; echo "s UNKNOWN"; trap - TERM INT; kill -TERM \$\$' TERM INT
wait \$nap && echo \$\$ >>"$tmp/overslept"
EOF
chmod +x stub

# Polls until the command succeeds; fails if it still does not after 30 s.
# A loaded machine may take seconds to start or stop a run, so no check
# here holds a run to a fixed time.
eventually() {
  local deadline=$((SECONDS + 30))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
# A zombie counts as stopped: it has ended, only nobody has reaped it yet.
none_alive() {
  local p stat
  for p in $(cat calls 2>/dev/null); do
    stat=$(cat "/proc/$p/stat" 2>/dev/null) || continue
    stat=${stat##*) }
    [ "${stat%% *}" = Z ] || return 1
  done
}
all_stopped() { eventually none_alive; }
started() { [ "$(cat calls 2>/dev/null | wc -l)" -ge "$1" ]; }

# Runs the command in a process group of its own, sends the group SIGINT (as
# Ctrl-C does) once four runs have started, and sets st to its status, or to
# "never four runs" when they did not start. The command gets SIGINT's
# default handling back, as a terminal's foreground job has it, even when
# this test was started in the background and inherited it ignored.
interrupt_when_four_run() {
  local pid four=yes
  rm -f calls
  set -m
  python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])' "$@" &
  pid=$!
  set +m
  eventually started 4 || four=no
  kill -INT -- -"$pid"
  wait "$pid"; st=$?
  [ $four = yes ] || st='never four runs'
}

"$gen" planted 3 120 500 11 >planted.cnf
# First the formulas of the races, each solved alone by the seeds the runs
# below start from: a broken search ends the test here, not in a race that
# another seed may still win or a row of the experiment.
for f in "$root"/examples/{3sat-v50,5sat-v40,7sat-v30,mixed-v60}.cnf planted.cnf; do
  for seed in 1 2 3 4; do
    "$capped" "$f" $seed >run.out
    check_cap
    if ! grep -qx 's SATISFIABLE' run.out; then
      fail "brennik $f $seed: $(grep '^s ' run.out || echo 'no status line')"
    elif ! "$cnfcheck" "$f" run.out >check.out; then
      fail "brennik $f $seed: $(cat check.out)"
    fi
  done
done

# Portfolio: the winner is a checked model, and its seed repeats the run.
seed=''
check_win() { # formula, portfolio arguments...; sets seed
  local f=$1 st; shift
  seed=''
  BRENNIK=$capped "$portfolio" "$f" "$@" >out; st=$?
  [ $st = 0 ] || fail "portfolio $f $*: status $st"
  seed=$(sed -n '1s/^c portfolio: seed \(-\{0,1\}[0-9]*\) won (brennik .* \1 reproduces this run)$/\1/p' out)
  [ -n "$seed" ] || { fail "portfolio $f $*: first line '$(head -1 out)'"; return; }
  grep -qFx "c portfolio: seed $seed won (brennik $f $seed reproduces this run)" out ||
    fail "portfolio $f $*: the first line names another formula"
  tail -n +2 out >run.out
  "$cnfcheck" "$f" run.out >check.out || fail "portfolio $f $*: $(cat check.out)"
  "$capped" "$f" "$seed" | drop_time >again.out
  drop_time <run.out | cmp -s - again.out || fail "portfolio $f $*: seed $seed does not repeat the run"
}
for args in "examples/3sat-v50.cnf" "examples/mixed-v60.cnf --sshlogin : --seeds 100..103" \
            "planted.cnf -j 3 --seeds -3..3"; do
  set -- $args
  f=$1; shift
  [ "${f#examples/}" != "$f" ] && f=$root/$f
  check_win "$f" "$@"
  case $args in
    *-3..3*) [ "$seed" -ge -3 ] && [ "$seed" -le 3 ] || fail "seed $seed outside -3..3" ;;
  esac
done

# An outcome every seed shares ends the race at once, with the solver's status.
BRENNIK=$brennik "$portfolio" missing.cnf -j 2 --seeds 1..1000 >out; st=$?
[ $st = 255 ] || fail "portfolio on a missing file: status $st"
seed=$(sed -n '1s/^c portfolio: seed \([0-9]*\) ended the race (brennik missing.cnf \1 reproduces this run)$/\1/p' out)
[ -n "$seed" ] && "$brennik" missing.cnf "$seed" | cmp -s - <(tail -n +2 out) ||
  fail "portfolio on a missing file: $(cat out)"

# A name with line breaks is escaped in our lines as the solver escapes it:
# it forges no status line.
forged=$'forged\ns UNSATISFIABLE\n.cnf'
cp planted.cnf "$forged"
BRENNIK=$capped "$portfolio" "$forged" -j 2 --seeds 1..50 >out; st=$?
[ $st = 0 ] && [ "$(grep -c '^s ' out)" = 1 ] && grep -qx 's SATISFIABLE' out &&
  head -1 out | grep -qE '^c portfolio: seed [0-9]+ won \(brennik forged\\ns UNSATISFIABLE\\n\.cnf [0-9]+ reproduces this run\)$' ||
  fail "portfolio on a name with line breaks: status $st, $(head -3 out)"

# A solver that dies by a signal ends the race as an error naming it, on a
# finite and on an endless range of seeds.
cat >crasher <<'EOF'
#!/bin/sh
echo "c this is Brennik"
kill -SEGV $$
EOF
chmod +x crasher
for seeds in 1..6 1..2147483647; do
  BRENNIK=$tmp/crasher timeout 60 "$portfolio" planted.cnf -j 2 --seeds $seeds >out 2>err; st=$?
  [ $st = 139 ] && [ ! -s out ] && [ "$(wc -l <err)" = 1 ] &&
    grep -qE "^brennik-portfolio: the solver $tmp/crasher died by signal 11 \(SIGSEGV\) on seed [0-9]+ \(brennik planted.cnf [0-9]+ repeats it\)$" err ||
    fail "portfolio with a crashing solver, seeds $seeds: status $st, $(cat out err)"
done

# Losers are stopped and leave no trace: seeds 1 and 2 give up, 3 wins, the
# rest would run for a minute.
rm -f calls overslept
STUB_RACE=race BRENNIK=$tmp/stub "$portfolio" planted.cnf -j 6 --seeds 1..30 >out; st=$?
[ $st = 0 ] || fail "race: status $st"
{ echo "c portfolio: seed 3 won (brennik planted.cnf 3 reproduces this run)"
  "$capped" planted.cnf 3; } | drop_time >expected
drop_time <out | cmp -s - expected || { fail "race: output differs"; diff expected out | head; }
all_stopped || fail "race: runs still alive after the winner"
[ ! -e overslept ] || fail "race: the losers were not stopped"

# Ctrl-C (SIGINT to the whole foreground group) stops every run.
interrupt_when_four_run env STUB_RACE=race BRENNIK="$tmp/stub" "$portfolio" planted.cnf -j 4 --seeds 4..100 >out 2>err
[ "$st" = 130 ] || fail "Ctrl-C: status $st, not death by SIGINT"
printf 'c portfolio: interrupted\ns UNKNOWN\n' | cmp -s - out || fail "Ctrl-C: output $(cat out)"
all_stopped || fail "Ctrl-C: runs still alive"

# Threads: each run races a block of seeds in one process. A solver without
# --threads fails these cases (it does not skip them).
threads_ok=yes
"$capped" --threads=1 "$root/examples/3sat-v50.cnf" 1 >/dev/null 2>&1
if [ $? = 255 ]; then
  fail "$brennik does not take --threads=1: the threaded cases are not run"
  threads_ok=''
fi
# Bad thread counts are refused before anything runs, by both scripts.
for bad in 0 -1 x 1.5 '' 4097; do
  BRENNIK=$brennik "$portfolio" planted.cnf --threads "$bad" >out 2>err; st=$?
  [ $st = 2 ] && [ ! -s out ] && [ "$(wc -l <err)" = 1 ] && grep -q -- '--threads' err ||
    fail "portfolio --threads '$bad': status $st, $(cat out err)"
  BRENNIK=$brennik "$experiment" planted.cnf --threads "$bad" -o badthreads >out 2>err; st=$?
  [ $st = 2 ] && [ "$(wc -l <err)" = 1 ] && grep -q -- '--threads' err && [ ! -e badthreads ] ||
    fail "experiment --threads '$bad': status $st, $(cat out err)"
done
BRENNIK=$brennik "$experiment" planted.cnf --threads 2 -s 1..5 -o badthreads >out 2>err; st=$?
[ $st = 2 ] && grep -q 'whole blocks of 2; 1..5 holds 5' err && [ ! -e badthreads ] ||
  fail "experiment --threads 2 over five seeds: status $st, $(cat err)"
# A solver that does not take the option is named with its own reason.
printf '#!/bin/sh\necho "old: unknown option --threads" >&2\nexit 255\n' >oldsolver
chmod +x oldsolver
BRENNIK=$tmp/oldsolver "$portfolio" planted.cnf --threads 2 >out 2>err; st=$?
[ $st = 2 ] && [ ! -s out ] &&
  grep -qFx "brennik-portfolio: the solver $tmp/oldsolver does not run --threads=2: old: unknown option --threads" err ||
  fail "portfolio --threads with an old solver: status $st, $(cat out err)"
# The blocks cover the seeds once each, the last one shorter: a stand-in
# logs its block and finds nothing.
cat >blocks <<EOF
#!/usr/bin/env bash
[ "\${@: -2:1}" = - ] || echo "\${@: -1} \${1#--threads=}" >>"$tmp/blocks.log"
echo "c this is Brennik"; echo "s UNKNOWN"
EOF
chmod +x blocks
rm -f blocks.log
BRENNIK=$tmp/blocks "$portfolio" planted.cnf --threads 4 -j 2 --seeds -3..7 >out; st=$?
[ $st = 0 ] && [ "$(sort -n blocks.log | tr '\n' ' ')" = "-3 4 1 4 5 3 " ] &&
  printf 'c portfolio: no seed in -3..7 found a model of planted.cnf\ns UNKNOWN\n' | cmp -s - out ||
  fail "portfolio --threads 4 over -3..7: status $st, blocks $(cat blocks.log 2>/dev/null | tr '\n' ' '), $(cat out)"
if [ -n "$threads_ok" ]; then
  # The winner's own run is the portfolio's output, byte for byte but its
  # time, without the threaded run's line naming it.
  for args in "--threads 4" "--threads=3 -j 2 --seeds 5..40" "--threads 2 --seeds -3..3"; do
    set -- $args
    check_win "$root/examples/7sat-v30.cnf" "$@"
    check_win planted.cnf "$@"
    case $args in
      *5..40*) [ "$seed" -ge 5 ] && [ "$seed" -le 40 ] || fail "seed $seed outside 5..40" ;;
      *-3..3*) [ "$seed" -ge -3 ] && [ "$seed" -le 3 ] || fail "seed $seed outside -3..3" ;;
    esac
  done
  # Experiment: a row per block of two seeds; its steps are its winner's,
  # and the stand-in that spins in one thread of its two is stopped past
  # twice the per-thread limit.
  mkdir -p sets/threads
  cp planted.cnf "$root/examples/7sat-v30.cnf" "$root/examples/5sat-v40.cnf" sets/threads/
  echo "p cnf 1 1" >sets/threads/hang.cnf; echo "1 0" >>sets/threads/hang.cnf
  BRENNIK=$tmp/stub "$experiment" sets/threads -s 1..4 --threads 2 -t 1 -o threads >summary 2>err; st=$?
  [ $st = 0 ] || { fail "experiment --threads: status $st"; cat err; }
  python3 - "$capped" threads/runs.csv <<'EOF' || fail "experiment --threads: rows"
import csv, subprocess, sys
rows = list(csv.DictReader(open(sys.argv[2])))
assert sorted((r["formula"].split("/")[-1], r["seed"]) for r in rows) == [
    (f, s) for f in ("5sat-v40.cnf", "7sat-v30.cnf", "hang.cnf", "planted.cnf") for s in ("1", "3")], rows
for r in rows:
    assert r["solver"] == "brennik-2threads", r
    if "hang" in r["formula"]:
        assert r["status"] == "TIMEOUT" and r["winner"] == "", r
        assert float(r["cpu_seconds"]) >= 2 or float(r["wall_seconds"]) >= 2 * 1 + 10, r
        continue
    assert r["status"] == "SAT" and r["winner"] in (r["seed"], str(int(r["seed"]) + 1)), r
    out = subprocess.run([sys.argv[1], r["formula"], r["winner"]], capture_output=True,
                         text=True).stdout
    assert "c solveSteps = %s tries + %s steps" % (r["tries"], r["steps"]) in out, (r, out)
EOF
  grep -Eq '^sets/threads +brennik-2threads +8 +6 ' summary && grep -q 'per thread of a run in threads' summary ||
    fail "experiment --threads: summary $(cat summary)"
fi

# Experiment: two formula sets and one that never finishes, on this machine.
mkdir -p sets/gen sets/slow
"$gen" planted 3 60 250 1 >sets/gen/a.cnf
"$gen" planted 5 30 400 2 >sets/gen/b.cnf
echo "p cnf 1 1" >sets/slow/hang.cnf; echo "1 0" >>sets/slow/hang.cnf
rm -f calls
run_exp() { BRENNIK=$tmp/stub "$experiment" "$root/examples/3sat-v50.cnf" "$root/examples/mixed-v60.cnf" \
          sets/gen sets/slow/hang.cnf -s 1..2 -t 1 -o results --sshlogin : -j 4 "$@"; }
run_exp >summary 2>progress; st=$?
[ $st = 0 ] || { fail "experiment: status $st"; cat progress; }
[ "$(head -1 results/runs.csv)" = "formula,seed,status,tries,steps,cpu_seconds,wall_seconds,max_rss_kib,solver,host,slurm_job,slurm_task,measured,winner" ] ||
  fail "experiment: header $(head -1 results/runs.csv)"
[ "$(wc -l <calls)" = 10 ] || fail "experiment: $(wc -l <calls) runs, not 10"
python3 - "$capped" results/runs.csv <<'EOF' || fail "experiment: rows"
import csv, re, subprocess, sys
rows = list(csv.DictReader(open(sys.argv[2])))
keys = sorted((r["formula"], r["seed"]) for r in rows)
assert len(rows) == 10 and len(set(keys)) == 10, keys
for r in rows:
    assert r["seed"] in ("1", "2"), r
    assert float(r["cpu_seconds"]) >= 0 and float(r["wall_seconds"]) > 0, r
    assert int(r["max_rss_kib"]) > 0, r
    assert r["solver"] == "brennik" and r["host"] and r["slurm_job"] == r["slurm_task"] == "", r
    assert r["measured"] in ("cgroup", "wait4"), r
    if "hang" in r["formula"]:
        assert r["status"] == "TIMEOUT" and r["tries"] == r["steps"] == "", r
        # Over the CPU limit, or starved of CPU past the wall-clock backstop.
        assert float(r["cpu_seconds"]) >= 1 or float(r["wall_seconds"]) >= 2 * 1 + 10, r
        continue
    assert r["status"] == "SAT", r
    if r["seed"] != "1":
        continue
    out = subprocess.run([sys.argv[1], r["formula"], r["seed"]], capture_output=True,
                         text=True).stdout
    line = "c solveSteps = %s tries + %s steps" % (r["tries"], r["steps"])
    assert line in out, (r, out)
EOF
grep -Eq '^sets/slow +brennik +2 +0 +- +- +- +- +2\.0000 +0$' summary || fail "experiment: PAR-2 of the slow set: $(cat summary)"
grep -Eq '^sets/gen +brennik +4 +4 ' summary || fail "experiment: gen set: $(cat summary)"
grep -Eq "^$root/examples +brennik +4 +4 " summary || fail "experiment: examples set: $(cat summary)"
# The summary's steps; what the plots show is tested in tests/study.
python3 - results summary <<'EOF' || fail "experiment: steps"
import csv, re, statistics, sys
rows = [r for r in csv.DictReader(open(sys.argv[1] + "/runs.csv")) if r["formula"].startswith("sets/gen/")]
steps = sorted(int(r["steps"]) for r in rows)
line = next(l for l in open(sys.argv[2]) if l.startswith("sets/gen "))
assert line.split()[6:8] == ["%.0f" % statistics.median(steps), "%.0f" % statistics.mean(steps)], line
EOF
for png in runtime-distribution cactus run-length-distribution; do
  [ "$(head -c 8 results/$png.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "experiment: results/$png.png is not a PNG"
done

# A second invocation makes no run; a lost row is made again, and only it.
cp results/runs.csv before.csv
rm -f calls
run_exp >summary2 2>progress; st=$?
[ $st = 0 ] && [ ! -e calls ] || fail "experiment resumed: status $st, $(cat calls 2>/dev/null | wc -l) runs"
cmp -s before.csv results/runs.csv || fail "experiment resumed: the CSV changed"
cmp -s summary summary2 || fail "experiment resumed: the summary changed"
grep -v 'hang' before.csv | head -n -1 >results/runs.csv
grep 'hang' before.csv >>results/runs.csv
run_exp >/dev/null 2>progress; st=$?
[ $st = 0 ] && [ "$(wc -l <calls)" = 1 ] || fail "experiment after a lost row: status $st, $(wc -l <calls) runs"
[ "$(wc -l <results/runs.csv)" = 11 ] || fail "experiment after a lost row: $(wc -l <results/runs.csv) lines"
run_exp -t 2 >/dev/null 2>err && fail "experiment with another time limit was accepted"

# A folder stands for every formula name the solver reads. Peak memory and
# CPU time are the solver's, as it measures them itself, not those of the
# measuring wrapper.
mkdir -p sets/packed
python3 - sets/gen/a.cnf sets/packed <<'EOF'
import bz2, gzip, lzma, sys
data = open(sys.argv[1], "rb").read()
for name, pack in (("a.cnf", bytes), ("b.cnf.gz", gzip.compress), ("c.cnf.bz2", bz2.compress),
                   ("d.cnf.xz", lzma.compress),
                   ("e.cnf.lzma", lambda d: lzma.compress(d, format=lzma.FORMAT_ALONE)),
                   ("notes.txt", bytes), ("f.cnf.zst", bytes)):
    open(sys.argv[2] + "/" + name, "wb").write(pack(data))
EOF
BRENNIK=$brennik "$experiment" sets/packed -s 1..2 -t 10 -o packed >/dev/null 2>err; st=$?
[ $st = 0 ] || { fail "compressed folder: status $st"; cat err; }
python3 - "$capped" packed/runs.csv <<'EOF' || fail "compressed folder: rows"
import csv, re, subprocess, sys
rows = list(csv.DictReader(open(sys.argv[2])))
assert sorted({r["formula"] for r in rows}) == ["sets/packed/" + n for n in (
    "a.cnf", "b.cnf.gz", "c.cnf.bz2", "d.cnf.xz", "e.cnf.lzma")], rows
for r in rows:
    assert r["status"] == "SAT", r
    out = subprocess.run([sys.argv[1], "-v", "-n", r["formula"], r["seed"]], capture_output=True,
                         text=True).stdout
    peak = float(re.search(r"c peakMemoryMiB = ([\d.]+)", out).group(1)) * 1024
    assert 0.8 < int(r["max_rss_kib"]) / peak < 1.25, (r, peak)
    assert float(r["cpu_seconds"]) <= float(r["wall_seconds"]), r
EOF

# A CSV of the earlier eight columns resumes as it is, and takes the new
# columns when a run is added.
cut -d, -f1-8 packed/runs.csv >eight.csv
cp eight.csv packed/runs.csv
BRENNIK=$brennik "$experiment" sets/packed -s 1..2 -t 10 -o packed >/dev/null 2>err; st=$?
[ $st = 0 ] && grep -q ' 0 to make' err && cmp -s eight.csv packed/runs.csv ||
  { fail "eight columns: status $st, the CSV changed"; cat err; }
head -n -1 eight.csv >packed/runs.csv
BRENNIK=$brennik "$experiment" sets/packed -s 1..2 -t 10 -o packed >/dev/null 2>err; st=$?
python3 - eight.csv packed/runs.csv <<'EOF' || fail "eight columns after a lost row"
import csv, sys
old = list(csv.DictReader(open(sys.argv[1])))
new = list(csv.DictReader(open(sys.argv[2])))
assert len(new) == len(old) and list(new[0]) == list(old[0]) + ["solver", "host", "slurm_job", "slurm_task", "measured", "winner"], new
for o, n in zip(old[:-1], new):
    assert n == dict(o, solver="brennik", host="", slurm_job="", slurm_task="", measured="", winner=""), (o, n)
assert new[-1]["host"] and (new[-1]["formula"], new[-1]["seed"]) == (old[-1]["formula"], old[-1]["seed"])
EOF

# Another solver under the same limits, each run in an empty directory of
# its own: its status from its s line, its steps never read, stopped at the
# CPU limit and at the memory limit.
mkdir -p sets/toy
python=$(python3 -c 'import sys; print(sys.executable)')
cp sets/gen/a.cnf sets/toy/sat.cnf
cp sets/gen/a.cnf sets/toy/hang.cnf
cp sets/gen/a.cnf sets/toy/big.cnf
printf 'p cnf 1 1\n0\n' >sets/toy/unsat.cnf
cat >toysolver <<EOF
#!/bin/sh
pwd >>"$tmp/toy-dirs"
echo "files:\$(ls -A)" >>"$tmp/toy-dirs"
echo stray >stray.txt
case \$1 in
  *hang*) while :; do :; done ;;
  *big*) exec "$python" -c 'import time; b = bytearray(300 << 20); b[::4096] = b"x" * len(b[::4096]); time.sleep(30)' ;;
  *unsat*) echo "s UNSATISFIABLE"; exit 20 ;;
esac
echo "c solveSteps = 0 tries + 7 steps"
echo "s SATISFIABLE"
exit 10
EOF
chmod +x toysolver
rm -f toy-dirs
BRENNIK=$brennik "$experiment" sets/toy -s 1..2 -t 1 -m 100 -o toy -j 2 \
  --solver "toy=$tmp/toysolver {formula} {seed}" >summary 2>err; st=$?
[ $st = 0 ] || { fail "--solver: status $st"; cat err; }
python3 - toy/runs.csv "$tmp" <<'EOF' || fail "--solver: rows or directories"
import csv, os, sys
rows = {(r["solver"], os.path.basename(r["formula"]), r["seed"]): r for r in csv.DictReader(open(sys.argv[1]))}
assert len(rows) == 16, sorted(rows)
expected = {"sat.cnf": "SAT", "unsat.cnf": "UNSAT", "hang.cnf": "TIMEOUT", "big.cnf": "MEMOUT"}
for (solver, name, seed), r in rows.items():
    if solver == "brennik":
        assert r["status"] == ("UNSAT" if name == "unsat.cnf" else "SAT"), r
        continue
    assert solver == "toy" and r["status"] == expected[name] and r["tries"] == r["steps"] == "", r
    if name == "hang.cnf":
        assert float(r["cpu_seconds"]) >= 1, r
lines = open(sys.argv[2] + "/toy-dirs").read().split("\n")[:-1]
dirs = lines[::2]
assert len(dirs) == 8 and len(set(dirs)) == 8 and lines[1::2] == ["files:"] * 8, lines
for d in dirs:
    assert not os.path.exists(d) and not d.startswith(sys.argv[2]), d
EOF
[ ! -e stray.txt ] || fail "--solver: a stray file in the working directory"
grep -Eq '^sets/toy +toy +8 +2 +[0-9.]+ +[0-9.]+ +- +- ' summary || fail "--solver: summary $(cat summary)"
# Names with blanks, quotes, a newline or non-ASCII letters pass through
# parallel, the CSV and the summary unchanged, and resume.
odd=("a b	c-é.cnf" "it's \"q\" \`x\`.cnf" $'new\nline.cnf')
mkdir -p "sets/odd é"
for n in "${odd[@]}"; do cp sets/gen/a.cnf "sets/odd é/$n"; done
run_odd() { BRENNIK=$tmp/stub "$experiment" "sets/odd é" -s 1..2 -t 10 -o odd --by formula; }
rm -f calls
run_odd >summary 2>err; st=$?
[ $st = 0 ] && [ "$(wc -l <calls)" = 6 ] || { fail "odd names: status $st, $(wc -l <calls) runs"; cat err; }
grep -Eq '^sets/odd é +brennik +6 +6 ' summary || fail "odd names: summary $(cat summary)"
python3 - odd "sets/odd é" "${odd[@]}" <<'EOF' || fail "odd names: rows"
import csv, sys
out, d, names = sys.argv[1], sys.argv[2], sys.argv[3:]
rows = list(csv.DictReader(open(out + "/runs.csv", newline="")))
assert sorted((r["formula"], r["seed"], r["status"]) for r in rows) == \
    sorted((d + "/" + n, s, "SAT") for n in names for s in "12"), rows
EOF
cp odd/runs.csv before.csv
rm -f calls
run_odd >/dev/null 2>err; st=$?
[ $st = 0 ] && [ ! -e calls ] && cmp -s before.csv odd/runs.csv ||
  fail "odd names resumed: status $st, $(cat calls 2>/dev/null | wc -l) runs"

# An interrupted experiment records no row for the runs it stopped.
interrupt_when_four_run env BRENNIK="$tmp/stub" "$experiment" sets/slow -s 1..4 -t 60 -o stopped -j 4 >/dev/null 2>err
[ "$st" = 130 ] || fail "interrupted experiment: status $st"
[ "$(wc -l <stopped/runs.csv)" = 1 ] || fail "interrupted experiment: $(cat stopped/runs.csv)"
all_stopped || fail "interrupted experiment: runs still alive"

# A solver that cannot be started, here or on a login, is reported once by
# name; no seed wins or ends the race, and no run is recorded.
for solver in /nonexistent/brennik no-such-command; do
  for where in "" "--sshlogin :"; do
    what="BRENNIK=$solver $where"
    BRENNIK=$solver "$portfolio" planted.cnf -j 2 --seeds 1..100 $where >out 2>err; st=$?
    [ $st != 0 ] && [ ! -s out ] && [ "$(wc -l <err)" = 1 ] && grep -qF "$solver" err ||
      fail "portfolio $what: status $st, $(cat out err)"
    rm -rf norun
    BRENNIK=$solver "$experiment" planted.cnf -s 1..20 -j 2 -o norun $where >out 2>err; st=$?
    [ $st != 0 ] && [ "$(grep -cF "$solver" err)" = 1 ] || fail "experiment $what: status $st, $(cat err)"
    [ ! -e norun/runs.csv ] || [ "$(wc -l <norun/runs.csv)" = 1 ] ||
      fail "experiment $what: rows $(cat norun/runs.csv)"
  done
done

check_cap
if [ $failures -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all script tests passed"

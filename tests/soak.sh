#!/usr/bin/env bash
# Soak run: many complete runs of the solver on small random satisfiable
# formulas of every instance class, each with its own seed, and every answer
# checked against the formula by the independent checker.
#
#   tests/soak.sh BRENNIK GEN CNFCHECK [RUNS] [MASTER_SEED] [JOBS]
#
# RUNS defaults to 10000 (the full soak); CI runs a few hundred. The same
# master seed gives the same formulas and seeds. Exit status 0 only when every
# run ended with status 0 within the time limit and the checker accepted an
# "s SATISFIABLE" answer. The first failure ends the soak: the runs under way
# finish, no more start, so that a broken search fails it within seconds.
set -uo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 BRENNIK GEN CNFCHECK [RUNS] [MASTER_SEED] [JOBS]" >&2
  exit 2
fi
export SOAK_BRENNIK=$1 SOAK_GEN=$2 SOAK_CNFCHECK=$3
runs=${4:-10000}
export SOAK_MASTER=${5:-20261222}
jobs=${6:-$(nproc 2>/dev/null || echo 2)}
export SOAK_LIMIT=${SOAK_LIMIT:-20} # seconds of one run before it counts as hung
# CPU seconds of one run's search (-t) before it counts as unsolved; every
# formula here solves in a small fraction of it.
export SOAK_CAP=${SOAK_CAP:-10}

work=$(mktemp -d "${TMPDIR:-/tmp}/brennik-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
export SOAK_WORK=$work

# One run; prints "ok", or "FAIL <what> <how to repeat it>".
soak_one() {
  local i=$1
  if [ -e "$SOAK_WORK/failed" ]; then echo skipped; return; fi
  # Per-run values from a fixed mix of the master seed and the run number.
  local h=$(( (SOAK_MASTER * 1000003 + i * 2654435761) % 2147483647 ))
  local seed=$(( h % 1000000007 )) gen_seed=$(( (h / 7) % 1000000 ))
  local cls=$(( i % 4 )) n k m args
  case $cls in
    0) k=$(( 2 + (h / 11) % 2 )); n=$(( k + (h / 13) % 150 ))
       if [ "$k" = 2 ]; then m=$(( n * (5 + (h / 17) % 10) / 10 )); else m=$(( n * (30 + (h / 17) % 12) / 10 )); fi
       args="planted $k $n $m $gen_seed" ;;
    1) k=$(( 4 + (h / 11) % 2 )); n=$(( k + (h / 13) % 100 ))
       m=$(( n * (k == 4 ? 8 : 16) )); args="planted $k $n $m $gen_seed" ;;
    2) k=$(( 6 + (h / 11) % 3 )); n=$(( k + (h / 13) % 60 ))
       m=$(( n * (20 + (h / 17) % 30) )); args="planted $k $n $m $gen_seed" ;;
    3) n=$(( 4 + (h / 13) % 150 )); m=$(( n * (20 + (h / 17) % 15) / 10 ))
       args="mixed $n $m $gen_seed" ;;
  esac
  local f="$SOAK_WORK/$i.cnf" out="$SOAK_WORK/$i.out" status
  # shellcheck disable=SC2086
  "$SOAK_GEN" $args > "$f" || { echo "FAIL generator brennik-gen $args"; return; }
  timeout -s KILL "$SOAK_LIMIT" "$SOAK_BRENNIK" -t "$SOAK_CAP" "$f" "$seed" > "$out" 2>&1
  status=$?
  local repeat="(brennik-gen $args > f.cnf; brennik f.cnf $seed)" result=ok
  if [ "$status" -ne 0 ]; then
    if [ "$status" -eq 137 ]; then result="FAIL hung $repeat"; else result="FAIL crash status $status $repeat"; fi
  elif ! grep -qx 's SATISFIABLE' "$out"; then
    result="FAIL unsolved within $SOAK_CAP s $repeat"
  elif ! verdict=$("$SOAK_CNFCHECK" "$f" "$out") || [[ $verdict == *"left out"* ]]; then
    result="FAIL wrong $repeat"
  fi
  [ "$result" = ok ] || : > "$SOAK_WORK/failed"
  echo "$result"
  rm -f "$f" "$out"
}
export -f soak_one

start=$(date +%s)
seq 0 $(( runs - 1 )) | xargs -P "$jobs" -I{} bash -c 'soak_one {}' > "$work/results"
elapsed=$(( $(date +%s) - start ))

checked=$(grep -c '^ok$' "$work/results")
wrong=$(grep -c '^FAIL wrong' "$work/results")
crashed=$(grep -c '^FAIL crash' "$work/results")
hung=$(grep -c '^FAIL hung' "$work/results")
other=$(grep -c '^FAIL' "$work/results")
skipped=$(grep -c '^skipped$' "$work/results")
grep '^FAIL' "$work/results" | head -20
echo "soak: $runs runs, $checked answers checked, $wrong wrong, $crashed crashed, $hung hung, $(( other - wrong - crashed - hung )) other failures, $skipped not run after a failure, ${elapsed} s"
[ "$checked" -eq "$runs" ]

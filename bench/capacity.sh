#!/usr/bin/env bash
# Capacity: a planted 3-SAT formula of exactly 2,000,009 variables and
# 9,999,999 clauses (the most the store takes) is read and solved, the
# answer checked by cnfcheck; one variable more, or one clause more, is
# refused with the capacity message and status 255. Prints the read time,
# the whole run's time and the peak resident memory of each. The files
# (about 250 MB) are removed at the end.
#
#   bench/capacity.sh [BUILD_DIR]     (default build/release of this project;
#                                      needs brennik, brennik-gen and
#                                      tests/cnfcheck, so a build with the tests)
#
#   SOLVE_LIMIT=SECONDS bounds the search (default 900).
set -euo pipefail
case ${1:-} in
  -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
  -*) sed -n '2,13p' "$0" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
brennik=$build/brennik gen=$build/brennik-gen cnfcheck=$build/tests/cnfcheck
for tool in "$brennik" "$gen" "$cnfcheck"; do
  [ -x "$tool" ] || { echo "missing $tool (build the project first)" >&2; exit 2; }
done

vars=2000009 clauses=9999999
work=$(mktemp -d "${TMPDIR:-/tmp}/brennik-capacity.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Elapsed seconds and peak resident memory of a command, by GNU time when
# it is there, else by the shell's clock and getrusage through python3.
measure() {
  local label=$1; shift
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%e %M %x" -o "$work/time" "$@" || true
  else
    python3 -c 'import resource,subprocess,sys,time
t=time.time(); r=subprocess.call(sys.argv[2:], stdout=open(sys.argv[1]+".stdout","wb"))
print("%.2f %d %d" % (time.time()-t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, r))' "$work/x" "$@" > "$work/time"
  fi
  read -r secs kb status < <(tail -n 1 "$work/time") # GNU time first notes a non-zero status
  printf '%-44s %8s s %8d MB peak resident, status %s\n' "$label" "$secs" $(( kb / 1024 )) "$status"
}

echo "generating planted 3-SAT, $vars variables, $clauses clauses ..."
"$gen" planted 3 $vars $clauses 1 > "$work/cap.cnf"
ls -l "$work/cap.cnf" | awk '{ printf "formula: %.0f MB\n", $5 / 1048576 }'
grep -m1 '^p' "$work/cap.cnf"

# Reading alone: the same file with its last clause replaced by an empty
# one; the solver reports the empty clause right after reading, so the run
# is the read and the neighbourhood build.
{ head -n -1 "$work/cap.cnf"; echo 0; } > "$work/read-only.cnf"
measure "read (same size, last clause empty)" sh -c "'$brennik' '$work/read-only.cnf' 1 > '$work/read.out'"
grep -qx 's UNSATISFIABLE' "$work/read.out" || { echo "FAIL: read-only run:"; head -5 "$work/read.out"; exit 1; }
rm "$work/read-only.cnf"

# The search is stopped by SIGTERM after SOLVE_LIMIT seconds; a stopped
# search must then have reported itself and ended by that signal.
limit=${SOLVE_LIMIT:-900}
measure "read and search (at most $limit s)" \
  sh -c "timeout -s TERM $limit '$brennik' '$work/cap.cnf' 1 > '$work/solve.out'"
grep -x 's .*\|c solveSteps.*\|c solveTime.*\|c caught signal.*' "$work/solve.out" || true
if grep -qx 's SATISFIABLE' "$work/solve.out"; then
  "$cnfcheck" "$work/cap.cnf" "$work/solve.out"
elif ! grep -q '^c caught signal 15 (SIGTERM) after' "$work/solve.out" || [ "$status" != 124 ]; then
  echo "FAIL: the search neither solved the formula nor reported the stop"; exit 1
fi

refused() {
  local label=$1 file=$2
  "$brennik" "$file" 1 > "$work/over.out" && status=0 || status=$?
  local want=$'c this is Brennik\nthe size of instance exceeds out limitation, please enlarge MAX_VARS and (or) MAX_CLAUSES.'
  if [ "$status" = 255 ] && [ "$(cat "$work/over.out")" = "$want" ]; then
    echo "$label: refused with the capacity message, status 255"
  else
    echo "FAIL $label: status $status"; cat "$work/over.out"; exit 1
  fi
}
{ echo "p cnf $(( vars + 1 )) $clauses"; grep -v '^[cp]' "$work/cap.cnf"; } > "$work/over.cnf"
refused "$(( vars + 1 )) variables" "$work/over.cnf"
{ echo "p cnf $vars $(( clauses + 1 ))"; grep -v '^[cp]' "$work/cap.cnf"; echo "1 2 3 0"; } > "$work/over.cnf"
refused "$(( clauses + 1 )) clauses" "$work/over.cnf"
echo "capacity: ok"

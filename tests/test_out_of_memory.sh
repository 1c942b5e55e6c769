#!/usr/bin/env bash
# Out of memory, wherever it happens: every request for memory of a run is
# made to fail in turn (a preloaded allocator), and each run must either be
# unchanged (the request was one the run can do without) or end with the
# banner and one line naming the file, status 255, and nothing else. Then
# a small formula under a tight address-space limit is solved as usual, and
# a large one under it, or one whose neighbour lists would be, is refused
# with that line. Every run has a cap on its search, and a search that
# reaches it ends the test at once.
#
#   test_out_of_memory.sh BRENNIK BRENNIK_GEN FAIL_ALLOC_LIBRARY EXAMPLES_DIR
set -uo pipefail
brennik=$1 gen=$2 shim=$3 examples=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/brennik-oom.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# CPU seconds: each formula here is solved in a small fraction of it in any
# build. A run that reaches it stops the test, so that a broken search costs
# one cap, not one per request for memory.
cap=5
run() { "$brennik" -t $cap "$@"; }
check_cap() { # output, what
  if grep -q '^c time limit of ' <<<"$1"; then
    echo "FAIL: $2: search did not finish within the cap of $cap s"
    exit 1
  fi
}
# Whether the v lines of a run's output satisfy every clause of a plain
# DIMACS formula.
satisfies() { # formula, output
  awk 'FNR == NR { if ($1 == "c" || $1 == "p") next
                   for (i = 1; i <= NF; i++) if ($i == 0) { clause[++n] = c; c = "" } else c = c " " $i
                   next }
       $1 == "v" { for (i = 2; i <= NF; i++) value[$i] = 1 }
       END { if (n == 0) exit 1
             for (k = 1; k <= n; k++) {
               m = split(clause[k], lit, " "); ok = 0
               for (j = 1; j <= m; j++) if (lit[j] in value) ok = 1
               if (!ok) exit 1 } }' "$1" <(printf '%s\n' "$2")
}

cp "$examples/3sat-v50.cnf" "$examples/5sat-v40.cnf" "$examples/mixed-v60.cnf" "$work/"
gzip -c "$examples/7sat-v30.cnf" >"$work/7sat-v30.cnf.gz"
# Large enough for the trees of the 3-SAT strategy.
"$gen" uniform 3 3000 12000 5 >"$work/3sat-v3000.cnf"
printf 'p cnf 3 2\n1 2 0\n0\n' >"$work/empty-clause.cnf"

cd "$work"
for f in 3sat-v50.cnf 5sat-v40.cnf mixed-v60.cnf 7sat-v30.cnf.gz 3sat-v3000.cnf empty-clause.cnf; do
  # The solving time is the one line that may differ between two runs.
  expected=$(run "$f" 1 | grep -v '^c solveTime')
  expected_status=${PIPESTATUS[0]}
  check_cap "$expected" "$f"
  # Every comparison below is with a right answer.
  if [ "$f" = empty-clause.cnf ]; then
    grep -qx 's UNSATISFIABLE' <<<"$expected" || fail "$f: not unsatisfiable: $(head -c 300 <<<"$expected")"
  else
    grep -qx 's SATISFIABLE' <<<"$expected" || fail "$f: not satisfiable: $(head -c 300 <<<"$expected")"
    satisfies <(gzip -dcf "$f") "$expected" || fail "$f: the model is wrong"
  fi
  BRENNIK_ALLOC_COUNT_FILE=$work/count LD_PRELOAD=$shim run "$f" 1 >/dev/null
  total=$(cat "$work/count")
  [ "$total" -gt 0 ] || fail "$f: no request for memory counted"
  refused=0
  for ((n = 1; n <= total; n++)); do
    got=$(BRENNIK_FAIL_ALLOC_AT=$n LD_PRELOAD=$shim run "$f" 1 2>"$work/err" | grep -v '^c solveTime')
    status=${PIPESTATUS[0]}
    check_cap "$got" "$f, request $n"
    if [ $status -eq 255 ]; then
      refused=$((refused + 1))
      [ "$got" = "c this is Brennik
error: $f: out of memory" ] || fail "$f, request $n: output was: $(head -c 300 <<<"$got")"
      [ ! -s "$work/err" ] || fail "$f, request $n: standard error: $(head -c 300 "$work/err")"
    elif [ $status -ne $expected_status ] || [ "$got" != "$expected" ]; then
      fail "$f, request $n: status $status; output: $(head -c 300 <<<"$got"); error: $(head -c 300 "$work/err")"
    fi
  done
  echo "$f: $total requests for memory, $refused refused as out of memory, the rest unchanged"
done

# An address-space limit of 64 MiB: a small formula runs as always...
expected=$(run 3sat-v50.cnf 1)
got=$(ulimit -v 65536 && run 3sat-v50.cnf 1)
[ $? -eq 0 ] && [ "$got" = "$expected" ] || fail "3sat-v50.cnf under a 64 MiB limit: $got"
check_cap "$got" "3sat-v50.cnf under a 64 MiB limit"
# ... and one that needs far more is refused.
"$gen" uniform 3 200000 840000 1 >big.cnf
got=$(ulimit -v 65536 && run big.cnf 1)
status=$?
check_cap "$got" big.cnf
[ $status -eq 255 ] && [ "$got" = "c this is Brennik
error: big.cnf: out of memory" ] || fail "big.cnf under a 64 MiB limit: status $status, $got"

# One clause of 40,000 literals: 6 GB of neighbour entries, refused as out
# of memory under a 1 GiB limit rather than ended by the kernel.
{ echo "p cnf 40000 1"; seq 1 40000 | tr '\n' ' '; echo 0; } >wide.cnf
got=$(ulimit -v 1048576 && run wide.cnf 1)
status=$?
check_cap "$got" wide.cnf
[ $status -eq 255 ] && [ "$got" = "c this is Brennik
error: wide.cnf: out of memory" ] || fail "wide.cnf under a 1 GiB limit: status $status, $got"

[ $failures -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "ok"

#!/usr/bin/env bash
# Out of memory, wherever it happens: every request for memory of a run is
# made to fail in turn (a preloaded allocator), and each run must either be
# unchanged (the request was one the run can do without) or end with the
# banner and one line naming the file, status 255, and nothing else. Then
# a small formula under a tight address-space limit is solved as usual, and
# a large one under it, or one whose neighbour lists would be, is refused
# with that line.
#
#   test_out_of_memory.sh BRENNIK BRENNIK_GEN FAIL_ALLOC_LIBRARY EXAMPLES_DIR
set -uo pipefail
brennik=$1 gen=$2 shim=$3 examples=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/brennik-oom.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cp "$examples/3sat-v50.cnf" "$examples/5sat-v40.cnf" "$examples/mixed-v60.cnf" "$work/"
gzip -c "$examples/7sat-v30.cnf" >"$work/7sat-v30.cnf.gz"
# Large enough for the trees of the 3-SAT strategy.
"$gen" uniform 3 3000 12000 5 >"$work/3sat-v3000.cnf"
printf 'p cnf 3 2\n1 2 0\n0\n' >"$work/empty-clause.cnf"

cd "$work"
for f in 3sat-v50.cnf 5sat-v40.cnf mixed-v60.cnf 7sat-v30.cnf.gz 3sat-v3000.cnf empty-clause.cnf; do
  # The solving time is the one line that may differ between two runs.
  expected=$("$brennik" "$f" 1 | grep -v '^c solveTime')
  expected_status=${PIPESTATUS[0]}
  BRENNIK_ALLOC_COUNT_FILE=$work/count LD_PRELOAD=$shim "$brennik" "$f" 1 >/dev/null
  total=$(cat "$work/count")
  [ "$total" -gt 0 ] || fail "$f: no request for memory counted"
  refused=0
  for ((n = 1; n <= total; n++)); do
    got=$(BRENNIK_FAIL_ALLOC_AT=$n LD_PRELOAD=$shim "$brennik" "$f" 1 2>"$work/err" | grep -v '^c solveTime')
    status=${PIPESTATUS[0]}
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
expected=$("$brennik" 3sat-v50.cnf 1)
got=$(ulimit -v 65536 && "$brennik" 3sat-v50.cnf 1)
[ $? -eq 0 ] && [ "$got" = "$expected" ] || fail "3sat-v50.cnf under a 64 MiB limit: $got"
# ... and one that needs far more is refused.
"$gen" uniform 3 200000 840000 1 >big.cnf
got=$(ulimit -v 65536 && "$brennik" big.cnf 1)
status=$?
[ $status -eq 255 ] && [ "$got" = "c this is Brennik
error: big.cnf: out of memory" ] || fail "big.cnf under a 64 MiB limit: status $status, $got"

# One clause of 40,000 literals: 6 GB of neighbour entries, refused as out
# of memory under a 1 GiB limit rather than ended by the kernel.
{ echo "p cnf 40000 1"; seq 1 40000 | tr '\n' ' '; echo 0; } >wide.cnf
got=$(ulimit -v 1048576 && "$brennik" wide.cnf 1)
status=$?
[ $status -eq 255 ] && [ "$got" = "c this is Brennik
error: wide.cnf: out of memory" ] || fail "wide.cnf under a 1 GiB limit: status $status, $got"

[ $failures -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "ok"

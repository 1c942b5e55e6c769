#!/usr/bin/env bash
# Every request for memory of failed_add's adds and solves is made to fail
# in turn (a preloaded allocator); failed_add checks each outcome.
#
#   test_failed_add.sh FAILED_ADD FAIL_ALLOC_LIBRARY
set -uo pipefail
program=$1 shim=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/brennik-failed-add.XXXXXX")
trap 'rm -rf "$work"' EXIT
{
  echo "p cnf 1 3000"
  for ((i = 0; i < 3000; i++)); do echo "1 0"; done
} >"$work/more.cnf"

BRENNIK_ALLOC_COUNT_FILE=$work/count LD_PRELOAD=$shim "$program" "$work/more.cnf" || exit 1
total=$(cat "$work/count")
[ "$total" -gt 0 ] || { echo "FAIL: no request for memory counted"; exit 1; }
failures=0
for ((n = 1; n <= total; n++)); do
  if ! BRENNIK_FAIL_ALLOC_AT=$n LD_PRELOAD=$shim "$program" "$work/more.cnf"; then
    echo "FAIL: request $n of $total"
    failures=$((failures + 1))
  fi
done
echo "$total requests for memory, each failed once: $failures faults"
[ $failures -eq 0 ]

#!/usr/bin/env bash
# Records the expected outputs of cases.txt with the given brennik binary.
# Only for a deliberate change of behaviour: every speed-up must leave them as
# they are.
set -euo pipefail
bin=$(realpath "$1")
cd "$(dirname "$0")"
bench=../../../shared/bench
mkdir -p expected
rm -f expected/*.out
grep -v -e '^#' -e '^$' cases.txt | while read -r formula seeds; do
  case $formula in bench:*) path=$bench/${formula#bench:} ;; *) path=$formula ;; esac
  for seed in $seeds; do
    "$bin" "$path" "$seed" | grep -v '^c solveTime = ' > "expected/$(basename "$path" .cnf).$seed.out"
  done
done

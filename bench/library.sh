#!/usr/bin/env bash
# The library's costs around the search: the set-up of repeated solves of
# zero steps on a 1,000,000-variable planted 3-SAT formula (and after an
# added clause, under assumptions, after a burst of added clauses, with the
# targets each may reach, and the memory over solves under assumptions;
# the same at 200,000 variables), an IPASIR
# session of ten solves over 600,000 clauses with clauses added between
# (and its set-up alone), and 10,000 solves of a 50-variable formula in one
# process with its resident memory and, where strace is installed, the
# system calls each of them makes.
#
#   bench/library.sh [BUILD_DIR]   (default build/bench: a build with -DBRENNIK_BENCH=ON)
set -euo pipefail
case ${1:-} in
  -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
  -*) sed -n '2,12p' "$0" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
bench=$build/bench/library_bench
[ -x "$bench" ] || { echo "missing $bench (build with -DBRENNIK_BENCH=ON first)" >&2; exit 2; }

"$bench" setup
ASSUMED=1000 "$bench" setup 200000
"$bench" session
"$bench" many 10000

if ! command -v strace >/dev/null; then
  echo "many: strace is not installed; no count of system calls"
  exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/brennik-library.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The calls of 1,000 solves less those of a process that makes none.
strace -f -c -o "$work/solves" "$bench" many 1000 >/dev/null
strace -f -c -o "$work/none" "$bench" many 0 >/dev/null
awk -v solves=1000 '
  function load(file, into,   line, f, n) {
    while ((getline line < file) > 0) {
      n = split(line, f)
      if (n >= 5 && f[1] ~ /^[0-9.]+$/ && f[n] != "total") into[f[n]] = f[4]
    }
  }
  BEGIN {
    load(ARGV[1], with); load(ARGV[2], without)
    out = ""
    for (call in with) {
      d = (with[call] - without[call]) / solves
      if (d >= 0.01) { out = out sprintf(" %s %.2f", call, d); total += d }
    }
    printf "many: system calls per solve: %.2f (%s )\n", total, out
    exit
  }' "$work/solves" "$work/none"

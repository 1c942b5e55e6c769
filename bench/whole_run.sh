#!/usr/bin/env bash
# Times whole brennik runs over generated formulas and prints, per class,
# the median CPU time and the flips per second (steps / CPU time, reading
# included) of the solved runs.
#
#   bench/whole_run.sh [-n FORMULAS] [-s SEED] [-j JOBS] [-t SECONDS] [-p] [BRENNIK]
#
#   -n FORMULAS  formulas per class (default 100)
#   -s SEED      solver seed (default 1)
#   -j JOBS      runs at a time (default 2; the machine is shared)
#   -t SECONDS   limit of one run (default 2). Uniform random formulas near the
#                threshold are often unsatisfiable; a run cut off is counted
#                as unsolved and left out of the figures.
#   -p           planted formulas instead (always satisfiable, easier)
#   BRENNIK      the solver binary (default build/release/brennik); the
#                generator brennik-gen is taken from the same directory
#
# Classes: 3-SAT 250 variables ratio 4.26, 5-SAT 100 variables ratio 21.3,
# 7-SAT 60 variables ratio 89, all generated with formula seeds 1..FORMULAS.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
count=100 seed=1 jobs=2 limit=2 kind=uniform
while getopts "n:s:j:t:ph" opt; do
    case $opt in
        n) count=$OPTARG ;;
        s) seed=$OPTARG ;;
        j) jobs=$OPTARG ;;
        t) limit=$OPTARG ;;
        p) kind=planted ;;
        h) sed -n '2,19p' "$0"; exit 0 ;;
        *) sed -n '2,19p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
solver=$(realpath "${1:-$root/build/release/brennik}")
gen=$(dirname "$solver")/brennik-gen
[[ -x $solver && -x $gen ]] || { echo "need $solver and $gen" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

classes=("3sat 3 250 1065" "5sat 5 100 2130" "7sat 7 60 5340")
for c in "${classes[@]}"; do
    read -r name k n m <<<"$c"
    mkdir -p "$work/$name"
    for ((i = 1; i <= count; i++)); do
        f=$work/$name/$i.cnf
        "$gen" "$kind" "$k" "$n" "$m" "$i" > "$f"
        echo "$name $f"
    done
done > "$work/jobs"

# CPU time from perf's task-clock where perf works (the solver's own time
# line counts in 0.01 s, too coarse for runs of a few milliseconds).
clock=line
perf stat -x, -e task-clock -o /dev/null true 2> /dev/null && clock=task-clock

run_one() {
    local solver=$1 limit=$2 seed=$3 clock=$4 name=$5 file=$6 out
    local stat=$file.stat # its own statement: a local's words are expanded before any is assigned
    if [[ $clock == task-clock ]]; then
        out=$(timeout "$limit" perf stat -x, -e task-clock -o "$stat" "$solver" "$file" "$seed" 2>&1) || true
    else
        out=$(timeout "$limit" "$solver" "$file" "$seed" 2>&1) || true
    fi
    if grep -q '^s SATISFIABLE' <<<"$out"; then
        local steps secs
        steps=$(grep '^c solveSteps = ' <<<"$out" | awk '{print $7}')
        if [[ $clock == task-clock ]]; then
            secs=$(awk -F, '$3 == "task-clock" { print $1 / 1000 }' "$stat")
        else
            secs=$(grep '^c solveTime = ' <<<"$out" | awk '{print $4}')
        fi
        echo "$name solved $steps $secs"
    else
        echo "$name unsolved - -"
    fi
}
export -f run_one
xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _ "$solver" "$limit" "$seed" "$clock" < "$work/jobs" > "$work/results"

echo "solver: $solver  $kind formulas: $count per class  seed: $seed  limit: ${limit}s  CPU time: $clock"
printf "%-5s %9s %7s %10s %14s %9s %12s\n" class formulas solved median_s steps cpu_s flips/s
median() { sort -g | awk '{ t[NR] = $1 } END { print NR == 0 ? 0 : (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) }'; }
for c in "${classes[@]}"; do
    read -r name k n m <<<"$c"
    med=$(awk -v name="$name" '$1 == name && $2 == "solved" {print $4}' "$work/results" | median)
    awk -v name="$name" -v med="$med" -v label="$name n$n m$m" '
        $1 == name { runs++; if ($2 != "solved") next; solved++; steps += $3; cpu += $4 }
        END {
            printf "%-5s %9d %7d %10.3f %14.0f %9.2f %12.0f  (%s)\n", name, runs, solved, med, steps, cpu,
                (cpu > 0 ? steps / cpu : 0), label
        }' "$work/results"
done

#!/usr/bin/env bash
# Runs brennik over the SAT Competition 2009 random "medium" sets with fixed
# seeds and prints, per set: runs, solved, total steps, total CPU seconds,
# flips per second (over runs longer than 0.3 s, and overall) and the median
# CPU time of the solved runs.
#
#   bench/sat09.sh [-n FILES] [-s SEEDS] [-j JOBS] [-t SECONDS] [-o RESULTS] [BRENNIK]
#
#   -n FILES    files per set, spread evenly over the sizes (default: all)
#   -s SEEDS    seeds 1 .. SEEDS (default 3)
#   -j JOBS     runs at a time (default 2; the machine is shared)
#   -t SECONDS  wall-clock limit of one run; a run cut off counts as unsolved (default 300)
#   -o RESULTS  also keep the per-run lines (set file seed status tries steps seconds)
#   BRENNIK     the solver binary (default build/release/brennik)
#
# Steps are those of the successful try, as the step line reports them; a
# run whose step line shows earlier tries (each of 2,000,000,000 steps) is
# counted and flagged. CPU seconds are the solver's own time line (reading
# included, 0.01 s resolution).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
files=0 seeds=3 jobs=2 limit=300 keep=""
while getopts "n:s:j:t:o:h" opt; do
    case $opt in
        n) files=$OPTARG ;;
        s) seeds=$OPTARG ;;
        j) jobs=$OPTARG ;;
        t) limit=$OPTARG ;;
        o) keep=$OPTARG ;;
        h) sed -n '2,19p' "$0"; exit 0 ;;
        *) sed -n '2,19p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
solver=$(realpath "${1:-$root/build/release/brennik}")
sets=$root/../shared/bench/sat09-random-medium
[[ -x $solver ]] || { echo "no solver at $solver" >&2; exit 2; }
[[ -d $sets ]] || { echo "no benchmark sets at $sets" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run; prints "set file seed status tries steps seconds".
run_one() {
    local solver=$1 limit=$2 set=$3 file=$4 seed=$5 out
    out=$(timeout "$limit" "$solver" "$file" "$seed" 2>&1) || true
    local status=unsolved tries=- steps=- seconds=-
    if grep -q '^s SATISFIABLE' <<<"$out"; then status=solved; fi
    local sl tl
    sl=$(grep '^c solveSteps = ' <<<"$out" || true)
    tl=$(grep '^c solveTime = ' <<<"$out" || true)
    if [[ -n $sl ]]; then
        tries=$(awk '{print $4}' <<<"$sl")
        steps=$(awk '{print $7}' <<<"$sl")
    fi
    [[ -n $tl ]] && seconds=$(awk '{print $4}' <<<"$tl")
    echo "$set $(basename "$file") $seed $status $tries $steps $seconds"
}
export -f run_one

for set in 3sat 5sat 7sat; do
    mapfile -t all < <(ls "$sets/$set"/*.cnf | sort -V)
    if (( files > 0 && files < ${#all[@]} )); then
        picked=()
        for ((i = 0; i < files; i++)); do picked+=("${all[i * ${#all[@]} / files]}"); done
    else
        picked=("${all[@]}")
    fi
    for f in "${picked[@]}"; do
        for ((seed = 1; seed <= seeds; seed++)); do echo "$solver $limit $set $f $seed"; done
    done
done > "$work/jobs"

xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _ < "$work/jobs" > "$work/results"
[[ -n $keep ]] && sort -k1,1 -k2,2V -k3,3n "$work/results" > "$keep"

echo "solver: $solver  seeds: 1..$seeds  limit: ${limit}s per run"
printf "%-5s %5s %6s %14s %10s %12s %12s %9s %s\n" set runs solved steps cpu_s "flips/s>0.3s" "flips/s all" median_s notes
median() { sort -g | awk '{ t[NR] = $1 } END { print NR == 0 ? 0 : (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) }'; }
for set in 3sat 5sat 7sat; do
    med=$(awk -v set="$set" '$1 == set && $4 == "solved" {print $7}' "$work/results" | median)
    awk -v set="$set" -v med="$med" '
        $1 == set {
            runs++
            if ($4 != "solved") { unsolved++; next }
            solved++; steps += $6; cpu += $7
            if ($5 > 0) later++
            if ($7 > 0.3) { lsteps += $6; lcpu += $7 }
        }
        END {
            note = ""
            if (unsolved) note = note unsolved " unsolved/cut off; "
            if (later) note = note later " runs needed more than one try; "
            printf "%-5s %5d %6d %14.0f %10.2f %12.0f %12.0f %9.2f %s\n", set, runs, solved, steps, cpu,
                (lcpu > 0 ? lsteps / lcpu : 0), (cpu > 0 ? steps / cpu : 0), med, note
        }' "$work/results"
done

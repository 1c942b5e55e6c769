#!/usr/bin/env bash
# Instructions per flip of each strategy, counted by callgrind (a count, so
# it does not depend on the machine's load): BUILD_DIR/bench/fixed_steps runs
# exactly STEPS steps of a formula and seed, and only its step loop is counted.
#
#   bench/instructions.sh [-f FILES] [-s SEED] [-c] [-L CACHE] [-l] [BUILD_DIR]
#
#   -f FILES   files per sat09 set, spread over the sizes (default 3)
#   -s SEED    solver seed (default 1)
#   -c         also simulate the caches and print D1 and last-level misses per flip
#   -L CACHE   the simulated last-level cache as SIZE,WAYS,LINE in bytes (default
#              16777216,16,64: what one core of a shared machine gets; callgrind's
#              own guess from the host can be far larger)
#   -l         also a generated uniform 3-SAT formula of 1,000,000 variables at
#              ratio 4.2 (100,000 steps from the start, while its candidate set
#              is large)
#   -n STEPS   steps on that formula instead (4000000 reaches its later phase)
#   BUILD_DIR  a build with -DBRENNIK_BENCH=ON (default build/bench)
#
# Steps per file: 3-SAT 300,000, 5-SAT 200,000, 7-SAT 50,000.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
files=3 seed=1 cache=no large=no last_level=16777216,16,64 large_steps=100000
while getopts "f:s:cL:ln:h" opt; do
    case $opt in
        f) files=$OPTARG ;;
        s) seed=$OPTARG ;;
        c) cache=yes ;;
        L) last_level=$OPTARG ;;
        l) large=yes ;;
        n) large_steps=$OPTARG ;;
        h) sed -n '2,20p' "$0"; exit 0 ;;
        *) sed -n '2,20p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[[ $files =~ ^[1-9][0-9]*$ ]] || { echo "-f needs a positive count, not '$files'" >&2; exit 2; }
[[ $large_steps =~ ^[1-9][0-9]*$ ]] || { echo "-n needs a positive count, not '$large_steps'" >&2; exit 2; }
build=$(realpath "${1:-$root/build/bench}")
driver=$build/bench/fixed_steps
[[ -x $driver ]] || { echo "no $driver (configure with -DBRENNIK_BENCH=ON)" >&2; exit 2; }
command -v valgrind > /dev/null || { echo "valgrind is needed" >&2; exit 2; }
sets=$root/../shared/bench/sat09-random-medium
[[ -d $sets ]] || { echo "no benchmark sets at $sets" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

extra=()
"$driver" --client-requests && extra+=(--instr-atstart=no)
[[ $cache == yes ]] && extra+=(--cache-sim=yes "--LL=$last_level")

# Prints "Ir D1mr+D1mw LLmr+LLmw" of the step loop of one run.
count() {
    local file=$1 steps=$2 out=$work/cg.out
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='run_steps*' "${extra[@]}" \
        "$driver" "$file" "$seed" "$steps" > /dev/null 2> "$work/log" || { cat "$work/log" >&2; exit 1; }
    awk '/^events:/ { for (i = 2; i <= NF; i++) name[i - 1] = $i }
         /^totals:/ { for (i = 2; i <= NF; i++) v[name[i - 1]] = $i }
         END { print v["Ir"] + 0, v["D1mr"] + v["D1mw"], v["DLmr"] + v["DLmw"] }' "$out"
}

printf "%-30s %9s %8s %14s" set files steps instr/flip
[[ $cache == yes ]] && printf " %12s %12s" D1miss/flip LLmiss/flip
echo
report() { # label nfiles steps ir d1 ll
    printf "%-30s %9d %8d %14.1f" "$1" "$2" "$3" "$(awk -v a="$4" -v b="$5" 'BEGIN { print a / b }')" 
    [[ $cache == yes ]] && printf " %12.2f %12.2f" "$(awk -v a="$6" -v b="$5" 'BEGIN { print a / b }')" \
        "$(awk -v a="$7" -v b="$5" 'BEGIN { print a / b }')"
    echo
}

for set_steps in "3sat 300000" "5sat 200000" "7sat 50000"; do
    read -r set steps <<<"$set_steps"
    mapfile -t all < <(ls "$sets/$set"/*.cnf 2>/dev/null | sort -V)
    (( ${#all[@]} > 0 )) || { echo "no formulas in $sets/$set" >&2; exit 2; }
    ir=0 d1=0 ll=0 n=0
    for ((i = 0; i < files; i++)); do
        f=${all[(i * (${#all[@]} - 1)) / (files > 1 ? files - 1 : 1)]}
        read -r a b c < <(count "$f" "$steps")
        ir=$((ir + a)) d1=$((d1 + b)) ll=$((ll + c)) n=$((n + 1))
    done
    report "sat09 $set" "$n" "$steps" "$ir" $((n * steps)) "$d1" "$ll"
done

if [[ $large == yes ]]; then
    f=$work/u3-1M.cnf
    "$build/brennik-gen" uniform 3 1000000 4200000 1 > "$f"
    read -r a b c < <(count "$f" "$large_steps")
    report "3sat n1000000 m4200000" 1 "$large_steps" "$a" "$large_steps" "$b" "$c"
fi

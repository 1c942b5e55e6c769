#!/usr/bin/env bash
# Decompression speed: one large generated formula, plain and compressed
# with gzip, bzip2 and xz, decoded by brennik's input source (cnfcat writing
# to /dev/null) and by the command-line decompressor writing to /dev/null
# (for plain text: dd with 1 MiB reads, as the reader makes them).
# Prints MB/s of uncompressed text for both, their ratio, and the rate of
# the whole reader (decoding, parsing and building the instance).
#
#   bench/read_compressed.sh [-c CLAUSES] [-r REPEAT] [BUILD_DIR]
#
#   -c CLAUSES  clauses of the uniform 3-SAT formula (default 2000000, about
#               47 MB of text; variables are clauses / 4.2). Making the xz
#               file takes most of the time (about a minute).
#   -r REPEAT   timed runs of each; the fastest counts (default 3)
#   BUILD_DIR   a configured build (default build/release); brennik-gen and cnfcat
#               are built there if missing
#
# Target: brennik's decoding is at most 10% slower than the tool (ratio of
# rates at least 0.90). The xz file is one stream of one block (xz -T1), as
# the benchmark collections ship them; the tool then decodes on one thread.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
clauses=2000000 repeat=3
while getopts "c:r:h" opt; do
    case $opt in
        c) clauses=$OPTARG ;;
        r) repeat=$OPTARG ;;
        h) sed -n '2,20p' "$0"; exit 0 ;;
        *) sed -n '2,20p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-$root/build/release}
[ -x "$build/brennik-gen" ] && [ -x "$build/cnfcat" ] || cmake --build "$build" --target brennik-gen cnfcat -j 8 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
f=$work/formula.cnf
"$build/brennik-gen" uniform 3 $((clauses * 10 / 42)) "$clauses" 1 >"$f"
bytes=$(stat -c %s "$f")
gzip -6 -c "$f" >"$f.gz" &
bzip2 -9 -c "$f" >"$f.bz2" &
xz -6 -T1 -c "$f" >"$f.xz" &
wait

# Fastest wall time of REPEAT runs of the command, in seconds.
fastest() {
    local best="" t0 t1 t
    for _ in $(seq "$repeat"); do
        t0=$(date +%s%N)
        "$@" >/dev/null
        t1=$(date +%s%N)
        t=$((t1 - t0))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    echo "$best"
}
rate() { awk -v b="$bytes" -v ns="$1" 'BEGIN { printf "%.1f", b / (ns / 1e9) / 1e6 }'; }

printf 'formula: %d clauses, %.1f MB of text\n' "$clauses" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')"
printf '%-6s %10s %12s %12s %7s %12s\n' format "file MB" "brennik MB/s" "tool MB/s" ratio "read MB/s"
cat "$f" "$f.gz" "$f.bz2" "$f.xz" >/dev/null # into the page cache
for format in plain gzip bzip2 xz; do
    case $format in
        plain) file=$f tool=(dd if="$f" of=/dev/null bs=1M status=none) ;;
        gzip) file=$f.gz tool=(gzip -dc "$f.gz") ;;
        bzip2) file=$f.bz2 tool=(bzip2 -dc "$f.bz2") ;;
        xz) file=$f.xz tool=(xz -dc "$f.xz") ;;
    esac
    ours=$(fastest "$build/cnfcat" "$file")
    theirs=$(fastest "${tool[@]}")
    reader=$(fastest "$build/cnfcat" --read "$file")
    printf '%-6s %10.1f %12s %12s %7.2f %12s\n' "$format" "$(awk -v b="$(stat -c %s "$file")" 'BEGIN { print b / 1e6 }')" \
        "$(rate "$ours")" "$(rate "$theirs")" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print b / a }')" "$(rate "$reader")"
done

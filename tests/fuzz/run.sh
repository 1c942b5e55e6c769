#!/usr/bin/env bash
# Builds the reader's fuzz target with clang (address and undefined-behaviour
# sanitizers) and fuzzes it for SECONDS, starting from the seed corpus and
# the regression inputs. Exits non-zero on a crash, a sanitizer report, a
# leak, a slow input or an oversized allocation; the input is then in
# build/fuzz/artifacts/.
#
#   tests/fuzz/run.sh [SECONDS] [JOBS]      (default 60 seconds, 1 job)
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-60}
jobs=${2:-1}
dir=${BRENNIK_FUZZ_DIR:-build/fuzz}

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRENNIK_FUZZ=ON -DBRENNIK_TESTS=OFF >/dev/null
cmake --build "$dir" --target fuzz_reader -j "$(nproc 2>/dev/null || echo 2)"
mkdir -p "$dir/corpus" "$dir/artifacts"

# Inputs up to 4 KiB: the neighbour lists grow with the square of a clause's
# length, which is inherent and bounded there. The slowest inputs (two
# million announced variables) take about 0.1 s in a release build and
# up to two seconds instrumented, mostly passes over every announced
# variable. The input's last byte also picks an allocation to fail.
opts=(-max_len=4096 -timeout=5 -malloc_limit_mb=256 -rss_limit_mb=2048 -max_total_time="$secs"
      -print_final_stats=1 -artifact_prefix=artifacts/)
if [ "$jobs" -gt 1 ]; then
  opts+=(-jobs="$jobs" -workers="$jobs")
fi
# Several jobs write their logs (fuzz-N.log) into the build folder.
seeds=$PWD/tests/fuzz/corpus
cd "$dir"
exec tests/fuzz/fuzz_reader "${opts[@]}" corpus "$seeds"

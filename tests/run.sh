#!/usr/bin/env bash
# Builds and runs the whole test suite twice: optimised, and as a debug
# build under AddressSanitizer and UndefinedBehaviorSanitizer. Its own build
# folders, so that it never meets the settings of another build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

run_variant() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DBRENNIK_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 --no-tests=error
}

echo "== release"
run_variant build/test-release -DCMAKE_BUILD_TYPE=Release
echo "== debug, address and undefined-behaviour sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_variant build/test-sanitize -DCMAKE_BUILD_TYPE=Debug -DBRENNIK_SANITIZE=ON

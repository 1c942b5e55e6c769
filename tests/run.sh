#!/usr/bin/env bash
# Builds and runs the test suite in three builds: optimised; debug under
# AddressSanitizer and UndefinedBehaviorSanitizer; and the checked build,
# whose search loop recomputes the search state from scratch as it goes
# (there only the complete runs: end-to-end, pinned runs, soak). Each in
# folders of its own, so that it never meets the settings of another build.
# Every build runs even when one before it failed; the status says whether
# all passed.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
failed=()

run_variant() {
  local name=$1 dir=$2 filter=$3; shift 3
  echo "== $name"
  if ! cmake -S . -B "$dir" -G Ninja -DBRENNIK_TESTS=ON "$@" >/dev/null ||
     ! cmake --build "$dir" -j "$jobs" ||
     ! ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 --no-tests=error ${filter:+-R "$filter"}; then
    failed+=("$name")
  fi
}

run_variant release build/test-release "" -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_variant "debug, address and undefined-behaviour sanitizers" build/test-sanitize "" \
  -DCMAKE_BUILD_TYPE=Debug -DBRENNIK_SANITIZE=ON
run_variant "checked search state" build/test-check '^(EndToEnd|Golden|soak)' \
  -DCMAKE_BUILD_TYPE=Release -DBRENNIK_CHECK=ON

if [ ${#failed[@]} -gt 0 ]; then
  printf '== failed: %s\n' "${failed[@]}"
  exit 1
fi
echo "== all builds passed"

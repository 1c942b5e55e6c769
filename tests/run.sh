#!/usr/bin/env bash
# Builds and runs the test suite in the builds of CMakePresets.json, each in
# a folder of its own so that it never meets the settings of another.
# Every build runs even when one before it failed; the status says whether
# all passed. Stopping it (Ctrl-C, SIGTERM, SIGHUP) stops everything it
# started and gives the test scripts time to clean up after themselves.
set -uo pipefail

usage() {
  cat <<'EOF'
usage: tests/run.sh [-j JOBS] [PRESET]...

Configures, builds and tests each preset of CMakePresets.json (by default
release, sanitize, checked and thread, in that order):
  release   optimised
  sanitize  debug, under AddressSanitizer and UndefinedBehaviorSanitizer
  checked   the search state recomputed from scratch as it goes; only the
            complete runs (end-to-end, pinned runs, soak)
  thread    under ThreadSanitizer; only the tests that run threads (the
            library's, the program's races)
Each builds in build/test-<name>. At the end it lists every skipped test
with its reason, and exits 0 only when every build passed.

  -j JOBS   build and test jobs at a time (default: the number of CPUs)
  -h        this help
EOF
}

jobs=$(nproc 2>/dev/null || echo 2)
while getopts hj: opt; do
  case $opt in
    h) usage; exit 0 ;;
    j) jobs=$OPTARG ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
case $jobs in '' | *[!0-9]* | 0) echo "tests/run.sh: -j wants a positive number, not '$jobs'" >&2; exit 2 ;; esac
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(release sanitize checked thread)
cd "$(dirname "$0")/.."

# Each step runs in a session of its own, so that a signal reaches all of it
# (ctest passes none on to its tests, and a script's background processes
# ignore SIGINT) and the terminal's Ctrl-C reaches only this script.
step_pid=
stop() {
  local signal=$1 i
  trap '' INT TERM HUP
  if [ -n "$step_pid" ]; then
    echo "== stopping (SIG$signal)" >&2
    # (A step not yet in its session of its own is still one process.)
    kill -TERM -- -"$step_pid" 2>/dev/null || kill -TERM "$step_pid" 2>/dev/null
    wait "$step_pid" 2>/dev/null
    # The scripts' EXIT traps end their jobs and daemons (the Slurm test's
    # take some seconds).
    for i in $(seq 300); do
      kill -0 -- -"$step_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- -"$step_pid" 2>/dev/null
  fi
  trap - "$signal"
  kill -"$signal" $$
}
for signal in INT TERM HUP; do
  trap "stop $signal" $signal
done
step() {
  setsid "$@" &
  step_pid=$!
  wait "$step_pid"
  local status=$?
  step_pid=
  return $status
}

# name reason lines, from ctest's summary and the log of each test's output:
# a GoogleTest skip's message, a script's "skipped: ..." line, else the
# output's last line.
skipped_tests() { # SUMMARY LOG
  awk '
    FNR == NR {
      if ($0 ~ /\(Skipped\)$/) {
        name = $0
        sub(/^[ \t]*[0-9]+ - /, "", name)
        sub(/ \(Skipped\)$/, "", name)
        skipped[name] = 1
      }
      next
    }
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); inside = 0; next }
    /^Output:$/ { inside = 1; reason = ""; last = ""; after_skip = 0; next }
    /^<end of output>$/ {
      inside = 0
      if (name in skipped) print name ": " (reason != "" ? reason : last != "" ? last : "(no reason given)")
      next
    }
    inside && /^-+$/ && last == "" { next }
    inside {
      if (after_skip && reason == "" && $0 != "" && $0 !~ /^\[/) reason = $0
      if ($0 ~ /: Skipped$/) after_skip = 1
      if (reason == "" && $0 ~ /^skipped: /) reason = substr($0, 10)
      if ($0 != "") last = $0
    }
  ' "$1" "$2"
}

failed=()
skips=()
for preset in "${presets[@]}"; do
  echo "== $preset"
  summary=$(mktemp)
  log=build/test-$preset/Testing/Temporary/LastTest.log
  rm -f "$log"
  if ! step cmake --preset "$preset" >/dev/null ||
     ! step cmake --build --preset "$preset" -j "$jobs" ||
     ! step bash -c 'set -o pipefail; "$@" | tee "$0"' "$summary" ctest --preset "$preset" -j "$jobs"; then
    failed+=("$preset")
  fi
  if [ -f "$log" ]; then
    while IFS= read -r line; do skips+=("$preset: $line"); done < <(skipped_tests "$summary" "$log")
  fi
  rm -f "$summary"
done

if [ ${#skips[@]} -gt 0 ]; then
  echo "== skipped: ${#skips[@]}"
  printf '   %s\n' "${skips[@]}"
fi
if [ ${#failed[@]} -gt 0 ]; then
  printf '== failed: %s\n' "${failed[@]}"
  exit 1
fi
echo "== all builds passed"

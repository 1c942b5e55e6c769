#!/usr/bin/env bash
# tests/run.sh over a tiny suite of its own, in a scratch tree: -h; the list
# of skipped tests with their reasons; and SIGTERM or SIGINT while a test
# runs that has a background child (which ignores SIGINT, as a script's
# do), a daemon in a session of its own and an EXIT trap that stops the
# daemon: run.sh must die by that signal within seconds, the trap must
# have run, and nothing may be left running.
#
# usage: test_run.sh CMAKE GENERATOR   (ctest is taken from beside cmake)
set -u
[ $# -eq 2 ] || { echo "usage: $0 CMAKE GENERATOR" >&2; exit 2; }
PATH=$(dirname "$1"):$PATH
generator=$2
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$(mktemp -d "${TMPDIR:-/tmp}/brennik-run.XXXXXX")
trap 'rm -rf "$tree"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$tree/tests"
cp "$root/tests/run.sh" "$tree/tests/"
cat >"$tree/CMakePresets.json" <<EOF
{
  "version": 2,
  "configurePresets": [
    {"name": "quick", "generator": "$generator", "binaryDir": "\${sourceDir}/build/test-\${presetName}"},
    {"name": "slow", "inherits": "quick"}
  ],
  "buildPresets": [{"name": "quick", "configurePreset": "quick"}, {"name": "slow", "configurePreset": "slow"}],
  "testPresets": [
    {"name": "quick", "configurePreset": "quick", "filter": {"exclude": {"name": "^slow$"}}},
    {"name": "slow", "configurePreset": "slow", "filter": {"include": {"name": "^slow$"}}}
  ]
}
EOF
cat >"$tree/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(fake NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME script_skip COMMAND sh -c "echo checking; echo 'skipped: no frobnicator here'; exit 77")
set_tests_properties(script_skip PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Fake.GoogleTestSkip COMMAND printf "[ RUN      ] Fake.GoogleTestSkip\\nfake.cpp:3: Skipped\\nneeds the shared formulas\\n[  SKIPPED ] Fake.GoogleTestSkip (0 ms)\\n")
set_tests_properties(Fake.GoogleTestSkip PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME slow COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/slow.sh ${CMAKE_CURRENT_SOURCE_DIR})
EOF
cat >"$tree/slow.sh" <<'EOF'
#!/usr/bin/env bash
dir=$1
setsid sleep 1000 &
daemon=$!
trap 'kill $daemon; echo done >"$dir/cleaned"' EXIT
sleep 1000 &
echo "$daemon $!" >"$dir/pids"
wait
EOF
chmod +x "$tree/slow.sh"

out=$("$tree/tests/run.sh" -h) && [[ $out == usage:\ tests/run.sh* ]] || fail "-h: '$out'"
"$tree/tests/run.sh" -j 0 >/dev/null 2>&1
[ $? -eq 2 ] || fail "-j 0 is not refused"

out=$("$tree/tests/run.sh" -j 2 quick 2>&1)
status=$?
[ $status -eq 0 ] || fail "the quick suite: status $status"
for want in "== skipped: 2" "quick: script_skip: no frobnicator here" \
            "quick: Fake.GoogleTestSkip: needs the shared formulas" "== all builds passed"; do
  grep -qxF -- "$want" <<<"$(sed 's/^ *//' <<<"$out")" || fail "the quick suite's output lacks '$want'"
done
grep -q passes <<<"$(sed -n '/^== skipped/,$p' <<<"$out")" && fail "a test that passed is listed as skipped"

# Any of the processes alive (a zombie is not).
alive() {
  local p state
  for p in "$@"; do
    state=$(sed 's/.*) //' "/proc/$p/stat" 2>/dev/null) || continue
    [ "${state%% *}" = Z ] || return 0
  done
  return 1
}
for signal in TERM INT; do
  rm -f "$tree/pids" "$tree/cleaned"
  # Started by a script, run.sh would begin with SIGINT ignored; python
  # gives it the default disposition, as a terminal's shell would.
  python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$tree/tests/run.sh" slow >"$tree/out" 2>&1 &
  runner=$!
  for _ in $(seq 300); do [ -s "$tree/pids" ] && break; sleep 0.1; done
  [ -s "$tree/pids" ] || { fail "SIG$signal: the slow test did not start"; kill -KILL $runner; cat "$tree/out"; continue; }
  read -ra pids <"$tree/pids"
  kill -$signal $runner
  for _ in $(seq 150); do alive $runner || break; sleep 0.1; done
  if alive $runner; then
    fail "SIG$signal: run.sh still runs 15 s later"
    kill -KILL $runner
  fi
  wait $runner
  status=$?
  want=$((128 + $(kill -l $signal)))
  [ $status -eq $want ] || fail "SIG$signal: run.sh's status is $status, not $want"
  [ -f "$tree/cleaned" ] || fail "SIG$signal: the test's EXIT trap did not run"
  for _ in $(seq 50); do alive "${pids[@]}" || break; sleep 0.1; done
  alive "${pids[@]}" && { fail "SIG$signal: left running: ${pids[*]}"; kill -KILL "${pids[@]}" 2>/dev/null; }
done

[ $failures -eq 0 ] || exit 1
echo "run.sh: usage, skipped tests with reasons, stopped by SIGTERM and SIGINT with nothing left"

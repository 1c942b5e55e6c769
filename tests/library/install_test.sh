#!/usr/bin/env bash
# Installs a build into a scratch prefix, builds a project of its own over
# the installed package (find_package(brennik)), and compares its runs with
# the installed program's.
#
#   install_test.sh BUILD_DIR CONSUMER_DIR FILE.cnf [C_FLAGS]
set -euo pipefail
build=$1 consumer=$2 formula=$3 flags=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$consumer" -B "$scratch/build" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$scratch/build" >/dev/null

# The model and the step line, as the program prints them.
expected() { "$scratch/prefix/bin/brennik" "$formula" "$1" | grep -E '^(s |v |c solveSteps)' |
  sed -e 's/^v //' -e 's/ steps (each try.*/ steps/' | tr '\n' ' ' | tr -s ' '; }
for seed in 1 2 3; do
  want=$(expected $seed)
  for program in solve_shared solve_static; do
    got=$("$scratch/build/$program" "$formula" $seed | tr '\n' ' ' | tr -s ' ')
    if [ "$got" != "$want" ]; then
      echo "$program, seed $seed: '$got'"
      echo "the program: '$want'"
      exit 1
    fi
  done
done
"$scratch/build/solve_ipasir"
echo "ok: installed package found; shared, static and IPASIR runs as the program's"

#!/usr/bin/env bash
# Installs a build into a scratch prefix and uses it as a host would:
#  - ipasir.h lies beside brennik.h, and the installed generator's formula
#    is solved by the installed program;
#  - a CMake project of its own over the installed package
#    (find_package(brennik)), its runs compared with the installed program's;
#  - the static archives export the interface's names only;
#  - through pkg-config, C and C++ hosts (optimised and debug, and C++17
#    with -static-libstdc++, then needing no libstdc++.so) link the shared
#    library and each static archive, and give the program's model; a C++
#    IPASIR application links the IPASIR archive alone, and that archive,
#    which has no decoders, refuses compressed files.
# Exit status 77 (skipped) after the first three when pkg-config is missing.
#
#   install_test.sh BUILD_DIR CONSUMER_DIR FILE.cnf CC CXX [FLAGS]
set -euo pipefail
build=$1 consumer=$2 formula=$3 cc=$4 cxx=$5 flags=${6:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
includedir=$(dirname "$(find "$prefix" -name brennik.h)")
if [ ! -f "$includedir/ipasir.h" ]; then
  echo "ipasir.h is not installed beside brennik.h"
  exit 1
fi
"$prefix/bin/brennik-gen" planted 3 200 850 5 >"$scratch/planted.cnf"
grep -qx 'p cnf 200 850' "$scratch/planted.cnf"
# Read whole: a grep -q that stops early would end the program by SIGPIPE,
# which pipefail takes for a failure.
"$prefix/bin/brennik" "$scratch/planted.cnf" 1 >"$scratch/planted.out"
grep -qx 's SATISFIABLE' "$scratch/planted.out"
echo "ok: ipasir.h installed beside brennik.h; brennik-gen's formula solved by the installed program"

cmake -S "$consumer" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$scratch/build" >/dev/null

# The model and the step line, as the program prints them.
expected() { "$prefix/bin/brennik" "$formula" "$1" | grep -E '^(s |v |c solveSteps)' |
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

libdir=$(dirname "$(find "$prefix" -name libbrennik.a)")
for archive in libbrennik.a libipasirbrennik.a libbrennik_ipasir.a; do
  others=$(nm -g --defined-only "$libdir/$archive" | awk 'NF == 3 && $3 !~ /^(brennik|ipasir)_/')
  if [ -n "$others" ]; then
    printf '%s defines names beside the interface:\n%s\n' "$archive" "$others"
    exit 1
  fi
done
echo "ok: the static archives define only brennik_* and ipasir_* names"

command -v pkg-config >/dev/null || { echo "skipped: pkg-config is not installed (Debian: pkgconf)"; exit 77; }
export PKG_CONFIG_PATH=$libdir/pkgconfig
cflags=$(pkg-config --cflags brennik)
want=$(expected 1 | sed 's/ c solveSteps.*//')
# link NAME COMPILER FLAGS... : builds NAME and compares its run with the
# program's. With -static-libstdc++, NAME must not need the shared runtime.
link() {
  local name=$1 compiler=$2; shift 2
  if ! "$compiler" "$@" -o "$scratch/$name" >"$scratch/$name.log" 2>&1; then
    echo "$name does not link: $compiler $*"
    head -n 20 "$scratch/$name.log"
    exit 1
  fi
  if [[ " $* " == *" -static-libstdc++ "* ]] && readelf -d "$scratch/$name" | grep 'NEEDED.*libstdc++' >/dev/null; then
    echo "$name needs the shared C++ runtime despite -static-libstdc++: $compiler $*"
    exit 1
  fi
  local got
  got=$("$scratch/$name" "$formula" 1 | tr '\n' ' ' | tr -s ' ' | sed 's/ c solveSteps.*//; s/ $//')
  if [ "$got" != "${want% }" ]; then
    echo "$name: '$got'"
    echo "the program: '$want'"
    exit 1
  fi
}
# C++ hosts take static_libs and ipasir_libs as they are, C hosts the _c
# lines with the C++ runtime.
read -ra static <<<"$(pkg-config --variable=static_libs brennik)"
read -ra static_c <<<"$(pkg-config --variable=static_libs_c brennik)"
read -ra ipasir <<<"$(pkg-config --variable=ipasir_libs brennik)"
read -ra ipasir_c <<<"$(pkg-config --variable=ipasir_libs_c brennik)"
read -ra shared <<<"$(pkg-config --libs brennik)"
read -ra extra <<<"$flags"
# An IPASIR application links the solver's archive and nothing else.
if [ "${#ipasir[@]}" -ne 1 ] || [ ! "${ipasir[0]}" -ef "$libdir/libipasirbrennik.a" ]; then
  echo "ipasir_libs is more than the archive: ${ipasir[*]}"
  exit 1
fi
link c-shared "$cc" -O2 $cflags "$consumer/solve.c" "${shared[@]}" -Wl,-rpath,"$libdir" "${extra[@]}"
link c-static "$cc" -O2 $cflags "$consumer/solve.c" "${static_c[@]}" "${extra[@]}"
link c-ipasir-archive "$cc" -O2 $cflags "$consumer/solve.c" "${ipasir_c[@]}" "${extra[@]}"
variants=("-O0 -g" "-O2" "-O0 -g -std=c++17 -static-libstdc++" "-O2 -std=c++17 -static-libstdc++")
for variant in "${variants[@]}"; do
  read -ra vflags <<<"$variant"
  tag=$(echo "$variant" | tr -d ' =+' | tr -s '-' '-')
  link "cxx-static$tag" "$cxx" "${vflags[@]}" $cflags "$consumer/solve.cpp" "${static[@]}" "${extra[@]}"
  link "cxx-ipasir$tag" "$cxx" "${vflags[@]}" $cflags -DSOLVE_IPASIR "$consumer/solve.cpp" "${ipasir[@]}" "${extra[@]}"
done
# The link line of the archive's earlier name still holds.
link cxx-ipasir-old-name "$cxx" -O2 $cflags -DSOLVE_IPASIR "$consumer/solve.cpp" -L"$libdir" -lbrennik_ipasir \
  -l:libbrennik.a -lz -lbz2 -llzma -lm "${extra[@]}"
echo "ok: through pkg-config, C and C++ hosts (${#variants[@]} ways) link the shared library and each static archive"

# libbrennik.a decodes a compressed formula; the IPASIR archive, reading
# through the same C interface, refuses it rather than take it for text.
gzip -c "$formula" >"$scratch/formula.gz"
got=$("$scratch/c-static" "$scratch/formula.gz" 1 | tr '\n' ' ' | tr -s ' ' | sed 's/ c solveSteps.*//; s/ $//')
if [ "$got" != "${want% }" ]; then
  echo "c-static on the gzip file: '$got'"
  exit 1
fi
if "$scratch/c-ipasir-archive" "$scratch/formula.gz" 1 >/dev/null 2>"$scratch/refused.log" ||
  ! grep -q 'gzip data, which libipasirbrennik does not decode; decompress it first' "$scratch/refused.log"; then
  echo "the IPASIR archive on the gzip file:"
  cat "$scratch/refused.log"
  exit 1
fi
echo "ok: libbrennik.a decodes a gzip file, the IPASIR archive refuses it"

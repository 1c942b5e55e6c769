#!/bin/sh
# The study tool's pytest tests, with the first python3 that has pytest.
# usage: run.sh BRENNIK [PYTEST ARGUMENTS]
# Exit status 77 (skipped) without python3 and pytest.
[ $# -ge 1 ] || { echo "usage: $0 BRENNIK [PYTEST ARGUMENTS]" >&2; exit 2; }
case $1 in /*) bin=$1 ;; *) bin=$PWD/$1 ;; esac
shift
here=$(cd "$(dirname "$0")" && pwd)
for python in python3 /usr/bin/python3; do
  if command -v $python >/dev/null && $python -c 'import pytest' 2>/dev/null; then
    # The tool's own python3 is this one too.
    export BRENNIK_BIN="$bin" PYTHONDONTWRITEBYTECODE=1
    exec $python -m pytest -q -p no:cacheprovider "$here" "$@"
  fi
done
echo "skipped: no python3 with pytest (Debian package python3-pytest)"
exit 77

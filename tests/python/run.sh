#!/usr/bin/env bash
# Installs the Python package as the README says, into a fresh virtual
# environment of Debian's interpreter, and runs its tests with pytest.
# Skips (77) where that interpreter lacks venv or pytest.
#
#   tests/python/run.sh WORK_DIR BRENNIK_BIN
#
# The package is built from a copy of python/ in WORK_DIR, so that builds
# running side by side do not share its build folder.
set -euo pipefail
work=$1 bin=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
py=/usr/bin/python3
if ! [ -x $py ] || ! $py -c 'import ensurepip, venv, setuptools, wheel, pytest' 2>/dev/null; then
  echo "skipped: $py lacks venv, setuptools, wheel or pytest (Debian: python3-venv python3-setuptools python3-wheel python3-pytest)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cp -r "$root/python" "$work/package"
rm -rf "$work/package/build" "$work/package"/*.egg-info
$py -m venv --system-site-packages "$work/venv"
BRENNIK_SOURCE_DIR=$root "$work/venv/bin/pip" install --quiet --no-build-isolation --no-index "$work/package"
cd "$work"
BRENNIK_BIN=$bin PYTHONDONTWRITEBYTECODE=1 "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$root/tests/python"

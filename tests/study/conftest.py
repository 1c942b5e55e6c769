"""The study tool's tests: its package from scripts/, the solver from
$BRENNIK_BIN (tests/study/run.sh sets it)."""

import os
import shutil
import subprocess
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
EXPERIMENT = os.path.join(ROOT, "scripts", "brennik-experiment")
EXAMPLES = os.path.join(ROOT, "examples")


@pytest.fixture
def brennik():
    path = os.environ.get("BRENNIK_BIN")
    if not path or not os.access(path, os.X_OK):
        pytest.skip("no solver binary: set BRENNIK_BIN")
    return os.path.abspath(path)


@pytest.fixture
def matplotlib_python():
    """An interpreter that has matplotlib: this one, python3 on PATH or Debian's."""
    for python in (sys.executable, shutil.which("python3"), "/usr/bin/python3"):
        if python and os.access(python, os.X_OK) and \
                subprocess.run([python, "-c", "import matplotlib"], capture_output=True).returncode == 0:
            return python
    pytest.skip("no python3 with matplotlib here (Debian package python3-matplotlib)")


def shell_script(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("#!/bin/sh\n" + text + "\n")
    path.chmod(0o755)
    return str(path)


@pytest.fixture
def no_matplotlib_python(tmp_path):
    """A python3 without matplotlib: this one without its site packages."""
    path = shell_script(tmp_path / "lacking" / "python3", 'exec "%s" -S "$@"' % sys.executable)
    if subprocess.run([path, "-c", "import matplotlib"], capture_output=True).returncode == 0:
        pytest.skip("matplotlib is importable here even without site packages")
    return path

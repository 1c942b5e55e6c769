"""The study tool's tests: its package from scripts/, the solver from
$BRENNIK_BIN (tests/study/run.sh sets it)."""

import os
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

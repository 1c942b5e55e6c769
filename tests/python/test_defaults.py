"""The defaults and limits that others restate, against the library's: the
package's, the program's help, and the study's, which loads no library."""
import os
import re
import subprocess
import sys

import brennik

PROGRAM = os.environ.get("BRENNIK_BIN", "brennik")
SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")


def constant(name):
    return brennik._lib.brennik_constant(name.encode())


def test_the_package_takes_the_librarys():
    for name in ("DEFAULT_SEED", "DEFAULT_TRIES", "DEFAULT_STEPS", "DEFAULT_THREADS", "MAX_THREADS"):
        assert getattr(brennik, "_" + name) == constant(name)
    doc = " ".join(brennik.Solver.solve.__doc__.split())
    assert "seed %d, %d tries of %d steps" % (constant("DEFAULT_SEED"), constant("DEFAULT_TRIES"),
                                              constant("DEFAULT_STEPS")) in doc


def test_the_programs_help_names_them():
    text = " ".join(subprocess.run([PROGRAM, "--help"], capture_output=True, text=True, check=True).stdout.split())
    tries, steps, threads = (re.search(pattern, text).group(1).replace(",", "")
                             for pattern in (r"--tries=N .*?\(default ([\d,]+)\)", r"--steps=N .*?\(default ([\d,]+)\)",
                                             r"N up to ([\d,]+)"))
    assert (int(tries), int(steps), int(threads)) == (
        constant("DEFAULT_TRIES"), constant("DEFAULT_STEPS"), constant("MAX_THREADS"))


def test_the_study_restates_them():
    sys.path.insert(0, SCRIPTS)
    try:
        from brennik_study import plan, report
    finally:
        sys.path.remove(SCRIPTS)
    assert report.STEPS_PER_TRY == constant("DEFAULT_STEPS")
    assert plan.MAX_THREADS == constant("MAX_THREADS")

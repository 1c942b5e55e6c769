"""brennik-experiment as a user runs it, under faults: each is one clear
line and a non-zero status, and a resume loses nothing."""

import csv
import os
import re
import shutil
import subprocess
import sys

import pytest

from conftest import EXAMPLES, EXPERIMENT, shell_script


def experiment(*args, env=None, cwd=None):
    return subprocess.run([sys.executable, EXPERIMENT] + list(args), capture_output=True, text=True,
                          env=dict(os.environ, **(env or {})), cwd=cwd)


def rows(folder):
    with open(os.path.join(folder, "runs.csv"), newline="") as f:
        return list(csv.DictReader(f))


def one_line(got, text):
    """The error is one line, the last, after the progress if any."""
    assert got.returncode != 0, got
    lines = got.stderr.splitlines()
    assert lines and text in lines[-1] and "Traceback" not in got.stderr, got.stderr
    assert all(re.match(r"(brennik-experiment: \d+ runs, |runs \d+/)", l) for l in lines[:-1]), got.stderr


@pytest.fixture
def sat(tmp_path, brennik):
    os.environ["BRENNIK"] = brennik
    yield os.path.join(EXAMPLES, "3sat-v50.cnf")
    del os.environ["BRENNIK"]


def test_errors_of_the_arguments_and_the_folder(tmp_path, sat):
    (tmp_path / "file").write_text("")
    one_line(experiment(sat, "-o", str(tmp_path / "file")), "names a file; give a folder")
    (tmp_path / "out" / "runs.csv").mkdir(parents=True)
    one_line(experiment(sat, "-o", str(tmp_path / "out")), "runs.csv is a folder, not a file of runs")
    for limit in ("1e14", "1e300"):
        one_line(experiment(sat, "-t", limit, "-o", str(tmp_path / "t")),
                 "'%s' is more seconds than brennik takes (at most 3e+13)" % limit)
    one_line(experiment(sat, "-s", "5..1"), "5..1 is not an ascending 32-bit range")


def test_a_hand_edited_cell_and_a_lost_line_break(tmp_path, sat):
    out = str(tmp_path / "out")
    assert experiment(sat, "-s", "1..4", "-t", "5", "-o", out).returncode == 0
    path = os.path.join(out, "runs.csv")
    lines = open(path).read().splitlines(True)
    # The last row lost, and the one before it its line break.
    open(path, "w").write("".join(lines[:-2]) + lines[-2].rstrip("\n"))
    got = experiment(sat, "-s", "1..4", "-t", "5", "-o", out)
    assert got.returncode == 0 and "4 runs, 3 already done, 1 to make" in got.stderr, got.stderr
    assert sorted(r["seed"] for r in rows(out)) == ["1", "2", "3", "4"]
    edited = open(path).read().replace(",SAT,", ",n/a,", 1)
    open(path, "w").write(edited)
    one_line(experiment(sat, "-s", "1..4", "-t", "5", "-o", out),
             "runs.csv line 2: status is 'n/a'; mend or delete that line")


def test_other_solvers_answer_by_exit_status_and_errors_are_counted(tmp_path, sat):
    out = str(tmp_path / "out")
    got = experiment(sat, "-s", "1..3", "-t", "5", "-o", out,
                     "--solver", "mini=echo SATISFIABLE; exit 10; : {formula}",
                     "--solver", "broken=echo oops; exit 3; : {formula}")
    assert got.returncode == 0, got.stderr
    assert {(r["solver"], r["status"]) for r in rows(out)} == {
        ("brennik", "SAT"), ("mini", "SAT"), ("broken", "ERROR")}
    summary = [l.split() for l in got.stdout.splitlines()[1:-1]]
    assert [(l[1], l[3], l[-1]) for l in summary] == [("brennik", "3", "0"), ("broken", "0", "3"),
                                                      ("mini", "3", "0")]
    assert "warning: 3 of the 3 runs of broken are ERROR" in got.stderr


def test_the_limits_are_recorded_once_a_run_is_made(tmp_path, sat):
    shim = tmp_path / "bin"
    shim.mkdir()
    (shim / "sbatch").write_text("#!/bin/sh\necho 'sbatch: error: Batch job submission failed' >&2\nexit 1\n")
    (shim / "sbatch").chmod(0o755)
    out = str(tmp_path / "out")
    env = {"PATH": "%s:%s" % (shim, os.environ["PATH"])}
    one_line(experiment(sat, "-s", "1..2", "-t", "5", "-m", "300", "-o", out, "--slurm", env=env),
             "sbatch refused the job array: sbatch: error: Batch job submission failed")
    # Nothing was run with -m: the retry without it is another experiment.
    got = experiment(sat, "-s", "1..2", "-t", "5", "-o", out)
    assert got.returncode == 0, got.stderr
    one_line(experiment(sat, "-s", "1..2", "-t", "5", "-m", "300", "-o", out),
             "was run with a memory limit of none; pass the same -m")


@pytest.fixture
def small_disk(tmp_path):
    disk = tmp_path / "disk"
    disk.mkdir()
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", str(disk)],
                      capture_output=True).returncode != 0:
        pytest.skip("cannot mount a small tmpfs here (needs root)")
    yield str(disk)
    subprocess.run(["umount", str(disk)])


def test_a_full_disk_is_one_line_and_the_resume_loses_nothing(small_disk, sat):
    got = experiment(sat, "-s", "1..150", "-t", "5", "-o", small_disk, "-j", "4")
    one_line(got, "runs.csv: No space left on device; the runs not written are made by the next")
    made = rows(small_disk)
    assert 0 < len(made) < 150 and open(os.path.join(small_disk, "runs.csv"), "rb").read().endswith(b"\n")
    assert subprocess.run(["mount", "-o", "remount,size=1m", small_disk]).returncode == 0
    got = experiment(sat, "-s", "1..150", "-t", "5", "-o", small_disk, "-j", "4")
    assert got.returncode == 0 and "150 runs, %d already done" % len(made) in got.stderr, got.stderr
    assert sorted(int(r["seed"]) for r in rows(small_disk)) == list(range(1, 151))


def test_the_installed_command_finds_its_package_and_its_solver(tmp_path, brennik):
    build = os.path.dirname(brennik)
    if not os.path.exists(os.path.join(build, "cmake_install.cmake")) or not shutil.which("cmake"):
        pytest.skip("the solver is not in a CMake build folder to install from")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True, capture_output=True)
    env = dict(os.environ)
    env.pop("BRENNIK", None)
    got = subprocess.run([sys.executable, str(prefix / "bin" / "brennik-experiment"),
                          os.path.join(EXAMPLES, "3sat-v50.cnf"), "-s", "1..2", "-t", "5",
                          "-o", str(tmp_path / "out")], capture_output=True, text=True, env=env)
    assert got.returncode == 0, got.stderr
    assert [r["status"] for r in rows(str(tmp_path / "out"))] == ["SAT", "SAT"]


def test_plots_when_the_first_python3_on_path_lacks_matplotlib(tmp_path, sat, no_matplotlib_python,
                                                              matplotlib_python):
    # As a pyenv or conda python3 before Debian's: the script's own
    # interpreter is the first, which lacks matplotlib.
    good = shell_script(tmp_path / "good" / "python3", 'exec "%s" "$@"' % matplotlib_python)
    path = os.pathsep.join([os.path.dirname(no_matplotlib_python), os.path.dirname(good),
                            os.environ["PATH"]])
    out = tmp_path / "out"
    got = subprocess.run([EXPERIMENT, sat, "-s", "1..2", "-t", "5", "-o", str(out)], capture_output=True,
                         text=True, env=dict(os.environ, PATH=path))
    assert got.returncode == 0, got.stderr
    assert sorted(p.name for p in out.glob("*.png")) == ["cactus.png", "run-length-distribution.png",
                                                         "runtime-distribution.png"]
    assert got.stderr.splitlines()[-1].endswith("(drawn by %s)" % good), got.stderr
    # The one chosen lacks it: no plots, and the message names it and the way out.
    for p in out.glob("*.png"):
        p.unlink()
    got = subprocess.run([EXPERIMENT, sat, "-s", "1..2", "-t", "5", "-o", str(out)], capture_output=True,
                         text=True, env=dict(os.environ, PATH=path, BRENNIK_PYTHON=no_matplotlib_python))
    assert got.returncode == 0 and not list(out.glob("*.png")), got.stderr
    assert got.stderr.splitlines()[-1] == (
        "brennik-experiment: no plots: no usable matplotlib in BRENNIK_PYTHON=%s; install it (Debian "
        "package 'python3-matplotlib') or set BRENNIK_PYTHON to a python3 that has it, and run the same "
        "command again to draw them" % no_matplotlib_python)

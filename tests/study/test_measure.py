"""One run for real: the solver started, watched, measured and ended."""

import concurrent.futures
import multiprocessing
import os
import subprocess
import sys
import time

import pytest

from brennik_study import cgroup, measure
from conftest import ROOT

PYTHON = sys.executable


@pytest.fixture
def formula(tmp_path):
    path = tmp_path / "f.cnf"
    path.write_text("p cnf 1 1\n1 0\n")
    return str(path)


def instant_runs(formula, count):
    got = {}
    for _ in range(count):
        status = measure.measure("command", "exit 10; : {formula}", formula, "1", 5, 0)[0]
        got[status] = got.get(status, 0) + 1
    return got


def test_thousands_of_instant_solvers_are_each_measured(formula):
    # A solver that ends before the shell that starts it was once reaped by
    # that shell, and the runner lost it (ChildProcessError).
    with concurrent.futures.ProcessPoolExecutor(4, mp_context=multiprocessing.get_context("fork")) as pool:
        results = list(pool.map(instant_runs, [formula] * 4, [500] * 4))
    assert all(r == {"SAT": 500} for r in results), results


def test_brennik_and_its_steps(brennik):
    got = measure.measure("brennik", brennik, os.path.join(ROOT, "examples", "3sat-v50.cnf"), "1", 10, 0)
    out = subprocess.run([brennik, os.path.join(ROOT, "examples", "3sat-v50.cnf"), "1"],
                         capture_output=True, text=True).stdout
    assert got[0] == "SAT" and "c solveSteps = %s tries + %s steps" % (got[1], got[2]) in out
    assert got[6] in ("cgroup", "wait4")


def test_a_solver_printing_200_mb_is_streamed(formula):
    # The worker's own peak memory, with the solver's output read as it comes.
    command = ("yes 'v 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 0' | head -c 200000000; echo; "
               "echo 's SATISFIABLE'; : {formula}")
    worker = subprocess.Popen([PYTHON, "-m", "brennik_study.measure", "one", "30", "0", "toy", "command",
                               command, formula, "1"], stdout=subprocess.PIPE,
                              env=dict(os.environ, PYTHONPATH=os.path.join(ROOT, "scripts")))
    row = worker.stdout.read().decode()
    _, code, use = os.wait4(worker.pid, 0)
    assert code == 0 and row.split(",")[2] == "SAT", row
    assert use.ru_maxrss < 60 << 10, use.ru_maxrss


def test_a_peak_over_the_limit_between_two_looks_is_memout(formula, monkeypatch):
    # 300 MiB touched, then exec: the process is small again, but its peak
    # stays. The looks while it runs see nothing, as when it grows and
    # shrinks between two of them: only the check of the peak is left.
    monkeypatch.setattr(measure, "rss_of", lambda pid: 0)
    command = (PYTHON + " -c 'import os; b = bytearray(300 << 20); b[::4096] = b\"x\" * len(b[::4096]); "
               "os.execv(\"/bin/sh\", [\"sh\", \"-c\", \"echo s SATISFIABLE\"])'; : {formula}")
    got = measure.measure("command", command, formula, "1", 10, 100, method="wait4")
    assert got[0] == "MEMOUT" and got[6] == "wait4" and int(got[5]) > 300 << 10, got


def test_a_spinning_solver_is_stopped_past_its_limit(formula):
    begin = time.monotonic()
    got = measure.measure("command", "while :; do :; done; : {formula}", formula, "1", 0.2, 0)
    assert got[0] == "TIMEOUT" and float(got[3]) > 0.2 and time.monotonic() - begin < 10, got


def test_what_the_solver_started_ends_with_it(formula, tmp_path):
    pids = tmp_path / "pids"
    command = "sleep 60 & echo $! >%s; echo 's SATISFIABLE'; : {formula}" % pids
    got = measure.measure("command", command, formula, "1", 5, 0)
    assert got[0] == "SAT"
    pid = int(pids.read_text())
    assert not os.path.exists("/proc/%d" % pid) or \
        open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()[0] == "Z"


def test_a_missing_solver_is_a_reason_not_a_row(formula):
    assert measure.measure("brennik", "/nonexistent/brennik", formula, "1", 5, 0) == \
        "No such file or directory"
    assert measure.measure("brennik", "no-such-brennik-command", formula, "1", 5, 0) == "no such command"
    assert measure.measure("command", "/nonexistent/solver {formula}", formula, "1", 5, 0) == \
        "exit status 127, nothing printed"


# The cgroup's files, as the kernel shows them.
def fake_cgroup(folder, **files):
    folder.mkdir(parents=True, exist_ok=True)
    base = {"cgroup.procs": "", "cgroup.kill": "", "cgroup.events": "populated 1\nfrozen 0\n",
            "cpu.stat": "usage_usec 1500000\nuser_usec 1000000\nsystem_usec 500000\n",
            "memory.peak": "10485760\n", "memory.max": "max\n",
            "memory.events": "low 0\nhigh 0\nmax 3\noom 1\noom_kill 1\n",
            "cgroup.controllers": "cpu memory pids\n", "cgroup.subtree_control": ""}
    base.update(files)
    for name, text in base.items():
        (folder / name).write_text(text)
    return folder


def test_a_cgroup_is_read_and_written_as_the_kernel_has_it(tmp_path):
    run = cgroup.Run(str(fake_cgroup(tmp_path / "run")))
    assert run.cpu() == 1.5 and run.peak_kib() == 10240 and run.oom_killed() and run.populated()
    run.limit(100)
    run.add(1234)
    run.kill()
    assert [(tmp_path / "run" / n).read_text() for n in ("memory.max", "memory.swap.max", "cgroup.procs",
                                                         "cgroup.kill")] == [str(100 << 20), "0", "1234", "1"]
    quiet = cgroup.Run(str(fake_cgroup(tmp_path / "quiet", **{"memory.events": "oom 0\noom_kill 0\n"})))
    assert not quiet.oom_killed()


def test_where_a_runs_cgroup_can_be_made(tmp_path, monkeypatch):
    assert cgroup.usable(str(fake_cgroup(tmp_path / "on", **{"cgroup.subtree_control": "memory\n"})))
    assert not cgroup.usable(str(fake_cgroup(tmp_path / "none", **{"cgroup.controllers": "cpu\n"})), True)
    # Switched on only where the user named the place.
    off = fake_cgroup(tmp_path / "off")
    assert not cgroup.usable(str(off)) and (off / "cgroup.subtree_control").read_text() == ""
    cgroup.usable(str(off), True)
    assert (off / "cgroup.subtree_control").read_text() == "+memory"
    monkeypatch.setattr(cgroup, "own_path", lambda: "/sys/fs/cgroup/user.slice/user-0.slice/session-1.scope")
    assert cgroup.places() == [("/sys/fs/cgroup/user.slice/user-0.slice/session-1.scope", False)]
    monkeypatch.setattr(cgroup, "own_path", lambda: "/sys/fs/cgroup/system.slice/slurmstepd.scope/"
                                                    "job_7/step_batch/user/task_0")
    assert [p for p, _ in cgroup.places()] == ["/sys/fs/cgroup/system.slice/slurmstepd.scope/job_7/"
                                                "step_batch/user/task_0",
                                                "/sys/fs/cgroup/system.slice/slurmstepd.scope/job_7/"
                                                "step_batch/user"]
    monkeypatch.setenv("BRENNIK_CGROUP", "/sys/fs/cgroup/mine")
    assert cgroup.places() == [("/sys/fs/cgroup/mine", True)]


@pytest.mark.parametrize("mounts, own, expected", [
    # Hybrid: cgroup v2 beside v1 controllers.
    (["35 25 0:30 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw",
      "36 25 0:31 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory"], "0::/user.slice/a",
     "/sys/fs/cgroup/unified/user.slice/a"),
    (["35 25 0:30 / /sys/fs/cgroup rw,nosuid shared:9 - cgroup2 cgroup2 rw"], "0::/",
     "/sys/fs/cgroup"),
    # A container's mount of a part of the tree.
    (["35 25 0:30 /kubepods/x /sys/fs/cgroup rw - cgroup2 cgroup2 rw"], "0::/kubepods/x/job",
     "/sys/fs/cgroup/job"),
    (["36 25 0:31 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory"], "4:memory:/a", None)])
def test_the_runners_own_cgroup(tmp_path, mounts, own, expected):
    (tmp_path / "proc" / "self").mkdir(parents=True)
    (tmp_path / "proc" / "self" / "mountinfo").write_text("\n".join(mounts) + "\n")
    (tmp_path / "proc" / "self" / "cgroup").write_text(own + "\n")
    got = cgroup.own_path(str(tmp_path))
    assert (os.path.normpath(got) if got else None) == expected


@pytest.fixture
def delegated():
    probe = cgroup.make()
    if probe is None:
        pytest.skip("no delegated cgroup v2 with the memory controller here "
                    "(set BRENNIK_CGROUP to one): runs are measured by wait4")
    probe.remove()


def test_in_a_cgroup_the_limit_the_peak_and_the_kill_are_the_cgroups(delegated, formula, tmp_path):
    command = (PYTHON + " -c 'b = bytearray(300 << 20); b[::4096] = b\"x\" * len(b[::4096])'; "
               "echo 's SATISFIABLE'; : {formula}")
    got = measure.measure("command", command, formula, "1", 10, 100)
    assert got[0] == "MEMOUT" and got[6] == "cgroup", got
    pids = tmp_path / "pids"
    # A double fork in a session of its own escapes a process group, not a cgroup.
    command = "setsid sh -c 'echo $$ >%s; exec sleep 60' & sleep 0.2; echo 's SATISFIABLE'; : {formula}" % pids
    got = measure.measure("command", command, formula, "1", 10, 0)
    assert got[0] == "SAT" and got[6] == "cgroup"
    assert not os.path.exists("/proc/%s" % pids.read_text().strip())


def test_a_run_with_a_cgroup_takes_the_cgroups_numbers(formula, tmp_path, monkeypatch):
    # The kernel's side faked: the numbers are the cgroup files'.
    folder = fake_cgroup(tmp_path / "run", **{"memory.events": "oom 0\noom_kill 0\n"})
    removed = []

    class Fake(cgroup.Run):
        def remove(self):
            removed.append(True)
    monkeypatch.setattr(cgroup, "make", lambda: Fake(str(folder)))
    got = measure.measure("command", "echo 's SATISFIABLE'; : {formula}", formula, "1", 10, 100)
    assert got[0] == "SAT" and got[3] == "1.500000" and got[5] == "10240" and got[6] == "cgroup", got
    assert (folder / "memory.max").read_text() == str(100 << 20) and (folder / "cgroup.kill").read_text() == "1"
    assert int((folder / "cgroup.procs").read_text()) > 0 and removed
    (folder / "memory.events").write_text("oom 1\noom_kill 1\n")
    assert measure.measure("command", "echo 's SATISFIABLE'; : {formula}", formula, "1", 10, 100)[0] == "MEMOUT"


def test_a_script_spinning_in_its_child_is_stopped_at_the_limit(formula):
    # The CPU of a child not yet waited for counts too: stopped a second
    # past the limit, not by RLIMIT_CPU's later backstop.
    got = measure.measure("command", "sh -c 'while :; do :; done'; : {formula}", formula, "1", 0.5, 0,
                          method="wait4")
    assert got[0] == "TIMEOUT" and 1.5 <= float(got[3]) < 2.4, got


def test_a_run_in_threads_that_names_no_winner_is_an_error(formula):
    # A model from a race whose winning seed is unknown could not be repeated.
    got = measure.measure("command", "echo 's SATISFIABLE'; echo 'v 1 0'; : {formula}", formula, "1", 5, 0,
                          threads=2)
    assert got == "a run in threads found a model but named no winning seed"

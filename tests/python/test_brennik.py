"""The Python package against the program: models and steps as "brennik FILE
SEED" prints them, limits, phases, errors, Ctrl-C and the interpreter's lock.
Every model is checked against the clauses here, and every complete search,
the program's or the package's, runs under a cap. BRENNIK_BIN names the
program."""
import os
import signal
import subprocess
import sys
import textwrap
import threading
import time
import warnings

import pytest

import brennik
from brennik import CapacityError, Solver, solve_file

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
PROGRAM = os.environ.get("BRENNIK_BIN", "brennik")

# Every complete search here takes a small fraction of this on a correct
# solver in any build (CPU seconds; wall-clock seconds in a race). One that
# reaches it ends the whole run at once: the search is broken, and each later
# search would wait out the cap as well.
CAP = 5


def finished(result, what):
    """result, unless the search reached the cap: then the run stops."""
    if result is None:
        pytest.exit(f"search did not finish within the cap of {CAP} s: {what}", returncode=1)
    return result


def satisfied(s, clauses, **kwargs):
    """The model that s.solve(**kwargs) must find under the cap, checked
    against clauses."""
    kwargs.setdefault("time_limit", CAP)
    assert finished(s.solve(**kwargs), f"solve({kwargs})") is True
    model = s.get_model()
    assert unsatisfied(clauses, model) == 0
    return model


# Every clause over three variables: no model, one clause left unsatisfied at best.
ALL_OF_THREE = [[a * 1, b * 2, c * 3] for a in (1, -1) for b in (1, -1) for c in (1, -1)]


def program(*args):
    """The status line, the model and the step line's tries and steps of a
    run under the cap."""
    out = subprocess.run([PROGRAM, "-t", str(CAP), *map(str, args)], capture_output=True, text=True).stdout
    lines = out.splitlines()
    if any(line.startswith("c time limit of ") for line in lines):
        finished(None, "brennik " + " ".join(map(str, args)))
    model = [int(x) for line in lines if line.startswith("v ") for x in line[2:].split() if x != "0"]
    status = next((line for line in lines if line.startswith("s ")), None)
    tries = steps = None
    for line in lines:
        if line.startswith("c solveSteps = "):
            words = line.split()
            tries, steps = int(words[3]), int(words[6])
    return status, model, tries, steps, lines


def read_clauses(path):
    """A plain DIMACS file's clauses, read without the solver."""
    clauses, clause, announced = [], [], None
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words or words[0] == "c":
                continue
            if words[0] == "p":
                announced = int(words[3])
                continue
            for lit in map(int, words):
                if lit == 0:
                    clauses.append(clause)
                    clause = []
                else:
                    clause.append(lit)
    assert len(clauses) == announced
    return clauses


def unsatisfied(clauses, literals):
    true = set(literals)
    return sum(1 for clause in clauses if not any(lit in true for lit in clause))


def write(tmp_path, text, name="f.cnf"):
    path = tmp_path / name
    path.write_text(text)
    return str(path)


CASES = [
    ("3sat-v50.cnf", 1, None),
    ("3sat-v50.cnf", 4242, 10),
    ("5sat-v40.cnf", 2, None),
    ("5sat-v40.cnf", -77, 15),
    ("7sat-v30.cnf", 3, None),
    ("7sat-v30.cnf", 19, 12),
    ("mixed-v60.cnf", 4, None),
    ("mixed-v60.cnf", 2147483647, 30),
    ("parity-v24.cnf", 5, None),
    ("parity-v24.cnf", 0, 8),
]


@pytest.mark.parametrize("name, seed, steps", CASES)
def test_runs_are_the_programs(name, seed, steps):
    path = os.path.join(EXAMPLES, name)
    args = ([f"--steps={steps}"] if steps else []) + [path, seed]
    status, model, tries, step_count, _ = program(*args)
    assert status == "s SATISFIABLE"
    clauses = read_clauses(path)
    limits = {"steps": steps} if steps else {}

    outcome = solve_file(path, seed, time_limit=CAP, **limits)
    with Solver(bootstrap_with=clauses) as s:
        answers = [(outcome.result, outcome.model, outcome.stats)]
        answers.append((s.solve(seed=seed, time_limit=CAP, **limits), s.get_model(), s.accum_stats()))
    for result, found, stats in answers:
        assert finished(result, f"{name} seed {seed}") is True
        assert found == model
        assert unsatisfied(clauses, found) == 0
        assert (stats["tries"] - 1, stats["steps"]) == (tries, step_count)
        assert stats["flips"] >= stats["steps"]


def test_the_example_of_the_documentation(tmp_path):
    with Solver(bootstrap_with=[[1, -2], [2, 3]]) as s:
        s.add_clause([-1, 3])
        assert s.solve(seed=1, time_limit=5.0) is True
        model = s.get_model()
        assert set(s.accum_stats()) == {"tries", "steps", "flips", "time"}
    path = write(tmp_path, "p cnf 3 3\n1 -2 0\n2 3 0\n-1 3 0\n")
    assert model == program(path, 1)[1] == [1, -2, 3]


def test_a_second_solve_is_a_fresh_run(tmp_path):
    path = os.path.join(EXAMPLES, "3sat-v50.cnf")
    clauses = read_clauses(path)
    with Solver() as s:
        s.read_file(path)
        for seed in (7, 8):
            assert satisfied(s, clauses, seed=seed) == program(path, seed)[1]
        blocking = [-lit for lit in s.get_model()]
        s.add_clause(blocking)
        satisfied(s, clauses + [blocking], seed=8)
        longer = write(tmp_path, "p cnf 50 214\n" + "".join(" ".join(map(str, c)) + " 0\n" for c in clauses + [blocking]))
        status, model, tries, steps, _ = program(longer, 8)
        assert (s.get_model(), s.accum_stats()["tries"] - 1, s.accum_stats()["steps"]) == (model, tries, steps)
        assert unsatisfied(clauses + [blocking], model) == 0


class PySatLikeCNF:
    def __init__(self, clauses):
        self.clauses = clauses


def test_formulas_in_any_shape():
    clauses = read_clauses(os.path.join(EXAMPLES, "mixed-v60.cnf"))
    models = []
    for formula in (clauses, PySatLikeCNF(clauses), (tuple(c) for c in clauses), map(iter, clauses)):
        with Solver() as s:
            s.append_formula(formula)
            assert s.nof_clauses() == len(clauses)
            models.append(satisfied(s, clauses, seed=3))
    assert all(m == models[0] for m in models)


def test_limits_answer_none_with_the_best():
    with Solver(bootstrap_with=ALL_OF_THREE) as s:
        assert s.solve(tries=3, steps=100) is None
        assert s.get_model() is None
        assert {k: v for k, v in s.accum_stats().items() if k != "time"} == {"tries": 3, "steps": 100, "flips": 300}
        best, count = s.get_best()
        assert count == 1 == unsatisfied(ALL_OF_THREE, best)

        started = time.process_time()
        assert s.solve(time_limit=0.3) is None
        assert 0.3 <= s.accum_stats()["time"] < 1.5
        assert time.process_time() - started < 3


@pytest.mark.parametrize("name", sorted(n for n in os.listdir(EXAMPLES) if n.endswith(".cnf")))
def test_best_after_a_search_cut_short(name):
    # Cut short in the descent, where the best changes from step to step.
    path = os.path.join(EXAMPLES, name)
    clauses = read_clauses(path)
    with Solver() as s:
        s.read_file(path)
        for seed in (1, 2, 3):
            if s.solve(seed=seed, tries=2, steps=10) is None:
                best, count = s.get_best()
                assert len(best) == s.nof_vars() and count > 0
                assert unsatisfied(clauses, best) == count


def test_phases_start_one_solve():
    path = os.path.join(EXAMPLES, "parity-v24.cnf")
    clauses = read_clauses(path)
    with Solver() as s:
        s.read_file(path)
        model = satisfied(s, clauses, seed=11)
        s.set_phases(model)
        assert satisfied(s, clauses, seed=12) == model and s.accum_stats()["steps"] == 0
        assert satisfied(s, clauses, seed=12) == program(path, 12)[1]


def test_assumptions_and_the_empty_clause():
    path = os.path.join(EXAMPLES, "3sat-v50.cnf")
    clauses = read_clauses(path)
    with Solver() as s:
        s.read_file(path)
        flipped = -satisfied(s, clauses)[9]
        assert flipped in satisfied(s, clauses + [[flipped]], assumptions=[flipped])
        assert satisfied(s, clauses) == program(path, 1)[1]  # without it again
        s.add_clause([])
        assert s.solve() is False
        assert s.get_model() is None and s.get_best() is None


@pytest.mark.parametrize(
    "text, line",
    [
        ("p cnf 2 1\n1 3 0\n", "f.cnf:2: variable 3 out of range 1 to 2"),
        ("c a\np cnf 2 2\n1 2 0\n", "f.cnf:3: file ends after 1 of 2 announced clauses"),
        ("p cnf 2 1\n1 x 0\n", "f.cnf:2: expected a literal or 0, found 'x'"),
    ],
)
def test_malformed_files_raise_value_error_with_file_and_line(tmp_path, text, line):
    path = write(tmp_path, text)
    with pytest.raises(ValueError) as raised:
        solve_file(path, 1)
    assert not isinstance(raised.value, CapacityError)
    assert str(raised.value) == line.replace("f.cnf", path)
    assert program(path, 1)[4][-1] == "error: " + str(raised.value)


def test_other_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        solve_file(str(tmp_path / "missing.cnf"), 1)
    with pytest.raises(CapacityError):
        solve_file(write(tmp_path, "p cnf 3000000 1\n1 0\n"), 1)
    with Solver(bootstrap_with=[[1, 2]]) as s:
        for bad in ([1, 0], [2**31], [-(2**31)]):
            with pytest.raises(ValueError):
                s.add_clause(bad)
        with pytest.raises(TypeError):
            s.add_clause(["1"])
        with pytest.raises(ValueError):
            s.solve(seed=2**31)
        with pytest.raises(ValueError):
            s.solve(tries=0)
        assert s.nof_clauses() == 1  # nothing of the refused clauses went in
        with pytest.raises(ValueError):
            s.solve(threads=0)
        # A second solver beside it has clauses of its own.
        with Solver(bootstrap_with=[[-1], [-2]]) as other:
            assert satisfied(other, [[-1], [-2]]) == [-1, -2]
            satisfied(s, [[1, 2]])
            assert s.nof_clauses() == 1
            assert other.nof_clauses() == 2
        satisfied(s, [[1, 2]])
        with pytest.raises(IsADirectoryError):
            s.read_file(str(tmp_path))
        assert s.nof_clauses() == 1
    Solver().delete()


def test_solvers_in_threads_are_the_programs():
    """Four Solvers live at once, each solving in a thread of its own: every
    one makes its program run."""
    jobs = [("3sat-v50.cnf", 7), ("5sat-v40.cnf", 3), ("7sat-v30.cnf", 11), ("mixed-v60.cnf", 5)]
    solvers = [Solver() for _ in jobs]
    results = [None] * len(jobs)

    def work(i):
        name, seed = jobs[i]
        s = solvers[i]
        s.read_file(os.path.join(EXAMPLES, name))
        for _ in range(5):
            results[i] = (s.solve(seed=seed, time_limit=CAP), s.get_model(), s.accum_stats())

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for (name, seed), (result, model, stats), s in zip(jobs, results, solvers):
        finished(result, f"{name} seed {seed} in a thread")
        status, expected, tries, steps, _ = program(os.path.join(EXAMPLES, name), seed)
        assert (result, status) == (True, "s SATISFIABLE")
        assert model == expected
        assert unsatisfied(read_clauses(os.path.join(EXAMPLES, name)), model) == 0
        assert (stats["tries"] - 1, stats["steps"]) == (tries, steps)
        s.delete()


def test_a_race_of_seeds_is_the_run_of_the_fewest_flips():
    path = os.path.join(EXAMPLES, "7sat-v30.cnf")
    runs = [program(path, seed) for seed in range(40, 44)]
    # The fewest flips: the fewest failed tries, then steps; ties to the lower seed.
    winner = min(range(len(runs)), key=lambda i: (runs[i][2], runs[i][3], i))
    with Solver() as s:
        s.read_file(path)
        for _ in range(3):
            model, stats = satisfied(s, read_clauses(path), seed=40, threads=4), s.accum_stats()
            assert model == runs[winner][1]
            assert (stats["tries"] - 1, stats["steps"]) == (runs[winner][2], runs[winner][3])


@pytest.mark.parametrize("threads", [2, 4, 8])
def test_a_races_time_limit_counts_wall_seconds(threads):
    with Solver(bootstrap_with=ALL_OF_THREE) as s:
        # A solve that misses the limit is interrupted: the test fails, not hangs.
        watchdog = threading.Timer(5, s.interrupt)
        watchdog.start()
        started = time.monotonic()
        answer = s.solve(time_limit=0.3, threads=threads)
        wall = time.monotonic() - started
        watchdog.cancel()
        assert answer is None
        assert 0.3 <= wall < 5, "the limit did not end the race: interrupted"
        assert s.accum_stats()["flips"] > 0


def run_python(code, **kwargs):
    return subprocess.Popen([sys.executable, "-c", textwrap.dedent(code)], stderr=subprocess.PIPE, text=True, **kwargs)


def test_memory_error(tmp_path):
    path = write(tmp_path, "p cnf 2000000 9999999\n1 -2 0\n")
    child = run_python(
        f"""
        import resource
        import brennik
        with open("/proc/self/statm") as f:
            size = int(f.read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (size + (64 << 20),) * 2)
        try:
            brennik.solve_file({path!r}, 1)
        except MemoryError as e:
            print("MemoryError:", e, flush=True)
            raise SystemExit(3)
        """,
        stdout=subprocess.PIPE,
    )
    out, err = child.communicate(timeout=60)
    assert child.returncode == 3, err
    assert "out of memory" in out


# How a signal reaches the solve: Ctrl-C from outside, or a timer whose
# handler raises.
STOPS = {
    "ctrl_c": ("signal.signal(signal.SIGINT, signal.default_int_handler)", KeyboardInterrupt.__name__),
    "alarm": (
        "def ring(*_):\n    raise TimeoutError('alarm')\n"
        "signal.signal(signal.SIGALRM, ring)\nsignal.setitimer(signal.ITIMER_REAL, 0.4)",
        TimeoutError.__name__,
    ),
}


@pytest.mark.parametrize("stop", sorted(STOPS))
def test_a_signal_that_raises_stops_the_search(stop):
    # The search thread must be stopped, not left to burn a core until its
    # limits end: the process's CPU time after the exception tells.
    setup, raised = STOPS[stop]
    child = run_python(
        f"""
        import signal, time
        import brennik
        s = brennik.Solver(bootstrap_with={ALL_OF_THREE!r})
        exec({setup!r})
        print("solving", flush=True)
        try:
            s.solve(time_limit=20)
            print("not stopped", flush=True)
        except {raised}:
            caught = time.monotonic()
            before = time.process_time()
            time.sleep(0.6)
            print("cpu", time.process_time() - before, flush=True)
        # Usable again, and a new solver after it.
        assert s.solve(tries=2, steps=50) is None and s.accum_stats()["flips"] == 100
        s.delete()
        with brennik.Solver([[1], [-1, 2]]) as t:
            assert t.solve() is True and t.get_model() == [1, 2]
        print("usable", flush=True)
        """,
        stdout=subprocess.PIPE,
    )
    try:
        assert child.stdout.readline() == "solving\n"
        if stop == "ctrl_c":
            time.sleep(0.4)
            child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
    assert child.returncode == 0, err
    words = out.split()
    assert words[0] == "cpu" and words[-1] == "usable", out + err
    assert float(words[1]) < 0.1


def test_delete_while_another_thread_solves_stops_that_solve():
    s = Solver(bootstrap_with=ALL_OF_THREE)
    answers = []
    solving = threading.Thread(target=lambda: answers.append(s.solve(time_limit=20)))
    solving.start()
    time.sleep(0.2)
    started = time.monotonic()
    s.delete()
    assert time.monotonic() - started < 5
    solving.join(5)
    assert answers == [None]
    with pytest.raises(ValueError, match="deleted"):
        s.solve()
    with Solver([[2]]) as t:  # the process's solver is free again
        # Leaving the with block while another thread solves waits as well.
        solving = threading.Thread(target=lambda: answers.append(t.solve(assumptions=[-2], time_limit=20)))
        solving.start()
        time.sleep(0.2)
    solving.join(5)
    assert answers == [None, None]


# Every call after delete(), given good arguments or bad: each that needs
# the solver raises as solve() does, whatever the last solve found.
AFTER_DELETE = [
    ("solve", lambda s: s.solve(), True),
    ("solve, bad seed", lambda s: s.solve(seed="x"), True),
    ("solve, in threads", lambda s: s.solve(threads=2), True),
    ("get_model", lambda s: s.get_model(), True),
    ("get_best", lambda s: s.get_best(), True),
    ("accum_stats", lambda s: s.accum_stats(), True),
    ("nof_vars", lambda s: s.nof_vars(), True),
    ("nof_clauses", lambda s: s.nof_clauses(), True),
    ("add_clause", lambda s: s.add_clause([1, -2]), True),
    ("add_clause, not a literal", lambda s: s.add_clause([0]), True),
    ("append_formula", lambda s: s.append_formula([[1], [2]]), True),
    ("read_file", lambda s: s.read_file(os.path.join(EXAMPLES, "3sat-v50.cnf")), True),
    ("read_file, null byte", lambda s: s.read_file("a\0b"), True),
    ("set_phases", lambda s: s.set_phases([1, -2]), True),
    ("with", lambda s: s.__enter__(), True),
    # A watcher may fire after the solve and its solver are gone.
    ("interrupt", lambda s: s.interrupt(), False),
    ("delete again", lambda s: s.delete(), False),
]
BEFORE_DELETE = {
    "never solved": lambda s: None,
    "found a model": lambda s: satisfied(s, [[1, 2], [1]], assumptions=[1]),
    "ran out": lambda s: s.solve(assumptions=[-1, -2], tries=1, steps=10),
    "found the empty clause": lambda s: (s.add_clause([]), s.solve()),
}


@pytest.mark.parametrize("before", BEFORE_DELETE.values(), ids=BEFORE_DELETE.keys())
@pytest.mark.parametrize("name, call, raises", AFTER_DELETE, ids=[c[0] for c in AFTER_DELETE])
def test_a_deleted_solver_is_refused_by_every_call_that_needs_it(before, name, call, raises):
    s = Solver(bootstrap_with=[[1, 2]])
    before(s)
    s.delete()
    if raises:
        with pytest.raises(ValueError, match="^the solver was deleted$"):
            call(s)
    else:
        assert call(s) is None
    with pytest.raises(ValueError, match="^the solver was deleted$"):
        s.solve()


def test_the_interpreters_lock_is_free_while_solving():
    with Solver(bootstrap_with=ALL_OF_THREE) as s:
        answers = []
        solving = threading.Thread(target=lambda: answers.append(s.solve(time_limit=0.5)))
        solving.start()
        count, end = 0, time.monotonic() + 0.3
        while time.monotonic() < end:
            count += 1
        solving.join()
        assert answers == [None]
        # Held by the search, the lock would leave this thread a few rounds at most.
        assert count > 10000


def test_interrupt_from_another_thread():
    with Solver(bootstrap_with=ALL_OF_THREE) as s:
        threading.Timer(0.2, s.interrupt).start()
        started = time.monotonic()
        assert s.solve(time_limit=20) is None
        assert time.monotonic() - started < 5
        assert s.get_best()[1] == 1


def test_a_path_with_a_null_byte_is_refused_as_open_refuses_it(tmp_path):
    one = write(tmp_path, "p cnf 1 1\n1 0\n", "one.cnf")
    with pytest.raises(ValueError):
        open(one + "\0/other")
    with pytest.raises(ValueError, match="null byte"):
        solve_file(one + "\0/other", 1)
    with Solver() as s:
        with pytest.raises(ValueError, match="null byte"):
            s.read_file(os.fsencode(one) + b"\0x")
        assert s.nof_clauses() == 0


def test_an_infinite_time_limit_is_none():
    with Solver(bootstrap_with=ALL_OF_THREE) as s:
        assert s.solve(time_limit=float("inf"), tries=2, steps=10) is None
        assert s.accum_stats()["flips"] == 20
        for bad in (-1.0, float("-inf"), float("nan")):
            with pytest.raises(ValueError):
                s.solve(time_limit=bad)


@pytest.mark.parametrize(
    "text, message",
    [
        ("p cnf 2 1 9\n1 2 0\n", "f.cnf:1: problem line is not 'p cnf VARIABLES CLAUSES'; read as 2 variables and 1 clause"),
        ("p cnf 2 1\n1 2 0\n-1 0\n", "f.cnf:3: the file goes on after the 1 announced clause; the rest is not part of the formula"),
    ],
)
def test_what_the_reading_lets_pass_is_warned_of(tmp_path, text, message):
    path = write(tmp_path, text)
    with pytest.warns(brennik.FormulaWarning) as warned:
        outcome = solve_file(path, 1, time_limit=CAP)
    assert [str(w.message) for w in warned] == [message.replace("f.cnf", path)]
    assert finished(outcome.result, path) is True and unsatisfied([[1, 2]], outcome.model) == 0
    clean = write(tmp_path, "p cnf 2 1\n1 2 0\n", "clean.cnf")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert finished(solve_file(clean, 1, time_limit=CAP).result, clean) is True


def test_version():
    assert brennik.__version__.count(".") == 2

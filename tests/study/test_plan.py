import argparse
import os

import pytest

from brennik_study import plan
from brennik_study.errors import Failure


@pytest.mark.parametrize("text, seeds", [
    ("1..10", (1, 10)), ("-3..3", (-3, 3)), ("7", (7, 7)), ("-5", (-5, -5)),
    ("-2147483648..2147483647", (-2**31, 2**31 - 1)),
    ("3..1", None), ("1..2147483648", None), ("-2147483649..0", None),
    ("1-10", None), ("a..b", None), ("", None), ("1..", None)])
def test_seed_ranges(text, seeds):
    if seeds is None:
        with pytest.raises(argparse.ArgumentTypeError):
            plan.seed_range(text)
    else:
        assert plan.seed_range(text) == seeds


@pytest.mark.parametrize("text, seconds", [
    ("60", 60.0), ("0.5", 0.5), ("1e3", 1000.0), ("3e13", 3e13),
    # Beyond what brennik's -t takes, every run would be an ERROR.
    ("1e14", None), ("1e300", None), ("inf", None), ("nan", None),
    ("0", None), ("-1", None), ("x", None)])
def test_time_limits_are_the_programs(text, seconds):
    if seconds is None:
        with pytest.raises(argparse.ArgumentTypeError):
            plan.positive(text)
    else:
        assert plan.positive(text) == seconds


@pytest.mark.parametrize("text, expected", [
    ("minisat {formula}", ("minisat", "minisat {formula}")),
    ("/opt/bin/kissat -q {formula}", ("kissat", "/opt/bin/kissat -q {formula}")),
    ("pico=picosat {formula}", ("pico", "picosat {formula}")),
    ("x=a=b {formula}", ("x", "a=b {formula}")),
    ("minisat", None),                       # no {formula}
    ("brennik {formula}", None),             # the name is taken
    ("brennik-4threads=x {formula}", None),  # so are those of brennik in threads
    ("brennik-old=x {formula}", ("brennik-old", "x {formula}")),
    ("'unclosed {formula}", None),
    ("{formula}", None)])
def test_solver_templates(text, expected):
    if expected is None:
        with pytest.raises(argparse.ArgumentTypeError):
            plan.solver_template(text)
    else:
        assert plan.solver_template(text) == expected


def test_a_template_is_filled_and_its_formula_quoted():
    assert plan.fill("s -t {limit} --seed={seed} {formula} {other}", "it's a.cnf", "7", 2.5) == \
        "s -t 2.5 --seed=7 'it'\"'\"'s a.cnf' {other}"


def test_folders_and_folders_of_sets(tmp_path):
    for name in ("sets/gen/a.cnf", "sets/gen/b.cnf.xz", "sets/gen/notes.txt",
                 "sets/slow/hang.cnf", "sets/top.cnf", "sets/deep/er/x.cnf", "one.cnf"):
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text("p cnf 1 1\n1 0\n")
    os.chdir(tmp_path)
    assert plan.expand(["sets", "one.cnf", "sets/gen"]) == [
        "sets/gen/a.cnf", "sets/gen/b.cnf.xz", "sets/slow/hang.cnf", "sets/top.cnf", "one.cnf"]
    (tmp_path / "empty").mkdir()
    for entries, message in ((["empty"], "no formula file"), (["gone.cnf"], "no such formula")):
        with pytest.raises(Failure, match=message):
            plan.expand(entries)


@pytest.mark.parametrize("paths, labels", [
    (["/home/x/sets/gen", "sets/slow", "."], ["gen", "slow", "."]),
    (["x/a.cnf", "y/a.cnf", "y/b.cnf"], ["x/a.cnf", "y/a.cnf", "b.cnf"]),
    (["/p/q/a.cnf", "/r/q/a.cnf", "q/b.cnf"], ["p/q/a.cnf", "r/q/a.cnf", "b.cnf"]),
    (["/a/x", "a/x"], ["a/x", "a/x"])])
def test_names_of_sets_and_formulas(paths, labels):
    got = plan.short_names(paths)
    assert [got[p] for p in paths] == labels


def test_set_of():
    assert [plan.set_of(f) for f in ("sets/gen/a.cnf", "a.cnf", "/x/y.cnf")] == ["sets/gen", ".", "/x"]


def test_plan_is_formulas_times_seeds_times_solvers():
    asked = []
    wanted, missing = plan.plan(["a.cnf", "b.cnf"], (1, 2), [("toy", "toy {formula}")],
                                {("brennik", "a.cnf", "1"), ("toy", "b.cnf", "2")},
                                lambda: asked.append(1) or "/bin/brennik")
    assert wanted == [(n, k, c, f, s) for f in ("a.cnf", "b.cnf") for s in ("1", "2")
                      for n, k, c in (("brennik", "brennik", None), ("toy", "command", "toy {formula}"))]
    assert [(m[0], m[2], m[3], m[4]) for m in missing] == [
        ("toy", "toy {formula}", "a.cnf", "1"), ("brennik", "/bin/brennik", "a.cnf", "2"),
        ("toy", "toy {formula}", "a.cnf", "2"), ("brennik", "/bin/brennik", "b.cnf", "1"),
        ("toy", "toy {formula}", "b.cnf", "1"), ("brennik", "/bin/brennik", "b.cnf", "2")]
    # The binary is looked for only when a brennik run is missing.
    plan.plan(["a.cnf"], (1, 1), [], {("brennik", "a.cnf", "1")}, lambda: asked.append(2))
    assert asked == [1]


@pytest.mark.parametrize("text, threads", [
    ("1", 1), ("8", 8), ("4096", 4096),
    ("0", None), ("4097", None), ("-2", None), ("1.5", None), ("08", None), ("", None), ("x", None)])
def test_thread_counts(text, threads):
    if threads is None:
        with pytest.raises(argparse.ArgumentTypeError):
            plan.thread_count(text)
    else:
        assert plan.thread_count(text) == threads


def test_in_threads_brennik_runs_once_per_block_named_by_its_first_seed():
    wanted, _ = plan.plan(["a.cnf"], (-1, 4), [("toy", "toy {formula}")], set(),
                          lambda: "/bin/brennik", threads=3)
    assert [(n, s) for n, _, _, _, s in wanted] == [
        ("brennik-3threads", "-1"), ("toy", "-1"), ("toy", "0"), ("toy", "1"),
        ("brennik-3threads", "2"), ("toy", "2"), ("toy", "3"), ("toy", "4")]
    assert [plan.threads_of(n) for n in ("brennik-3threads", "brennik-1thread", "brennik", "toy")] \
        == [3, 1, 1, 1]

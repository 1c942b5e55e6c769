import io
import os

import pytest

from brennik_study import report


def row(formula, seed, status="SAT", cpu="0.5", solver="brennik", tries="0", steps="100"):
    return {"formula": formula, "seed": str(seed), "status": status, "tries": tries, "steps": steps,
            "cpu_seconds": cpu, "solver": solver}


def test_par2_counts_an_unsolved_or_late_run_as_twice_the_limit():
    rows = [row("a.cnf", 1, cpu="1"), row("a.cnf", 2, status="TIMEOUT", cpu="10"),
            row("a.cnf", 3, status="ERROR", cpu="0"), row("a.cnf", 4, cpu="10.5")]
    assert report.par2(rows, 10) == (1 + 20 + 20 + 20) / 4


def test_a_run_in_threads_counts_its_cpu_time_per_thread():
    rows = [row("a.cnf", 1, cpu="36", solver="brennik-4threads"),
            row("a.cnf", 5, cpu="44", solver="brennik-4threads")]
    assert report.solved_times(rows, 10) == [9.0]
    assert report.par2(rows, 10) == (9 + 20) / 2


def test_run_lengths_count_whole_tries():
    assert report.length(row("a.cnf", 1, tries="2", steps="7")) == 2 * 2000000000 + 7


def test_the_summary_counts_errors_per_solver_and_warns(capsys):
    rows = [row("s/a.cnf", i, solver="brennik") for i in range(3)] + \
           [row("s/a.cnf", i, status="ERROR", solver="minisat", steps="", tries="") for i in range(3)]
    out = io.StringIO()
    report.summarise(rows, 1, out)
    lines = out.getvalue().splitlines()
    assert lines[0].split()[-1] == "errors"
    assert lines[1].split() == ["s", "brennik", "3", "3", "0.5000", "0.5000", "100", "100", "0.5000", "0"]
    assert lines[2].split() == ["s", "minisat", "3", "0", "-", "-", "-", "-", "2.0000", "3"]
    assert capsys.readouterr().err == (
        "brennik-experiment: warning: 3 of the 3 runs of minisat are ERROR (no 's' line and no "
        "exit status 10 or 20); see the status column of runs.csv\n")


def test_each_solver_keeps_its_style_in_every_plot():
    keys = [("gen", "brennik"), ("gen", "toy"), ("slow", "brennik"), ("slow", "toy"), ("slow", "pico")]
    style = report.styles(keys)
    # Each solver one line style, each set one colour.
    assert {s: {style[k][1] for k in keys if k[1] == s} for s in ("brennik", "toy", "pico")} == \
        {"brennik": {"-"}, "pico": {"--"}, "toy": {":"}}
    assert style[("gen", "brennik")][0] == style[("gen", "toy")][0] != style[("slow", "toy")][0]
    one = report.styles([("gen", "brennik"), ("gen", "toy")])
    assert one[("gen", "brennik")] != one[("gen", "toy")]
    assert len(set(report.styles([("f%d" % i, "brennik") for i in range(30)]).values())) == 30


def test_legends_say_0_of_n_solved_and_escape_names():
    keys = [("sets/gen", "brennik"), ("sets/gen", "minisat"), ("x/odd $x$\nname.cnf", "brennik")]
    got = report.labels(keys, {k: 22 for k in keys}, {keys[0]: 22, keys[1]: 0, keys[2]: 3})
    assert got == {keys[0]: "gen (brennik)", keys[1]: "gen (minisat), 0 of 22 solved",
                   keys[2]: "odd \\$x\\$\\nname.cnf (brennik)"}
    assert report.labels([("a", "brennik")], {("a", "brennik"): 5}, {("a", "brennik"): 0}) == \
        {("a", "brennik"): "a, 0 of 5 solved"}


@pytest.mark.parametrize("low, high, scale", [(0.002, 0.133, "log"), (0.001, 0.009, "linear"),
                                              (1, 1e9, "log"), (0.5, 4.9, "linear")])
def test_a_slow_curve_does_not_flatten_the_others(low, high, scale):
    got, span = report.axis_range(low, high)
    assert got == scale and span[0] <= low and span[1] >= high


def test_the_plots_are_drawn_with_a_curve_that_solved_nothing(tmp_path):
    pytest.importorskip("matplotlib")
    rows = [row("sets/gen/%s.cnf" % f, s, cpu=str(0.001 * s)) for f in "ab" for s in range(1, 30)] + \
           [row("sets/gen/a.cnf", s, status="ERROR", solver="minisat", steps="", tries="")
            for s in range(1, 30)] + \
           [row("sets/slow/$h.cnf", 1, status="TIMEOUT", cpu="1.2", steps="", tries="")]
    made = report.plot(rows, 1, str(os.environ.get("STUDY_PLOTS", tmp_path)), "set", None)
    assert [os.path.basename(p) for p in made] == ["runtime-distribution.png", "cactus.png",
                                                   "run-length-distribution.png"]
    for p in made:
        assert open(p, "rb").read(8) == b"\x89PNG\r\n\x1a\n"

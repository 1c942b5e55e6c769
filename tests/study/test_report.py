import errno
import io
import os
import sys

import pytest

from brennik_study import report
from conftest import shell_script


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


@pytest.fixture
def drawn():
    """The figures of the run-time distribution and the cactus plot, unsaved."""
    plt = pytest.importorskip("matplotlib.pyplot")

    def draw(rows, limit):
        made = dict(report.figures(plt, rows, limit, "set", None))
        return made["runtime-distribution"].axes[0], made["cactus"].axes[0]
    yield draw
    plt.close("all")


@pytest.mark.parametrize("times, limit, reaches_limit", [
    # The slowest solved run at a fourteenth of the limit, log and linear.
    ([0.01 * 1.25 ** i for i in range(20)], 14 * 0.01 * 1.25 ** 19, False),
    ([0.5 + i / 40 for i in range(20)], 14.0, False),
    # Near the limit, the limit comes in, as a line.
    ([0.5 * i for i in range(1, 19)], 10.0, True),
    ([], 10.0, True)], ids=["log", "linear", "near the limit", "none solved"])
def test_the_run_time_axis_fits_the_solved_runs(drawn, times, limit, reaches_limit):
    rows = [row("s/a.cnf", i, cpu=repr(t)) for i, t in enumerate(times)] + \
           [row("s/a.cnf", 99, status="TIMEOUT", cpu=repr(limit * 1.01))]
    ax, _ = drawn(rows, limit)
    right = ax.get_xlim()[1]
    top = max(times, default=limit)
    assert top < right <= (limit if reaches_limit else top) * 1.35
    assert (right > limit) == reaches_limit
    assert len([l for l in ax.lines if list(l.get_xdata()) == [limit, limit]]) == reaches_limit
    # Each curve runs on at its last level to the axis' end (or the limit).
    for curve in ax.lines:
        if not curve.get_label().startswith("_") and len(curve.get_xdata()):
            assert curve.get_xdata()[-1] == min(right, limit)
            assert curve.get_ydata()[-1] == len(times) / len(rows)


def test_the_legend_tells_solid_from_dashed_where_the_curves_have_markers(drawn):
    rows = [row("s/a.cnf", i, cpu=repr(0.01 * i * k), solver=solver)
            for k, solver in enumerate(["brennik", "toy", "other"], 1) for i in range(1, 21)]
    runtime, cactus = drawn(rows, 10)
    assert all(l.get_marker() == "o" for l in cactus.lines)
    for ax in (runtime, cactus):
        legend = ax.get_legend()
        handles = legend.get_lines()
        assert [t.get_text() for t in legend.get_texts()] == ["s (brennik)", "s (other)", "s (toy)"]
        assert all(h.get_marker() in ("None", "", None) for h in handles)
        assert len({h.get_linestyle() for h in handles}) == 3
        # Two periods of the longest dash pattern.
        assert legend.handlelength >= 3


def other_pythons(tmp_path, monkeypatch, path, chosen=None):
    """This interpreter without matplotlib; PATH of the python3s given and
    no system one, BRENNIK_PYTHON as given."""
    monkeypatch.setitem(sys.modules, "matplotlib", None)
    monkeypatch.setattr(report, "SYSTEM_PYTHONS", ())
    monkeypatch.setenv("PATH", os.pathsep.join(os.path.dirname(p) for p in path))
    if chosen:
        monkeypatch.setenv("BRENNIK_PYTHON", chosen)
    else:
        monkeypatch.delenv("BRENNIK_PYTHON", raising=False)
    out = tmp_path / "out"
    out.mkdir()
    return str(out)


PLOTTED = [row("s/a.cnf", s, cpu=str(0.01 * s)) for s in range(1, 6)]


@pytest.mark.parametrize("path, chosen, draws", [
    (["lacking", "good"], None, "good"),
    # A shim whose interpreter is gone is passed over.
    (["shim", "good"], None, "good"),
    (["good"], "good", "good"),
    # The interpreter chosen is the only one tried.
    (["good"], "lacking", None),
    (["lacking", "shim"], None, None)],
    ids=["lacking, good", "shim, good", "good chosen", "lacking chosen", "none"])
def test_without_matplotlib_here_another_python3_draws_or_is_named(
        tmp_path, monkeypatch, capsys, request, path, chosen, draws):
    pythons = {"lacking": lambda: request.getfixturevalue("no_matplotlib_python"),
               "shim": lambda: shell_script(tmp_path / "shim" / "python3",
                                            "echo 'pyenv: python3: command not found' >&2; exit 127"),
               "good": lambda: shell_script(tmp_path / "good" / "python3", 'exec "%s" "$@"' %
                                            request.getfixturevalue("matplotlib_python"))}
    found = {name: pythons[name]() for name in set(path + [chosen]) - {None}}
    out = other_pythons(tmp_path, monkeypatch, [found[p] for p in path], chosen and found[chosen])
    made = report.plot(PLOTTED, 1, out, "set", None)
    err = capsys.readouterr().err
    if draws:
        assert [os.path.basename(p) for p in made] == ["runtime-distribution.png", "cactus.png",
                                                       "run-length-distribution.png"]
        assert all(open(p, "rb").read(8) == b"\x89PNG\r\n\x1a\n" for p in made)
        assert "(drawn by %s)" % found[draws] in err
    else:
        assert made == [] and os.listdir(out) == []

        def shown(name):
            reason = " (pyenv: python3: command not found)" if name == "shim" else ""
            return ("BRENNIK_PYTHON=" if chosen else "") + found[name] + reason
        tried = [shown(chosen)] if chosen else \
            ["%s (this one)" % sys.executable] + [shown(p) for p in path]
        assert err.splitlines()[-1].startswith(
            "brennik-experiment: no plots: no usable matplotlib in %s;" % ", ".join(tried)), err
        assert "set BRENNIK_PYTHON to a python3 that has it" in err


def test_a_plot_another_python3_cannot_write_is_an_os_error(tmp_path, monkeypatch, matplotlib_python):
    good = shell_script(tmp_path / "good" / "python3", 'exec "%s" "$@"' % matplotlib_python)
    out = other_pythons(tmp_path, monkeypatch, [good])
    with pytest.raises(OSError) as raised:
        report.plot(PLOTTED, 1, os.path.join(out, "missing"), "set", None)
    assert raised.value.errno == errno.ENOENT

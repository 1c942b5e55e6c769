"""The summary (per set and solver: runs, solved, CPU time and steps of the
solved runs, PAR-2, errors) and the plots (run-time distribution, cactus
plot, run-length distribution) with matplotlib: this interpreter's, or
where it has none another python3's, which "python3 -m brennik_study.report"
draws them in.

A run of brennik in T threads counts its CPU time over T: each thread's
share, which the limit is of too, and about its wall time on T free CPUs."""

import json
import math
import os
import shutil
import statistics
import subprocess
import sys

from .errors import fail, note, printable
from .plan import is_brennik, set_of, short_names, threads_of

# The experiment never sets --steps, so every try but the last has this many:
# the program's default (BRENNIK_DEFAULT_STEPS), which the library's tests
# hold this to, as the study loads no library.
STEPS_PER_TRY = 2000000000


def seconds(row):
    return float(row["cpu_seconds"]) / threads_of(row["solver"])


def is_solved(row, limit):
    return row["status"] == "SAT" and seconds(row) <= limit


def solved_times(rows, limit):
    # Floored at a millisecond: below that a time is process start-up.
    return sorted(max(seconds(r), 1e-3) for r in rows if is_solved(r, limit))


def length(row):
    return int(row["tries"]) * STEPS_PER_TRY + int(row["steps"])


def solved_lengths(rows, limit):
    return sorted(max(length(r), 1) for r in rows if is_solved(r, limit) and r["steps"])


def par2(rows, limit):
    """Mean CPU time, an unsolved run counting twice the limit."""
    return sum(seconds(r) if is_solved(r, limit) else 2 * limit
               for r in rows) / len(rows)


def median(values):
    return statistics.median(values)


def summarise(rows, limit, out=sys.stdout):
    sets = {}
    for r in rows:
        sets.setdefault((set_of(r["formula"]), r["solver"]), []).append(r)
    width = max([len(n) for n, _ in sets] + [20])
    swidth = max([len(s) for _, s in sets] + [7])
    print("%-*s %-*s %6s %6s %12s %12s %14s %14s %12s %6s" %
          (width, "set", swidth, "solver", "runs", "solved", "median_cpu", "mean_cpu",
           "median_steps", "mean_steps", "par2", "errors"), file=out)
    for name, solver_name in sorted(sets):
        group = sets[(name, solver_name)]
        times = solved_times(group, limit)
        steps = solved_lengths(group, limit)

        def shown(values, f, form):
            return form % f(values) if values else "-"
        print("%-*s %-*s %6d %6d %12s %12s %14s %14s %12.4f %6d" %
              (width, name, swidth, solver_name, len(group), len(times),
               shown(times, median, "%.4f"), shown(times, statistics.mean, "%.4f"),
               shown(steps, median, "%.0f"), shown(steps, statistics.mean, "%.0f"),
               par2(group, limit), sum(r["status"] == "ERROR" for r in group)), file=out)
    threaded = any(threads_of(s) > 1 for _, s in sets)
    print("(CPU seconds%s; median and mean over the solved runs; steps only of brennik; "
          "PAR-2 counts an unsolved run as %g s)"
          % (", per thread of a run in threads" if threaded else "", 2 * limit), file=out)
    out.flush()
    warn_errors(rows)


def warn_errors(rows):
    """A warning per solver whose runs ended in ERROR."""
    by = {}
    for r in rows:
        by.setdefault(r["solver"], []).append(r)
    for name in sorted(by):
        errors = sum(r["status"] == "ERROR" for r in by[name])
        if errors:
            note("warning: %d of the %d runs of %s are ERROR (%s); see the status column of "
                 "runs.csv" % (errors, len(by[name]), name,
                               "the solver failed or printed no answer"
                               if is_brennik(name) else
                               "no 's' line and no exit status 10 or 20"))


# Twelve colours that stay apart; line styles for the solvers.
COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
           "#e377c2", "#17becf", "#7f7f7f", "#bcbd22", "#000080", "#006400"]
DASHES = ["-", "--", ":", "-.", (0, (5, 1, 1, 1, 1, 1)), (0, (1, 3))]


def solver_order(names):
    return sorted(set(names), key=lambda n: (not is_brennik(n), n != "brennik", threads_of(n), n))


def styles(keys):
    """(colour, line style) of each curve (group, solver), the same in every
    plot. One group: each solver its own colour and style. Several: a colour
    per group, and each solver its own line style throughout."""
    solvers = solver_order(s for _, s in keys)
    groups = sorted({g for g, _ in keys})
    out = {}
    for g, s in keys:
        si, gi = solvers.index(s), groups.index(g)
        if len(groups) == 1:
            out[(g, s)] = (COLOURS[si % 12], DASHES[si % len(DASHES)])
        else:
            out[(g, s)] = (COLOURS[gi % 12], DASHES[(si + gi // 12 * len(solvers)) % len(DASHES)])
    return out


def labels(keys, totals, solved):
    """Legend text of each curve: the group's shortest distinct name, the
    solver when there are several, and "0 of N solved" for a curve with
    nothing to draw."""
    several = len({s for _, s in keys}) > 1
    short = short_names(sorted({g for g, _ in keys}))
    out = {}
    for k in keys:
        # A $ would start TeX in matplotlib's text.
        text = printable(short[k[0]]).replace("$", r"\$") + (" (%s)" % k[1] if several else "")
        if not solved[k]:
            text += ", 0 of %d solved" % totals[k]
        out[k] = text
    return out


def axis_range(low, high):
    """Logarithmic when the values span a decade or more, so that a slow
    curve does not flatten the others on the bottom; else linear from 0."""
    if high >= 10 * low:
        return "log", (low / 1.3, high * 1.3)
    return "linear", (0, high * 1.05)


def log_ticks(axis, span):
    """Ticks at 1, 2 and 5 of each decade, written as plain numbers, when
    the axis spans few decades; at each decade when it spans many."""
    from matplotlib import ticker
    decades = math.log10(span[1] / span[0])
    axis.set_major_locator(ticker.LogLocator(subs=(1.0, 2.0, 5.0) if decades < 4 else (1.0,)))
    axis.set_major_formatter(ticker.FuncFormatter(lambda v, _: "%g" % v))
    axis.set_minor_formatter(ticker.NullFormatter())


def curves(rows, limit, by):
    groups = {}
    for r in rows:
        g = r["formula"] if by == "formula" else set_of(r["formula"])
        groups.setdefault((g, r["solver"]), []).append(r)
    keys = sorted(groups, key=lambda k: (k[0], solver_order(s for _, s in groups).index(k[1])))
    return groups, keys


def pyplot():
    """matplotlib's pyplot, drawing into files; raises where it is missing."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


class Canvas:
    """What every plot shares: the curves' styles and legend text, and the
    figures made so far."""

    def __init__(self, plt, keys, label, style):
        self.plt, self.label, self.style = plt, label, style
        self.wide = len(keys) > 6
        self.made = []

    def figure(self, title):
        width = 8 + (min(6, 0.4 + 0.07 * max(len(l) for l in self.label.values())) if self.wide else 0)
        fig, ax = self.plt.subplots(figsize=(width, 5), dpi=100)
        ax.set_title(title)
        ax.grid(True, which="major", alpha=0.4)
        return fig, ax

    def draw(self, ax, k, x, y, **kw):
        colour, dash = self.style[k]
        return ax.plot(x, y, color=colour, linestyle=dash, linewidth=2, label=self.label[k], **kw)

    def finish(self, fig, ax, name, shown):
        from matplotlib.lines import Line2D
        # Lines without the curves' markers, long enough for two periods of
        # the longest dash pattern: a marker hides the dashes of a short one.
        handles = [Line2D([], [], color=self.style[k][0], linestyle=self.style[k][1], linewidth=2)
                   for k in shown]
        text = [self.label[k] for k in shown]
        if self.wide:
            ax.legend(handles, text, loc="upper left", bbox_to_anchor=(1.01, 1), fontsize=9,
                      frameon=False, handlelength=4)
        else:
            ax.legend(handles, text, loc="upper center", bbox_to_anchor=(0.5, -0.13),
                      ncol=min(3, len(shown)), frameon=False, handlelength=4)
        self.made.append((name, fig))


def runtime_distribution(canvas, keys, times, totals, runs, limit, axis_label):
    quick = [t for ts in times.values() for t in ts]
    lowest = min(quick + [limit]) / 1.5
    title = "Run-time distribution (%d runs, limit %g s)" % (runs, limit)
    if quick and median(quick) < 0.01:
        title += ("\nmost under 10 ms, which is mostly process start-up: see the "
                  "run-length distribution")
    fig, ax = canvas.figure(title)
    # The axis ends past the slowest solved run; it reaches the limit, drawn
    # as a line, only when that run came near it.
    top = max(quick) if quick else limit
    scale, _ = axis_range(lowest, top)
    margin = 1.3 if scale == "log" else 1.05
    near = top * 1.5 >= limit
    right = (limit if near else top) * margin
    end = min(right, limit)
    for k in keys:
        t = times[k]
        # From zero solved, left of the first time, on at the last level to
        # the axis' end or the limit: no run solved later counts.
        ys = [i / totals[k] for i in range(len(t) + 1)]
        canvas.draw(ax, k, [t[0] / 1.5] + t + [end] if t else [], ys + ys[-1:] if t else [],
                    drawstyle="steps-post")
    if near:
        ax.axvline(limit, color="0.35", linestyle=":", linewidth=1.2)
        ax.text(limit, 0.02, "time limit ", transform=ax.get_xaxis_transform(), rotation=90,
                ha="right", va="bottom", color="0.35", fontsize=8)
    ax.set_xscale(scale)
    ax.set_xlim(lowest if scale == "log" else 0, right)
    if scale == "log":
        log_ticks(ax.xaxis, (lowest, right))
    ax.set_ylim(0, 1.05)
    ax.set_xlabel(axis_label)
    ax.set_ylabel("fraction of runs solved")
    canvas.finish(fig, ax, "runtime-distribution", keys)


def cactus_plot(canvas, keys, times, totals, runs, limit, axis_label, cactus_x):
    quick = [t for ts in times.values() for t in ts]
    highest = max(quick + [1e-3])
    sizes = set(totals.values())
    fraction = cactus_x == "fraction" or (cactus_x is None and len(sizes) > 1)
    most = max([len(t) for t in times.values()] + [1])
    fig, ax = canvas.figure("Cactus plot (%d runs, limit %g s)" % (runs, limit))
    for k in keys:
        t = times[k]
        xs = [i / totals[k] if fraction else i for i in range(1, len(t) + 1)]
        canvas.draw(ax, k, xs, t, marker="o" if most <= 40 else None, markersize=3)
    scale, span = axis_range(min(quick + [limit]), highest)
    ax.set_yscale(scale)
    ax.set_ylim(*span)
    if scale == "log":
        log_ticks(ax.yaxis, span)
    ax.set_xlim(0, 1.02 if fraction else most * 1.02)
    ax.set_xlabel("fraction of the curve's runs solved" if fraction else "runs solved")
    ax.set_ylabel(axis_label)
    canvas.finish(fig, ax, "cactus", keys)


def run_length_distribution(canvas, measured, lengths, totals, limit):
    """The run lengths, and an exponential distribution of the same median
    for comparison: where the curve falls below it, restarts would help."""
    low = min([lengths[k][0] for k in measured if lengths[k]] + [1]) / 1.5
    high = max([lengths[k][-1] for k in measured if lengths[k]] + [10])
    scale, span = axis_range(max(low, 1), high)
    fig, ax = canvas.figure("Run-length distribution (%d runs, limit %g s)\ndotted: the exponential "
                            "distribution of the same median" %
                            (sum(totals[k] for k in measured), limit))
    for k in measured:
        s, total = lengths[k], totals[k]
        canvas.draw(ax, k, [s[0] / 1.5] + s if s else [],
                    [0] + [j / total for j in range(1, len(s) + 1)] if s else [],
                    drawstyle="steps-post")
        if 2 * len(s) > total:
            # The median run, an unsolved one counting as longest.
            m = s[total // 2] if total % 2 else (s[total // 2 - 1] + s[total // 2]) / 2
            xs = [span[0] * (span[1] / max(span[0], 1e-9)) ** (i / 400) for i in range(401)] \
                if scale == "log" else [span[1] * i / 400 for i in range(401)]
            ax.plot(xs, [1 - 2 ** (-x / m) for x in xs], color=canvas.style[k][0],
                    linestyle=":", linewidth=1)
    ax.set_xscale(scale)
    ax.set_xlim(*(span if scale == "log" else (0, high * 1.05)))
    if scale == "log":
        log_ticks(ax.xaxis, span)
    ax.set_ylim(0, 1.05)
    ax.set_xlabel("steps")
    ax.set_ylabel("fraction of runs solved")
    canvas.finish(fig, ax, "run-length-distribution", measured)


def figures(plt, rows, limit, by, cactus_x):
    """The plots as (file name, figure), not yet saved."""
    groups, keys = curves(rows, limit, by)
    axis_label = "CPU seconds" + (" (per thread of a run in threads)"
                                  if any(threads_of(s) > 1 for _, s in keys) else "")
    times = {k: solved_times(groups[k], limit) for k in keys}
    totals = {k: len(groups[k]) for k in keys}
    lengths = {k: solved_lengths(groups[k], limit) for k in keys}
    canvas = Canvas(plt, keys, labels(keys, totals, {k: len(times[k]) for k in keys}), styles(keys))
    runtime_distribution(canvas, keys, times, totals, len(rows), limit, axis_label)
    cactus_plot(canvas, keys, times, totals, len(rows), limit, axis_label, cactus_x)
    measured = [k for k in keys if any(r["steps"] for r in groups[k]) or
                (is_brennik(k[1]) and not lengths[k])]
    if measured:
        run_length_distribution(canvas, measured, lengths, totals, limit)
    return canvas.made


def draw(plt, rows, limit, directory, by, cactus_x):
    """Draws the plots into directory; returns their paths."""
    made = figures(plt, rows, limit, by, cactus_x)
    paths = []
    try:
        for name, fig in made:
            paths.append(os.path.join(directory, name + ".png"))
            fig.savefig(paths[-1], bbox_inches="tight")
    finally:
        for _, fig in made:
            plt.close(fig)
    return paths


# The folder holding this package, for another interpreter's PYTHONPATH.
PACKAGE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Tried after each python3 on PATH: a pyenv or conda python3 that comes
# first often lacks matplotlib where Debian's has it.
SYSTEM_PYTHONS = ("/usr/bin/python3",)
CHOOSE = "BRENNIK_PYTHON"
# What the plots read of a row.
FIELDS = ("formula", "solver", "status", "cpu_seconds", "tries", "steps")


def place(path):
    """Where an interpreter is, its folder resolved (/bin is /usr/bin on
    Debian) but not its own link: a venv's python3 links to the system's
    and yet has other packages."""
    path = os.path.abspath(path)
    return os.path.join(os.path.realpath(os.path.dirname(path)), os.path.basename(path))


def is_this(path):
    """Whether path starts this interpreter as it runs now: the same file
    without -S, -I or -E, which would hide other packages."""
    flags = sys.flags
    plain = not (flags.no_site or flags.isolated or flags.ignore_environment or flags.no_user_site)
    return plain and bool(sys.executable) and place(path) == place(sys.executable)


def interpreters():
    """The python3s to draw with, after this one: $BRENNIK_PYTHON alone if
    set, else each python3 on PATH, then the system's."""
    chosen = os.environ.get(CHOOSE)
    if chosen:
        return [shutil.which(chosen) or chosen]
    found = []
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        path = os.path.abspath(os.path.join(folder, "python3"))
        if os.path.isfile(path) and os.access(path, os.X_OK):
            found.append(path)
    found += [p for p in SYSTEM_PYTHONS if os.access(p, os.X_OK)]
    out, seen = [], set()
    for p in found:
        if place(p) not in seen and not is_this(p):
            out.append(p)
        seen.add(place(p))
    return out


def draw_in(python, rows, limit, directory, by, cactus_x):
    """Draws the plots in the interpreter python: (paths, None), or (None,
    why) where it cannot. Its own failure once matplotlib is in is a
    Failure, and an OSError of saving is raised here as it was there."""
    job = json.dumps({"rows": rows, "limit": limit, "directory": directory, "by": by,
                      "cactus": cactus_x})
    path = os.environ.get("PYTHONPATH")
    env = dict(os.environ, PYTHONPATH=PACKAGE + (os.pathsep + path if path else ""))
    try:
        got = subprocess.run([python, "-m", "brennik_study.report"], input=job.encode(),
                             capture_output=True, env=env)
    except OSError as e:
        return None, "cannot run it: %s" % e.strerror
    said = []
    for line in got.stdout.decode(errors="replace").splitlines():
        try:
            said.append(json.loads(line))
        except ValueError:
            pass
    told = dict(kv for d in said if isinstance(d, dict) for kv in d.items())
    errors = got.stderr.decode(errors="replace")
    last = (errors.strip().splitlines() or ["exit status %d" % got.returncode])[-1]
    if "missing" in told:
        return None, told["missing"]
    if "ready" not in told:
        # Not this package's Python (too old, or a shim without one).
        return None, printable(last)
    sys.stderr.write(errors)
    sys.stderr.flush()
    if "made" in told:
        return told["made"], None
    if "strerror" in told:
        raise OSError(told["errno"], told["strerror"])
    fail("%s failed drawing the plots: %s" % (printable(python), printable(last)))


def why_not(error):
    if isinstance(error, ImportError) and error.name == "matplotlib":
        return "no matplotlib"
    return "its matplotlib fails: %s" % printable(str(error).splitlines()[0] if str(error) else
                                                  type(error).__name__)


def plot(rows, limit, directory, by, cactus_x):
    """Draws the three plots into directory with matplotlib, of this
    interpreter or another (interpreters()); returns their paths, or none
    with a note naming the interpreters tried."""
    tried = []
    chosen = os.environ.get(CHOOSE)
    here = not chosen or is_this(shutil.which(chosen) or chosen)
    if here:
        try:
            plt = pyplot()
        except Exception as e:  # a broken install raises more than ImportError
            tried.append((sys.executable or "python", "this one", why_not(e)))
        else:
            made = draw(plt, rows, limit, directory, by, cactus_x)
            note("plots in %s" % ", ".join(printable(p) for p in made))
            return made
    if not (chosen and here):
        wanted = [{c: r[c] for c in FIELDS} for r in rows]
        for python in interpreters():
            made, why = draw_in(python, wanted, limit, directory, by, cactus_x)
            if made is not None:
                note("plots in %s (drawn by %s)" % (", ".join(printable(p) for p in made),
                                                    printable(python)))
                return made
            tried.append((python, None, why))
    shown = []
    for python, this, why in tried:
        said = [w for w in (this, why) if w and w != "no matplotlib"]
        shown.append("%s%s%s" % (CHOOSE + "=" if chosen else "", printable(python),
                                 " (%s)" % ": ".join(said) if said else ""))
    note("no plots: no usable matplotlib in %s; install it (Debian package "
         "'python3-matplotlib') or set %s to a python3 that has it, and run the same command "
         "again to draw them" % (", ".join(shown) or "any python3 found", CHOOSE))
    return []


def serve():
    """Draws the plots of a job read from standard input, for plot() of an
    interpreter without matplotlib; says how on standard output."""
    job = json.loads(sys.stdin.buffer.read())

    def say(**what):
        print(json.dumps(what), flush=True)
    try:
        plt = pyplot()
    except Exception as e:
        say(missing=why_not(e))
        return
    say(ready=True)
    try:
        say(made=draw(plt, job["rows"], job["limit"], job["directory"], job["by"], job["cactus"]))
    except OSError as e:
        say(errno=e.errno, strerror=e.strerror or str(e))


if __name__ == "__main__":
    serve()

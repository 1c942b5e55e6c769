"""The summary (per set and solver: runs, solved, CPU time and steps of the
solved runs, PAR-2, errors) and the plots (run-time distribution, cactus
plot, run-length distribution) with matplotlib.

A run of brennik in T threads counts its CPU time over T: each thread's
share, which the limit is of too, and about its wall time on T free CPUs."""

import math
import os
import statistics
import sys

from .errors import note, printable
from .plan import is_brennik, set_of, short_names, threads_of

# The experiment never sets --steps, so every try but the last has this many.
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


def plot(rows, limit, directory, by, cactus_x):
    """Draws the three plots into directory; returns their paths."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        note("no matplotlib (Debian package 'python3-matplotlib'), no plots")
        return []
    groups, keys = curves(rows, limit, by)
    style = styles(keys)
    axis_label = "CPU seconds" + (" (per thread of a run in threads)"
                                  if any(threads_of(s) > 1 for _, s in keys) else "")
    times = {k: solved_times(groups[k], limit) for k in keys}
    totals = {k: len(groups[k]) for k in keys}
    label = labels(keys, totals, {k: len(times[k]) for k in keys})
    lengths = {k: solved_lengths(groups[k], limit) for k in keys}
    wide = len(keys) > 6

    def figure(title):
        width = 8 + (min(6, 0.4 + 0.07 * max(len(l) for l in label.values())) if wide else 0)
        fig, ax = plt.subplots(figsize=(width, 5), dpi=100)
        ax.set_title(title)
        ax.grid(True, which="major", alpha=0.4)
        return fig, ax

    def draw(ax, k, x, y, **kw):
        colour, dash = style[k]
        return ax.plot(x, y, color=colour, linestyle=dash, linewidth=2, label=label[k], **kw)

    def finish(fig, ax, name):
        if wide:
            ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1), fontsize=9, frameon=False)
        else:
            ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.13),
                      ncol=min(3, len(keys)), frameon=False)
        path = os.path.join(directory, name + ".png")
        fig.savefig(path, bbox_inches="tight")
        plt.close(fig)
        return path

    made = []
    quick = [t for ts in times.values() for t in ts]
    lowest = min(quick + [limit]) / 1.5
    highest = max(quick + [1e-3])
    title = "Run-time distribution (%d runs, limit %g s)" % (len(rows), limit)
    if quick and median(quick) < 0.01:
        title += ("\nmost under 10 ms, which is mostly process start-up: see the "
                  "run-length distribution")
    fig, ax = figure(title)
    for k in keys:
        t = times[k]
        # The distribution starts at zero solved, left of the first time.
        xs = [t[0] / 1.5] + t if t else []
        draw(ax, k, xs, [0] + [i / totals[k] for i in range(1, len(t) + 1)] if t else [],
             drawstyle="steps-post")
    scale, span = axis_range(lowest, limit)
    ax.set_xscale(scale)
    ax.set_xlim(lowest if scale == "log" else 0, limit * (1.3 if scale == "log" else 1.02))
    if scale == "log":
        log_ticks(ax.xaxis, (lowest, limit * 1.3))
    ax.set_ylim(0, 1.05)
    ax.set_xlabel(axis_label)
    ax.set_ylabel("fraction of runs solved")
    made.append(finish(fig, ax, "runtime-distribution"))

    sizes = set(totals.values())
    fraction = cactus_x == "fraction" or (cactus_x is None and len(sizes) > 1)
    most = max([len(t) for t in times.values()] + [1])
    fig, ax = figure("Cactus plot (%d runs, limit %g s)" % (len(rows), limit))
    for k in keys:
        t = times[k]
        xs = [i / totals[k] if fraction else i for i in range(1, len(t) + 1)]
        draw(ax, k, xs, t, marker="o" if most <= 40 else None, markersize=3)
    scale, span = axis_range(min(quick + [limit]), highest)
    ax.set_yscale(scale)
    ax.set_ylim(*span)
    if scale == "log":
        log_ticks(ax.yaxis, span)
    ax.set_xlim(0, 1.02 if fraction else most * 1.02)
    ax.set_xlabel("fraction of the curve's runs solved" if fraction else "runs solved")
    ax.set_ylabel(axis_label)
    made.append(finish(fig, ax, "cactus"))

    measured = [k for k in keys if any(r["steps"] for r in groups[k]) or
                (is_brennik(k[1]) and not lengths[k])]
    if measured:
        # The run lengths, and an exponential distribution of the same median
        # for comparison: where the curve falls below it, restarts would help.
        low = min([lengths[k][0] for k in measured if lengths[k]] + [1]) / 1.5
        high = max([lengths[k][-1] for k in measured if lengths[k]] + [10])
        scale, span = axis_range(max(low, 1), high)
        fig, ax = figure("Run-length distribution (%d runs, limit %g s)\ndotted: the exponential "
                         "distribution of the same median" %
                         (sum(totals[k] for k in measured), limit))
        for k in measured:
            s, total = lengths[k], totals[k]
            draw(ax, k, [s[0] / 1.5] + s if s else [],
                 [0] + [j / total for j in range(1, len(s) + 1)] if s else [],
                 drawstyle="steps-post")
            if 2 * len(s) > total:
                # The median run, an unsolved one counting as longest.
                m = s[total // 2] if total % 2 else (s[total // 2 - 1] + s[total // 2]) / 2
                xs = [span[0] * (span[1] / max(span[0], 1e-9)) ** (i / 400) for i in range(401)] \
                    if scale == "log" else [span[1] * i / 400 for i in range(401)]
                ax.plot(xs, [1 - 2 ** (-x / m) for x in xs], color=style[k][0],
                        linestyle=":", linewidth=1)
        ax.set_xscale(scale)
        ax.set_xlim(*(span if scale == "log" else (0, high * 1.05)))
        if scale == "log":
            log_ticks(ax.xaxis, span)
        ax.set_ylim(0, 1.05)
        ax.set_xlabel("steps")
        ax.set_ylabel("fraction of runs solved")
        made.append(finish(fig, ax, "run-length-distribution"))
    note("plots in %s" % ", ".join(printable(p) for p in made))
    return made

"""What to run: the formulas (and their sets), the seeds, the solvers, and
the runs wanted of them (formulas x seeds x solvers)."""

import argparse
import math
import os
import re
import shlex
import shutil

from .errors import fail, printable

FORMULA_SUFFIXES = (".cnf", ".cnf.gz", ".cnf.bz2", ".cnf.xz", ".cnf.lzma")
# brennik's own range for -t: above it the program refuses the option.
MAX_SECONDS = 3.0e13
# As brennik-portfolio's bound.
MAX_THREADS = 4096
THREADED = re.compile(r"brennik-([1-9]\d*)threads?")


def seed_range(text):
    m = re.fullmatch(r"(-?\d+)\.\.(-?\d+)", text) or re.fullmatch(r"((-?\d+))", text)
    if not m:
        raise argparse.ArgumentTypeError("seeds must be FIRST..LAST, not %r" % text)
    first, last = int(m.group(1)), int(m.group(2))
    if not (-2**31 <= first <= last < 2**31):
        raise argparse.ArgumentTypeError("%s is not an ascending 32-bit range" % text)
    return first, last


def positive(text):
    try:
        value = float(text)
    except ValueError:
        value = -1
    if not value > 0 or math.isinf(value):
        raise argparse.ArgumentTypeError("%r is not a positive number of seconds" % text)
    if value > MAX_SECONDS:
        raise argparse.ArgumentTypeError(
            "%r is more seconds than brennik takes (at most %g)" % (text, MAX_SECONDS))
    return value


def count(text):
    if not re.fullmatch(r"[1-9]\d{0,8}", text):
        raise argparse.ArgumentTypeError("%r is not a positive whole number" % text)
    return int(text)


def thread_count(text):
    if not re.fullmatch(r"[1-9]\d{0,3}", text) or int(text) > MAX_THREADS:
        raise argparse.ArgumentTypeError(
            "%r is not a whole number of threads from 1 to %d" % (text, MAX_THREADS))
    return int(text)


def threaded_name(threads):
    """The solver column of brennik's runs in threads: one per thread count,
    so that runs of other counts and single runs can share a CSV."""
    return "brennik-%dthread%s" % (threads, "s" * (threads != 1))


def threads_of(name):
    """The threads of a run of the solver so named; 1 for any other solver."""
    m = THREADED.fullmatch(name)
    return int(m.group(1)) if m else 1


def is_brennik(name):
    return name == "brennik" or THREADED.fullmatch(name) is not None


def solver_template(text):
    """NAME=COMMAND, or a COMMAND named after its first word."""
    m = re.match(r"([A-Za-z][\w.+-]*)=(.*)", text, re.S)
    name, command = (m.group(1), m.group(2)) if m else (None, text)
    if "{formula}" not in command:
        raise argparse.ArgumentTypeError("the solver command %r has no {formula}" % command)
    if name is None:
        try:
            words = shlex.split(command)
        except ValueError:
            words = []
        name = os.path.basename(words[0]) if words else ""
    if not re.fullmatch(r"[\w.+-]+", name) or is_brennik(name):
        raise argparse.ArgumentTypeError(
            "cannot name the solver %r after %r; give it a name: --solver NAME=COMMAND"
            % (command, name))
    return name, command


def fill(command, formula, seed, limit):
    """A solver template with its fields put in; the formula shell-quoted."""
    value = {"formula": shlex.quote(formula), "seed": seed, "limit": "%g" % limit}
    return re.sub(r"\{(formula|seed|limit)\}", lambda m: value[m.group(1)], command)


def _formulas_in(directory):
    try:
        names = os.listdir(directory)
    except OSError as e:
        fail("cannot read the folder %s: %s" % (printable(directory), e.strerror))
    return [os.path.join(directory, n) for n in names
            if n.endswith(FORMULA_SUFFIXES) and os.path.isfile(os.path.join(directory, n))]


def expand(entries):
    """Formula files of the arguments. A folder stands for the formula files
    in it and in the folders in it (a folder of sets), one level down."""
    formulas = []
    for entry in entries:
        if os.path.isdir(entry):
            found = _formulas_in(entry)
            for name in os.listdir(entry):
                inner = os.path.join(entry, name)
                if os.path.isdir(inner):
                    found += _formulas_in(inner)
            if not found:
                fail("no formula file (%s) in %s or the folders in it" %
                     (", ".join("*" + s for s in FORMULA_SUFFIXES), printable(entry)))
            formulas += sorted(found)
        elif os.path.isfile(entry):
            formulas.append(entry)
        else:
            fail("no such formula: %s" % printable(entry))
    return list(dict.fromkeys(formulas))


def set_of(formula):
    """A formula's set: its folder."""
    return os.path.dirname(formula) or "."


def short_names(paths):
    """Each path's last components, as few as tell it from the others."""
    parts = {p: [c for c in os.path.normpath(p).split(os.sep) if c] or [p] for p in paths}
    depth = dict.fromkeys(paths, 1)
    while True:
        label = {p: os.sep.join(parts[p][-depth[p]:]) for p in paths}
        alike = {}
        for p in paths:
            alike.setdefault(label[p], []).append(p)
        grow = [p for same in alike.values() if len(same) > 1 for p in same
                if depth[p] < len(parts[p])]
        if not grow:
            return label
        for p in grow:
            depth[p] += 1


def find_solver(script_dir):
    """$BRENNIK, else brennik beside the script, else build/release/brennik
    of this checkout, else brennik on PATH."""
    if os.environ.get("BRENNIK"):
        return os.environ["BRENNIK"]
    for built in (os.path.join(script_dir, "brennik"),
                  os.path.join(script_dir, "..", "build", "release", "brennik")):
        if os.access(built, os.X_OK) and os.path.isfile(built):
            return os.path.realpath(built)
    if shutil.which("brennik"):
        return "brennik"
    fail("no solver binary: build build/release, put brennik on PATH or set BRENNIK")


def key(row):
    return row["solver"], row["formula"], row["seed"]


def plan(formulas, seeds, solvers, done, binary, threads=None):
    """The wanted runs as (solver, kind, command, formula, seed), and those of
    them not in done (keys of rows made). binary() names brennik's binary,
    asked only when a brennik run is missing. With threads, brennik makes
    one run per block of that many seeds, named by its first."""
    first, last = seeds
    step = threads or 1
    name = threaded_name(threads) if threads else "brennik"
    wanted = []
    for f in formulas:
        for s in range(first, last + 1):
            if (s - first) % step == 0:
                wanted.append((name, "brennik", None, f, str(s)))
            wanted += [(n, "command", c, f, str(s)) for n, c in solvers]
    missing = [w for w in wanted if (w[0], w[3], w[4]) not in done]
    if any(w[1] == "brennik" for w in missing):
        path = binary()
        missing = [(n, k, path if k == "brennik" else c, f, s) for n, k, c, f, s in missing]
    return wanted, missing

"""The command line of brennik-experiment and the order of its steps: read
the arguments, plan, make the missing runs (GNU parallel or Slurm), then
summarise and plot what the CSV holds of the runs asked for."""

import argparse
import os
import sys

from . import ME, local, slurm
from .errors import Failure, fail, note, printable
from .plan import (count, expand, find_solver, key, plan, positive, seed_range, solver_template,
                   thread_count, FORMULA_SUFFIXES)
from .report import plot, summarise
from .runs import NAMES, Runs

# The folder holding this package, for the worker's PYTHONPATH.
PACKAGE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Parser(argparse.ArgumentParser):
    def error(self, message):
        # One line, as every other error of the tool.
        self.exit(2, "%s: %s (see --help)\n" % (self.prog, message))


def parser():
    """The options, in the order --help lists them."""
    p = Parser(
        prog=ME,
        description="Run brennik (and other solvers) over formulas times seeds on GNU "
                    "parallel or a Slurm cluster, write one CSV row per run, "
                    "summarise and plot.",
        epilog="A folder stands for the formula files in it and in the folders in it "
               "(%s). A run's status is SAT, UNSAT, UNKNOWN, TIMEOUT, MEMOUT or ERROR. "
               "DIR gets runs.csv, runtime-distribution.png, cactus.png and "
               "run-length-distribution.png, drawn with matplotlib: this python3's, "
               "else that of the first python3 on PATH or /usr/bin/python3 that has it. "
               "Environment: BRENNIK, the solver binary; BRENNIK_CGROUP, a delegated cgroup "
               "v2 folder to measure runs in; BRENNIK_PYTHON, the python3 (a path or a "
               "command name) to draw the plots with instead." %
               ", ".join("*" + s for s in FORMULA_SUFFIXES))
    p.add_argument("formulas", nargs="*", metavar="FORMULA",
                   help="formula files or folders")
    p.add_argument("-f", "--formula-list", metavar="FILE",
                   help="file with one formula or folder a line")
    p.add_argument("-s", "--seeds", type=seed_range, default=(1, 10),
                   metavar="FIRST..LAST", help="seeds of every formula (default 1..10)")
    p.add_argument("-t", "--time-limit", type=positive, default=60.0, metavar="SECONDS",
                   help="CPU-time limit of one run, of each thread with --threads "
                        "(default 60, at most 3e13 as brennik's -t); PAR-2 counts an "
                        "unsolved run as twice this")
    p.add_argument("-m", "--memory-limit", type=count, metavar="MIB",
                   help="memory limit of one run in MiB (default none): a run over it is "
                        "stopped and counts as MEMOUT; with --slurm each task asks for "
                        "this plus 100 MiB")
    p.add_argument("--solver", action="append", type=solver_template, default=[],
                   metavar="[NAME=]COMMAND",
                   help="also run this solver under the same limits, e.g. "
                        "'minisat {formula}' (repeatable). {formula} is the formula's "
                        "path, {seed} the seed, {limit} the CPU limit in seconds; the "
                        "command runs in sh in an empty temporary folder, and its "
                        "status comes from its 's' line, else from its exit status (10 "
                        "SAT, 20 UNSAT). NAME defaults to the command's first word")
    p.add_argument("--threads", type=thread_count, metavar="T",
                   help="run brennik in T threads: one run per block of T seeds (FIRST, "
                        "FIRST+T, ...; the seeds must fill whole blocks), 'brennik "
                        "--threads=T' racing the block in one process. Its row has the "
                        "block's first seed, the solver brennik-Tthreads and the winning "
                        "seed in the winner column. -t is each thread's CPU time (the run "
                        "may use T times it) and goes to brennik as it is; the summary and "
                        "the plots count the run's CPU time over T, about its wall time on "
                        "T free CPUs. -j counts runs, by default CPUs / T per machine "
                        "(rounded up); with --slurm each task asks for T CPUs. Other "
                        "solvers still run once per seed")
    p.add_argument("-o", "--output", default="experiment", metavar="DIR",
                   help="folder of runs.csv and the plots (default ./experiment)")
    p.add_argument("-j", "--jobs", metavar="JOBS",
                   help="runs at a time per machine (default: one per CPU, or per T "
                        "CPUs with --threads)")
    p.add_argument("-S", "--sshlogin", action="append", default=[], metavar="LIST",
                   help="machines to run on, as GNU parallel's --sshlogin (':' is "
                        "this machine); they must see the formulas, the solver and "
                        "this tool at the same paths")
    p.add_argument("--slf", metavar="FILE", help="machines to run on, one login a line")
    p.add_argument("--by", choices=["set", "formula"], default="set",
                   help="one plot curve per formula set (default) or per formula")
    p.add_argument("--cactus", choices=["count", "fraction"],
                   help="x axis of the cactus plot: runs solved, or the fraction of "
                        "the curve's runs solved (default: count when every curve has "
                        "as many runs, else fraction)")
    add_slurm_options(p)
    return p


def add_slurm_options(p):
    g = p.add_argument_group(
        "Slurm", "Run the missing runs as one Slurm job array instead, each task a "
                 "fixed slice of them. The nodes must see the output folder, the "
                 "formulas, the solver and this tool at the same paths, and have python3.")
    g.add_argument("--slurm", action="store_true", help="submit the runs with sbatch")
    g.add_argument("--partition", metavar="P", help="the Slurm partition")
    g.add_argument("--array-limit", type=count, metavar="N",
                   help="at most N tasks of the array at a time")
    g.add_argument("--runs-per-task", type=count, metavar="N",
                   help="runs of one task (default: as few as keep the array at "
                        "1000 tasks); its time limit is N times the run limit plus 10 s, "
                        "plus a minute")
    g.add_argument("--sbatch-arg", action="append", default=[], metavar="ARG",
                   help="pass ARG to sbatch (repeatable), as in --sbatch-arg=--qos=high")
    g.add_argument("--no-wait", action="store_true",
                   help="return once the array is submitted; --collect gathers it")
    g.add_argument("--collect", action="store_true",
                   help="submit nothing: wait for the submitted arrays (or, with "
                        "--no-wait, take what has finished) and merge their rows")


def parse_args(argv):
    p = parser()
    args = p.parse_args(argv)
    check_combinations(p, args)
    return args


def check_combinations(p, args):
    """--collect implies --slurm; then what argparse cannot check option by
    option, each refusal p.error's one line."""
    if args.collect:
        args.slurm = True
    if not args.slurm:
        for option, value in (("--partition", args.partition), ("--array-limit", args.array_limit),
                              ("--runs-per-task", args.runs_per_task),
                              ("--sbatch-arg", args.sbatch_arg), ("--no-wait", args.no_wait)):
            if value:
                p.error("%s needs --slurm" % option)
    elif args.sshlogin or args.slf or args.jobs:
        p.error("--slurm runs on the cluster, not with -j, --sshlogin or --slf")
    if args.threads and (args.seeds[1] - args.seeds[0] + 1) % args.threads:
        p.error("--threads %d needs seeds in whole blocks of %d; %d..%d holds %d"
                % (args.threads, args.threads, args.seeds[0], args.seeds[1],
                   args.seeds[1] - args.seeds[0] + 1))
    names = [n for n, _ in args.solver]
    if len(set(names)) != len(names):
        p.error("two solvers named alike; name them: --solver NAME=COMMAND")


SETTINGS = (("time-limit", "-t"), ("memory-limit", "-m"))


def check_settings(directory, limit, memory):
    """PAR-2 is only meaningful when every row had the same limits: those of
    the folder's first run (recorded with it), or of a batch in flight.
    Folders of earlier versions without a memory-limit file had none."""
    recorded = os.path.exists(os.path.join(directory, "time-limit"))
    earlier = {}
    if recorded:
        for name, _ in SETTINGS:
            path = os.path.join(directory, name)
            value = 0.0
            if os.path.exists(path):
                with open(path) as f:
                    text = f.read().strip()
                try:
                    value = float(text)
                except ValueError:
                    fail("%s holds %r, not a number; delete it if the folder's runs had "
                         "the limit you give" % (printable(path), text))
            earlier[name] = value
    else:
        for batch in slurm.batches(directory):
            got = slurm.batch_settings(batch)
            if got and slurm.batch_job(batch):
                earlier = {"time-limit": got["limit"], "memory-limit": got["memory"]}
    for (name, option), value in zip(SETTINGS, (limit, memory or 0)):
        if name in earlier and earlier[name] != value:
            shown = ("%g" % earlier[name]) if earlier[name] else "none"
            fail("%s was run with a %s of %s; pass the same %s or use another -o"
                 % (printable(directory), name.replace("-", " "), shown, option))


def record_settings(directory, limit, memory):
    for (name, _), value in zip(SETTINGS, (limit, memory or 0)):
        path = os.path.join(directory, name)
        if not os.path.exists(path):
            with open(path, "w") as f:
                f.write("%r\n" % value)


class Progress:
    def __init__(self, total, done, solved):
        self.total, self.done, self.solved = total, done, solved
        self.tty = sys.stderr.isatty()
        self.shown = -1
        self.printed = None

    def add(self, row):
        self.done += 1
        self.solved += row["status"] == "SAT"
        self.show()

    def show(self, last=False):
        line = "runs %d/%d, solved %d" % (self.done, self.total, self.solved)
        if self.tty:
            sys.stderr.write("\r" + line + ("\n" if last else ""))
        else:
            # In a log, one line per tenth.
            tenth = self.done * 10 // max(self.total, 1)
            if (tenth == self.shown and not last) or line == self.printed:
                return
            self.shown, self.printed = tenth, line
            sys.stderr.write(line + "\n")
        sys.stderr.flush()


def progress_for(wanted, missing, runs):
    keys = {(w[0], w[3], w[4]) for w in wanted}
    return Progress(len(wanted), len(wanted) - len(missing),
                    sum(r["status"] == "SAT" for r in runs.rows if key(r) in keys))


def run_slurm(args, planned, runs):
    wanted, missing = planned()
    lost, flying = slurm.gather(args.output, runs, progress_for(wanted, missing, runs),
                                wait=not args.no_wait)
    if args.collect:
        return lost
    wanted, missing = planned()
    missing = [m for m in missing if (m[0], m[3], m[4]) not in flying]
    note("%d runs, %d already done, %d to make" % (len(wanted), len(wanted) - len(missing), len(missing)))
    if not missing:
        return lost
    slurm.submit(args, missing, PACKAGE)
    if args.no_wait:
        note("run the same command with --collect to gather it")
        sys.exit(0)
    lost, _ = slurm.gather(args.output, runs, progress_for(wanted, missing, runs), wait=True)
    return lost


def formulas_of(args):
    entries = list(args.formulas)
    if args.formula_list:
        # Blanks around a name are part of it, unless no file has them.
        try:
            with open(args.formula_list, newline="", **NAMES) as f:
                lines = [l.rstrip("\r\n") for l in f]
        except OSError as e:
            fail("cannot read %s: %s" % (printable(args.formula_list), e.strerror))
        entries += [l if os.path.exists(l) else l.strip() for l in lines
                    if l.strip() and not l.startswith("#")]
    if not entries:
        fail("no formulas (see --help)")
    return expand(entries)


def steps(args, script_dir):
    # The summary names sets as they are on disk.
    sys.stdout.reconfigure(errors=NAMES["errors"])
    formulas = formulas_of(args)
    out = args.output
    if os.path.exists(out) and not os.path.isdir(out):
        fail("-o %s names a file; give a folder for runs.csv and the plots" % printable(out))
    try:
        os.makedirs(out, exist_ok=True)
    except OSError as e:
        fail("cannot make the folder %s: %s" % (printable(out), e.strerror))
    check_settings(out, args.time_limit, args.memory_limit)
    runs = Runs(os.path.join(out, "runs.csv"),
                on_first_row=lambda: record_settings(out, args.time_limit, args.memory_limit))

    def planned():
        return plan(formulas, args.seeds, args.solver, runs.keys(),
                    lambda: find_solver(script_dir), args.threads)
    lost = 0
    if args.slurm:
        try:
            lost = run_slurm(args, planned, runs)
        except KeyboardInterrupt:
            # The cluster goes on; its rows so far are in the CSV.
            fail("interrupted; the job array goes on: --collect gathers it", 130)
    else:
        if slurm.batches(out):
            fail("%s has a Slurm job array in flight; gather it first with --collect"
                 % printable(out))
        wanted, missing = planned()
        note("%d runs, %d already done, %d to make" %
             (len(wanted), len(wanted) - len(missing), len(missing)))
        local.run(args, missing, runs, progress_for(wanted, missing, runs), PACKAGE)
    wanted = {(w[0], w[3], w[4]) for w in planned()[0]}
    chosen = [r for r in runs.rows if key(r) in wanted]
    if chosen:
        try:
            summarise(chosen, args.time_limit)
        except OSError as e:
            fail("cannot write the summary: %s" % e.strerror)
        try:
            plot(chosen, args.time_limit, out, args.by, args.cactus)
        except OSError as e:
            fail("cannot write the plots in %s: %s" % (printable(out), e.strerror))
    if lost:
        fail("%d runs have no row yet; run the same command again to make them" % lost, 1)


def main(argv, script_dir=None):
    args = parse_args(argv)
    try:
        steps(args, script_dir or os.path.dirname(os.path.abspath(sys.argv[0])))
    except Failure as e:
        leave("%s: %s" % (ME, e), e.status)
    except OSError as e:
        where = printable(os.fsdecode(e.filename)) + ": " if e.filename else ""
        leave("%s: %s%s" % (ME, where, e.strerror or e), 2)


def leave(message, status):
    print(message, file=sys.stderr, flush=True)
    try:
        sys.stdout.flush()
    except OSError:
        # Standard output itself failed (a full disk): nothing more to say.
        os._exit(status)
    sys.exit(status)

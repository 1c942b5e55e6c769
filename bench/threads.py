#!/usr/bin/env python3
"""Threads: N seeds raced in N threads of one brennik, against N processes.

For N = 1, 2, 4, 8 (those up to the CPUs this process may use), prints the
wall time to solve and the peak resident memory of

  threads    brennik --threads=N FORMULA FIRST: one process, the formula
             shared by its threads; peak memory is the process's max RSS
             (wait4), its wall time from start to exit;
  processes  brennik-portfolio FORMULA -j N --seeds FIRST..FIRST+N-1: the
             same seeds in N processes, each with its own copy of the
             formula; peak memory is the sum of the solver processes' peaks
             (VmHWM, looked at every 20 ms; GNU parallel and its shells are
             left out), its wall time that of the whole script, GNU
             parallel's start included;

with the speedup of the wall time and the factor of the memory over N = 1,
on two workloads:

  (a) the planted 3-SAT formula of 1,000,000 variables and 4,200,000 clauses
      (brennik-gen planted 3 1000000 4200000 1), seed blocks from 1;
  (b) the 10 hardest files of the SAT Competition 2009 random medium 7-SAT
      set in the shared bench folder, by the median single-thread CPU time
      of seeds 1 to 5 on this project's machine (HARDEST below; --pick
      chooses them again by such a pass), 5 seed blocks each. Skipped, and
      said so, without the folder.

Repetition r of N races the block of seeds (r-1)*N+1 .. r*N, so that the
repetitions are independent races and N = 1 runs the seeds 1 to 5. Runs are
made one at a time. Per workload and N: the median wall time over the runs,
the median over the files of each file's median wall time at N = 1 over its
median at N (the speedup), and the median peak memory.

  bench/threads.py [--build DIR] [--brennik PATH] [--bench DIR] [--quick]
                   [--files K] [--seeds R] [--max-threads N] [--only a|b]
                   [--no-processes] [--pick] [--limit S] [--work DIR]

--quick is a smoke run of some 20 s: a 100,000-variable planted formula
for (a), the 2 easiest of the 10 files and 1 block for (b), N up to 2. --limit: a run still going after S seconds
of wall time is stopped and shown as at least S (default 600).
"""

import argparse
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LARGE = ["planted", "3", "1000000", "4200000", "1"]
LARGE_QUICK = ["planted", "3", "100000", "420000", "1"]
SET = os.path.join("sat09-random-medium", "7sat")
# Median CPU seconds of seeds 1 to 5, one thread, on the project's machine
# (15.4 s down to 1.4 s; the other 30 files 1.3 s and less).
HARDEST = [
    "unif-k7-r89-v75-c6675-S72273909-010.cnf",
    "unif-k7-r89-v75-c6675-S1402156840-093.cnf",
    "unif-k7-r89-v75-c6675-S51205200-028.cnf",
    "unif-k7-r89-v65-c5785-S432895007-058.cnf",
    "unif-k7-r89-v75-c6675-S1640054673-078.cnf",
    "unif-k7-r89-v70-c6230-S1723021362-073.cnf",
    "unif-k7-r89-v65-c5785-S2060380282-019.cnf",
    "unif-k7-r89-v65-c5785-S1366769180-095.cnf",
    "unif-k7-r89-v70-c6230-S754967851-033.cnf",
    "unif-k7-r89-v60-c5340-S2037556208-016.cnf",
]
# The solver starts through a shell that leaves it to this process: forked
# from this interpreter, its max RSS would count the interpreter's.
LAUNCH = 'o=$1; shift; "$@" </dev/null >"$o" 2>&1 & echo $!'


def subreaper():
    try:
        import ctypes
        return ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0) == 0
    except Exception:
        return False


class Run:
    """A finished run: wall seconds, peak KiB, whether it solved, the
    winning seed, and whether the limit stopped it."""

    def __init__(self, wall, peak, solved, winner, cut):
        self.wall, self.peak, self.solved, self.winner, self.cut = wall, peak, solved, winner, cut


def wait_for(pid, group, limit, look=None):
    """Waits for pid (a child) for at most limit seconds, calling look()
    every 20 ms; stops the group past the limit. Returns (wall from now,
    rusage, whether it was cut)."""
    begin = time.monotonic()
    try:
        watch = os.pidfd_open(pid)
    except (AttributeError, OSError):
        watch = None
    cut = False
    try:
        while True:
            got, _, use = os.wait4(pid, os.WNOHANG)
            if got:
                return time.monotonic() - begin, use, cut
            if look:
                look()
            if not cut and time.monotonic() - begin > limit:
                cut = True
                try:
                    os.killpg(group, signal.SIGKILL)
                except OSError:
                    pass
            if watch is not None:
                select.select([watch], [], [], 0.02)
            else:
                time.sleep(0.01)
    finally:
        if watch is not None:
            os.close(watch)


def threaded(brennik, formula, first, n, limit, out, reaps):
    begin = time.monotonic()
    argv = [brennik, "--threads=%d" % n, "-n", formula, str(first)]
    if reaps:
        sh = subprocess.Popen(["/bin/sh", "-c", LAUNCH, "sh", out] + argv,
                              stdout=subprocess.PIPE, start_new_session=True)
        pid = int(sh.stdout.readline())
        sh.stdout.close()
        sh.wait()
        group = sh.pid
    else:
        with open(out, "wb") as f:
            p = subprocess.Popen(argv, stdout=f, stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL, start_new_session=True)
        pid = group = p.pid
    _, use, cut = wait_for(pid, group, limit)
    wall = time.monotonic() - begin
    text = open(out, errors="replace").read()
    solved = re.search(r"^s SATISFIABLE$", text, re.M) is not None
    m = re.search(r"^c seed (-?\d+)", text, re.M)
    return Run(wall, use.ru_maxrss, solved and not cut, m.group(1) if m else None, cut)


def solver_peaks(root_pid, peaks):
    """Notes the peak RSS (KiB) of every brennik process under root_pid."""
    stack = [root_pid]
    while stack:
        pid = stack.pop()
        try:
            for t in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/children" % (pid, t)) as f:
                    stack += [int(c) for c in f.read().split()]
            if os.path.basename(os.readlink("/proc/%d/exe" % pid)) == "brennik":
                with open("/proc/%d/status" % pid) as f:
                    for line in f:
                        if line.startswith("VmHWM:"):
                            peaks[pid] = max(peaks.get(pid, 0), int(line.split()[1]))
        except (OSError, ValueError):
            pass


def processes(portfolio, brennik, formula, first, n, limit, out):
    peaks = {}
    env = dict(os.environ, BRENNIK=brennik)
    begin = time.monotonic()
    with open(out, "wb") as f:
        p = subprocess.Popen([portfolio, formula, "-j", str(n), "--seeds",
                              "%d..%d" % (first, first + n - 1)], stdout=f,
                             stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
                             start_new_session=True)
    _, _, cut = wait_for(p.pid, p.pid, limit, lambda: solver_peaks(p.pid, peaks))
    p.returncode = 0
    wall = time.monotonic() - begin
    text = open(out, errors="replace").read()
    solved = re.search(r"^s SATISFIABLE$", text, re.M) is not None
    m = re.search(r"^c portfolio: seed (-?\d+) won", text, re.M)
    return Run(wall, sum(peaks.values()), solved and not cut, m.group(1) if m else None, cut)


def mib(kib):
    return kib / 1024.0


def median(values):
    return statistics.median(values) if values else float("nan")


def table(name, ns, runs, files, limit):
    """runs[(mode, n, file)] = [Run, ...]. Prints one line per N."""
    modes = sorted({m for m, _, _ in runs}, key=["threads", "processes"].index)
    print("%s" % name)
    head = "  %3s" % "N"
    for m in modes:
        head += "  | %-9s %9s %8s %9s %7s" % (m, "wall s", "speedup", "peak MiB", "memory")
    print(head)
    for n in ns:
        line = "  %3d" % n
        for m in modes:
            every = [r for f in files for r in runs.get((m, n, f), [])]
            if not every:
                line += "  | %-9s %9s %8s %9s %7s" % ("", "-", "-", "-", "-")
                continue
            walls = [r.wall for r in every]
            speed = []
            for f in files:
                base = [r.wall for r in runs.get((m, ns[0], f), [])]
                now = [r.wall for r in runs.get((m, n, f), [])]
                if base and now:
                    speed.append(median(base) / median(now))
            # A run over before its first look has no peak.
            peaks = [r.peak for r in every if r.peak]
            base = [r.peak for f in files for r in runs.get((m, ns[0], f), []) if r.peak]
            peak = "%9.0f" % mib(median(peaks)) if peaks else "%9s" % "-"
            factor = "%6.2fx" % (median(peaks) / median(base)) if peaks and base else "%7s" % "-"
            cut = sum(r.cut for r in every)
            shown = ("%s%.2f" % (">=" if cut * 2 >= len(every) else "", median(walls)))
            line += "  | %-9s %9s %8s %s %s" % (
                "", shown, "%.2fx" % median(speed) if speed else "-", peak, factor)
            if cut:
                line += " (%d of %d cut at %g s)" % (cut, len(every), limit)
            unsolved = sum(not r.solved and not r.cut for r in every)
            if unsolved:
                line += " (%d not solved)" % unsolved
        print(line)
    sys.stdout.flush()


def reap_orphans():
    """Reaps what the portfolio left to this process, the subreaper."""
    try:
        while os.waitpid(-1, os.WNOHANG)[0]:
            pass
    except ChildProcessError:
        pass


def workload(name, files, ns, reps, args, portfolio, work):
    runs = {}
    out = os.path.join(work, "out.txt")
    others = 0
    for n in ns:
        for f in files:
            for r in range(1, reps + 1):
                first = (r - 1) * n + 1
                mine = threaded(args.brennik, f, first, n, args.limit, out, args.reaps)
                runs.setdefault(("threads", n, f), []).append(mine)
                if portfolio:
                    got = processes(portfolio, args.brennik, f, first, n, args.limit, out)
                    runs.setdefault(("processes", n, f), []).append(got)
                    others += got.solved and mine.solved and got.winner != mine.winner
                reap_orphans()
        print("  ... N = %d done" % n, file=sys.stderr, flush=True)
    table(name, ns, runs, files, args.limit)
    if portfolio:
        print("  (threads and processes won with different seeds of the block in %d of %d "
              "races)" % (others, len(ns) * len(files) * reps))


def pick(brennik, folder, count, reps, limit):
    """The count files of folder with the longest median single-thread CPU
    time over seeds 1 to reps."""
    scored = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".cnf"):
            continue
        times = []
        for seed in range(1, reps + 1):
            got = subprocess.run([brennik, "-t", str(limit), "-n", os.path.join(folder, name),
                                  str(seed)], stdout=subprocess.PIPE, text=True)
            m = re.search(r"^c solveTime = (\S+)", got.stdout, re.M)
            times.append(float(m.group(1)) if m else limit)
        scored.append((median(times), name))
        print("  ... %s %.2f s" % (name, scored[-1][0]), file=sys.stderr, flush=True)
    return [n for _, n in sorted(scored, reverse=True)[:count]]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"),
                    help="a build with brennik and brennik-gen (default build/release)")
    ap.add_argument("--brennik", help="the solver binary (default: the build's)")
    ap.add_argument("--bench", default=os.path.join(ROOT, "..", "shared", "bench"),
                    help="the shared bench folder (default ../shared/bench)")
    ap.add_argument("--quick", action="store_true", help="a smoke run")
    ap.add_argument("--files", type=int, help="the K hardest files of (b) (default 10)")
    ap.add_argument("--seeds", type=int, help="seed blocks per file (default 5, (a) 1)")
    ap.add_argument("--max-threads", type=int, help="largest N (default 8)")
    ap.add_argument("--only", choices=["a", "b"], help="one workload")
    ap.add_argument("--no-processes", action="store_true", help="threads only")
    ap.add_argument("--pick", action="store_true",
                    help="choose the hardest files of (b) by a pass over the set")
    ap.add_argument("--limit", type=float, default=600.0, help="wall seconds of one run")
    ap.add_argument("--work", help="keep the generated formula here")
    args = ap.parse_args()

    args.brennik = os.path.abspath(args.brennik or os.path.join(args.build, "brennik"))
    gen = os.path.join(args.build, "brennik-gen")
    for tool in (args.brennik, gen):
        if not os.access(tool, os.X_OK):
            sys.exit("missing %s (build the project first)" % tool)
    probe = subprocess.run([args.brennik, "--threads=1", "-n", "-", "1"], input=b"p cnf 1 1\n1 0\n",
                           capture_output=True)
    if probe.returncode == 255:
        sys.exit("%s does not run --threads: %s" % (args.brennik,
                                                    probe.stderr.decode(errors="replace").strip()))
    args.reaps = subreaper()
    cpus = len(os.sched_getaffinity(0))
    top = args.max_threads or (2 if args.quick else 8)
    ns = [n for n in (1, 2, 4, 8, 16, 32, 64) if n <= min(top, cpus)]
    portfolio = None
    if not args.no_processes:
        if shutil.which("parallel"):
            portfolio = os.path.join(ROOT, "scripts", "brennik-portfolio")
        else:
            print("processes: skipped, GNU parallel is not installed (Debian package 'parallel')")
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            model = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "")
    except OSError:
        pass
    print("machine: %d CPUs (%d usable here)%s; N = %s; %s" % (
        os.cpu_count(), cpus, ", " + model if model else "", ", ".join(map(str, ns)),
        args.brennik))
    sys.stdout.flush()

    work = args.work or tempfile.mkdtemp(prefix="brennik-threads.")
    try:
        if args.only in (None, "a"):
            gen_args = LARGE_QUICK if args.quick else LARGE
            path = os.path.join(work, "-".join(gen_args) + ".cnf")
            if not os.path.exists(path):
                with open(path + ".part", "wb") as f:
                    subprocess.run([gen] + gen_args, stdout=f, check=True)
                os.replace(path + ".part", path)
            reps = args.seeds or 1
            workload("(a) brennik-gen %s, %d seed block%s" % (" ".join(gen_args), reps,
                                                               "s" * (reps != 1)),
                     [path], ns, reps, args, portfolio, work)
        if args.only in (None, "b"):
            folder = os.path.join(args.bench, SET)
            if not os.path.isdir(folder):
                print("(b) SAT09 7-SAT: skipped, no folder %s" % os.path.normpath(folder))
            else:
                count = args.files or (2 if args.quick else 10)
                reps = args.seeds or (1 if args.quick else 5)
                if args.pick:
                    names = pick(args.brennik, folder, count, 5, args.limit)
                elif args.quick and not args.files:
                    names = HARDEST[-count:]
                else:
                    names = HARDEST[:count]
                missing = [n for n in names if not os.path.isfile(os.path.join(folder, n))]
                if missing:
                    sys.exit("(b): %s is not in %s" % (missing[0], folder))
                which = "the %d hardest files%s" % (len(names), " (picked)" if args.pick else "")
                if names != HARDEST[:len(names)] and not args.pick:
                    which = "%d of the 10 hardest files" % len(names)
                workload("(b) SAT09 7-SAT, %s, %d seed block%s each" % (
                    which, reps, "s" * (reps != 1)),
                    [os.path.join(folder, n) for n in names], ns, reps, args, portfolio, work)
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

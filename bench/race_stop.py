#!/usr/bin/env python3
"""Race stop: how long a race of N threads takes to end once told to.

For N = 1, 16, 256, 1024, 2048 and 4096 threads over a formula that no seed
solves (every clause over three variables), prints the median over the
repetitions, in seconds, of

  limit    brennik -j N -t T -q F 1: the wall time to exit past T;
  signal   the same without -t, SIGTERM once the race has begun: the wall
           time from the signal to the process's end;
  library  a solve of the C library (libbrennik.so, through ctypes) with N
           threads and time limit T: its wall time past T;
  delete   brennik_delete from another thread once that solve has begun:
           the wall time until the solve has returned and the solver is
           gone.

Each should stay a small bound whatever N: what grows with N (making the
threads, waking them, a lock they share) shows here first.

  bench/race_stop.py [--build DIR] [--cpus K] [--repeat R] [--limit T]
                     [--threads N,N,...]

--build: the build folder holding brennik and libbrennik.so (default
build/bench). --cpus K runs everything on the first K CPUs (taskset), as on a
machine of K cores. --limit: T (default 1 s). --repeat: R runs a figure
(default 3).
"""

import argparse
import ctypes
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ALL_OF_THREE = "p cnf 3 8\n" + "".join(
    "%d %d %d 0\n" % (a * 1, b * 2, c * 3) for a in (1, -1) for b in (1, -1) for c in (1, -1))


def threads_running(pid):
    try:
        return len(os.listdir("/proc/%d/task" % pid))
    except OSError:
        return 0


def program_limit(brennik, formula, n, limit):
    begin = time.monotonic()
    subprocess.run([brennik, "-j", str(n), "-t", str(limit), "-q", formula, "1"],
                   stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - begin - limit


def program_signal(brennik, formula, n):
    p = subprocess.Popen([brennik, "-j", str(n), "-q", formula, "1"], stdout=subprocess.DEVNULL)
    # Once every lane's thread is there, the race has begun.
    give_up = time.monotonic() + 60
    while threads_running(p.pid) < n + 1 and time.monotonic() < give_up:
        time.sleep(0.01)
    time.sleep(0.2)
    begin = time.monotonic()
    p.send_signal(signal.SIGTERM)
    p.wait()
    return time.monotonic() - begin


def load(library):
    lib = ctypes.CDLL(library)
    lib.brennik_new.restype = ctypes.c_void_p
    lib.brennik_delete.argtypes = [ctypes.c_void_p]
    lib.brennik_add.argtypes = [ctypes.c_void_p, ctypes.c_int32]
    lib.brennik_set_threads.argtypes = [ctypes.c_void_p, ctypes.c_int32]
    lib.brennik_set_time_limit.argtypes = [ctypes.c_void_p, ctypes.c_double]
    lib.brennik_solve.argtypes = [ctypes.c_void_p]
    return lib


def new_solver(lib, n, limit):
    s = lib.brennik_new()
    for a in (1, -1):
        for b in (2, -2):
            for c in (3, -3):
                for lit in (a, b, c, 0):
                    lib.brennik_add(s, lit)
    lib.brennik_set_threads(s, n)
    lib.brennik_set_time_limit(s, limit)
    return s


def library_limit(lib, n, limit):
    s = new_solver(lib, n, limit)
    begin = time.monotonic()
    lib.brennik_solve(s)  # ctypes lets go of the interpreter's lock
    past = time.monotonic() - begin - limit
    lib.brennik_delete(s)
    return past


def library_delete(lib, n):
    s = new_solver(lib, n, 0)
    solving = threading.Thread(target=lib.brennik_solve, args=(s,))
    solving.start()
    give_up = time.monotonic() + 60
    while threads_running(os.getpid()) < n + 2 and time.monotonic() < give_up:
        time.sleep(0.01)
    time.sleep(0.2)
    begin = time.monotonic()
    lib.brennik_delete(s)
    solving.join()
    return time.monotonic() - begin


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    ap.add_argument("--cpus", type=int, default=0)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--limit", type=float, default=1.0)
    ap.add_argument("--threads", default="1,16,256,1024,2048,4096")
    args = ap.parse_args()
    brennik = os.path.join(args.build, "brennik")
    library = os.path.join(args.build, "libbrennik.so")
    for path in (brennik, library):
        if not os.path.exists(path):
            sys.exit("race_stop.py: no %s (build it, or give --build)" % path)
    if args.cpus > 0:
        os.sched_setaffinity(0, set(sorted(os.sched_getaffinity(0))[:args.cpus]))
    lib = load(library)
    counts = [int(n) for n in args.threads.split(",")]
    with tempfile.TemporaryDirectory() as work:
        formula = os.path.join(work, "all-of-three.cnf")
        with open(formula, "w") as f:
            f.write(ALL_OF_THREE)
        print("%d CPUs, limit %g s, median of %d; seconds" %
              (len(os.sched_getaffinity(0)), args.limit, args.repeat))
        print("%8s %10s %10s %10s %10s" % ("threads", "limit", "signal", "library", "delete"))
        for n in counts:
            figures = [
                [program_limit(brennik, formula, n, args.limit) for _ in range(args.repeat)],
                [program_signal(brennik, formula, n) for _ in range(args.repeat)],
                [library_limit(lib, n, args.limit) for _ in range(args.repeat)],
                [library_delete(lib, n) for _ in range(args.repeat)],
            ]
            print("%8d %10.3f %10.3f %10.3f %10.3f" % ((n,) + tuple(statistics.median(f) for f in figures)),
                  flush=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Scale: Brennik on large uniform random formulas, beside yalsat if given.

For each formula, prints flips per CPU second of the whole process (reading
included) of both solvers and their ratio, peak resident memory of both and
their ratio, and the read-and-build time of both (a run that ends at once
after its start: one step for Brennik, an unsatisfied-clause target above
the clause count for yalsat). Runs one solver at a time, each for SECONDS
of wall-clock time, then stops it with SIGTERM, on which both report their
flip counts.

  bench/scale.py [--build DIR] [--peers DIR] [--seconds S] [--work DIR]
                 [--capacity] [--only NAME]...

--build: a build of this project with brennik and brennik-gen (default
build/release). --peers: a folder holding a yalsat binary to run beside
Brennik; without it, only Brennik's own figures. --capacity adds the
2,000,009-variable planted formula of the capacity check: read, searched
until solved or SECONDS * 5, answered; time and memory reported, Brennik only.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

FORMULAS = [
    # name, generator arguments
    ("3-SAT 100k r4.2", ["uniform", "3", "100000", "420000", "1"]),
    ("3-SAT 1M r4.2", ["uniform", "3", "1000000", "4200000", "1"]),
    ("5-SAT 100k r20", ["uniform", "5", "100000", "2000000", "1"]),
    ("5-SAT 100k planted r20", ["planted", "5", "100000", "2000000", "1"]),
    ("7-SAT 30k r85", ["uniform", "7", "30000", "2550000", "1"]),
]
CAPACITY = ("3-SAT 2,000,009 planted", ["planted", "3", "2000009", "9999999", "1"])


def run_for(cmd, seconds, out_path):
    """Runs cmd for at most seconds of wall-clock time, then SIGTERM; returns
    (CPU seconds, peak resident KiB, wall seconds)."""
    with open(out_path, "wb") as out:
        start = time.monotonic()
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT)
        deadline = start + seconds
        # wait4 rather than poll(): the child's own usage comes with its reaping.
        pid, _, usage = os.wait4(proc.pid, os.WNOHANG)
        while pid == 0 and time.monotonic() < deadline:
            time.sleep(0.05)
            pid, _, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid == 0:
            os.kill(proc.pid, signal.SIGTERM)
            _, _, usage = os.wait4(proc.pid, 0)
        proc.returncode = 0  # reaped above
        wall = time.monotonic() - start
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss, wall


def brennik_flips(text):
    m = re.search(r"after (\d+) tries \+ (\d+) steps", text)
    if m:
        return int(m.group(1)) * 2000000000 + int(m.group(2))
    m = re.search(r"c solveSteps = (\d+) tries \+ (\d+) steps", text)
    if m:
        return int(m.group(1)) * 2000000000 + int(m.group(2))
    return None


def yalsat_flips(text):
    m = re.search(r"^c (\d+) flips,", text, re.M)
    return int(m.group(1)) if m else None


def mib(kib):
    return kib / 1024.0


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(root, "build", "release"))
    ap.add_argument("--peers")
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--work")
    ap.add_argument("--capacity", action="store_true")
    ap.add_argument("--only", action="append", default=[], help="run only formulas whose name has this text")
    args = ap.parse_args()

    brennik = os.path.join(args.build, "brennik")
    gen = os.path.join(args.build, "brennik-gen")
    for tool in (brennik, gen):
        if not os.access(tool, os.X_OK):
            sys.exit(f"missing {tool} (build the project first)")

    owned = []
    work = args.work or tempfile.mkdtemp(prefix="brennik-scale.")
    if not args.work:
        owned.append(work)
    try:
        yalsat = None
        if args.peers is not None:
            yalsat = os.path.join(args.peers, "yalsat")
            if not os.access(yalsat, os.X_OK):
                sys.exit(f"--peers {args.peers}: no executable yalsat there")

        formulas = FORMULAS + ([CAPACITY] if args.capacity else [])
        if args.only:
            formulas = [f for f in formulas if any(o in f[0] for o in args.only)]
        print(f"{args.seconds:g} s per run, seed 1; flips per CPU second of the whole process")
        for name, gen_args in formulas:
            path = os.path.join(work, "-".join(gen_args) + ".cnf")
            if not os.path.exists(path):
                with open(path, "wb") as f:
                    subprocess.run([gen] + gen_args, stdout=f, check=True)
            out = os.path.join(work, "out.txt")

            if (name, gen_args) == CAPACITY:
                cpu, rss, wall = run_for([brennik, "-n", "-v", path, "1"], args.seconds * 5, out)
                text = open(out, errors="replace").read()
                status = re.search(r"^s (\S+)", text, re.M)
                read = re.search(r"c readTime = (\S+)", text)
                print(f"{name}: {status.group(1) if status else 'no answer'}, CPU {cpu:.1f} s "
                      f"(reading {read.group(1) if read else '?'} s), peak {mib(rss):.0f} MiB")
                continue

            b_cpu, b_rss, _ = run_for([brennik, "-n", path, "1"], args.seconds, out)
            b_flips = brennik_flips(open(out, errors="replace").read())
            b_read, _, _ = run_for([brennik, "-n", "--tries=1", "--steps=1", path, "1"], 600, out)
            b_rate = b_flips / b_cpu if b_flips and b_cpu > 0 else 0
            if yalsat is None:
                print(f"{name}:")
                print(f"  flips/CPU s   Brennik {b_rate:12,.0f}")
                print(f"  peak memory   Brennik {mib(b_rss):9.0f} MiB")
                print(f"  read + build  Brennik {b_read:9.2f} s")
                sys.stdout.flush()
                continue
            y_cpu, y_rss, _ = run_for([yalsat, "-v", "--witness=0", path, "1"], args.seconds, out)
            y_flips = yalsat_flips(open(out, errors="replace").read())
            y_read, _, _ = run_for([yalsat, "--witness=0", "--target=1000000000", path, "1"], 600, out)

            y_rate = y_flips / y_cpu if y_flips and y_cpu > 0 else 0
            ratio = y_rate / b_rate if b_rate > 0 else float("inf")
            print(f"{name}:")
            print(f"  flips/CPU s   Brennik {b_rate:12,.0f}  yalsat {y_rate:12,.0f}  yalsat/Brennik {ratio:.2f}")
            print(f"  peak memory   Brennik {mib(b_rss):9.0f} MiB  yalsat {mib(y_rss):9.0f} MiB  "
                  f"Brennik/yalsat {b_rss / y_rss:.2f}")
            print(f"  read + build  Brennik {b_read:9.2f} s    yalsat {y_read:9.2f} s    "
                  f"Brennik/yalsat {b_read / y_read if y_read > 0 else 0:.2f}")
            sys.stdout.flush()
    finally:
        for d in owned:
            shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    main()

"""The back end on GNU parallel: this machine, or the logins of --sshlogin
and --slf. Each run is python3 -m brennik_study.measure one ..., which
prints the run's row."""

import csv
import io
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from . import ME
from .errors import Failure, fail, note, printable
from .runs import COLUMNS, NAMES


def describe(runs, name):
    """How a solver was given, for an error about it."""
    for n, kind, command, _, _ in runs:
        if n == name:
            return command if kind == "brennik" else "%s (%s)" % (name, command)
    return name


def worker(remote, package):
    """The command that runs one run: this interpreter here; python3 of the
    login elsewhere, which must see this package at the same path."""
    python = "python3" if remote else sys.executable
    return ["env", "PYTHONPATH=" + package, python, "-m", "brennik_study.measure"]


def run(args, missing, runs, progress, package):
    if not missing:
        return
    if not shutil.which("parallel"):
        fail("needs GNU parallel (Debian package 'parallel')")
    remote = bool(args.sshlogin or args.slf)
    binary = next((c for _, k, c, _, _ in missing if k == "brennik"), None)
    if binary and not remote:
        if os.sep in binary and not os.access(binary, os.X_OK):
            fail("no solver binary at %s" % printable(binary))
        if os.sep not in binary and not shutil.which(binary):
            fail("cannot run the solver %s: no such command" % printable(binary))
    # Every field of a run as a NUL-ended argument: a name may hold any byte
    # but NUL.
    with tempfile.NamedTemporaryFile("wb", prefix=ME, suffix=".jobs") as jobs, runs:
        for r in missing:
            jobs.write(b"".join(os.fsencode(x) + b"\0" for x in r))
        jobs.flush()
        command = ["parallel", "--will-cite", "-0", "-N", "5", "-a", jobs.name]
        if args.jobs:
            command += ["-j", args.jobs]
        elif args.threads:
            # A share of each machine's CPUs, which parallel rounds up; cut
            # short, so that a whole number of runs stays whole.
            share = 10**9 // args.threads
            command += ["-j", "%d.%07d%%" % (share // 10**7, share % 10**7)]
        for login in args.sshlogin:
            command += ["--sshlogin", login]
        if args.slf:
            command += ["--slf", args.slf]
        if remote:
            # Remote runs start in the same folder, so relative paths work.
            command += ["--wd", "."]
        command += ["-q"] + worker(remote, package) + [
            "one", repr(args.time_limit), str(args.memory_limit or 0),
            "{1}", "{2}", "{3}", "{4}", "{5}"]
        racer = subprocess.Popen(command, stdout=subprocess.PIPE)
        interrupted = None
        norun = None

        def stop(signum, frame):
            nonlocal interrupted
            interrupted = signum
            racer.send_signal(signal.SIGINT)
        signal.signal(signal.SIGINT, stop)
        signal.signal(signal.SIGTERM, stop)
        try:
            # A quoted name may span lines, so the stream goes to the CSV reader whole.
            for parsed in csv.reader(io.TextIOWrapper(racer.stdout, newline="", **NAMES)):
                if parsed[:1] == ["#norun"] and norun is None:
                    # Every other run would fail alike.
                    norun = (parsed + ["cannot start it", "brennik"])[1:3]
                    racer.terminate()
                if len(parsed) != len(COLUMNS):
                    continue
                progress.add(runs.add(parsed))
        except Failure:
            # The CSV cannot take the rows: stop making runs.
            racer.terminate()
            racer.wait()
            raise
        racer.wait()
        progress.show(last=True)
        if interrupted:
            note("interrupted; run the same command again to resume")
            signal.signal(interrupted, signal.SIG_DFL)
            os.kill(os.getpid(), interrupted)
        if norun is not None:
            fail("cannot run the solver %s: %s" % (printable(describe(missing, norun[1])), norun[0]))
        if racer.returncode != 0:
            fail("GNU parallel failed (status %d)" % racer.returncode)

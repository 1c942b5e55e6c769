"""The back end on a Slurm job array.

Each submission is a batch folder in OUTPUT/slurm: the list of its runs, its
settings, the task script and logs, the job id once submitted, and one file
of rows per task. Its rows are merged into runs.csv while and after it runs;
a finished batch is removed, and whatever of it has no row is missing again.
"""

import json
import math
import os
import shlex
import shutil
import subprocess
import time

from . import ME
from .errors import fail, note, printable
from .local import describe
from .measure import batch_runs


def batches(directory):
    top = os.path.join(directory, "slurm")
    if not os.path.isdir(top):
        return []
    return [os.path.join(top, n) for n in sorted(os.listdir(top), key=lambda n: (len(n), n))
            if n.isdigit()]


def batch_job(batch):
    try:
        with open(os.path.join(batch, "job")) as f:
            return f.read().strip() or None
    except OSError:
        return None


def batch_settings(batch):
    try:
        with open(os.path.join(batch, "settings.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def need(tool):
    if not shutil.which(tool):
        fail("--slurm needs %s on PATH (Slurm's client commands)" % tool)


def job_active(job):
    """Whether any task of the job is still queued or running."""
    for attempt in range(10):
        got = subprocess.run(["squeue", "-h", "-j", job, "-o", "%T"], capture_output=True,
                             text=True, errors="replace")
        if got.returncode == 0:
            return bool(got.stdout.strip())
        if "Invalid job id" in got.stderr:
            # Ended long enough ago to be forgotten.
            return False
        time.sleep(min(2 ** attempt, 30))
    fail("squeue cannot tell the state of job %s: %s" % (job, got.stderr.strip()))


def parse_rows(data, count):
    """A task's rows file: (index, fields of the row but formula, seed and
    solver) per complete row, and its first #norun line as (index, host,
    why). Rows of versions before the measured column have ten fields,
    before the winner column eleven."""
    rows, norun = [], None
    for line in data.split("\n")[:-1]:
        fields = line.split(",")
        if fields[0] == "#norun":
            if norun is None and len(fields) >= 4 and fields[1].isdigit() and int(fields[1]) < count:
                _, index, host, why = line.split(",", 3)
                norun = (int(index), host, why)
            continue
        if len(fields) not in (10, 11, 12) or not fields[0].isdigit() or int(fields[0]) >= count:
            continue
        rows.append((int(fields[0]), fields[1:7], fields[7:10] + (fields[10:] + ["", ""])[:2]))
    return rows, norun


def merge(batch, runs, progress):
    """Adds the batch's new rows to runs.csv; returns a #norun message if a
    task had one."""
    list_ = batch_runs(batch)
    done = runs.keys()
    norun = None
    folder = os.path.join(batch, "rows")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read().decode("ascii", errors="replace")
        rows, bad = parse_rows(data, len(list_))
        if bad and norun is None:
            index, host, why = bad
            norun = "cannot run the solver %s on %s: %s" % (
                printable(describe([list_[index]], list_[index][0])), host, why)
        for index, measured, where in rows:
            solver_name, _, _, formula, seed = list_[index]
            if (solver_name, formula, seed) in done:
                continue
            done.add((solver_name, formula, seed))
            row = runs.add([formula, seed] + measured + [solver_name] + where)
            if progress:
                progress.add(row)
    return norun


def log_tail(batch):
    # The first task log that says something, for a failure Slurm explains.
    logs = sorted((n for n in os.listdir(batch) if n.startswith("task-") and n.endswith(".log")),
                  key=lambda n: (len(n), n))
    for name in logs:
        with open(os.path.join(batch, name), errors="replace") as f:
            lines = [l.rstrip() for l in f if l.strip()]
        if lines:
            return "%s: %s" % (name, " / ".join(lines[-3:]))
    return None


def finish(batch, runs):
    """Reports what of a finished batch has no row, and removes the batch."""
    list_ = batch_runs(batch)
    done = runs.keys()
    lost = sum((n, f, s) not in done for n, _, _, f, s in list_)
    job = batch_job(batch)
    if lost:
        why = log_tail(batch)
        note("job %s ended with %d of its %d runs not made (a task failed, timed out or "
             "was cancelled; run again to make them)%s" %
             (job, lost, len(list_), ("; " + why) if why else ""))
    shutil.rmtree(batch, ignore_errors=True)
    return lost, len(list_)


def gather(output, runs, progress, wait):
    """Merges every submitted batch; waits for the running ones if asked.

    Returns the number of runs left without a row, and the runs of batches
    still in flight."""
    found = batches(output)
    if not found:
        return 0, set()
    need("squeue")
    lost = 0
    flying = set()
    with runs:
        pending = []
        for batch in found:
            if batch_job(batch) is None:
                # Never submitted.
                shutil.rmtree(batch, ignore_errors=True)
            else:
                pending.append(batch)
        announced = set()
        empty = []
        while pending:
            still = []
            for batch in pending:
                job = batch_job(batch)
                # Asked first, so that a job found ended has all its rows written.
                active = job_active(job)
                norun = merge(batch, runs, progress)
                if norun is not None:
                    # Every other task would fail alike.
                    if shutil.which("scancel"):
                        subprocess.run(["scancel", job], capture_output=True)
                    shutil.rmtree(batch, ignore_errors=True)
                    fail(norun)
                if active:
                    still.append(batch)
                    continue
                got, total = finish(batch, runs)
                lost += got
                if got == total:
                    empty.append(job)
            pending = still
            if pending and not wait:
                for batch in pending:
                    flying |= {(n, f, s) for n, _, _, f, s in batch_runs(batch)}
                    note("job %s is still running; --collect gathers it" % batch_job(batch))
                break
            if pending:
                for batch in pending:
                    if batch not in announced:
                        announced.add(batch)
                        note("waiting for job %s (Ctrl-C leaves it running; --collect "
                             "gathers it later, scancel %s stops it)" %
                             (batch_job(batch), batch_job(batch)))
                time.sleep(1)
    if progress and announced:
        progress.show(last=True)
    if empty:
        fail("job array %s made none of its runs; see the line above" % ", ".join(empty))
    return lost, flying


TASK = """#!/bin/sh
# One task of the array: its slice of the batch's runs.
PYTHONPATH=%s${PYTHONPATH:+:$PYTHONPATH} exec python3 -m brennik_study.measure task "$@"
"""


def submit(args, missing, package):
    need("sbatch")
    top = os.path.join(args.output, "slurm")
    os.makedirs(top, exist_ok=True)
    number = max([int(os.path.basename(b)) for b in batches(args.output)] + [0]) + 1
    batch = os.path.abspath(os.path.join(top, str(number)))
    os.mkdir(batch)
    os.mkdir(os.path.join(batch, "rows"))
    per = args.runs_per_task or -(-len(missing) // 1000)
    tasks = -(-len(missing) // per)
    with open(os.path.join(batch, "runs"), "wb") as f:
        for r in missing:
            f.write(b"".join(os.fsencode(x) + b"\0" for x in r))
    with open(os.path.join(batch, "settings.json"), "w") as f:
        json.dump({"limit": args.time_limit, "memory": args.memory_limit or 0,
                   "per_task": per}, f)
    script = os.path.join(batch, "task.sh")
    with open(script, "w") as f:
        f.write(TASK % shlex.quote(package))
    os.chmod(script, 0o755)
    minutes = math.ceil((per * (args.time_limit + 10) + 60) / 60)
    command = ["sbatch", "--parsable", "--job-name=" + ME,
               "--array=0-%d%s" % (tasks - 1, "%%%d" % args.array_limit if args.array_limit else ""),
               "--time=%d" % minutes, "--ntasks=1", "--cpus-per-task=%d" % (args.threads or 1),
               "--chdir=" + os.getcwd(), "--output=" + os.path.join(batch, "task-%a.log")]
    if args.memory_limit:
        # The wrapper's interpreter besides the run.
        command.append("--mem=%dM" % (args.memory_limit + 100))
    if args.partition:
        command.append("--partition=" + args.partition)
    command += args.sbatch_arg + [script, batch]
    got = subprocess.run(command, capture_output=True, text=True, errors="replace")
    job = got.stdout.strip().split(";")[0]
    if got.returncode != 0 or not job.isdigit():
        shutil.rmtree(batch, ignore_errors=True)
        said = " / ".join(l.strip() for l in (got.stderr + got.stdout).splitlines() if l.strip())
        fail("sbatch refused the job array: %s" % (said or "status %d" % got.returncode))
    with open(os.path.join(batch, "job"), "w") as f:
        f.write(job + "\n")
    note("submitted job array %s: %d task%s of up to %d run%s, %d min each" %
         (job, tasks, "s" * (tasks != 1), per, "s" * (per != 1), minutes))
    return job

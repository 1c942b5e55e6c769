"""One run, measured by the machine that makes it.

    python3 -m brennik_study.measure one LIMIT MEMORY NAME KIND COMMAND FORMULA SEED
        one run for GNU parallel: its CSV row on standard output
    python3 -m brennik_study.measure task BATCH
        the slice of a batch's runs that is this Slurm array task's

The solver is started by a short-lived shell and handed to this process when
that shell ends (a child subreaper): its peak memory is then its own and not
that of a forked copy of this interpreter, which the kernel would count until
exec. It waits, forked but not yet started, until the shell is gone and this
process is its parent, so that no one else can reap it however short it is.
It runs in a temporary folder of its own, for stray files, in a process group
of its own, so that stopping it stops what it started, and its output is
read as it comes, keeping only what the status needs.

Where the machine delegates a cgroup v2 (see cgroup), the run gets one of its
own: CPU time, peak memory, the memory limit and the final kill are the
cgroup's. Elsewhere (wait4): CPU time and peak memory are those of the solver
and whatever it waited for, the memory limit is watched by polling resident
memory and checked after the fact on the peak. The row's last column says
which measured it. Wall time is around the run either way.

The limit is on CPU time, so that a loaded machine does not cut runs short:
brennik stops itself there (-t) and says so; any solver gets SIGTERM, then
SIGKILL, a second past the limit (and RLIMIT_CPU backs that up); a run that
waits instead of computing is stopped at twice the limit plus ten seconds of
wall time. A run of brennik in T threads has the limit per thread: T times
it for the process.

A run stopped from outside (parallel stopping, Ctrl-C, scancel) writes no row,
so a resumed experiment makes it again; so does a solver that cannot be
started, which writes a #norun line instead. Names go out as the bytes they
are on disk, whatever the locale.
"""

import csv
import json
import math
import os
import resource
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from . import cgroup
from .outcome import Output, status
from .plan import fill, threads_of

HOST = socket.gethostname()
TICK = os.sysconf("SC_CLK_TCK")
# $1 is the file for the solver's pid; the solver waits for a line on the
# shell's standard input before it starts (the shell's fd 3: an
# asynchronous list's own standard input is /dev/null).
LAUNCH = ('f=$1; shift; exec 3<&0; ( read -r go <&3 || exit 1; exec 3<&-; exec "$@" </dev/null ) & '
          'echo $! >"$f"')
# Read at most this much output in one go, so that the limits are still
# looked at while a solver prints without pause.
CHUNK, CHUNKS = 1 << 16, 64
LOOK = 0.05

_reaper = None
running = None


def subreaper():
    """Makes this process the reaper of its orphaned descendants (not
    inherited by a fork, so asked again in each process)."""
    global _reaper
    if _reaper == os.getpid():
        return True
    try:
        import ctypes
        ok = ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0) == 0
    except Exception:
        ok = False
    if ok:
        _reaper = os.getpid()
    return ok


def rss_of(pid):
    # Of the process and all it started: a solver may be a script.
    total = 0
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    total = int(line.split()[1])
        for t in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, t)) as f:
                total += sum(rss_of(int(c)) for c in f.read().split())
    except (OSError, ValueError, IndexError):
        pass
    return total


def cpu_of(pid):
    """CPU seconds of the process, what it waited for, and what it runs
    still (a script's spinning child has not been waited for yet)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total = sum(int(x) for x in fields[11:15]) / TICK
        for t in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, t)) as f:
                total += sum(cpu_of(int(c)) or 0 for c in f.read().split())
        return total
    except (OSError, ValueError, IndexError):
        return None


def kill_group(group, signum):
    try:
        os.killpg(group, signum)
    except OSError:
        pass


def end(pid, group, cg):
    kill_group(group, signal.SIGTERM)
    deadline = time.monotonic() + 2
    while time.monotonic() < deadline:
        got, code, use = os.wait4(pid, os.WNOHANG)
        if got:
            return code, use
        time.sleep(0.01)
    if cg is not None:
        cg.kill()
    kill_group(group, signal.SIGKILL)
    return os.wait4(pid, 0)[1:]


def stop(signum, frame):
    if running is not None:
        end(*running)
    sys.exit(128 + signum)


def start(argv, cwd, limits, out):
    """Starts argv with its standard output on out. Returns its pid, its
    process group and a pipe to write a line to for it to go on (None when
    it is already under way)."""
    if subreaper():
        where = os.path.join(os.path.dirname(cwd), "pid")
        go_r, go_w = os.pipe()
        try:
            sh = subprocess.Popen(["/bin/sh", "-c", LAUNCH, "launch", where] + argv, cwd=cwd,
                                  stdin=go_r, stdout=out, preexec_fn=limits, start_new_session=True)
        except BaseException:
            os.close(go_w)
            raise
        finally:
            os.close(go_r)
        sh.wait()
        try:
            with open(where) as f:
                said = f.read()
        except OSError:
            said = ""
        if not said.strip().isdigit():
            os.close(go_w)
            kill_group(sh.pid, signal.SIGKILL)
            raise OSError("the shell that starts the solver failed (status %d)" % sh.returncode)
        return int(said), sh.pid, go_w
    p = subprocess.Popen(argv, cwd=cwd, stdout=out, stdin=subprocess.DEVNULL,
                         preexec_fn=limits, start_new_session=True)
    return p.pid, p.pid, None


def drain(fd, output):
    """Feeds what is there to read; False at the end of the output."""
    for _ in range(CHUNKS):
        try:
            data = os.read(fd, CHUNK)
        except BlockingIOError:
            return True
        if not data:
            return False
        output.feed(data)
    return True


def argv_of(kind, command, path, seed, limit, threads=None):
    if kind == "brennik":
        return [command] + (["--threads=%d" % threads] if threads else []) + [
            "-t", "%.3f" % max(limit, 0.001), "-n", "--", path, seed]
    return ["/bin/sh", "-c", fill(command, path, seed, limit)]


def cannot_start(kind, command):
    if kind == "brennik" and shutil.which(command) is None:
        if os.sep not in command:
            return "no such command"
        return os.strerror(2 if not os.path.exists(command) else 13)
    return None


def cpu_backstop(given):
    """RLIMIT_CPU for the solver, set in the child: a little past the limit,
    should neither brennik's -t nor the looks below stop it."""
    cap = min(math.ceil(given) + 2, 2**62)

    def limits():
        resource.setrlimit(resource.RLIMIT_CPU, (cap, cap + 1))
    return limits


class Run:
    """One solver process, from its launch to its last byte of output, and
    what is released after it whatever happens: its folder, its pipe, its
    pidfd, its cgroup, and the process itself if it was never reaped."""

    def __init__(self, cg):
        self.cg = cg
        self.output = Output()
        self.home = tempfile.mkdtemp(prefix="brennik-run.")
        self.cwd = os.path.join(self.home, "cwd")
        os.mkdir(self.cwd)
        self.out_r, self.out_w = os.pipe()
        self.watch = self.pid = self.group = None
        self.reaped = False
        self.reading = True

    def launch(self, argv, limits, memory):
        global running
        try:
            self.pid, self.group, go = start(argv, self.cwd, limits, self.out_w)
        finally:
            os.close(self.out_w)
        running = (self.pid, self.group, self.cg)
        if self.cg is not None:
            try:
                self.cg.add(self.pid)
                if memory:
                    self.cg.limit(memory)
            except OSError:
                self.cg.remove()
                self.cg = None
                running = (self.pid, self.group, None)
        if go is not None:
            os.write(go, b"go\n")
            os.close(go)
        os.set_blocking(self.out_r, False)
        try:
            self.watch = os.pidfd_open(self.pid)
        except (AttributeError, OSError):
            pass

    def wait(self, begin, limit, given, memory):
        """Reads the output until the solver ends or a limit ends it. Returns
        its wait status and usage, whether the time or the memory limit
        stopped it, and the most CPU time seen at a look."""
        stopped, memout, looked, seen = False, False, 0.0, 0.0
        while True:
            got, code, use = os.wait4(self.pid, os.WNOHANG)
            if got:
                break
            # Woken by output or by the end of the solver, so the wall time
            # is the run's.
            ready = select.select(([self.out_r] if self.reading else []) +
                                  ([self.watch] if self.watch else []),
                                  [], [], LOOK if self.watch else 0.01)[0]
            if self.out_r in ready:
                self.reading = drain(self.out_r, self.output)
            now = time.monotonic()
            if now - looked < LOOK:
                continue
            looked, spent = now, now - begin
            cpu = self.cg.cpu() if self.cg is not None else cpu_of(self.pid)
            seen = max(seen, cpu or 0)
            if (cpu is None and spent > limit + 1) or (cpu is not None and cpu > given + 1) \
                    or spent > 2 * limit + 10:
                code, use = end(*running)
                stopped = True
                break
            if memory and self.cg is None and rss_of(self.pid) > memory << 10:
                code, use = end(*running)
                memout = True
                break
        return code, use, stopped, memout, seen

    def collect(self, use, seen, memout):
        """After the solver is reaped: its CPU time, peak memory and whether
        memory ran out; ends what it left behind and reads the rest of its
        output."""
        global running
        self.reaped = True
        running = None
        if self.cg is not None:
            cpu, peak = self.cg.cpu(), self.cg.peak_kib()
            memout = memout or self.cg.oom_killed()
            self.cg.kill()
        else:
            # A child killed with the solver was never waited for: its
            # CPU time is known only from the last look.
            cpu, peak = max(use.ru_utime + use.ru_stime, seen), use.ru_maxrss
        # Whatever the solver left behind goes with it.
        kill_group(self.group, signal.SIGKILL)
        try:
            while os.waitpid(-1, os.WNOHANG)[0]:
                pass
        except ChildProcessError:
            pass
        # The rest of its output; something that escaped may hold the pipe.
        deadline = time.monotonic() + 1
        while self.reading and time.monotonic() < deadline:
            if select.select([self.out_r], [], [], max(deadline - time.monotonic(), 0))[0]:
                self.reading = drain(self.out_r, self.output)
        self.output.close()
        return cpu, peak, memout

    def release(self):
        global running
        if self.pid is not None and not self.reaped:
            running = None
            if self.cg is not None:
                self.cg.kill()
            kill_group(self.group, signal.SIGKILL)
            try:
                os.waitpid(self.pid, 0)
            except ChildProcessError:
                pass
        for fd in (self.out_r, self.watch):
            if fd is not None:
                os.close(fd)
        if self.cg is not None:
            self.cg.remove()
        shutil.rmtree(self.home, ignore_errors=True)


def measure(kind, command, formula, seed, limit, memory, method=None, threads=None):
    """The row's status, tries, steps, cpu, wall, peak memory (KiB), the
    method that measured them and the winning seed of a run in threads
    (threads set, even to 1); or a reason why the solver cannot be started.
    method "wait4" forbids the cgroup."""
    why = cannot_start(kind, command)
    if why:
        return why
    if kind == "brennik" and os.sep in command:
        command = os.path.abspath(command)
    argv = argv_of(kind, command, os.path.abspath(formula), seed, limit, threads)
    # Of the whole process: every thread's CPU time.
    given = limit * (threads or 1)
    limits = cpu_backstop(given)
    run = Run(cgroup.make() if method != "wait4" else None)
    try:
        # From before the launch, as the CPU time counts the fork.
        begin = time.monotonic()
        run.launch(argv, limits, memory)
        code, use, stopped, memout, seen = run.wait(begin, limit, given, memory)
        wall = time.monotonic() - begin
        cpu, peak, memout = run.collect(use, seen, memout)
    finally:
        run.release()
    output = run.output
    got = status(kind, os.waitstatus_to_exitcode(code), output, cpu, given,
                 stopped=stopped, memout=memout, peak_kib=peak, memory_mib=memory)
    if isinstance(got, str):
        return got
    if threads and got[0] == "SAT" and not output.seed:
        return "a run in threads found a model but named no winning seed"
    winner = output.seed if threads and got[0] == "SAT" else ""
    return list(got) + ["%.6f" % cpu, "%.6f" % wall, str(peak),
                        "wait4" if run.cg is None else "cgroup", winner]


def threaded(name, kind):
    """The threads of a brennik run so named, None for a run without them."""
    return threads_of(name) if kind == "brennik" and name != "brennik" else None


def one(limit, memory, name, kind, command, formula, seed):
    sys.stdout.reconfigure(encoding=sys.getfilesystemencoding(),
                           errors=sys.getfilesystemencodeerrors(), newline="")
    got = measure(kind, command, formula, seed, limit, memory, threads=threaded(name, kind))
    out = csv.writer(sys.stdout, lineterminator="\n",
                     quoting=csv.QUOTE_ALL if "\r" in formula else csv.QUOTE_MINIMAL)
    if isinstance(got, str):
        out.writerow(["#norun", got, name])
        sys.exit(127)
    # Only a quoted field may hold a carriage return.
    out.writerow([formula, seed] + got[:6] + [name, HOST, "", "", got[6], got[7]])


def batch_runs(batch):
    with open(os.path.join(batch, "runs"), "rb") as f:
        fields = [os.fsdecode(x) for x in f.read().split(b"\0")[:-1]]
    return [tuple(fields[i:i + 5]) for i in range(0, len(fields), 5)]


def task(batch):
    # Rows name the run by its place in the batch's list, so a line is
    # plain ASCII and one cut short by a crash is told by its missing end.
    with open(os.path.join(batch, "settings.json")) as f:
        settings = json.load(f)
    runs = batch_runs(batch)
    index = int(os.environ["SLURM_ARRAY_TASK_ID"])
    job = os.environ.get("SLURM_ARRAY_JOB_ID", "")
    per = settings["per_task"]
    path = os.path.join(batch, "rows", str(index))
    done = set()
    if os.path.exists(path):
        # A requeued task makes only what it has not made yet.
        with open(path) as f:
            done = {l.split(",", 1)[0] for l in f if l.endswith("\n")}
    fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    for i in range(index * per, min((index + 1) * per, len(runs))):
        if str(i) in done:
            continue
        name, kind, command, formula, seed = runs[i]
        got = measure(kind, command, formula, seed, settings["limit"], settings["memory"],
                      threads=threaded(name, kind))
        if isinstance(got, str):
            os.write(fd, ("#norun,%d,%s,%s\n" % (i, HOST, got.replace("\n", " "))).encode())
            os.fsync(fd)
            sys.exit(3)
        os.write(fd, (",".join([str(i)] + got[:6] + [HOST, job, str(index)] + got[6:8]) + "\n").encode())
        os.fsync(fd)


def main(argv):
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if argv[:1] == ["one"] and len(argv) == 8:
        one(float(argv[1]), int(argv[2]), *argv[3:8])
    elif argv[:1] == ["task"] and len(argv) == 2:
        task(argv[1])
    else:
        sys.exit("usage: python3 -m brennik_study.measure one LIMIT MEMORY NAME KIND COMMAND "
                 "FORMULA SEED | task BATCH")


if __name__ == "__main__":
    main(sys.argv[1:])

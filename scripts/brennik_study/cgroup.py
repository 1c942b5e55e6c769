"""A run in a cgroup v2 of its own, where the machine delegates one: CPU
time from cpu.stat, peak memory from memory.peak, the memory limit by
memory.max, and the end of everything the run started by cgroup.kill, with
no polling gap and no escape by a double fork.

The run's cgroup is made in $BRENNIK_CGROUP if set (the memory controller is
switched on there if need be); else beside the runner, in its own cgroup or
in that one's parent (a Slurm step puts its task in .../user/task_0, with
.../user delegated), where the memory controller is on already. Nothing is
ever made in, or switched on in, a systemd slice, which no one delegates. A
place serves when a cgroup made there has every file this needs; else the
run is measured by wait4 (measure's fallback).
"""

import os
import socket
import time

NEEDED = ("cgroup.procs", "cgroup.kill", "cgroup.events", "cpu.stat",
          "memory.peak", "memory.max", "memory.events")


def own_path(root="/"):
    """The cgroup v2 folder of this process, or None."""
    try:
        with open(os.path.join(root, "proc/self/cgroup")) as f:
            path = next((l.rstrip("\n")[3:] for l in f if l.startswith("0::")), None)
        with open(os.path.join(root, "proc/self/mountinfo")) as f:
            mounts = [l.split() for l in f]
    except OSError:
        return None
    if path is None:
        return None
    for fields in mounts:
        # Fields after the " - " separator: type, source, options.
        try:
            kind = fields[fields.index("-") + 1]
        except (ValueError, IndexError):
            continue
        if kind != "cgroup2":
            continue
        base, point = fields[3], fields[4]
        if path == base or path.startswith(base.rstrip("/") + "/"):
            return os.path.normpath(os.path.join(point, os.path.relpath(path, base)))
    return None


def _controllers(folder, name):
    try:
        with open(os.path.join(folder, name)) as f:
            return f.read().split()
    except OSError:
        return []


def usable(place, switch=False):
    """Whether run cgroups made in place get the memory controller; switch
    it on if asked."""
    if "memory" in _controllers(place, "cgroup.subtree_control"):
        return True
    if not switch or "memory" not in _controllers(place, "cgroup.controllers"):
        return False
    try:
        # Refused while place holds processes of its own.
        with open(os.path.join(place, "cgroup.subtree_control"), "w") as f:
            f.write("+memory")
    except OSError:
        return False
    return "memory" in _controllers(place, "cgroup.subtree_control")


def places():
    """Where to make the run's cgroup, each with whether the controller may
    be switched on there."""
    if os.environ.get("BRENNIK_CGROUP"):
        return [(os.environ["BRENNIK_CGROUP"], True)]
    own = own_path()
    if own is None:
        return []
    return [(p, False) for p in (own, os.path.dirname(own)) if not p.endswith(".slice")]


class Run:
    """The cgroup of one run."""

    def __init__(self, path):
        self.path = path

    def _read(self, name):
        with open(os.path.join(self.path, name)) as f:
            return f.read()

    def _write(self, name, text):
        with open(os.path.join(self.path, name), "w") as f:
            f.write(text)

    def _keys(self, name):
        return {k: int(v) for k, v in (l.split() for l in self._read(name).splitlines() if l)}

    def add(self, pid):
        self._write("cgroup.procs", str(pid))

    def limit(self, mib):
        self._write("memory.max", str(mib << 20))
        try:
            # Swap would let the run past the limit unseen.
            self._write("memory.swap.max", "0")
        except OSError:
            pass

    def cpu(self):
        """CPU seconds of everything in the cgroup, ended or not."""
        stat = self._keys("cpu.stat")
        return (stat["user_usec"] + stat["system_usec"]) / 1e6

    def peak_kib(self):
        return int(self._read("memory.peak")) >> 10

    def oom_killed(self):
        return self._keys("memory.events").get("oom_kill", 0) > 0

    def populated(self):
        return self._keys("cgroup.events").get("populated", 0) == 1

    def kill(self):
        try:
            self._write("cgroup.kill", "1")
        except OSError:
            pass

    def remove(self):
        self.kill()
        deadline = time.monotonic() + 5
        while True:
            try:
                os.rmdir(self.path)
                return
            except FileNotFoundError:
                return
            except OSError:
                # Busy until the killed processes are gone.
                if time.monotonic() > deadline:
                    return
                time.sleep(0.01)


_serial = 0


def make():
    """A cgroup for the next run, or None where none can be had."""
    global _serial
    for place, switch in places():
        if not os.path.isdir(place) or not usable(place, switch):
            continue
        _serial += 1
        path = os.path.join(place, "brennik-run.%s.%d.%d" % (socket.gethostname(), os.getpid(), _serial))
        try:
            os.mkdir(path)
        except OSError:
            continue
        if all(os.path.exists(os.path.join(path, n)) for n in NEEDED):
            return Run(path)
        try:
            os.rmdir(path)
        except OSError:
            pass
    return None

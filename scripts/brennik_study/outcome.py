"""A run's status from what the solver printed and how it ended.

Pure: no process, no file. The solver's output is fed here as it comes and
only what the status needs is kept, so that a solver printing gigabytes
costs no memory.
"""

import re

STATUSES = ("SAT", "UNSAT", "UNKNOWN", "TIMEOUT", "MEMOUT", "ERROR")
# The field's convention for a solver's exit status (SAT Competition).
EXIT_SAT, EXIT_UNSAT = 10, 20
# Of a line without its end yet, this much is kept: no line read is longer.
KEPT = 200
WANTED = re.compile(rb"^(?:s |c solveSteps = |c time limit of |c seed -?\d)[^\n]*", re.M)
STEPS = re.compile(r"c solveSteps = (\d+) tries \+ (\d+) steps")
SEED = re.compile(r"c seed (-?\d+)(?: |$)")


class Output:
    """What the status needs of a solver's output: its s lines, brennik's
    step count, brennik's time-limit line, the winning seed that brennik in
    threads names before its status line, and whether it printed at all."""

    def __init__(self):
        self.printed = False
        self.answers = []
        self.steps = None
        self.time_limit = False
        self.seed = None
        # The unfinished last line, its start only: no line read is long.
        self._line = b""

    def feed(self, data):
        if not data:
            return
        self.printed = True
        cut = data.rfind(b"\n")
        if cut < 0:
            self._line = (self._line + data[:KEPT])[:KEPT]
            return
        self._scan(self._line + data[:cut + 1])
        self._line = data[cut + 1:cut + 1 + KEPT]

    def close(self):
        if self._line:
            self._scan(self._line)
            self._line = b""

    def _scan(self, text):
        for m in WANTED.finditer(text):
            line = m.group().rstrip(b"\r").decode(errors="replace")
            if line.startswith("s "):
                if line not in self.answers and len(self.answers) < 16:
                    self.answers.append(line)
            elif line.startswith("c seed "):
                got = SEED.match(line)
                if got and not self.answers:
                    self.seed = got.group(1)
            elif line.startswith("c solveSteps = "):
                got = STEPS.match(line)
                if got:
                    self.steps = got.groups()
            else:
                self.time_limit = True


def status(kind, code, output, cpu, limit, stopped=False, memout=False,
           peak_kib=0, memory_mib=0):
    """The row's status, tries and steps; or a reason why the solver could
    not be started at all (a str).

    kind is "brennik" or "command"; code the exit code (negative: the
    signal that ended it); cpu its CPU seconds; stopped whether the runner
    stopped it at the time limit; memout whether it was found over the
    memory limit while it ran; peak_kib its peak memory, checked against
    memory_mib after the fact (a run may grow and end between two looks).
    """
    if kind != "brennik" and code in (126, 127) and not output.printed:
        return "exit status %d, nothing printed" % code
    tries = steps = ""
    over = stopped or cpu >= limit
    if code < 0 or (kind == "brennik" and code != 0):
        answer = "TIMEOUT" if over and code < 0 else "ERROR"
    elif "s SATISFIABLE" in output.answers:
        answer = "SAT"
        if kind == "brennik" and output.steps:
            tries, steps = output.steps
    elif "s UNSATISFIABLE" in output.answers:
        answer = "UNSAT"
    elif output.answers:
        answer = "TIMEOUT" if over or output.time_limit else "UNKNOWN"
    elif kind != "brennik" and code == EXIT_SAT:
        answer = "SAT"
    elif kind != "brennik" and code == EXIT_UNSAT:
        answer = "UNSAT"
    else:
        answer = "TIMEOUT" if over else "ERROR"
    if stopped:
        answer = "TIMEOUT"
    if memout or (memory_mib and peak_kib > memory_mib << 10):
        answer = "MEMOUT"
    return answer, tries, steps

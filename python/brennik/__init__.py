"""Brennik, a SAT solver by stochastic local search with clause weights.

    from brennik import Solver
    with Solver(bootstrap_with=[[1, -2], [2, 3]]) as s:
        s.add_clause([-1, 3])
        s.solve(seed=1, time_limit=5.0)   # True, False (empty clause) or None (unknown)
        s.get_model()                     # [1, -2, 3]

Each solve is a fresh run of the brennik program on the clauses as they
stand: with the same clauses and seed it finds the same model after the
same steps. The formula is built once: a later solve of the same clauses
builds nothing again, and one after clauses were added builds it anew.
Every Solver holds its formula and search alone: any number may live at
once, and Solvers in different threads solve at the same time (each solve
runs without the interpreter's lock). solve(threads=N) races N seeds in N
threads over the one formula.

A solve runs in a thread of its own without the interpreter's lock; Ctrl-C
(or any signal handler that raises) stops the search before the exception
goes on, and the solver can solve again. Deleting a solver while another
thread solves with it stops that solve first and waits for it; other calls
from other threads wait until the solve has returned (interrupt() does
not).

What the reader lets pass but a careful user wants to know of (a problem
line read leniently, text after the announced clauses) comes as a
FormulaWarning.
"""

import array
import collections
import ctypes
import importlib.machinery
import operator
import os
import math
import signal
import threading
import warnings

__all__ = ["Solver", "solve_file", "Outcome", "CapacityError", "FormulaWarning"]

_UNKNOWN, _SATISFIABLE, _UNSATISFIABLE = 0, 10, 20
_INPUT, _CAPACITY, _MEMORY, _USAGE, _INTERNAL = -1, -2, -3, -4, -5


class CapacityError(ValueError):
    """The formula has more variables or clauses than the solver holds."""


class FormulaWarning(UserWarning):
    """A file was read, but not quite as written: the message names the file
    and line."""


def _load():
    here = os.path.dirname(os.path.abspath(__file__))
    for suffix in importlib.machinery.EXTENSION_SUFFIXES:
        path = os.path.join(here, "_libbrennik" + suffix)
        if os.path.exists(path):
            return ctypes.CDLL(path)
    raise ImportError("brennik: the solver library is missing from the package; install it with pip")


_lib = _load()
_handle = ctypes.c_void_p
_int32_p = ctypes.POINTER(ctypes.c_int32)
for _name, _result, _args in [
    ("brennik_version", ctypes.c_char_p, []),
    ("brennik_constant", ctypes.c_int64, [ctypes.c_char_p]),
    ("brennik_new", _handle, []),
    ("brennik_delete", None, [_handle]),
    ("brennik_error_message", ctypes.c_char_p, [_handle]),
    ("brennik_warning_message", ctypes.c_char_p, [_handle]),
    ("brennik_open_errno", ctypes.c_int, [_handle]),
    ("brennik_set_threads", ctypes.c_int, [_handle, ctypes.c_int32]),
    ("brennik_add_clauses", ctypes.c_int, [_handle, _int32_p, ctypes.c_size_t]),
    ("brennik_read_file", ctypes.c_int, [_handle, ctypes.c_char_p]),
    ("brennik_assume", ctypes.c_int, [_handle, ctypes.c_int32]),
    ("brennik_set_seed", ctypes.c_int, [_handle, ctypes.c_int32]),
    ("brennik_set_tries", ctypes.c_int, [_handle, ctypes.c_int64]),
    ("brennik_set_steps", ctypes.c_int, [_handle, ctypes.c_int64]),
    ("brennik_set_time_limit", ctypes.c_int, [_handle, ctypes.c_double]),
    ("brennik_interrupt", None, [_handle]),
    ("brennik_set_phases", ctypes.c_int, [_handle, _int32_p, ctypes.c_size_t]),
    ("brennik_solve", ctypes.c_int, [_handle]),
    ("brennik_num_vars", ctypes.c_int32, [_handle]),
    ("brennik_num_clauses", ctypes.c_int64, [_handle]),
    ("brennik_model", ctypes.c_int32, [_handle, _int32_p, ctypes.c_int32]),
    ("brennik_best_unsat", ctypes.c_int64, [_handle]),
    ("brennik_best", ctypes.c_int32, [_handle, _int32_p, ctypes.c_int32]),
    ("brennik_tries", ctypes.c_int64, [_handle]),
    ("brennik_steps", ctypes.c_int64, [_handle]),
    ("brennik_flips", ctypes.c_int64, [_handle]),
    ("brennik_cpu_time", ctypes.c_double, [_handle]),
]:
    _function = getattr(_lib, _name)
    _function.restype = _result
    _function.argtypes = _args

__version__ = _lib.brennik_version().decode().split()[-1]

# The program's defaults and limits, as the library has them.
_DEFAULT_SEED, _DEFAULT_TRIES, _DEFAULT_STEPS, _DEFAULT_THREADS, _MAX_THREADS = (
    _lib.brennik_constant(name) for name in (b"DEFAULT_SEED", b"DEFAULT_TRIES", b"DEFAULT_STEPS",
                                             b"DEFAULT_THREADS", b"MAX_THREADS"))

_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1

# The signals a thread may block; the faults stay with whoever causes them.
_ASYNC_SIGNALS = signal.valid_signals() - {
    signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT, signal.SIGTRAP, signal.SIGSYS
}

Outcome = collections.namedtuple("Outcome", "result model best stats")
Outcome.__doc__ = """What solve_file found: result (True, False or None), model (a list of
literals, or None), best ((literals, unsatisfied clauses), or None) and
stats (as Solver.accum_stats())."""


def _literal(value):
    lit = operator.index(value)
    if lit == 0 or not _INT32_MIN < lit <= _INT32_MAX:
        raise ValueError(f"{value!r} is not a literal (a non-zero 32-bit integer other than -2**31)")
    return lit


def _integer(value, low, high, what):
    number = operator.index(value)
    if not low <= number <= high:
        raise ValueError(f"{what} {value!r} is outside {low} to {high}")
    return number


def _buffer(numbers):
    """A ctypes view of an array('i') and its length."""
    if len(numbers) == 0:
        return None, 0
    address, length = numbers.buffer_info()
    return ctypes.cast(address, _int32_p), length


def _path(path):
    """path as bytes for the C side, refused as open refuses it when it holds
    a null byte (the C side would read only what comes before)."""
    path = os.fspath(path)
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError("embedded null byte")
    return path, encoded


def _stop(handle, done):
    """Interrupts the solve until the worker says it returned. Thread.is_alive()
    cannot tell: after a join interrupted by an exception, Python 3.11 calls a
    running thread dead. Exceptions while it waits (another Ctrl-C) wait too:
    the solve must end first."""
    while not done.is_set():
        try:
            _lib.brennik_interrupt(handle)
            done.wait(0.01)
        except BaseException:
            pass


def _raise(code, message, path=None, open_errno=0):
    if open_errno != 0:
        raise OSError(open_errno, os.strerror(open_errno), path)
    if message.startswith("error: "):
        message = message[len("error: "):]
    if code == _INPUT:
        raise ValueError(message)
    if code == _CAPACITY:
        raise CapacityError(message)
    if code == _MEMORY:
        raise MemoryError(message)
    if code == _USAGE:
        raise ValueError(message)
    raise RuntimeError(message)


class Solver:
    """A formula and the runs of the search on it.

    bootstrap_with: clauses to start with (as append_formula takes them).
    """

    def __init__(self, bootstrap_with=None):
        # Held by every call on the handle (a solve throughout), so that no
        # thread frees the solver while another uses it.
        self._lock = threading.RLock()
        handle = _lib.brennik_new()
        if not handle:
            message = _lib.brennik_error_message(None).decode()
            if message == "out of memory":
                raise MemoryError(message)
            raise RuntimeError(message)
        self._handle = handle
        self._result = None
        if bootstrap_with is not None:
            self.append_formula(bootstrap_with)

    def delete(self):
        """Frees the solver; another may be made then. A solve in another
        thread is stopped first (it answers None), and delete waits for it.
        After it every call but delete() and interrupt() raises ValueError,
        as a closed file does."""
        handle = getattr(self, "_handle", None)
        if not handle:
            return
        while not self._lock.acquire(timeout=0.01):
            _lib.brennik_interrupt(handle)
        try:
            if self._handle:
                _lib.brennik_delete(self._handle)
                self._handle = None
                self._result = None
        finally:
            self._lock.release()

    def __del__(self):
        if getattr(self, "_lock", None) is not None:
            self.delete()

    def __enter__(self):
        self._live()
        return self

    def __exit__(self, *exc):
        self.delete()

    def _live(self):
        # Checked before the arguments, so that a deleted solver says so
        # whatever it is given, and again under the lock against a delete()
        # from another thread.
        if not self._handle:
            raise ValueError("the solver was deleted")
        return self._handle

    def _check(self, code, path=None):
        if code < 0:
            message = _lib.brennik_error_message(self._handle).decode(errors="replace")
            _raise(code, message, path, _lib.brennik_open_errno(self._handle) if path is not None else 0)
        return code

    def add_clause(self, clause):
        """Adds one clause, an iterable of non-zero integers."""
        self.append_formula([clause])

    def append_formula(self, formula):
        """Adds clauses: an iterable of iterables of non-zero integers, or an
        object with a clauses attribute (a PySAT CNF, say). Nothing is added
        if one of them is not a literal."""
        self._live()
        clauses = getattr(formula, "clauses", formula)
        numbers = array.array("i")
        for clause in clauses:
            numbers.extend(_literal(lit) for lit in clause)
            numbers.append(0)
        with self._lock:
            self._check(_lib.brennik_add_clauses(self._live(), *_buffer(numbers)))

    def read_file(self, path):
        """Adds the clauses of a DIMACS file (plain or compressed), read as the
        program reads it. ValueError names the file and line of a malformed one;
        what the reading let pass comes as a FormulaWarning."""
        self._live()
        path, encoded = _path(path)
        with self._lock:
            self._check(_lib.brennik_read_file(self._live(), encoded), path)
            warning = _lib.brennik_warning_message(self._handle).decode(errors="replace")
        if warning:
            warnings.warn(warning.removeprefix("brennik: warning: "), FormulaWarning, stacklevel=2)

    def set_phases(self, literals):
        """The first try of the next solve starts from these values instead of
        drawing them (a variable left out is drawn); later tries draw as usual."""
        self._live()
        numbers = array.array("i", (_literal(lit) for lit in literals))
        with self._lock:
            self._check(_lib.brennik_set_phases(self._live(), *_buffer(numbers)))

    def solve(self, assumptions=(), seed=None, time_limit=None, tries=None, steps=None, threads=None):
        """Runs the search: True with a model, False when the formula holds an
        empty clause, None when the limits ran out first (the best assignment
        is then in get_best()). assumptions are unit clauses of this solve only.
        seed, tries (per solve), steps (per try) and time_limit (CPU seconds)
        default to the program's: seed 1, 10000001 tries of 2000000000 steps,
        no time limit (None, 0 or infinity). threads (default 1) races the
        seeds seed .. seed + threads - 1 in that many threads, as
        brennik --threads does: the seed that finds a model in the fewest
        flips wins, ties to the lower seed, whatever the cores, and
        get_model() and accum_stats() are its own; the time limit is then
        wall-clock seconds."""
        self._live()
        units = [_literal(lit) for lit in assumptions]
        seed = _integer(_DEFAULT_SEED if seed is None else seed, _INT32_MIN, _INT32_MAX, "seed")
        tries = _integer(_DEFAULT_TRIES if tries is None else tries, 1, _INT32_MAX, "tries")
        steps = _integer(_DEFAULT_STEPS if steps is None else steps, 0, _INT32_MAX, "steps")
        threads = _integer(_DEFAULT_THREADS if threads is None else threads, 1, _MAX_THREADS, "threads")
        seconds = 0.0 if time_limit is None else float(time_limit)
        if math.isinf(seconds) and seconds > 0:
            seconds = 0.0
        with self._lock:
            handle = self._live()
            self._result = None
            self._check(_lib.brennik_set_seed(handle, seed))
            self._check(_lib.brennik_set_tries(handle, tries))
            self._check(_lib.brennik_set_steps(handle, steps))
            self._check(_lib.brennik_set_time_limit(handle, seconds))
            self._check(_lib.brennik_set_threads(handle, threads))
            for lit in units:
                self._check(_lib.brennik_assume(handle, lit))
            code = self._check(self._run(handle))
            self._result = {_SATISFIABLE: True, _UNSATISFIABLE: False}.get(code)
            return self._result

    @staticmethod
    def _run(handle):
        # In a thread of its own, so that the waiting thread can take Ctrl-C
        # (the search polls the interrupt within a thousand steps). The
        # worker blocks the signals that a handler may want, or the kernel
        # could hand one to it and leave the waiting thread asleep.
        outcome = []
        done = threading.Event()

        def work():
            signal.pthread_sigmask(signal.SIG_BLOCK, _ASYNC_SIGNALS)
            try:
                outcome.append(_lib.brennik_solve(handle))
            finally:
                done.set()

        threading.Thread(target=work, daemon=True).start()
        try:
            done.wait()
        except BaseException:
            _stop(handle, done)
            raise
        return outcome[0]

    def interrupt(self):
        """Stops the solve that runs now (from another thread); it answers None.
        Does nothing where no solve runs, the solver deleted or not: a watcher
        thread may fire after the solve and its solver are gone."""
        handle = self._handle
        if handle:
            _lib.brennik_interrupt(handle)

    def _values(self, copy):
        with self._lock:
            n = copy(self._live(), None, 0)
            values = (ctypes.c_int32 * n)()
            copy(self._handle, values, n)
            return list(values)

    def get_model(self):
        """The model of the last solve as literals of variables 1 .. n, or None."""
        with self._lock:
            self._live()
            if self._result is not True:
                return None
            return self._values(_lib.brennik_model)

    def get_best(self):
        """(literals, unsatisfied): the assignment with the fewest unsatisfied
        clauses that the last solve saw, and their number; None if no try ran."""
        with self._lock:
            unsatisfied = _lib.brennik_best_unsat(self._live())
            if unsatisfied < 0:
                return None
            return self._values(_lib.brennik_best), unsatisfied

    def accum_stats(self):
        """The last solve's tries, steps of its last try, steps of all tries
        (flips) and CPU seconds."""
        with self._lock:
            handle = self._live()
            return {
                "tries": _lib.brennik_tries(handle),
                "steps": _lib.brennik_steps(handle),
                "flips": _lib.brennik_flips(handle),
                "time": _lib.brennik_cpu_time(handle),
            }

    def nof_vars(self):
        with self._lock:
            return _lib.brennik_num_vars(self._live())

    def nof_clauses(self):
        with self._lock:
            return _lib.brennik_num_clauses(self._live())


def solve_file(path, seed=1, **limits):
    """Solves a DIMACS file as "brennik FILE SEED" does; limits are solve()'s
    time_limit, tries and steps. Returns an Outcome."""
    with Solver() as s:
        s.read_file(path)
        result = s.solve(seed=seed, **limits)
        return Outcome(result, s.get_model(), s.get_best(), s.accum_stats())

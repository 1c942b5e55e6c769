"""runs.csv: one row per run made. Read to resume (runs already there are not
made again), appended to as runs are made, merged into from Slurm batches.

Files of earlier versions are read as they are, and written anew with every
column only when a run is added: the first eight columns, then those that say
which solver made the run and where, then which method measured it, then
the winning seed of a run in threads.
"""

import csv
import io
import math
import os
import sys
import tempfile

from .errors import fail, note, printable
from .outcome import STATUSES
from .plan import key

BASE_COLUMNS = ["formula", "seed", "status", "tries", "steps",
                "cpu_seconds", "wall_seconds", "max_rss_kib"]
WHERE_COLUMNS = BASE_COLUMNS + ["solver", "host", "slurm_job", "slurm_task"]
MEASURED_COLUMNS = WHERE_COLUMNS + ["measured"]
COLUMNS = MEASURED_COLUMNS + ["winner"]
METHODS = ("", "cgroup", "wait4")
# Names in the file are the bytes of the file names, even those that do not
# decode.
NAMES = {"encoding": sys.getfilesystemencoding(), "errors": sys.getfilesystemencodeerrors()}


def row_text(fields):
    out = io.StringIO()
    # Only a quoted field may hold a carriage return.
    csv.writer(out, lineterminator="\n",
               quoting=csv.QUOTE_ALL if "\r" in fields[0] else csv.QUOTE_MINIMAL).writerow(fields)
    return out.getvalue().encode(**NAMES)


def problem(row):
    """What is wrong with a row's values, or None."""
    def whole(name, empty=False):
        v = row[name]
        return (empty and v == "") or (v.lstrip("-").isdigit() and v.isascii())

    def number(name):
        try:
            return math.isfinite(float(row[name])) and float(row[name]) >= 0
        except ValueError:
            return False
    for name, ok in (("seed", whole("seed")), ("status", row["status"] in STATUSES),
                     ("tries", whole("tries", True)), ("steps", whole("steps", True)),
                     ("cpu_seconds", number("cpu_seconds")),
                     ("wall_seconds", number("wall_seconds")),
                     ("max_rss_kib", whole("max_rss_kib")),
                     ("solver", row["solver"] != ""),
                     ("measured", row.get("measured", "") in METHODS),
                     ("winner", row.get("winner", "") == "" or
                      (row["winner"].lstrip("-").isdigit() and row["winner"].isascii()))):
        if not ok:
            return "%s is %r" % (name, row[name])
    return None


class Runs:
    """runs.csv: its rows, and appending to it."""

    def __init__(self, path, on_first_row=None):
        self.path, self.rows = path, []
        # Written anew before the next row: an older header, or a last line
        # cut short or without its line break.
        self.rewrite = False
        self.on_first_row = on_first_row
        self.out = None
        if os.path.isdir(path):
            fail("%s is a folder, not a file of runs" % printable(path))
        if os.path.exists(path) and not os.path.isfile(path):
            fail("%s is not a regular file, not a file of runs" % printable(path))
        try:
            with open(path, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return
        except OSError as e:
            fail("cannot read %s: %s" % (printable(path), e.strerror))
        if not data:
            return
        reader = csv.reader(io.StringIO(data.decode(**NAMES), newline=""))
        header = next(reader, None)
        if header not in (COLUMNS, MEASURED_COLUMNS, WHERE_COLUMNS, BASE_COLUMNS):
            fail("%s does not hold runs of this tool (header %s)"
                 % (printable(path), printable(",".join(header or []))))
        self.rewrite = header != COLUMNS
        records = []
        line = reader.line_num + 1
        for fields in reader:
            records.append((line, fields))
            line = reader.line_num + 1
        for i, (line, fields) in enumerate(records):
            last = i == len(records) - 1
            if fields == []:
                continue
            if len(fields) != len(header):
                # Cut short by a crash mid-write, or two rows run together by
                # an earlier version: made again.
                if last and not data.endswith(b"\n"):
                    note("%s line %d: the last row is cut short; its run is made again"
                         % (printable(path), line))
                else:
                    note("%s line %d: %d fields, not %d; its run is made again"
                         % (printable(path), line, len(fields), len(header)))
                self.rewrite = True
                continue
            row = dict(zip(header, fields))
            row.setdefault("solver", "brennik")
            wrong = problem(row)
            if wrong and last and not data.endswith(b"\n"):
                note("%s line %d: the last row is cut short; its run is made again"
                     % (printable(path), line))
                self.rewrite = True
                continue
            if wrong:
                fail("%s line %d: %s; mend or delete that line" % (printable(path), line, wrong))
            self.rows.append(row)
        if not data.endswith(b"\n"):
            self.rewrite = True

    def keys(self):
        return {key(r) for r in self.rows}

    def __enter__(self):
        try:
            if self.rewrite:
                self._write_anew()
            new = not os.path.exists(self.path) or os.path.getsize(self.path) == 0
            self.out = os.open(self.path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o666)
            if new:
                self._append(row_text(COLUMNS))
        except IsADirectoryError:
            fail("%s is a folder, not a file of runs" % printable(self.path))
        except OSError as e:
            fail("cannot write %s: %s" % (printable(self.path), e.strerror))
        return self

    def _write_anew(self):
        # Whole or not at all: to a new file, renamed over the old one.
        folder = os.path.dirname(self.path) or "."
        f = tempfile.NamedTemporaryFile("wb", dir=folder, prefix=".runs.", delete=False)
        try:
            with f:
                f.write(row_text(COLUMNS))
                for r in self.rows:
                    f.write(row_text([r.get(c, "") for c in COLUMNS]))
                f.flush()
                os.fsync(f.fileno())
            os.replace(f.name, self.path)
        except BaseException:
            os.unlink(f.name)
            raise
        self.rewrite = False

    def _append(self, data):
        # A row is written whole or not at all: a failed write is undone.
        size = os.fstat(self.out).st_size
        try:
            done = 0
            while done < len(data):
                done += os.write(self.out, data[done:])
        except OSError:
            try:
                os.ftruncate(self.out, size)
            except OSError:
                pass
            raise

    def add(self, fields):
        try:
            if self.on_first_row:
                self.on_first_row()
                self.on_first_row = None
            self._append(row_text(fields))
        except OSError as e:
            fail("cannot write %s: %s; the runs not written are made by the next "
                 "invocation" % (printable(self.path), e.strerror))
        row = dict(zip(COLUMNS, fields))
        self.rows.append(row)
        return row

    def __exit__(self, *exc):
        if self.out is not None:
            os.close(self.out)
            self.out = None

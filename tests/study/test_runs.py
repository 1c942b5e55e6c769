import errno
import os
import subprocess

import pytest

from brennik_study import slurm
from brennik_study.errors import Failure
from brennik_study.runs import BASE_COLUMNS, COLUMNS, MEASURED_COLUMNS, WHERE_COLUMNS, Runs

ROW = ["a.cnf", "1", "SAT", "0", "58", "0.002", "0.003", "4200", "brennik", "vm", "", "", "wait4", ""]


def row(formula="a.cnf", seed="1", **values):
    fields = dict(zip(COLUMNS, ROW), formula=formula, seed=seed, **values)
    return [fields[c] for c in COLUMNS]


def csv_text(header, rows):
    return "".join(",".join(r) + "\n" for r in [header] + rows)


def add(runs, fields):
    with runs:
        runs.add(fields)


@pytest.mark.parametrize("header", [BASE_COLUMNS, WHERE_COLUMNS, MEASURED_COLUMNS, COLUMNS])
def test_every_version_resumes_and_takes_the_columns_with_a_new_row(tmp_path, header):
    path = tmp_path / "runs.csv"
    text = csv_text(header, [row(seed=s)[:len(header)] for s in ("1", "2")])
    path.write_text(text)
    runs = Runs(str(path))
    assert runs.keys() == {("brennik", "a.cnf", "1"), ("brennik", "a.cnf", "2")}
    assert path.read_text() == text
    add(runs, row(seed="3"))
    lines = path.read_text().splitlines()
    assert lines[0] == ",".join(COLUMNS) and len(lines) == 4
    # The old rows were brennik's, and say nothing of where, how or a winner.
    old = row(seed="1")[:len(header)] + ["brennik"] * (header == BASE_COLUMNS)
    assert lines[1] == ",".join(old + [""] * (len(COLUMNS) - len(old)))
    assert lines[3] == ",".join(row(seed="3"))


def test_a_last_line_without_its_line_break_is_kept_and_so_is_the_next(tmp_path):
    path = tmp_path / "runs.csv"
    path.write_text(csv_text(COLUMNS, [row(seed="1")]) + ",".join(row(seed="2")))
    runs = Runs(str(path))
    assert len(runs.rows) == 2
    add(runs, row(seed="3"))
    assert Runs(str(path)).keys() == {("brennik", "a.cnf", s) for s in "123"}


@pytest.mark.parametrize("tail", [",".join(row(seed="2"))[:-9], "a.cnf,2,SAT,0,58,0.0", "a.cnf,2,S"])
def test_a_row_cut_short_is_made_again_and_leaves_no_trace(tmp_path, tail, capsys):
    path = tmp_path / "runs.csv"
    path.write_text(csv_text(COLUMNS, [row(seed="1")]) + tail)
    runs = Runs(str(path))
    assert runs.keys() == {("brennik", "a.cnf", "1")}
    assert "line 3: the last row is cut short" in capsys.readouterr().err
    add(runs, row(seed="2"))
    assert path.read_text() == csv_text(COLUMNS, [row(seed="1"), row(seed="2")])


@pytest.mark.parametrize("column, value", [("cpu_seconds", "n/a"), ("seed", "x"), ("status", "OK"),
                                           ("max_rss_kib", ""), ("wall_seconds", "inf")])
def test_a_hand_edited_cell_is_named_by_line(tmp_path, column, value):
    path = tmp_path / "runs.csv"
    bad = row(seed="2")
    bad[COLUMNS.index(column)] = value
    path.write_text(csv_text(COLUMNS, [row(seed="1"), bad, row(seed="3")]))
    with pytest.raises(Failure, match="runs.csv line 3: %s is %r; mend or delete" % (column, value)):
        Runs(str(path))


def test_names_with_line_breaks_count_their_lines(tmp_path):
    path = tmp_path / "runs.csv"
    bad = row(seed="2")
    bad[COLUMNS.index("status")] = "OK"
    path.write_text(csv_text(COLUMNS, [row(formula='"new\nline.cnf"'), bad]))
    with pytest.raises(Failure, match="line 4:"):
        Runs(str(path))


def test_a_folder_or_another_file(tmp_path):
    (tmp_path / "runs.csv").mkdir()
    with pytest.raises(Failure, match="is a folder, not a file of runs"):
        Runs(str(tmp_path / "runs.csv"))
    (tmp_path / "other.csv").write_text("name,value\n")
    with pytest.raises(Failure, match="does not hold runs of this tool"):
        Runs(str(tmp_path / "other.csv"))


def test_a_failed_write_is_one_error_and_is_undone(tmp_path, monkeypatch):
    path = tmp_path / "runs.csv"
    path.write_text(csv_text(COLUMNS, [row(seed="1")]))
    before = path.read_bytes()
    runs = Runs(str(path))
    real = os.write

    def half(fd, data):
        # Half the row, then the disk is full.
        real(fd, data[:len(data) // 2])
        raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
    monkeypatch.setattr(os, "write", half)
    with pytest.raises(Failure, match="cannot write .*runs.csv: No space left on device"):
        add(runs, row(seed="2"))
    monkeypatch.undo()
    assert path.read_bytes() == before
    os.symlink("/dev/full", tmp_path / "full.csv")
    with pytest.raises(Failure, match="is not a regular file"):
        Runs(str(tmp_path / "full.csv"))


@pytest.fixture
def small_disk(tmp_path):
    disk = tmp_path / "disk"
    disk.mkdir()
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8k", "tmpfs", str(disk)],
                      capture_output=True).returncode != 0:
        pytest.skip("cannot mount a small tmpfs here (needs root)")
    yield disk
    subprocess.run(["umount", str(disk)])


def test_a_full_disk_leaves_no_half_row_and_the_resume_loses_nothing(small_disk):
    path = small_disk / "runs.csv"
    runs = Runs(str(path))
    made = 0
    with pytest.raises(Failure, match="No space left on device"):
        with runs:
            while True:
                runs.add(row(formula="f%03d-%s.cnf" % (made, "x" * 40)))
                made += 1
    again = Runs(str(path))
    assert len(again.rows) == made > 0
    assert path.read_bytes().endswith(b"\n")


def test_merge_takes_each_run_once_and_reads_old_task_rows(tmp_path):
    batch = tmp_path / "1"
    (batch / "rows").mkdir(parents=True)
    runs_list = [("brennik", "brennik", "/b", "a.cnf", "1"), ("toy", "command", "t {formula}", "a.cnf", "1"),
                 ("brennik", "brennik", "/b", "b.cnf", "2"),
                 ("brennik-2threads", "brennik", "/b", "a.cnf", "1")]
    (batch / "runs").write_bytes(b"".join(x.encode() + b"\0" for r in runs_list for x in r))
    (batch / "rows" / "0").write_text(
        "0,SAT,0,5,0.1,0.2,4000,node1,77,0,cgroup\n"
        "1,UNSAT,,,0.1,0.2,3000,node1,77,0\n"      # from a task of the version before
        "3,SAT,0,7,0.3,0.2,5000,node1,77,0,wait4,2\n"
        "2,SAT,0,9,0.1,0.2,40")                    # cut short by a crash
    (batch / "rows" / "1").write_text("0,SAT,0,5,0.1,0.2,4000,node2,77,1,wait4\n")
    runs = Runs(str(tmp_path / "runs.csv"))
    with runs:
        assert slurm.merge(str(batch), runs, None) is None
    rows = Runs(str(tmp_path / "runs.csv")).rows
    assert [(r["solver"], r["formula"], r["host"], r["slurm_task"], r["measured"], r["winner"])
            for r in rows] == [
        ("brennik", "a.cnf", "node1", "0", "cgroup", ""), ("toy", "a.cnf", "node1", "0", "", ""),
        ("brennik-2threads", "a.cnf", "node1", "0", "wait4", "2")]


def test_a_task_that_cannot_start_the_solver_is_reported(tmp_path):
    rows, norun = slurm.parse_rows("#norun,1,node3,No such file or directory\n", 2)
    assert rows == [] and norun == (1, "node3", "No such file or directory")

import pytest

from brennik_study.outcome import KEPT, Output, status


def output(*chunks):
    out = Output()
    for c in chunks:
        out.feed(c)
    out.close()
    return out


def test_only_what_the_status_needs_is_kept_across_chunks():
    model = b"v " + b"1 " * 100000 + b"0\n"
    out = output(b"c this is Brennik\nc solveSte", b"ps = 3 tries + 41 steps (each try)\n",
                 model, b"s SATIS", b"FIABLE\r\n", b"c time limit of 2 s reached")
    assert out.printed and out.answers == ["s SATISFIABLE"] and out.steps == ("3", "41")
    assert out.time_limit
    assert len(out._line) <= KEPT


def test_the_winner_of_threads_is_the_seed_line_before_the_status():
    out = output(b"c this is Brennik\nc seed 12 won of 4 threads (seeds 9 to 12)\ns SATIS",
                 b"FIABLE\nc seed 3 is no winner\n")
    assert out.seed == "12" and out.answers == ["s SATISFIABLE"]
    assert output(b"c seeding\nc seed -4\ns UNKNOWN\n").seed == "-4"
    assert output(b"c this is Brennik\ns SATISFIABLE\n").seed is None


def test_a_long_line_is_no_answer():
    out = output(b"s SATISFIABLE" + b"x" * (3 * KEPT), b"\n", b"s UNKNOWN")
    assert "s UNKNOWN" in out.answers and "s SATISFIABLE" not in out.answers


def test_nothing_printed():
    out = output(b"")
    assert not out.printed and out.answers == [] and out.steps is None


# kind, exit code, output, cpu, stopped, memout, peak KiB, limit MiB -> status
CASES = [
    ("brennik", 0, [b"c solveSteps = 0 tries + 58 steps\ns SATISFIABLE\n"], 0.1, False, False, 0, 0, ("SAT", "0", "58")),
    ("brennik", 0, [b"s UNSATISFIABLE\n"], 0.1, False, False, 0, 0, ("UNSAT", "", "")),
    ("brennik", 0, [b"c time limit of 1 s\ns UNKNOWN\n"], 0.9, False, False, 0, 0, ("TIMEOUT", "", "")),
    ("brennik", 0, [b"s UNKNOWN\n"], 0.1, False, False, 0, 0, ("UNKNOWN", "", "")),
    ("brennik", 255, [b"c error: no such file\n"], 0.0, False, False, 0, 0, ("ERROR", "", "")),
    ("brennik", -9, [b""], 1.5, True, False, 0, 0, ("TIMEOUT", "", "")),
    ("brennik", -11, [b""], 0.1, False, False, 0, 0, ("ERROR", "", "")),
    # Another solver's steps are never read.
    ("command", 0, [b"c solveSteps = 0 tries + 7 steps\ns SATISFIABLE\n"], 0.1, False, False, 0, 0, ("SAT", "", "")),
    ("command", 1, [b"s SATISFIABLE\n"], 0.1, False, False, 0, 0, ("SAT", "", "")),
    # No s line: the field's exit statuses (as minisat's SATISFIABLE).
    ("command", 10, [b"SATISFIABLE\n"], 0.1, False, False, 0, 0, ("SAT", "", "")),
    ("command", 20, [b"UNSATISFIABLE\n"], 0.1, False, False, 0, 0, ("UNSAT", "", "")),
    ("command", 20, [b"s SATISFIABLE\n"], 0.1, False, False, 0, 0, ("SAT", "", "")),
    ("command", 0, [b"SATISFIABLE\n"], 0.1, False, False, 0, 0, ("ERROR", "", "")),
    ("command", 0, [b""], 2.0, False, False, 0, 0, ("TIMEOUT", "", "")),
    ("command", 10, [b""], 0.1, True, False, 0, 0, ("TIMEOUT", "", "")),
    ("command", -15, [b"s UNKNOWN\n"], 1.0, False, False, 0, 0, ("TIMEOUT", "", "")),
    ("command", 127, [b"sh: 1: nope: not found\n"], 0.0, False, False, 0, 0, ("ERROR", "", "")),
    ("command", 127, [b""], 0.0, False, False, 0, 0, "exit status 127, nothing printed"),
    ("command", 126, [b""], 0.0, False, False, 0, 0, "exit status 126, nothing printed"),
    # Found over the limit while it ran, or after the fact by its peak.
    ("command", -9, [b""], 0.1, False, True, 50 << 10, 100, ("MEMOUT", "", "")),
    ("command", 10, [b"s SATISFIABLE\n"], 0.1, False, False, 101 << 10, 100, ("MEMOUT", "", "")),
    ("brennik", 0, [b"s SATISFIABLE\n"], 0.1, False, False, 300 << 10, 100, ("MEMOUT", "", "")),
    ("brennik", 0, [b"s SATISFIABLE\n"], 0.1, False, False, 100 << 10, 100, ("SAT", "", "")),
    ("brennik", 0, [b"s SATISFIABLE\n"], 0.1, False, False, 300 << 10, 0, ("SAT", "", "")),
]


@pytest.mark.parametrize("kind, code, chunks, cpu, stopped, memout, peak, memory, expected", CASES)
def test_status_from_output_or_exit_code(kind, code, chunks, cpu, stopped, memout, peak, memory, expected):
    assert status(kind, code, output(*chunks), cpu, 1.0, stopped=stopped, memout=memout,
                  peak_kib=peak, memory_mib=memory) == expected

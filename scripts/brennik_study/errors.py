"""One clear line and a status: the tool's way out on any error."""

import sys

from . import ME


class Failure(Exception):
    """An error the user can act on; cli prints it as one line."""

    def __init__(self, message, status=2):
        super().__init__(message)
        self.status = status


def fail(message, status=2):
    raise Failure(message, status)


def note(message):
    print("%s: %s" % (ME, message), file=sys.stderr, flush=True)


def printable(text):
    """A name in a message, its control characters as escapes: one line."""
    out = []
    for c in text:
        if c in "\n\t\r":
            out.append({"\n": "\\n", "\t": "\\t", "\r": "\\r"}[c])
        elif ord(c) < 0x20 or ord(c) == 0x7f:
            out.append("\\x%02x" % ord(c))
        elif 0xdc80 <= ord(c) <= 0xdcff:
            # A byte that does not decode (surrogateescape).
            out.append("\\x%02x" % (ord(c) - 0xdc00))
        else:
            out.append(c)
    return "".join(out)

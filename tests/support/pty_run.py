"""Runs a program on a pseudo-terminal, as a user's terminal would show it.

Usage: python3 pty_run.py TRANSCRIPT PROGRAM [ARG...]

PROGRAM gets a new pseudo-terminal as its standard input, output and error
(its controlling terminal, in a session of its own). Every byte it puts on
the terminal is written to TRANSCRIPT exactly as sent (the terminal's own
output processing is off, so a line feed stays one byte) and copied to this
script's standard output, which the caller may read line by line. Ends with
the program's exit code (128 + the signal's number when a signal ended it).
"""
import os
import subprocess
import sys
import termios


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    transcript, argv = sys.argv[1], sys.argv[2:]
    master, slave = os.openpty()
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.OPOST
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    child = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
                             preexec_fn=lambda: __import__("fcntl").ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)
    with open(transcript, "wb") as out:
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:   # EIO: every holder of the terminal's other side is gone
                break
            if not data:
                break
            out.write(data)
            out.flush()
            sys.stdout.buffer.write(data)
            sys.stdout.flush()
    os.close(master)
    code = child.wait()
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main())

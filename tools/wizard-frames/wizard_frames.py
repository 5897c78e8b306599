#!/usr/bin/env python3
"""Frames of the running wizard, for scripts that drive it.

The program runs with the swap-capture library preloaded and
SWAP_CAPTURE_ASK=ASK: creating the file ASK asks for the next frame it
presents, which appears as ASK.rgba (the width and the height as two native
32-bit words, then the rows bottom-up, 4 bytes a pixel).

  wizard_frames.py wait --ask ASK --pid PID --step NAME[,NAME...]
                   [--enabled] [--png OUT] [--timeout S]
      Asks for frames until one shows the wizard with one of the named
      steps lit in its step list (and, with --enabled, its CONTINUE
      button enabled); prints that step's name and saves that frame as
      OUT. Exit status 1 when the time runs out or the program ends first.
  wizard_frames.py png FRAME OUT
      Converts a saved frame to a PNG.

The places read are those of the English wizard in its 800 x 600 window,
given as (column, row from the top).
"""

import argparse
import os
import struct
import sys
import time
import zlib

STEPS = ["welcome", "license", "check_servers", "pick_destination", "install", "finish"]


class Frame:
    def __init__(self, data):
        self.width, self.height = struct.unpack("=ii", data[:8])
        self.rgba = data[8:]
        if self.width <= 0 or self.height <= 0 or len(self.rgba) != self.width * self.height * 4:
            raise ValueError("not a whole frame")

    def at(self, x, row):
        """The red, green and blue of a window pixel."""
        i = ((self.height - 1 - row) * self.width + x) * 4
        return self.rgba[i], self.rgba[i + 1], self.rgba[i + 2]

    def png(self):
        """The frame as PNG bytes: RGB, top row first."""
        stride = self.width * 4
        rows = []
        for row in range(self.height - 1, -1, -1):
            line = self.rgba[row * stride:(row + 1) * stride]
            rgb = bytearray(self.width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
            rows.append(b"\0" + bytes(rgb))   # filter type 0 on each row

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        head = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) +
                chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


def shows_wizard(f):
    """The grey title band at the top and the light right panel: no pop-up covers the wizard."""
    band, panel = f.at(400, 50), f.at(300, 520)
    return band[0] > 150 and band[2] > 150 and panel[0] > 180 and panel[2] > 180


def lit_step(f):
    """The step whose title the step list draws in its lit blue; None when none is."""
    for i, name in enumerate(STEPS):
        blue = 0
        for row in range(106 + 20 * i, 124 + 20 * i):
            for x in range(28, 190):
                r, g, b = f.at(x, row)
                blue += b > 150 and b > r + 90 and b > g + 90
        if blue >= 8:
            return name
    return None


def next_enabled(f):
    """CONTINUE's pill beside its word is blue when the button acts, grey when dimmed."""
    r, _, b = f.at(760, 570)
    return b > r + 100


def running(pid):
    """Whether the process lives and is not a zombie waiting for its parent."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def ask_frame(ask, pid, timeout):
    """The next frame the program presents; None when it ends or presents none in time."""
    answer = ask + ".rgba"
    if os.path.exists(answer):
        os.remove(answer)
    open(ask, "w").close()
    until = time.monotonic() + timeout
    while not os.path.exists(answer):
        if time.monotonic() > until or not running(pid):
            return None
        time.sleep(0.01)
    with open(answer, "rb") as f:
        return Frame(f.read())


def wait(args):
    wanted = args.step.split(",")
    until = time.monotonic() + args.timeout
    while time.monotonic() < until:
        # A program still starting presents nothing for a while: each
        # request may take until the whole time runs out.
        f = ask_frame(args.ask, args.pid, until - time.monotonic())
        if f is None:
            break
        step = lit_step(f) if shows_wizard(f) else None
        if step in wanted and (not args.enabled or next_enabled(f)):
            if args.png:
                with open(args.png, "wb") as out:
                    out.write(f.png())
            print(step)
            return 0
        time.sleep(0.05)   # the program's frames, not this process, get the processor
    why = "the program ended" if not running(args.pid) else "time ran out"
    print("never saw %s%s: %s" % (args.step, " with CONTINUE enabled" if args.enabled else "", why), file=sys.stderr)
    return 1


def png(args):
    with open(args.frame, "rb") as f:
        frame = Frame(f.read())
    with open(args.out, "wb") as out:
        out.write(frame.png())
    return 0


def main():
    parser = argparse.ArgumentParser(description="frames of the running wizard")
    sub = parser.add_subparsers(dest="command", required=True)
    w = sub.add_parser("wait")
    w.add_argument("--ask", required=True)
    w.add_argument("--pid", type=int, required=True)
    w.add_argument("--step", required=True)
    w.add_argument("--enabled", action="store_true")
    w.add_argument("--png")
    w.add_argument("--timeout", type=float, default=20)
    w.set_defaults(run=wait)
    p = sub.add_parser("png")
    p.add_argument("frame")
    p.add_argument("out")
    p.set_defaults(run=png)
    args = parser.parse_args()
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A small UDP name server for the tests: answers A and AAAA questions for
the names it is given, slowly, never, or with failures first.

Start:   python3 dns.py --addr 127.A.B.C [--port 53] [--name NAME=ADDR,...]...
                        [--delay S] [--silent] [--servfail-for S]
         --name gives a name its addresses (IPv4 and IPv6, in that order in
         the answers); every other name is answered NXDOMAIN. --delay: each
         answer is sent S seconds after its question. --silent: no question
         is answered. --servfail-for: every question in the first S seconds
         from the first question on gets SERVFAIL (a program's start-up
         takes nothing from them). It prints "READY" on its standard
         output once it listens and exits when its standard input reaches
         end of file, so a test that dies takes it with it. Each question is
         written to standard error as "Q <name> <type>".
Point a program at it with a resolv.conf of "nameserver 127.A.B.C" (the C
library asks port 53 only).
"""

import argparse
import ipaddress
import socket
import struct
import sys
import threading
import time

from mirror import watch_stdin   # ends this server when the test that started it goes

TYPE_A, TYPE_AAAA = 1, 28


def read_name(data, at):
    labels = []
    while True:
        n = data[at]
        at += 1
        if n == 0:
            return ".".join(labels).lower(), at
        labels.append(data[at:at + n].decode("latin-1"))
        at += n


def answer(query, zone, rcode_fail):
    ident, flags, qd = struct.unpack("!HHH", query[:6])
    name, end = read_name(query, 12)
    qtype, qclass = struct.unpack("!HH", query[end:end + 4])
    question = query[12:end + 4]
    addresses = zone.get(name)
    rcode = 2 if rcode_fail else (3 if addresses is None else 0)
    records = []
    if rcode == 0:
        for a in addresses:
            if qtype == TYPE_A and a.version == 4 or qtype == TYPE_AAAA and a.version == 6:
                records.append(b"\xc0\x0c" + struct.pack("!HHIH", qtype, 1, 5, len(a.packed)) + a.packed)
    rflags = 0x8180 | (flags & 0x0100) | rcode
    head = struct.pack("!HHHHHH", ident, rflags, 1, len(records), 0, 0)
    return head + question + b"".join(records), name, qtype


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--addr", required=True)
    ap.add_argument("--port", type=int, default=53)
    ap.add_argument("--name", action="append", default=[])
    ap.add_argument("--delay", type=float, default=0.0)
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--servfail-for", type=float, default=0.0)
    args = ap.parse_args()
    zone = {}
    for item in args.name:
        name, _, addrs = item.partition("=")
        zone[name.lower().rstrip(".")] = [ipaddress.ip_address(a) for a in addrs.split(",") if a]
    family = socket.AF_INET6 if ":" in args.addr else socket.AF_INET
    sock = socket.socket(family, socket.SOCK_DGRAM)
    sock.bind((args.addr, args.port))
    start = None   # the first question's time
    print("READY", flush=True)
    threading.Thread(target=watch_stdin, daemon=True).start()
    while True:
        query, peer = sock.recvfrom(4096)
        if start is None:
            start = time.monotonic()
        try:
            reply, name, qtype = answer(query, zone, time.monotonic() - start < args.servfail_for)
        except (IndexError, struct.error):
            continue
        sys.stderr.write("Q %s %d\n" % (name, qtype))
        sys.stderr.flush()
        if args.silent:
            continue
        if args.delay > 0:
            threading.Timer(args.delay, sock.sendto, (reply, peer)).start()
        else:
            sock.sendto(reply, peer)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Loopback HTTP/1.1 test mirror.

Serves a release folder per host name: a request for http://HOST/PATH (the
absolute-URI form a proxy gets) or for PATH with "Host: HOST" is answered
from ROOT/HOST/PATH ("%20" decoded, "..", "." and empty components refused).
Connections are kept alive unless the client asks to close.

Start:   python3 mirror.py --root ROOT [--port N] [--bind ADDR]...
         It binds 127.0.0.1, or each ADDR given (IPv4 or IPv6), all on one
         port (port 0: a free one), prints "PORT <n>" on its
         standard output and exits when its standard input reaches end of
         file, so a test that dies takes its mirror with it.
Point the installer at it with
         --pref:_proxy_host=127.0.0.1 --pref:_proxy_port_int=<n>
Control (origin-form GET requests; not recorded; answer "OK" or the data):
  /__mirror/fault?host=H&path=P&kind=K[&times=N][&arg=A]
         H and P may be "*". times: how many matching requests get the
         fault (default: all). The newest matching rule wins. Kinds:
           404, 500, any 3-digit code  that status with a short body
           short       Content-Length of the file, body cut after arg
                       bytes (default half), then the connection closes
           long        Content-Length arg (default 10) bytes less than sent
           cut_head    the first arg bytes (default half) of the header
                       block, then the connection closes
           nolength    no Content-Length; body, then a graceful close
           badlength   a Content-Length that is no plain decimal number:
                       arg 0 (default) "many", 1 empty, 2 the length with
                       a "+", 3 in hexadecimal, 4 followed by " bytes",
                       5 the length plus 2^63, 6 the length followed by
                       an ESC sequence
           twolengths  two Content-Length fields: the first arg bytes
                       (default 0: none) shorter than the body, the
                       second the body's length
           stall_head  read the request, never answer
           stall_body  headers and arg bytes (default half) of the body,
                       then nothing more
           drop        close without an answer
           reset       abort the connection (TCP reset) without an answer
           split       the whole response in pieces of arg bytes (default 3)
           rate        the whole response at arg bytes a second (default
                       4096), in eight pieces a second
           close       normal answer with "Connection: close", then close
           idleclose   normal answer, then a close it never announced (a
                       server ending an idle kept-alive connection); arg 1:
                       the close comes as the next request on the
                       connection arrives (recorded, never answered), as
                       when a server ends the idle connection just as the
                       client sends on it
           chunked     no Content-Length; the body in the chunked transfer
                       coding: chunks of random sizes (seeded by arg, 1 to
                       4096 bytes), size lines in either letter case, some
                       with extensions, and a trailer
           badchunk    a chunked body that breaks after its first chunk,
                       then the connection closes: arg 0 (default) a size
                       line that is no hexadecimal number, 1 a chunk
                       longer than its size line says, 2 the end of the
                       stream before the last chunk
           interim     "100 Continue" block first, then the normal answer
                       (arg 0: both in one piece, else after a pause); the
                       block carries fields that are not the answer's
                       ("Content-Length: 3", "Connection: close")
           lowercase   normal answer, header names in lower case with no
                       blank after the colon, status line without reason
                       (arg 1: with the blank before the empty reason)
           endless_head  the status line, then short header lines without end
           endless_body  no Content-Length; the body, then filler without end
           liar        Content-Length arg (default: the body's length), then
                       the body and filler without end
           fields      field lines the client must refuse: arg 0 (default)
                       the Content-Length folded onto a next line that
                       holds another length, 1 a blank between
                       "Content-Length" and its colon (no other length), 2
                       "Transfer-Encoding: chunked" and then
                       "Transfer-Encoding: gzip" over a chunked body; 3 and
                       4 a 204 and a 304 with the file's Content-Length and
                       no body, 5 a transfer coding whose name holds an ESC
                       sequence. The connection stays open after them
           badstatus   a status line the client must refuse, over the
                       file's Content-Length and body: arg 0 (default)
                       "HTTP/1.1 2x0 OK", 1 "HTTP/1.1 2000 OK", 2 the
                       status followed by an ESC sequence. The
                       connection stays open after it
           coding      the file's body under a Content-Encoding: arg 0
                       (default) gzip, the body compressed; 1 identity,
                       the body as it is; 2 "identity," and a second
                       field that names a coding holding an ESC sequence
           folded      the Content-Length value folded onto a next line
                       that begins with a tab and a blank
           emptyitems  the body in the chunked coding (chunks seeded by
                       arg), named "chunked," beside an empty
                       Transfer-Encoding field
           badreason   status 503 with a reason phrase that holds ESC
                       sequences (colour, window title), BEL, NUL, DEL and
                       a CR
           altered     a whole, valid zip archive in place of the file's:
                       the same entries, each with its first byte changed
                       (an empty one gains a byte), so every entry
                       unpacks cleanly and fails its MD5; a file that is
                       no zip archive is served with its first byte changed
  /__mirror/clear      drop every fault rule and every recorded request; a
                       request still to come on a connection accepted before
                       the clear is neither recorded nor answered (that
                       connection is closed), so nothing of one case reaches
                       the next however late it arrives
  /__mirror/requests   every recorded request, oldest first, each as
                       "<connection number> <byte count>\\n" and its bytes
                       (request line and headers, up to the empty line)
"""

import argparse
import gzip
import io
import os
import random
import socket
import struct
import sys
import threading
import time
import urllib.parse
import zipfile

MAX_HEAD = 65536


class State:
    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.lock = threading.Lock()
        self.rules = []      # dicts: host, path, kind, times, arg
        self.records = []    # (connection number, request bytes)
        self.next_conn = 0
        self.floor = 0       # connections numbered below it came before the last clear

    def new_conn(self):
        with self.lock:
            self.next_conn += 1
            return self.next_conn

    def record(self, conn, head):
        """Records a request that takes no rule (unless from before a clear)."""
        with self.lock:
            if conn >= self.floor:
                self.records.append((conn, head))

    def take_request(self, conn, head, host, path):
        """Records a request and takes its fault rule in one step, so a test
        that sees the record knows the rule is taken. Returns (False, None)
        on a connection from before the last clear: such a request is
        neither recorded nor answered."""
        with self.lock:
            if conn < self.floor:
                return False, None
            self.records.append((conn, head))
            for rule in reversed(self.rules):
                if rule["host"] not in ("*", host) or rule["path"] not in ("*", path):
                    continue
                if rule["times"] == 0:
                    continue
                if rule["times"] > 0:
                    rule["times"] -= 1
                return True, rule
            return True, None


def read_head(sock, buf):
    """Reads up to the empty line. Returns (head, rest) or (None, rest)."""
    while b"\r\n\r\n" not in buf:
        if len(buf) > MAX_HEAD:
            return None, b""
        try:
            data = sock.recv(65536)
        except OSError:
            return None, b""
        if not data:
            return None, b""
        buf += data
    end = buf.index(b"\r\n\r\n") + 4
    return buf[:end], buf[end:]


def parse_head(head):
    lines = head.decode("latin-1").split("\r\n")
    parts = lines[0].split(" ")
    if len(parts) != 3:
        return None
    method, target, _ = parts
    headers = {}
    for line in lines[1:]:
        if ": " in line:
            name, value = line.split(": ", 1)
            headers.setdefault(name.lower(), value)
    if target.startswith("http://"):
        rest = target[len("http://"):]
        slash = rest.find("/")
        host, path = (rest, "/") if slash < 0 else (rest[:slash], rest[slash:])
        absolute = True
    else:
        host, path, absolute = headers.get("host", ""), target, False
    return {"method": method, "host": host, "path": path, "absolute": absolute,
            "close": headers.get("connection", "").lower() == "close"}


def file_for(state, host, path):
    """The file that serves host and path, or None."""
    # The request's bytes name the file byte for byte (a name that is no
    # UTF-8 too), as the installer sends them.
    path = os.fsdecode(urllib.parse.unquote_to_bytes(path.split("?", 1)[0].encode("latin-1")))
    parts = path.split("/")[1:]
    if not host or "/" in host or host in (".", "..") or not parts:
        return None
    if any(p in ("", ".", "..") or "\0" in p for p in parts):
        return None
    full = os.path.realpath(os.path.join(state.root, host, *parts))
    if not full.startswith(state.root + os.sep) or not os.path.isfile(full):
        return None
    return full


def response(status, reason, body, extra=b"", length=True):
    head = b"HTTP/1.1 %d %s\r\n" % (status, reason)
    if length:
        head += b"Content-Length: %d\r\n" % len(body)
    head += b"Content-Type: application/octet-stream\r\n" + extra + b"\r\n"
    return head, body


def send_all(sock, data):
    try:
        sock.sendall(data)
        return True
    except OSError:
        return False


def send_forever(sock, first, piece):
    """Sends `first`, then piece(i) for i = 0, 1, ... until the client goes."""
    if not send_all(sock, first):
        return
    i = 0
    while send_all(sock, piece(i)):
        i += 1


def send_paced(sock, data, rate):
    """Sends `data` at `rate` bytes a second, in eight pieces a second."""
    step = max(rate // 8, 1)
    start = time.monotonic()
    for i in range(0, len(data), step):
        if not send_all(sock, data[i:i + step]):
            return False
        due = start + (i + step) / rate
        time.sleep(max(due - time.monotonic(), 0))
    return True


FILLER = b"\x00" * 65536


def lowercase_head(status, reason, body, blank):
    head = b"HTTP/1.1 %d%s\r\n" % (status, b" " if blank else b"")
    head += b"content-length:%d\r\ncontent-type:application/octet-stream\r\n\r\n" % len(body)
    return head


def changed_first_byte(data):
    return bytes([data[0] ^ 0x5A]) + data[1:] if data else b"!"


def altered_archive(data):
    """`data` re-zipped with every entry's bytes changed (see "altered")."""
    try:
        src = zipfile.ZipFile(io.BytesIO(data))
    except zipfile.BadZipFile:
        return changed_first_byte(data)
    out = io.BytesIO()
    with src, zipfile.ZipFile(out, "w") as dst:
        for info in src.infolist():
            body = src.read(info)
            if not info.is_dir():
                body = changed_first_byte(body)
            dst.writestr(info, body, compress_type=info.compress_type)
    return out.getvalue()


def chunk_size_line(size, rng):
    """A size line as servers write them: either case, maybe an extension."""
    digits = b"%x" % size if rng.random() < 0.5 else b"%X" % size
    ext = rng.choice([b"", b"", b";name=value", b" ; bare", b';q="a;b"'])
    return digits + ext + b"\r\n"


def chunked_body(body, seed):
    """`body` in the chunked coding, chunk sizes and extensions from `seed`."""
    rng = random.Random(seed)
    out = []
    at = 0
    while at < len(body):
        size = min(rng.randint(1, 4096), len(body) - at)
        out.append(chunk_size_line(size, rng) + body[at:at + size] + b"\r\n")
        at += size
    out.append(b"0" + rng.choice([b"", b";last"]) + b"\r\nX-Checksum: none\r\nX-Done: yes\r\n\r\n")
    return out


def broken_chunks(body, how):
    """A chunked body that breaks after its first chunk (see "badchunk")."""
    first = body[:100]
    good = b"%x\r\n" % len(first) + first + b"\r\n"
    if how == 1:
        return good + b"%x\r\n" % 10 + body[100:130] + b"\r\n0\r\n\r\n"
    if how == 2:
        return good
    return good + b"zz\r\n" + body[100:130]


BAD_REASON = b"Evil \x1b]0;owned\x07 \x1b[31mred\x00nul\x7fdel\rcr"


def field_fault(sock, body, how):
    """Sends one of the "fields" answers, then holds the connection open."""
    n = len(body)
    if how == 0:
        head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n %d\r\n\r\n" % (n, n + 1)
    elif how == 1:
        head = b"HTTP/1.1 200 OK\r\nContent-Length : %d\r\n\r\n" % n
    elif how == 2:
        head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n"
        body = b"".join(chunked_body(body, 1))
    elif how == 5:
        head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: x\x1b[5m\r\n\r\n"
    else:
        status = b"204 No Content" if how == 3 else b"304 Not Modified"
        head, body = b"HTTP/1.1 %s\r\nContent-Length: %d\r\n\r\n" % (status, n), b""
    if send_all(sock, head + body):
        hold_open(sock)
    return False


BAD_STATUS = [b"HTTP/1.1 2x0 OK", b"HTTP/1.1 2000 OK", b"HTTP/1.1 200\x1b[5m"]
CODINGS = [b"Content-Encoding: gzip\r\n", b"Content-Encoding: identity\r\n",
           b"Content-Encoding: identity,\r\nContent-Encoding: x-\x1b[5m\r\n"]


def status_fault(sock, body, how):
    """Sends one of the "badstatus" answers, then holds the connection open."""
    head = BAD_STATUS[how] + b"\r\nContent-Length: %d\r\n\r\n" % len(body)
    if send_all(sock, head + body):
        hold_open(sock)
    return False


def hold_open(sock):
    """Sends nothing more; returns when the client goes away."""
    try:
        while sock.recv(65536):
            pass
    except OSError:
        pass


def control(state, req, sock, conn):
    url = urllib.parse.urlsplit(req["path"])
    query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
    body = b"OK"
    if url.path == "/__mirror/fault":
        rule = {"host": query.get("host", "*"), "path": query.get("path", "*"),
                "kind": query.get("kind", "404"),
                "times": int(query.get("times", "-1")),
                "arg": int(query.get("arg", "-1"))}
        with state.lock:
            state.rules.append(rule)
    elif url.path == "/__mirror/clear":
        with state.lock:
            state.rules.clear()
            state.records.clear()
            state.floor = conn
    elif url.path == "/__mirror/requests":
        with state.lock:
            body = b"".join(b"%d %d\n" % (c, len(h)) + h for c, h in state.records)
    else:
        body = b"unknown control"
    head, body = response(200, b"OK", body)
    return send_all(sock, head + body)


def answer(state, req, sock, rule):
    """Sends the answer to one request under its fault rule (None: none).
    Returns False to end the connection."""
    full = file_for(state, req["host"], req["path"])
    if full is None:
        status, reason, body = 404, b"Not Found", b"not found\n"
    else:
        with open(full, "rb") as f:
            status, reason, body = 200, b"OK", f.read()
    head, body = response(status, reason, body)
    kind = rule["kind"] if rule else ""
    arg = rule["arg"] if rule else -1
    if kind.isdigit() and len(kind) == 3:
        head, body = response(int(kind), b"Injected", b"injected failure\n")
    elif kind == "short":
        cut = arg if arg >= 0 else len(body) // 2
        send_all(sock, head + body[:cut])
        return False
    elif kind == "cut_head":
        cut = arg if arg >= 0 else len(head) // 2
        send_all(sock, head[:cut])
        return False
    elif kind == "long":
        extra = arg if arg >= 0 else 10
        head = head.replace(b"Content-Length: %d" % len(body),
                            b"Content-Length: %d" % max(len(body) - extra, 0))
    elif kind == "nolength":
        head, body = response(status, reason, body, length=False)
        send_all(sock, head + body)
        return False
    elif kind == "altered" and status == 200:
        head, body = response(status, reason, altered_archive(body))
    elif kind == "badlength":
        n = len(body)
        said = [b"many", b"", b"+%d" % n, b"0x%x" % n, b"%d bytes" % n, b"%d" % (n + 2**63), b"%d\x1b[2J" % n]
        head = head.replace(b"Content-Length: %d" % n, b"Content-Length: " + said[max(arg, 0)])
    elif kind == "twolengths":
        n = len(body)
        head = head.replace(b"Content-Length: %d" % n,
                            b"Content-Length: %d\r\nContent-Length: %d" % (max(n - max(arg, 0), 0), n))
    elif kind == "fields":
        return field_fault(sock, body, max(arg, 0))
    elif kind == "badstatus":
        return status_fault(sock, body, max(arg, 0))
    elif kind == "coding":
        how = max(arg, 0)
        coded = gzip.compress(body) if how == 0 else body
        head, body = response(status, reason, coded, extra=CODINGS[how])
    elif kind == "folded":
        head = head.replace(b"Content-Length: %d" % len(body), b"Content-Length:\r\n\t %d" % len(body))
    elif kind == "emptyitems":
        extra = b"Transfer-Encoding: chunked,\r\nTransfer-Encoding:\r\n"
        head, _ = response(status, reason, body, extra=extra, length=False)
        body = b"".join(chunked_body(body, arg if arg >= 0 else 1))
    elif kind == "badreason":
        head, body = response(503, BAD_REASON, b"unavailable\n")
    elif kind == "stall_head":
        hold_open(sock)
        return False
    elif kind == "stall_body":
        cut = arg if arg >= 0 else len(body) // 2
        if send_all(sock, head + body[:cut]):
            hold_open(sock)
        return False
    elif kind == "drop":
        return False
    elif kind == "reset":
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        return False
    elif kind == "split":
        step = arg if arg > 0 else 3
        data = head + body
        for i in range(0, len(data), step):
            if not send_all(sock, data[i:i + step]):
                return False
            time.sleep(0.0005)
        return not req["close"]
    elif kind == "rate":
        if not send_paced(sock, head + (b"" if req["method"] == "HEAD" else body), arg if arg > 0 else 4096):
            return False
        return not req["close"]
    elif kind == "close":
        head, body = response(status, reason, body, extra=b"Connection: close\r\n")
        send_all(sock, head + body)
        return False
    elif kind == "idleclose":
        if arg == 1:
            return "close_at_next" if send_all(sock, head + body) else False
        send_all(sock, head + body)
        return False
    elif kind == "chunked":
        head, _ = response(status, reason, body, extra=b"Transfer-Encoding: chunked\r\n", length=False)
        if not send_all(sock, head):
            return False
        for piece in chunked_body(body, arg if arg >= 0 else 1):
            if not send_all(sock, piece):
                return False
        return not req["close"]
    elif kind == "badchunk":
        head, _ = response(status, reason, body, extra=b"Transfer-Encoding: chunked\r\n", length=False)
        send_all(sock, head + broken_chunks(body, max(arg, 0)))
        return False
    elif kind == "interim":
        interim = b"HTTP/1.1 100 Continue\r\nContent-Length: 3\r\nConnection: close\r\n\r\n"
        if arg == 0:
            head = interim + head
        else:
            if not send_all(sock, interim):
                return False
            time.sleep(0.05)
    elif kind == "lowercase":
        head = lowercase_head(status, reason, body, arg == 1)
    elif kind == "endless_head":
        send_forever(sock, b"HTTP/1.1 200 OK\r\n",
                     lambda i: b"X-Filler-%d: %s\r\n" % (i, b"a" * 40))
        return False
    elif kind == "endless_body":
        head, _ = response(status, reason, body, length=False)
        send_forever(sock, head + body, lambda i: FILLER)
        return False
    elif kind == "liar":
        told = arg if arg >= 0 else len(body)
        head = head.replace(b"Content-Length: %d" % len(body), b"Content-Length: %d" % told)
        send_forever(sock, head + body, lambda i: FILLER)
        return False
    if req["method"] == "HEAD":
        body = b""
    return send_all(sock, head + body) and not req["close"]


def serve_connection(state, sock, conn):
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    buf = b""
    close_at_next = False   # the next request ends the connection unanswered
    try:
        while True:
            head, buf = read_head(sock, buf)
            if head is None:
                return
            req = parse_head(head)
            if req is None:
                send_all(sock, b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
                return
            if not req["absolute"] and req["path"].startswith("/__mirror/"):
                if not control(state, req, sock, conn) or req["close"]:
                    return
                continue
            if close_at_next:
                state.record(conn, head)
                return
            current, rule = state.take_request(conn, head, req["host"], req["path"])
            if not current:
                return
            kept = answer(state, req, sock, rule)
            if not kept:
                return
            close_at_next = kept == "close_at_next"
    finally:
        try:
            sock.close()
        except OSError:
            pass


def watch_stdin():
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        os._exit(0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--bind", action="append", default=[])
    args = ap.parse_args()
    state = State(args.root)
    port = args.port
    listeners = []
    for addr in args.bind or ["127.0.0.1"]:
        listener = socket.socket(socket.AF_INET6 if ":" in addr else socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((addr, port))
        listener.listen(128)
        port = listener.getsockname()[1]
        listeners.append(listener)
    print("PORT %d" % port, flush=True)
    threading.Thread(target=watch_stdin, daemon=True).start()
    for listener in listeners[1:]:
        threading.Thread(target=accept_loop, args=(state, listener), daemon=True).start()
    accept_loop(state, listeners[0])


def accept_loop(state, listener):
    while True:
        sock, _ = listener.accept()
        # Numbered here, in the order of the listen queue: a clear's own
        # connection is numbered after every connection made before it.
        conn = state.new_conn()
        threading.Thread(target=serve_connection, args=(state, sock, conn), daemon=True).start()


if __name__ == "__main__":
    main()

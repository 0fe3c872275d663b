#!/usr/bin/python3
"""Raw-socket clients against a running atsmsd: floods, slow and idle clients, chunked and
pipelined bodies, deep nesting, log flooding, and the listen address in use.

Each case starts its own service (no modem needed) on a free port and ends every hostile
case with a normal request that must answer at once: well within the service's own
deadlines (10 s per request, 30 s keep-alive), so that a request held behind the hostile
clients would show. Usage: HostileClients.py CASE, with ATSMSD and ATSMS_SIM set.
"""
import json
import os
import select
import socket
import subprocess
import sys
import time

import EndToEnd
from EndToEnd import TOKEN, Daemon, fail

OWN = EndToEnd.OWN
# A normal request answers within this (the deadlines it must not wait for are 10 s and more).
AT_ONCE = 3.0


def connect(daemon):
    return socket.create_connection(("127.0.0.1", daemon.port), timeout=AT_ONCE)


def request_bytes(method, path, body=b"", token=TOKEN, extra=""):
    head = "%s %s HTTP/1.1\r\nHost: x\r\n" % (method, path)
    if token is not None:
        head += "Authorization: Bearer %s\r\n" % token
    if body:
        head += "Content-Type: application/json\r\nContent-Length: %d\r\n" % len(body)
    return (head + extra + "\r\n").encode() + body


def read_answer(sock, timeout=AT_ONCE):
    """One answer (status, headers, body) read from sock; None when it closes first."""
    if not isinstance(sock, Buffered):
        sock = Buffered(sock, b"")
    sock.settimeout(timeout)
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {k.strip().lower(): v.strip() for k, v in (l.split(":", 1) for l in lines[1:])}
    length = int(headers.get("content-length", "0"))
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk:
            break
        rest += chunk
    sock.pending = rest[length:]
    return status, headers, rest[:length]


def read_answers(sock, count):
    answers = []
    pending = b""
    for _ in range(count):
        wrapper = Buffered(sock, pending)
        answer = read_answer(wrapper)
        if answer is None:
            fail("the connection closed after %d of %d answers" % (len(answers), count))
        answers.append(answer)
        pending = wrapper.pending
    return answers


class Buffered:
    """A socket with bytes already read in front of it."""

    def __init__(self, sock, pending):
        self.sock, self.buffer, self.pending = sock, pending, b""

    def settimeout(self, timeout):
        self.sock.settimeout(timeout)

    def recv(self, size):
        if self.buffer:
            data, self.buffer = self.buffer, b""
            return data
        return self.sock.recv(size)


def closed_by_server(sock, timeout=AT_ONCE):
    """Whether the server closes sock (an answer before the close is read and dropped)."""
    sock.settimeout(timeout)
    try:
        while sock.recv(65536):
            pass
        return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


def normal_request(daemon, what):
    """A GET on a new connection that must answer at once."""
    start = time.monotonic()
    with connect(daemon) as sock:
        sock.sendall(request_bytes("GET", "/v1/modems"))
        answer = read_answer(sock)
    if answer is None or answer[0] != 200:
        fail("after %s: the normal request got %s" % (what, answer))
    return time.monotonic() - start


def flood_until_answered(sock, line, most=200_000):
    """Sends line again and again until the server answers (or most lines went)."""
    block = line * 64
    for _ in range(most // 64):
        readable, _, _ = select.select([sock], [], [], 0)
        if readable:
            break
        try:
            sock.sendall(block)
        except (BrokenPipeError, ConnectionResetError):
            break
    try:
        return read_answer(sock)
    except ConnectionResetError:
        return None


def case_header_floods(folder):
    daemon = Daemon(folder, [])
    # Four connections of header lines each, without and with the token: the same limits.
    for token in (None, TOKEN):
        sockets = [connect(daemon) for _ in range(4)]
        for sock in sockets:
            sock.sendall(request_bytes("GET", "/v1/modems", token=token)[:-2])
        for sock in sockets:
            answer = flood_until_answered(sock, b"X-Flood: 0123456789\r\n")
            if answer is None or answer[0] != 431:
                fail("a header flood (token %r) got %s" % (token, answer))
            if answer[1].get("connection") != "close" or not closed_by_server(sock):
                fail("a header flood's connection stays open")
        normal_request(daemon, "header floods")
        for sock in sockets:
            sock.close()
    # One over-long line, too many short lines, an over-long request line.
    cases = [
        (request_bytes("GET", "/v1/modems", extra="X-Long: %s\r\n" % ("a" * 9000)), 431),
        (request_bytes("GET", "/v1/modems",
                       extra="".join("X-%d: 1\r\n" % i for i in range(101))), 431),
        (request_bytes("GET", "/v1/modems?" + "a" * 9000), 414),
        (b"GET /v1/modems HTTP/1.1\r\nHost x\r\n\r\n", 400),
        (b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\x00" * 64, 400),
    ]
    for raw, status in cases:
        with connect(daemon) as sock:
            sock.sendall(raw)
            answer = read_answer(sock)
            if answer is None or answer[0] != status or not closed_by_server(sock):
                fail("%r... got %s, not %d and a close" % (raw[:40], answer, status))
            if answer[1].get("content-type") != "application/json" or b"error" not in answer[2]:
                fail("%d without a JSON error: %s" % (status, answer))
        normal_request(daemon, "%d" % status)
    # A path as long as the request line allows is matched against no route: a 404.
    with connect(daemon) as sock:
        sock.sendall(request_bytes("GET", "/v1/messages/" + "1" * 8000))
        answer = read_answer(sock)
        if answer is None or answer[0] != 404:
            fail("a long path got %s" % (answer,))
    normal_request(daemon, "a long path")
    daemon.stop()


def case_slow_clients(folder):
    daemon = Daemon(folder, [])
    # Fifteen that send a byte of their head every second, and thirty that send nothing:
    # each is cut at the request deadline (10 s from its first byte), however it trickles,
    # and none holds up the others meanwhile.
    trickling = [connect(daemon) for _ in range(15)]
    silent = [connect(daemon) for _ in range(30)]
    head = request_bytes("GET", "/v1/modems")
    start = time.monotonic()
    open_ones = list(trickling)
    sent = 0
    while open_ones and time.monotonic() - start < 20:
        for sock in list(open_ones):
            try:
                sock.sendall(head[sent:sent + 1])
            except (BrokenPipeError, ConnectionResetError):
                open_ones.remove(sock)
                continue
            readable, _, _ = select.select([sock], [], [], 0)
            if readable:
                if not closed_by_server(sock, 1.0):
                    fail("a trickling client got data but no close")
                open_ones.remove(sock)
        sent = min(sent + 1, len(head) - 3)
        if normal_request(daemon, "slow clients") > AT_ONCE:
            fail("a request waited behind slow clients")
        time.sleep(1.0)
    elapsed = time.monotonic() - start
    if open_ones:
        fail("%d trickling clients still open after %.0f s" % (len(open_ones), elapsed))
    if elapsed < 8:
        fail("the trickling clients were cut after %.1f s, before their deadline" % elapsed)
    for sock in silent:
        if not closed_by_server(sock, 5.0):
            fail("a silent client is still open")
    normal_request(daemon, "slow clients")
    daemon.stop()


def chunked(body, size=4096):
    out = b""
    for i in range(0, len(body), size):
        piece = body[i:i + size]
        out += b"%x\r\n%s\r\n" % (len(piece), piece)
    return out + b"0\r\n\r\n"


def message_body(text):
    return json.dumps({"to": OWN, "text": text}).encode()


def case_chunked_bodies(folder):
    daemon = Daemon(folder, [])
    extra = "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
    # The body limit (64 KB) holds however the body is framed.
    big = message_body("a" * 100_000)
    small = message_body("chunked")
    for body, status in ((big, 413), (small, 201)):
        with connect(daemon) as sock:
            sock.sendall(request_bytes("POST", "/v1/messages", extra=extra) + chunked(body))
            answer = read_answer(sock)
            if answer is None or answer[0] != status:
                fail("a chunked body of %d bytes got %s, not %d" % (len(body), answer, status))
        normal_request(daemon, "a chunked body")
    texts = [m["text"] for m in daemon.messages()]
    if texts != ["chunked"]:
        fail("queued: %s" % texts)
    # A chunked body that never ends is cut at the request deadline, answered or not.
    with connect(daemon) as sock:
        sock.sendall(request_bytes("POST", "/v1/messages", extra=extra) + b"10\r\n{")
        normal_request(daemon, "an unfinished chunked body")
        if not closed_by_server(sock, 15.0):
            fail("an unfinished chunked body keeps its connection")
    daemon.stop()


def case_pipelined(folder):
    daemon = Daemon(folder, [])
    # Three GETs in one write: three answers in order, on the one connection.
    with connect(daemon) as sock:
        sock.sendall(request_bytes("GET", "/v1/modems") + request_bytes("GET", "/v1/nowhere") +
                     request_bytes("GET", "/v1/messages"))
        statuses = [a[0] for a in read_answers(sock, 3)]
        if statuses != [200, 404, 200]:
            fail("pipelined GETs: %s" % statuses)
        # The connection serves on.
        sock.sendall(request_bytes("GET", "/v1/inbox"))
        if read_answers(sock, 1)[0][0] != 200:
            fail("no answer after the pipelined ones")
    # A GET, a POST and a refused POST in one write: each answered, the POST queued once.
    with connect(daemon) as sock:
        sock.sendall(request_bytes("GET", "/v1/modems") +
                     request_bytes("POST", "/v1/messages", message_body("piped")) +
                     request_bytes("POST", "/v1/messages", message_body("no token"), token=None)
                     + request_bytes("GET", "/v1/messages"))
        answers = read_answers(sock, 4)
        if [a[0] for a in answers] != [200, 201, 401, 200]:
            fail("pipelined POSTs: %s" % [a[0] for a in answers])
        if [m["text"] for m in json.loads(answers[3][2])["messages"]] != ["piped"]:
            fail("pipelined POSTs queued: %s" % answers[3][2])
    normal_request(daemon, "pipelined requests")
    daemon.stop()


def case_nesting(folder):
    daemon = Daemon(folder, [])
    for depth, status in ((30_000, 400), (33, 400)):
        body = b"[" * depth + b"]" * depth
        with connect(daemon) as sock:
            sock.sendall(request_bytes("POST", "/v1/messages", body))
            answer = read_answer(sock)
            if answer is None or answer[0] != status or b"nests deeper" not in answer[2]:
                fail("nesting %d got %s" % (depth, answer))
        normal_request(daemon, "nesting %d" % depth)
    # Depth 32 is read (and refused for what it is, not for its depth).
    inner = "[" * 31 + "]" * 31
    body = ('{"to":"%s","text":"x","extra":%s}' % (OWN, inner)).encode()
    with connect(daemon) as sock:
        sock.sendall(request_bytes("POST", "/v1/messages", body))
        answer = read_answer(sock)
        if answer is None or answer[0] != 400 or b"nests deeper" in answer[2]:
            fail("nesting 32 got %s" % (answer,))
    daemon.stop()


def case_log_flood_and_escapes(folder):
    daemon = Daemon(folder, [])
    with connect(daemon) as sock:
        sock.sendall(request_bytes("GET", "/v1/%1b[2J%07%00x%7f", token=None))
        read_answers(sock, 1)
        for _ in range(200):
            sock.sendall(request_bytes("GET", "/v1/messages", token="wrong"))
            if read_answers(sock, 1)[0][0] != 401:
                fail("a wrong token was not refused")
    normal_request(daemon, "a log flood")
    daemon.stop()
    log = open(daemon.log, "rb").read()
    refused = [l for l in log.split(b"\n") if b"refused: no valid token" in l]
    if len(refused) != 1:
        fail("%d warning lines for 201 refusals from one source: %s" % (len(refused), refused))
    if any(b < 0x20 and b not in (0x0A,) for b in log) or b"\x7f" in log:
        fail("a control character reached the log: %r" % log)
    if b"/v1/\\x1B[2J\\x07\\x00x\\x7F from 127.0.0.1 refused" not in refused[0]:
        fail("the path is not in the warning, escaped: %r" % refused[0])


def case_idle_keep_alive(folder):
    daemon = Daemon(folder, [])
    # Twenty keep-alive connections that have each made a request and now wait: a new POST
    # does not wait for any of them (their keep-alive time is 30 s).
    idle = [connect(daemon) for _ in range(20)]
    for sock in idle:
        sock.sendall(request_bytes("GET", "/v1/modems"))
        if read_answers(sock, 1)[0][0] != 200:
            fail("an idle connection's first request failed")
    start = time.monotonic()
    with connect(daemon) as sock:
        sock.sendall(request_bytes("POST", "/v1/messages", message_body("past the idle")))
        answer = read_answer(sock)
    if answer is None or answer[0] != 201:
        fail("the POST past the idle connections got %s" % (answer,))
    if time.monotonic() - start > AT_ONCE:
        fail("the POST waited %.1f s behind idle connections" % (time.monotonic() - start))
    # And the idle ones still serve.
    for sock in idle:
        sock.sendall(request_bytes("GET", "/v1/messages"))
        if read_answers(sock, 1)[0][0] != 200:
            fail("an idle connection was dropped")
        sock.close()
    daemon.stop()


def run_second(folder, listen):
    """A second service on listen; its exit code and log."""
    os.makedirs(folder)
    token = os.path.join(folder, "token")
    with open(token, "w") as f:
        f.write(TOKEN + "\n")
    config = os.path.join(folder, "atsmsd.toml")
    with open(config, "w") as f:
        f.write('[api]\nlisten = "%s"\ntoken_file = "%s"\n[database]\npath = "%s"\n'
                % (listen, token, os.path.join(folder, "atsmsd.db")))
    result = subprocess.run([EndToEnd.ATSMSD, "--config", config], capture_output=True,
                            text=True, timeout=30)
    return result.returncode, result.stderr


def case_address_in_use(folder):
    daemon = Daemon(folder, [])
    address = "127.0.0.1:%d" % daemon.port
    code, log = run_second(os.path.join(folder, "second"), address)
    if code != 1 or (address + " is in use by another program") not in log:
        fail("a second service on %s ended with %d: %s" % (address, code, log))
    normal_request(daemon, "the second service")
    # Another program's socket, and an address this machine does not have: each named with
    # its cause.
    with socket.socket() as other:
        other.bind(("127.0.0.1", 0))
        other.listen()
        address = "127.0.0.1:%d" % other.getsockname()[1]
        code, log = run_second(os.path.join(folder, "third"), address)
        if code != 1 or (address + " is in use by another program") not in log:
            fail("a service on another program's %s ended with %d: %s" % (address, code, log))
    code, log = run_second(os.path.join(folder, "fourth"), "192.0.2.1:8080")
    if code != 1 or "cannot listen on 192.0.2.1:8080: Cannot assign requested address" not in log:
        fail("a service on a foreign address ended with %d: %s" % (code, log))
    # A restart right after a stop binds at once (SO_REUSEADDR), with a connection left over.
    port = daemon.port
    with connect(daemon) as sock:
        sock.sendall(request_bytes("GET", "/v1/modems"))
        read_answers(sock, 1)
        daemon.stop()
    daemon.config_text = open(daemon.config).read()
    with open(daemon.config, "w") as f:
        f.write(daemon.config_text.replace("127.0.0.1:0", "127.0.0.1:%d" % port))
    daemon.start()
    if daemon.port != port:
        fail("the restart listens on %d, not %d" % (daemon.port, port))
    normal_request(daemon, "a restart")
    daemon.stop()


if __name__ == "__main__":
    EndToEnd.run_in_folder(globals()["case_" + sys.argv[1]], sys.argv[1], "atsmsd_hostile_")

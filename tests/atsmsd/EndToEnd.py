#!/usr/bin/python3
"""End-to-end tests of atsmsd against atsms-sim simulators, in real time.

Each case starts its own simulators and service in a temporary folder (the API on a free
loopback port), so that cases run in parallel. Usage: EndToEnd.py CASE, with ATSMSD and
ATSMS_SIM naming the programs.
"""
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

ATSMSD = os.environ["ATSMSD"]
SIM = os.environ["ATSMS_SIM"]
TOKEN = "e2e-token-0123456789"
OWN = "+491710000001"
# Every process a case starts, ended at its end whatever happened.
STARTED = []


def start(args, **options):
    process = subprocess.Popen(args, **options)
    STARTED.append(process)
    return process


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, seconds=30.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(0.1)
    fail("timed out waiting for " + what)


class Sim:
    def __init__(self, folder, name, *options):
        self.name = name  # the modem's name in the service: the link's file name
        self.link = os.path.join(folder, name)
        self.control = self.link + ".ctl"
        self.process = start(
            [SIM, "--link", self.link, "--control", self.control, "--own-number", OWN,
             "--report-delay", "200", *options],
            stdout=subprocess.DEVNULL, stderr=open(self.link + ".err", "w"))
        wait_for("simulator " + name, lambda: os.path.exists(self.control))

    def send(self, line):
        with open(self.control, "w") as fifo:
            fifo.write(line + "\n")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


class Daemon:
    def __init__(self, folder, modems, extra="", database=None):
        self.folder = folder
        self.config = os.path.join(folder, "atsmsd.toml")
        token = os.path.join(folder, "token")
        with open(token, "w") as f:
            f.write(TOKEN + "\n")
        text = ('[api]\nlisten = "127.0.0.1:0"\ntoken_file = "%s"\n'
                '[database]\npath = "%s"\n[queue]\nretry_delay = "1s"\n%s\n'
                % (token, database or os.path.join(folder, "db", "atsmsd.db"), extra))
        for modem in modems:
            text += ('[[modem]]\nport = "%s"\nstatus_report = true\npoll_interval = "1s"\n%s\n'
                     % (modem if isinstance(modem, str) else modem[0],
                        "" if isinstance(modem, str) else modem[1]))
        with open(self.config, "w") as f:
            f.write(text)
        self.start()

    def start(self):
        self.log = os.path.join(self.folder, "atsmsd.%d.err" % time.monotonic_ns())
        self.process = start([ATSMSD, "--config", self.config],
                                        stdout=subprocess.DEVNULL, stderr=open(self.log, "w"))
        line = wait_for("the API", lambda: self.listening())
        self.port = int(line.rsplit(":", 1)[1])

    def listening(self):
        if self.process.poll() is not None:
            fail("atsmsd ended with %d: %s" % (self.process.returncode, open(self.log).read()))
        for line in open(self.log):
            if "api: listening on" in line:
                return line.strip()
        return None

    def request(self, method, path, body=None, token=TOKEN, raw=None):
        data = raw if raw is not None else (
            json.dumps(body).encode() if body is not None else None)
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path),
                                         data=data, method=method)
        if token is not None:
            request.add_header("Authorization", "Bearer " + token)
        request.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                text = response.read()
                return response.status, json.loads(text) if text else None
        except urllib.error.HTTPError as error:
            text = error.read()
            return error.code, json.loads(text) if text else None

    def post(self, to, text, **options):
        status, body = self.request("POST", "/v1/messages", dict(to=to, text=text, **options))
        if status != 201:
            fail("POST gave %d %s" % (status, body))
        return body["id"]

    def messages(self):
        return self.request("GET", "/v1/messages")[1]["messages"]

    def inbox(self):
        return self.request("GET", "/v1/inbox")[1]["messages"]

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            if self.process.wait(30) != 0:
                fail("atsmsd ended with %d after SIGTERM" % self.process.returncode)

    def kill(self):
        self.process.kill()
        self.process.wait(10)


def all_in(daemon, states):
    messages = daemon.messages()
    return messages if messages and all(m["state"] in states for m in messages) else None


TEXTS = ["Привет %d 😀", "Grüße %d – ein Test", "€ and [braces] %d", "日本語のテキスト %d",
         "Ελληνικά %d", "emoji %d 🎉🎉", "plain text %d", "Ünïcödé %d", "עברית %d",
         "Tschüss %d, a long one in three parts: " + "Привет, мир! " * 12]


def case_delivered_and_looped_back(folder):
    sims = [Sim(folder, "m1"), Sim(folder, "m2")]
    daemon = Daemon(folder, [s.link for s in sims])
    texts = [t % i for i, t in enumerate(TEXTS)]
    ids = [daemon.post(OWN, text, status_report=True) for text in texts]
    messages = wait_for("10 delivered", lambda: all_in(daemon, {"delivered"}))
    if sorted(m["id"] for m in messages) != sorted(ids):
        fail("ids: %s" % messages)
    for m in messages:
        parts = 3 if m["text"] == texts[-1] else 1
        if (m["delivered_at"] is None or m["sent_at"] is None or m["parts"] != parts
                or len(m["references"]) != parts or m["reports"] != [0] * parts):
            fail("delivered message without its fields: %s" % m)
    inbox = wait_for("10 loopbacks", lambda: len(daemon.inbox()) >= 10 and daemon.inbox())
    if sorted(m["text"] for m in inbox) != sorted(texts):
        fail("inbox texts: %s" % [m["text"] for m in inbox])
    for m in inbox:
        if m["from"] != OWN or not m["service_centre_time"] or not m["received_at"]:
            fail("inbox message without its fields: %s" % m)
    modems = daemon.request("GET", "/v1/modems")[1]["modems"]
    if len(modems) != 2 or not all(m["connected"] and m["model"] == "atsms-sim" for m in modems):
        fail("modems: %s" % modems)
    # Inbox messages can be deleted, and since= gives the later ones.
    first = inbox[0]["id"]
    if daemon.request("DELETE", "/v1/inbox/%d" % first)[0] != 204:
        fail("DELETE refused")
    if any(m["id"] <= first for m in daemon.request("GET", "/v1/inbox?since=%d" % first)[1]["messages"]):
        fail("since= gave earlier messages")
    if len(daemon.inbox()) != 9:
        fail("DELETE left %d" % len(daemon.inbox()))
    daemon.stop()
    for s in sims:
        s.stop()


def case_api_refusals(folder):
    daemon = Daemon(folder, [])
    for token in (None, "wrong", TOKEN + "x", ""):
        for method, path in (("GET", "/v1/messages"), ("GET", "/v1/modems"),
                             ("POST", "/v1/messages"), ("GET", "/v1/inbox")):
            status, body = daemon.request(method, path, body={"to": OWN, "text": "x"},
                                          token=token)
            if status != 401 or "error" not in body:
                fail("%s %s with token %r gave %d" % (method, path, token, status))
    bad = [b"{", b"[]", b'{"text":"x"}', b'{"to":"+49 171","text":"x"}',
           b'{"to":"' + OWN.encode() + b'","text":"\xc3\x28"}',
           b'{"to":"' + OWN.encode() + b'"}',
           ('{"to":"%s","text":"%s"}' % (OWN, "a" * (255 * 153 + 1))).encode(),
           b'{"to":"' + OWN.encode() + b'","text":"x","validity":"0m"}',
           b'{"to":"' + OWN.encode() + b'","text":"abc\\u0000def"}']
    for raw in bad:
        status, body = daemon.request("POST", "/v1/messages", raw=raw)
        if status not in (400, 413) or "error" not in body:
            fail("bad request %r gave %d %s" % (raw[:60], status, body))
    status, body = daemon.request("POST", "/v1/messages", raw=b'{"to":"1","text":"' + b"a" * 100000 + b'"}')
    if status != 413:
        fail("an oversized body gave %d" % status)
    for path in ("/v1/messages/1", "/v1/messages/x", "/v1/elsewhere"):
        if daemon.request("GET", path)[0] != 404:
            fail(path + " is no 404")
    if daemon.messages():
        fail("a refused request queued something")
    daemon.stop()


def case_restart_keeps_states(folder):
    sim = Sim(folder, "m1")
    daemon = Daemon(folder, [sim.link])
    delivered = daemon.post(OWN, "before the restart", status_report=True)
    wait_for("delivered", lambda: all_in(daemon, {"delivered"}))
    wait_for("loopback", lambda: daemon.inbox())
    # A second service on the same database is refused.
    second = subprocess.run([ATSMSD, "--config", daemon.config], capture_output=True, text=True,
                            timeout=30)
    if second.returncode != 1 or "in use" not in second.stderr:
        fail("a second service: %d %s" % (second.returncode, second.stderr))
    daemon.stop()
    # Queued while the service is down... as far as the database goes, on the next start.
    sim.send("deliver +4930123456 while it was down")
    daemon.start()
    message = daemon.request("GET", "/v1/messages/%d" % delivered)[1]
    if message["state"] != "delivered" or message["text"] != "before the restart":
        fail("after the restart: %s" % message)
    wait_for("the message that came meanwhile",
             lambda: any(m["text"] == "while it was down" for m in daemon.inbox()))
    if [m["text"] for m in daemon.inbox()].count("before the restart") != 1:
        fail("inbox after restart: %s" % daemon.inbox())
    daemon.stop()
    sim.stop()


def case_kill_in_flight(folder):
    # A slow modem, so that the kill finds sends in flight and messages queued.
    sims = [Sim(folder, "m1", "--delay", "150"), Sim(folder, "m2", "--delay", "150")]
    daemon = Daemon(folder, [s.link for s in sims])
    texts = ["in flight %d" % i for i in range(16)]
    ids = [daemon.post(OWN, text, status_report=True) for text in texts]
    wait_for("a send", lambda: any(m["state"] != "queued" for m in daemon.messages()))
    time.sleep(0.7)
    daemon.kill()
    daemon.start()
    # A message cut off by the kill is unknown; every other one goes out and is delivered.
    messages = wait_for("every message settled",
                        lambda: all_in(daemon, {"delivered", "unknown"}), 60)
    if sorted(m["id"] for m in messages) != sorted(ids):
        fail("messages lost: %s" % messages)
    # Every message that went out came back once; none twice.
    time.sleep(1.5)
    inbox = [m["text"] for m in daemon.inbox()]
    for m in messages:
        count = inbox.count(m["text"])
        if count > 1:
            fail("sent twice: %s" % m)
        if m["state"] == "delivered" and count != 1:
            fail("delivered without its loopback: %s (inbox %s)" % (m, inbox))
    if not any(m["state"] == "delivered" for m in messages):
        fail("nothing delivered: %s" % messages)
    print("states after the kill: %s" % sorted(m["state"] for m in messages))
    daemon.stop()
    for s in sims:
        s.stop()


def case_unplugged_and_plugged(folder):
    sim = Sim(folder, "m1")
    daemon = Daemon(folder, [sim.link])
    wait_for("connected", lambda: daemon.request("GET", "/v1/modems")[1]["modems"][0]["connected"])
    sim.send("unplug")
    wait_for("disconnected",
             lambda: not daemon.request("GET", "/v1/modems")[1]["modems"][0]["connected"])
    ids = [daemon.post(OWN, "waiting %d" % i, status_report=True) for i in range(3)]
    time.sleep(1)
    if any(m["state"] != "queued" for m in daemon.messages()):
        fail("sent without a modem: %s" % daemon.messages())
    sim.send("plug")
    messages = wait_for("delivered after plugging in", lambda: all_in(daemon, {"delivered"}), 60)
    if sorted(m["id"] for m in messages) != ids:
        fail("messages: %s" % messages)
    daemon.stop()
    sim.stop()


def case_webhook_recovers(folder):
    posts = []

    class Hook(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers["Content-Length"]))
            posts.append(json.loads(body))
            self.send_response(503 if len(posts) <= 2 else 200)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Hook)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    out = os.path.join(folder, "exec.out")
    sim = Sim(folder, "m1")
    daemon = Daemon(folder, [sim.link],
                    '[hooks]\nwebhook = "http://127.0.0.1:%d/sms"\nexec = ["/bin/sh", "-c", '
                    '"cat >> %s"]\n' % (server.server_port, out))
    sim.send("deliver +4930123456 Hallo Welt")
    wait_for("the webhook taken", lambda: len(posts) >= 3, 60)
    time.sleep(1)
    if len(posts) != 3 or any(p["text"] != "Hallo Welt" or p["from"] != "+4930123456"
                              for p in posts):
        fail("posts: %s" % posts)
    runs = open(out).read().splitlines()
    if len(runs) != 1 or json.loads(runs[0])["text"] != "Hallo Welt":
        fail("exec runs: %s" % runs)
    server.shutdown()
    daemon.stop()
    sim.stop()


def case_refused_pin_and_bad_config(folder):
    transcript = os.path.join(folder, "transcript")
    sim = Sim(folder, "m1", "--pin", "1234", "--transcript", transcript)
    pin = os.path.join(folder, "pin")
    with open(pin, "w") as f:
        f.write("9999\n")
    daemon = Daemon(folder, [(sim.link, 'pin_file = "%s"' % pin)])
    modem = wait_for("the modem stopped",
                     lambda: daemon.request("GET", "/v1/modems")[1]["modems"][0]["stopped"]
                     and daemon.request("GET", "/v1/modems")[1]["modems"][0])
    if not modem["stop_reason"] or modem["connected"]:
        fail("modem: %s" % modem)
    # Started again with the same PIN file, the service does not give the SIM the PIN again.
    daemon.stop()
    daemon.start()
    wait_for("the modem stopped again",
             lambda: daemon.request("GET", "/v1/modems")[1]["modems"][0]["stopped"])
    daemon.stop()
    sim.stop()
    entries = open(transcript, errors="replace").read().count("<< AT+CPIN=9999")
    if entries != 1:
        fail("the wrong PIN was entered %d times" % entries)
    bad = os.path.join(folder, "bad.toml")
    with open(bad, "w") as f:
        f.write('[api]\ntoken_file = "%s/token"\n[[modem]]\nport = "/dev/x"\nbaud = 12\n' % folder)
    result = subprocess.run([ATSMSD, "--config", bad], capture_output=True, text=True)
    if result.returncode != 2 or "modem[1].baud" not in result.stderr:
        fail("bad configuration: %d %s" % (result.returncode, result.stderr))


def case_unconfirmed_pin_not_entered_again(folder):
    # The SIM answers the PIN with a plain ERROR and goes on asking for it: the service's
    # reconnect finds it still asking and stops the modem, the PIN entered once in all.
    transcript = os.path.join(folder, "transcript")
    overrides = os.path.join(folder, "overrides")
    with open(overrides, "w") as f:
        f.write("AT+CPIN=1234\tERROR\n")
    sim = Sim(folder, "m1", "--pin", "1234", "--transcript", transcript,
              "--overrides", overrides)
    pin = os.path.join(folder, "pin")
    with open(pin, "w") as f:
        f.write("1234\n")
    daemon = Daemon(folder, [(sim.link, 'pin_file = "%s"' % pin)])
    modem = wait_for("the modem stopped",
                     lambda: daemon.request("GET", "/v1/modems")[1]["modems"][0]["stopped"]
                     and daemon.request("GET", "/v1/modems")[1]["modems"][0], 60)
    if not modem["stop_reason"] or modem["connected"]:
        fail("modem: %s" % modem)
    daemon.stop()
    sim.stop()
    entries = open(transcript, errors="replace").read().count("<< AT+CPIN=1234")
    if entries != 1:
        fail("the PIN was entered %d times" % entries)


def modems_of(daemon):
    return daemon.request("GET", "/v1/modems")[1]["modems"]


def case_ports_that_cannot_be_opened(folder):
    import fcntl
    missing = os.path.join(folder, "ttyUSB9")
    plain = os.path.join(folder, "plain")
    open(plain, "w").close()
    sim = Sim(folder, "m1")
    held = os.open(sim.link, os.O_RDWR | os.O_NOCTTY)
    fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
    daemon = Daemon(folder, [missing, plain, sim.link])
    expected = ["there is no device " + missing, plain + " is no device, so no serial port",
                sim.link + " is held by another program (ModemManager, a terminal program or "
                "another atsms)"]
    wait_for("the causes in /v1/modems",
             lambda: [m["last_error"] for m in modems_of(daemon)] == expected, 30)
    time.sleep(4)  # several attempts, each with the same cause
    log = open(daemon.log).read()
    # Named as in the API: the port's file name, the default name.
    for port, cause in zip([missing, plain, sim.link], expected):
        line = "modem %s: cannot connect: %s" % (os.path.basename(port), cause)
        if log.count(line) != 1:
            fail("%r is logged %d times:\n%s" % (line, log.count(line), log))
    # Let go, and the modem connects (the cause changed).
    os.close(held)
    wait_for("connected once free", lambda: modems_of(daemon)[2]["connected"], 30)
    daemon.stop()
    sim.stop()


def case_silent_modem_probed(folder):
    sim = Sim(folder, "m1")
    daemon = Daemon(folder, [sim.link])
    wait_for("connected", lambda: modems_of(daemon)[0]["connected"])
    sim.send("silent on")
    wait_for("the silence noticed", lambda: not modems_of(daemon)[0]["connected"], 30)
    message = daemon.post(OWN, "after the silence")
    time.sleep(12)  # probed again and again, the pause grown to its longest
    sim.send("silent off")
    answered = time.monotonic()
    wait_for("sent after the silence",
             lambda: daemon.request("GET", "/v1/messages/%d" % message)[1]["state"] == "sent", 30)
    took = time.monotonic() - answered
    if took > 15:
        fail("the message went %.1f s after the modem answered again" % took)
    log = open(daemon.log).read()
    if log.count(": cannot connect: ") != 1 or log.count(": connected (") != 2:
        fail("each change of state once:\n" + log)
    daemon.stop()
    sim.stop()


def case_ussd_and_balance(folder):
    """POST /v1/modems/{name}/ussd walks a menu between the sends of a queue; the balance code
    runs at the connection and shows in /v1/modems."""
    sim = Sim(folder, "m1", "--ussd", "*100#=Balance: 5.00 EUR", "--ussd", "*123#=Menu\\n1 Top up",
              "--ussd", "*123#/1=Amount?", "--ussd", "*123#/1/2=Done: +20 EUR",
              "--ussd-form", "packed", "--ussd-delay", "300")
    daemon = Daemon(folder, [(sim.link, 'balance_code = "*100#"\nbalance_interval = "1d"')])
    balance = wait_for("the balance", lambda: modems_of(daemon)[0]["balance"])
    if balance["text"] != "Balance: 5.00 EUR" or balance["status"] != 0 or not balance["at"]:
        fail("balance: %s" % balance)
    ids = [daemon.post(OWN, "during the USSD %d" % i) for i in range(5)]
    status, body = daemon.request("POST", "/v1/modems/m1/ussd",
                                  {"code": "*123#", "replies": ["1", "2"]})
    if status != 200 or body["text"] != "Done: +20 EUR" or body["status"] != 0 \
            or [a["text"] for a in body["answers"]] != ["Menu\n1 Top up", "Amount?",
                                                       "Done: +20 EUR"]:
        fail("ussd: %d %s" % (status, body))
    status, body = daemon.request("POST", "/v1/modems/m1/ussd", {"code": "*999#"})
    if status != 502 or body["code"] != 21:
        fail("unknown code: %d %s" % (status, body))
    if daemon.request("POST", "/v1/modems/nope/ussd", {"code": "*100#"})[0] != 404:
        fail("an unknown modem")
    # The sends went on around the dialogues, none cut by them.
    wait_for("the sends", lambda: all(daemon.request("GET", "/v1/messages/%d" % i)[1]["state"]
                                      in ("sent", "delivered") for i in ids))
    daemon.stop()
    sim.stop()


def case_events_and_parts(folder):
    """GET /v1/events streams a message's every state and the loopback; POST /v1/parts counts
    as the sender cuts."""
    sim = Sim(folder, "m1")
    daemon = Daemon(folder, [sim.link])
    base = "http://127.0.0.1:%d" % daemon.port
    try:
        urllib.request.urlopen(base + "/v1/events", timeout=10)
        fail("/v1/events without a token")
    except urllib.error.HTTPError as error:
        if error.code != 401:
            fail("/v1/events without a token gave %d" % error.code)
    stream = urllib.request.urlopen(urllib.request.Request(
        base + "/v1/events", headers={"Authorization": "Bearer " + TOKEN}), timeout=10)
    if stream.headers.get("Content-Type") != "text/event-stream":
        fail("events as %s" % stream.headers.get("Content-Type"))
    # The first line comes once the stream takes events; what is queued from then on shows.
    if not stream.readline().startswith(b":"):
        fail("the stream does not open with a comment")
    text = "Tschüss, a long one in three parts: " + "Привет, мир! " * 12
    status, parts = daemon.request("POST", "/v1/parts", {"text": text})
    if status != 200 or parts != {"parts": 3, "encoding": "ucs2", "remaining": 67 * 3 - len(text)}:
        fail("parts: %d %s" % (status, parts))
    sent = daemon.post(OWN, text, status_report=True)
    states, received, event = [], None, None
    deadline = time.monotonic() + 30
    while (states[-1:] != ["delivered"] or received is None) and time.monotonic() < deadline:
        line = stream.readline().decode()
        if line.startswith("event: "):
            event = line[7:].strip()
        elif line.startswith("data: ") and event == "message":
            data = json.loads(line[6:])
            if data["id"] == sent and data["state"] not in states[-1:]:
                states.append(data["state"])
        elif line.startswith("data: ") and event == "inbox":
            received = json.loads(line[6:])
    stream.close()
    # Each event shows the message as it is when sent: a state that passed at once may be
    # skipped (the worker took it before its "queued" went out), never one out of order.
    order = ["queued", "sending", "sent", "delivered"]
    if states[-2:] != ["sent", "delivered"] or states != sorted(states, key=order.index):
        fail("states streamed: %s" % states)
    if received is None or received["text"] != text or received["parts"] != 3:
        fail("the loopback streamed: %s" % received)
    daemon.stop()
    sim.stop()


def run_in_folder(body, name, prefix="atsmsd_e2e_"):
    """Runs body(folder) in a temporary folder; every process started is ended after it."""
    folder = tempfile.mkdtemp(prefix=prefix)
    try:
        body(folder)
    finally:
        for process in STARTED:
            if process.poll() is None:
                process.kill()
                process.wait()
    shutil.rmtree(folder, ignore_errors=True)
    print("ok " + name)


def main():
    case = sys.argv[1]
    run_in_folder(globals()["case_" + case], case)


if __name__ == "__main__":
    main()

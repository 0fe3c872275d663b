#!/usr/bin/python3
"""End-to-end tests of what operators and client generators read from atsmsd: GET /metrics
scraped and read by a grammar of the text exposition format 0.0.4 (and by promtool where it is
installed), its counts held to the API's answers; GET /v1/openapi.json, every answer of every
route checked against its schemas (python3-jsonschema) and the README's examples too. Usage:
Observability.py CASE, with ATSMSD and ATSMS_SIM naming the programs.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import EndToEnd  # noqa: E402
from EndToEnd import OWN, TOKEN, Daemon, Sim, fail, wait_for  # noqa: E402

NAME = r"[a-zA-Z_:][a-zA-Z0-9_:]*"
LABEL = r"[a-zA-Z_][a-zA-Z0-9_]*"
VALUE = r'"(?:[^"\\\n]|\\[\\"n])*"'
NUMBER = r"(?:[+-]?(?:[0-9]*\.?[0-9]+(?:[eE][+-]?[0-9]+)?|[0-9]+\.)|[+-]Inf|NaN)"
SAMPLE = re.compile(r"(%s)(?:\{((?:%s=%s)(?:,%s=%s)*,?)?\})? (%s)(?: -?[0-9]+)?$"
                    % (NAME, LABEL, VALUE, LABEL, VALUE, NUMBER))
PAIR = re.compile(r"(%s)=(%s)" % (LABEL, VALUE))


def unescape(value):
    return re.sub(r"\\(.)", lambda m: "\n" if m.group(1) == "n" else m.group(1), value[1:-1])


def parse(text):
    """The exposition as {family: (type, [(name, labels, value)])}, by the format's rules:
    each family's HELP and TYPE once and before its samples, its samples together, a
    histogram's buckets cumulative up to +Inf, which equals its _count."""
    if not text.endswith("\n"):
        fail("the exposition does not end with a line feed")
    families, order, current = {}, [], None
    for number, line in enumerate(text[:-1].split("\n"), 1):
        where = "line %d: %r" % (number, line)
        if line.startswith("# HELP ") or line.startswith("# TYPE "):
            parts = line.split(" ", 3)
            if len(parts) < 4 or not re.fullmatch(NAME, parts[2]):
                fail("a bad comment, " + where)
            name = parts[2]
            family = families.setdefault(name, {"type": None, "help": None, "samples": []})
            key = "help" if parts[1] == "HELP" else "type"
            if family[key] is not None or family["samples"]:
                fail("%s again or after the samples, %s" % (parts[1], where))
            if key == "type" and parts[3] not in ("counter", "gauge", "histogram", "summary",
                                                  "untyped"):
                fail("an unknown type, " + where)
            family[key] = parts[3]
            if current != name:
                if name in order:
                    fail("family %s is split, %s" % (name, where))
                order.append(name)
                current = name
            continue
        if line.startswith("#") or not line:
            fail("a stray line, " + where)
        match = SAMPLE.match(line)
        if not match:
            fail("not a sample, " + where)
        name, labels, value = match.group(1), match.group(2) or "", match.group(3)
        pairs = [(m.group(1), unescape(m.group(2))) for m in PAIR.finditer(labels)]
        if len({k for k, _ in pairs}) != len(pairs):
            fail("a label twice, " + where)
        base = re.sub(r"_(bucket|sum|count)$", "", name) if name not in families else name
        if base != current:
            fail("a sample outside its family, " + where)
        families[base]["samples"].append((name, dict(pairs), float(value)))
    for name, family in families.items():
        if family["type"] is None or family["help"] is None:
            fail("%s lacks its TYPE or HELP" % name)
        if family["type"] == "counter" and not name.endswith("_total"):
            fail("counter %s does not end in _total" % name)
        if family["type"] == "histogram":
            check_histogram(name, family["samples"])
    return families


def check_histogram(name, samples):
    series = {}
    for sample, labels, value in samples:
        key = tuple(sorted((k, v) for k, v in labels.items() if k != "le"))
        entry = series.setdefault(key, {"buckets": [], "count": None})
        if sample == name + "_bucket":
            entry["buckets"].append((float(labels["le"]), value))
        elif sample == name + "_count":
            entry["count"] = value
    for key, entry in series.items():
        bounds = [b for b, _ in entry["buckets"]]
        counts = [c for _, c in entry["buckets"]]
        if bounds != sorted(bounds) or bounds[-1:] != [float("inf")] \
                or counts != sorted(counts) or counts[-1] != entry["count"]:
            fail("histogram %s%s: %s, count %s" % (name, key, entry["buckets"], entry["count"]))


def value(families, name, **labels):
    family = families.get(re.sub(r"_(bucket|sum|count)$", "", name), {"samples": []})
    found = [v for n, l, v in family["samples"] if n == name and l == labels]
    if len(found) != 1:
        fail("%s%s: %s" % (name, labels, found))
    return found[0]


def scrape(port, token=TOKEN):
    request = urllib.request.Request("http://127.0.0.1:%d/metrics" % port)
    if token is not None:
        request.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(request, timeout=10) as response:
        if response.headers.get("Content-Type") != "text/plain; version=0.0.4; charset=utf-8":
            fail("metrics as %s" % response.headers.get("Content-Type"))
        return response.read().decode()


def promtool(text):
    """promtool check metrics, where the Debian package prometheus is installed."""
    tool = shutil.which("promtool")
    if tool is None:
        print("promtool is not installed: its check is skipped")
        return
    checked = subprocess.run([tool, "check", "metrics"], input=text.encode(),
                             capture_output=True, timeout=60)
    if checked.returncode != 0:
        fail("promtool: %s%s" % (checked.stdout.decode(), checked.stderr.decode()))


def case_metrics_scraped(folder):
    """Messages sent and looped back: the scrape parses, and its counts are the API's."""
    sim = Sim(folder, "m1", "--ussd", "*100#=Guthaben: 12,34 EUR")
    daemon = Daemon(folder, [(sim.link, 'balance_code = "*100#"\nbalance_interval = "1d"')])
    try:
        scrape(daemon.port, token=None)
        fail("/metrics without a token")
    except urllib.error.HTTPError as error:
        if error.code != 401:
            fail("/metrics without a token gave %d" % error.code)
    for i in range(3):
        daemon.post(OWN, "metrics %d" % i)
    wait_for("the sends and the loopback", lambda: len(daemon.inbox()) == 3 and all(
        m["state"] in ("sent", "delivered") for m in daemon.messages()))
    wait_for("the balance", lambda: EndToEnd.modems_of(daemon)[0]["balance"])
    status, missing = daemon.request("GET", "/v1/messages/999")
    # What the API says, then the scrape: nothing changes in between once every report came.
    wait_for("the reports", lambda: all(m["state"] == "delivered" for m in daemon.messages()))
    messages = daemon.messages()
    modem = EndToEnd.modems_of(daemon)[0]
    text = scrape(daemon.port)
    families = parse(text)
    promtool(text)
    for state in ("queued", "sending", "sent", "delivered", "failed", "unknown", "cancelled",
                  "expired"):
        counted = sum(1 for m in messages if m["state"] == state)
        if value(families, "atsmsd_messages", state=state) != counted:
            fail("atsmsd_messages{state=%s} is not %d:\n%s" % (state, counted, text))
    if not value(families, "atsmsd_sent_total", modem="m1") == modem["sent_today"] == 3:
        fail("sent: %s against %s" % (text, modem))
    if not value(families, "atsmsd_received_total", modem="m1") == modem["received_today"] == 3:
        fail("received: %s against %s" % (text, modem))
    if value(families, "atsmsd_send_seconds_count", modem="m1") != 3:
        fail("send_seconds: " + text)
    if value(families, "atsmsd_http_requests_total", route="/v1/messages", status="201") != 3:
        fail("the POSTs: " + text)
    if value(families, "atsmsd_http_requests_total", route="/v1/messages/{id}",
             status=str(status)) != 1:
        fail("the GET of message 999 (%d %s): %s" % (status, missing, text))
    if value(families, "atsmsd_http_requests_total", route="/metrics", status="401") != 1:
        fail("the refused scrape: " + text)
    for name, expected in (("atsmsd_modem_up", 1), ("atsmsd_modem_registered", 1),
                           ("atsmsd_modem_balance", 12.34)):
        if value(families, name, modem="m1") != expected:
            fail("%s is not %s: %s" % (name, expected, text))
    if not -113 <= value(families, "atsmsd_modem_signal_dbm", modem="m1") <= -51:
        fail("signal: " + text)
    if value(families, "atsmsd_queue_oldest_seconds") != 0:
        fail("nothing is queued: " + text)
    if value(families, "atsmsd_hook_failures_total", hook="webhook") != 0:
        fail("hooks: " + text)
    if [v for n, l, v in families["atsmsd_build_info"]["samples"]] != [1]:
        fail("build_info: " + text)
    daemon.stop()
    sim.stop()


def case_metrics_on_their_own_address(folder):
    """[metrics] listen and token = false: GET /metrics there without a token, and not on the
    API's address."""
    sim = Sim(folder, "m1")
    daemon = Daemon(folder, [sim.link], extra='[metrics]\nlisten = "127.0.0.1:0"\ntoken = false')
    line = wait_for("the metrics address", lambda: next(
        (l for l in open(daemon.log) if "metrics: listening on" in l), None))
    port = int(line.strip().rsplit(":", 1)[1])
    families = parse(scrape(port, token=None))
    if value(families, "atsmsd_messages", state="queued") != 0:
        fail("queued")
    if daemon.request("GET", "/metrics")[0] != 404:
        fail("/metrics on the API's address as well")
    daemon.stop()
    sim.stop()


def load_jsonschema():
    try:
        import jsonschema
    except ImportError:
        print("python3-jsonschema is not installed: skipped")
        sys.exit(77)
    return jsonschema


class Document:
    """The OpenAPI document, and the checks of requests and answers against it."""

    def __init__(self, text):
        self.jsonschema = load_jsonschema()
        self.doc = json.loads(text)
        if self.doc.get("openapi") != "3.1.0":
            fail("not OpenAPI 3.1: %s" % self.doc.get("openapi"))
        self.resolver = self.jsonschema.RefResolver.from_schema(self.doc)
        self.answered = set()  # (method, path, status) seen

    def template(self, path):
        """The document's path that serves a concrete one: itself, else the first whose
        parameters match (each as [^/]+)."""
        path = path.split("?", 1)[0]
        if path in self.doc["paths"]:
            return path
        for templated in self.doc["paths"]:
            pattern = "".join("[^/]+" if part.startswith("{") else re.escape(part)
                              for part in re.split(r"(\{[a-z]+\})", templated))
            if re.fullmatch(pattern, path):
                return templated
        fail("no path of the document serves %s" % path)

    def operation(self, method, path):
        templated = self.template(path)
        operation = self.doc["paths"][templated].get(method.lower())
        if operation is None:
            fail("%s %s is not in the document" % (method, templated))
        return templated, operation

    def validate(self, schema, value, what):
        validator = self.jsonschema.Draft202012Validator(schema, resolver=self.resolver)
        errors = sorted(validator.iter_errors(value), key=str)
        if errors:
            fail("%s: %s\n%s" % (what, errors[0].message, json.dumps(value)[:2000]))

    def check_request(self, method, path, body, headers=()):
        templated, operation = self.operation(method, path)
        known = {(p["in"], p["name"].lower()) for p in
                 operation.get("parameters", []) + self.doc["paths"][templated].get(
                     "parameters", [])}
        for name, _ in urllib.parse.parse_qsl(urllib.parse.urlsplit(path).query):
            if ("query", name) not in known:
                fail("query parameter %s of %s %s is not documented" % (name, method, path))
        for name in headers:
            if ("header", name.lower()) not in known:
                fail("header %s of %s %s is not documented" % (name, method, path))
        if body is not None:
            schema = operation["requestBody"]["content"]["application/json"]["schema"]
            self.validate(schema, body, "the body of %s %s" % (method, path))

    def check_answer(self, method, path, status, body, content_type="application/json"):
        templated, operation = self.operation(method, path)
        answer = operation["responses"].get(str(status))
        if answer is None:
            fail("%s %s answered %d, which the document does not give" % (method, path, status))
        if "$ref" in answer:
            answer = self.resolver.resolve(answer["$ref"])[1]
        self.answered.add((method, templated, status))
        content = answer.get("content")
        if content is None:
            if body not in (None, b"", ""):
                fail("%s %s %d has a body the document does not give" % (method, path, status))
            return
        media = content_type.split(";")[0].strip()
        if media not in content and "*/*" not in content:
            fail("%s %s %d as %s, documented %s" % (method, path, status, media, list(content)))
        if media == "application/json":
            self.validate(content[media]["schema"], body, "%s %s %d" % (method, path, status))


class Client:
    """Every request and answer through the document's checks."""

    def __init__(self, document, port):
        self.document = document
        self.base = "http://127.0.0.1:%d" % port

    def __call__(self, method, path, body=None, token=TOKEN, headers=None, expect=None):
        headers = dict(headers or {})
        raw = body if isinstance(body, bytes) else (
            json.dumps(body).encode() if body is not None else None)
        if not isinstance(body, bytes):
            self.document.check_request(method, path, body, headers) \
                if expect is None or expect < 400 else None
        request = urllib.request.Request(self.base + path, data=raw, method=method)
        if token is not None:
            request.add_header("Authorization", "Bearer " + token)
        for name, value in headers.items():
            request.add_header(name, value)
        request.add_header("Content-Type", "application/json")
        try:
            response = urllib.request.urlopen(request, timeout=20)
        except urllib.error.HTTPError as error:
            response = error
        with response:
            status, kind = response.status, response.headers.get("Content-Type", "")
            text = response.read() if kind != "text/event-stream" else b""
        answer = json.loads(text) if text and kind.startswith("application/json") else text
        if expect is not None and status != expect:
            fail("%s %s gave %d, not %d: %s" % (method, path, status, expect, answer))
        self.document.check_answer(method, path, status, answer, kind)
        return status, answer


def case_openapi_answers(folder):
    """Every route exercised against the simulator; each answer as the document describes it,
    with no field it leaves out; the README's examples valid by it."""
    sim = Sim(folder, "m1", "--ussd", "*100#=Balance: 5.00 EUR", "--ussd", "*123#=Menu\\n1 Top up",
              "--ussd", "*123#/1=Done")
    daemon = Daemon(folder, [(sim.link, 'balance_code = "*100#"\nmax_per_hour = 100')])
    with urllib.request.urlopen("http://127.0.0.1:%d/v1/openapi.json" % daemon.port,
                                timeout=10) as response:
        document = Document(response.read())
    call = Client(document, daemon.port)
    wait_for("the balance", lambda: EndToEnd.modems_of(daemon)[0]["balance"])
    sent = call("POST", "/v1/messages", {"to": OWN, "text": "Hallo 😀", "status_report": True,
                                         "validity": "12h"}, expect=201)[1]["id"]
    key = {"Idempotency-Key": "order-17"}
    once = call("POST", "/v1/messages", {"to": OWN, "text": "once"}, headers=key, expect=201)
    if call("POST", "/v1/messages", {"to": OWN, "text": "once"}, headers=key,
            expect=200)[1] != once[1]:
        fail("the repeated key")
    call("POST", "/v1/messages", {"to": OWN, "text": "other"}, headers=key, expect=422)
    later = call("POST", "/v1/messages", {"to": OWN, "text": "later", "modem": "m1",
                                          "send_at": "2099-01-01T00:00:00Z",
                                          "expires_at": "2099-01-02T00:00:00+01:00",
                                          "flash": False}, expect=201)[1]["id"]
    call("POST", "/v1/messages", {"to": OWN}, expect=400)
    call("POST", "/v1/messages", b"[" * 40 + b"]" * 40, expect=400)
    call("POST", "/v1/messages", {"to": OWN, "text": "x" * 70000}, expect=413)
    call("GET", "/v1/messages", token=None, expect=401)
    call("GET", "/v1/messages", token="wrong", expect=401)
    wait_for("the deliveries", lambda: call("GET", "/v1/messages/%d" % sent)[1]["state"]
             == "delivered" and len(daemon.inbox()) >= 2)
    call("GET", "/v1/messages/%d" % later, expect=200)  # waiting for its send_at
    call("GET", "/v1/messages?state=delivered&after=0&limit=10", expect=200)
    call("GET", "/v1/messages?state=nonsense", expect=400)
    call("GET", "/v1/messages?limit=x", expect=400)
    call("GET", "/v1/messages/999", expect=404)
    call("DELETE", "/v1/messages/%d" % later, expect=204)
    call("DELETE", "/v1/messages/%d" % later, expect=409)
    call("DELETE", "/v1/messages/999", expect=404)
    call("POST", "/v1/messages/%d/resend" % sent, expect=409)
    call("POST", "/v1/messages/999/resend", expect=404)
    inbox = call("GET", "/v1/inbox?since=0&limit=5", expect=200)[1]["messages"]
    call("DELETE", "/v1/inbox/%d" % inbox[0]["id"], expect=204)
    call("DELETE", "/v1/inbox/%d" % inbox[0]["id"], expect=404)
    call("POST", "/v1/parts", {"text": "Grüße 😀"}, expect=200)
    call("POST", "/v1/parts", {"txt": "x"}, expect=400)
    call("GET", "/v1/modems", expect=200)
    call("GET", "/v1/modems/m1", expect=200)
    call("GET", "/v1/modems/nope", expect=404)
    call("POST", "/v1/modems/m1/ussd", {"code": "*123#", "replies": ["1"]}, expect=200)
    call("POST", "/v1/modems/m1/ussd", {"code": "*999#"}, expect=502)
    call("POST", "/v1/modems/m1/ussd", {"code": "letters"}, expect=400)
    call("POST", "/v1/modems/nope/ussd", {"code": "*100#"}, expect=404)
    call("GET", "/v1/events", expect=200)
    call("GET", "/metrics", expect=200)
    call("GET", "/", token=None, expect=200)
    call("GET", "/app.js", token=None, expect=200)
    call("GET", "/nothing.js", token=None, expect=401)
    call("GET", "/nothing.js", expect=404)
    # Every status the document gives for a route: the answers above gave the ones a test can
    # bring about here.
    for method, path, status in [("GET", "/v1/messages/{id}", 200), ("POST", "/v1/messages", 200),
                                 ("DELETE", "/v1/messages/{id}", 409)]:
        if (method, path, status) not in document.answered:
            fail("not exercised: %s %s %d" % (method, path, status))
    check_readme(document)
    daemon.stop()
    sim.stop()


def check_readme(document):
    """Each curl of the README: its method, path, query, headers and body are the document's,
    and an answer it shows as JSON validates against the answer's schema."""
    readme = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                               "README.md"), encoding="utf-8").read()
    checked = answers = 0
    for block in re.findall(r"```sh\n(.*?)```", readme, re.S):
        lines = block.replace("\\\n", " ").split("\n")
        for number, line in enumerate(lines):
            if not line.startswith("curl ") or "/metrics" in line and "-d" not in line \
                    and "v1" not in line:
                continue
            command, _, comment = line.partition("   #")
            url = re.search(r"http://127\.0\.0\.1:8080(/[^ ']*)", command)
            if not url:
                continue
            body = re.search(r"-d '([^']*)'", command)
            method = re.search(r"-X ([A-Z]+)", command)
            method = method.group(1) if method else ("POST" if body else "GET")
            headers = [h.split(":")[0] for h in re.findall(r"-H '([^']*)'", command)
                       if not h.startswith("Authorization")]
            path = url.group(1)
            document.check_request(method, path, json.loads(body.group(1)) if body else None,
                                   headers)
            checked += 1
            # The answer: on the line, or on comment lines right after it.
            shown = comment.strip()
            follow = number + 1
            while follow < len(lines) and lines[follow].strip().startswith("#"):
                shown += " " + lines[follow].strip()[1:].strip()
                follow += 1
            found = re.match(r"(\d{3})?\s*(\{.*\})\s*$", shown.replace("# ", ""))
            if found:
                status = int(found.group(1) or (201 if method == "POST" and path ==
                                                "/v1/messages" else 200))
                document.check_answer(method, path, status, json.loads(found.group(2)))
                answers += 1
    if checked < 10 or answers < 3:
        fail("the README's examples: %d requests, %d answers found" % (checked, answers))
    print("README: %d requests and %d answers valid" % (checked, answers))


def main():
    case = sys.argv[1]
    EndToEnd.run_in_folder(globals()["case_" + case], case, prefix="atsmsd_obs_")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""End-to-end tests of what operators watch atsmsd with: GET /metrics scraped and read by a
grammar of the text exposition format 0.0.4 (and by promtool where it is installed), its
counts held to the API's answers. Usage: Observability.py CASE, with ATSMSD and ATSMS_SIM
naming the programs.
"""
import os
import re
import shutil
import subprocess
import sys
import urllib.error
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


def main():
    case = sys.argv[1]
    EndToEnd.run_in_folder(globals()["case_" + case], case, prefix="atsmsd_obs_")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The tool and the service against atsms-sim playing one device family, in real time.

Usage: profiles_test.py PROFILE, with ATSMS (the tool), ATSMSD and ATSMS_SIM naming the
programs. One run per profile: a send with a status report, a long Unicode send in three
parts, list, read, listen with a report coming, and atsmsd's send and receive. Each run
has its own temporary folder, so that profiles run in parallel.
"""
import json
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "atsmsd"))
import EndToEnd  # noqa: E402  (the service's helpers: simulator, daemon, waiting)
from EndToEnd import OWN, Daemon, Sim, fail, wait_for  # noqa: E402

ATSMS = os.environ["ATSMS"]
LONG_TEXT = "Grüße aus dem Profil, 😀 in drei Teilen: " + "Привет, мир! " * 12


def tool(sim, *args, timeout=60):
    """Runs the tool on the simulator's port; its JSON lines, or fail."""
    result = subprocess.run([ATSMS, "--port", sim.link, "--json", *args], capture_output=True,
                            text=True, timeout=timeout, env=tool_environment(sim))
    # A warning says that the tool misread the device (a storage it offers refused, say).
    if result.returncode != 0 or "warning" in result.stderr:
        fail("atsms %s: status %d: %s%s" % (" ".join(args), result.returncode, result.stdout,
                                             result.stderr))
    return [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]


def tool_environment(sim):
    # The parts of long messages wait in a spool of this run's own, not the user's.
    return dict(os.environ, ATSMS_SPOOL=os.path.join(os.path.dirname(sim.link), "spool"))


def check_received(records, texts, references, what):
    delivered = sorted(r["text"] for r in records if r["type"] == "deliver")
    if delivered != sorted(texts):
        fail("%s: messages %s, expected %s" % (what, delivered, sorted(texts)))
    reported = sorted(r["reference"] for r in records
                      if r["type"] == "status-report" and r["status"] == 0)
    if reported != sorted(references):
        fail("%s: reports for %s, expected %s" % (what, reported, sorted(references)))


def tool_round(folder, sim, profile):
    ping = "Ping from %s" % profile
    first = tool(sim, "send", OWN, ping, "--status-report")[0]
    text_file = os.path.join(folder, "long.txt")
    with open(text_file, "w") as f:
        f.write(LONG_TEXT)
    long = tool(sim, "send", OWN, "--text-file", text_file, "--status-report")[0]
    if long["parts"] != 3 or long["encoding"] != "ucs2" or len(long["references"]) != 3:
        fail("the long send: %s" % long)
    references = first["references"] + long["references"]
    time.sleep(0.6)  # the reports come 200 ms after each send

    # list shows each part on its own, read joins them.
    listed = tool(sim, "list")
    parts = sorted((r for r in listed if r["type"] == "deliver" and r["concat"]),
                   key=lambda r: r["concat"]["part"])
    check_received([r for r in listed if r not in parts] + [
        {"type": "deliver", "text": "".join(r["text"] for r in parts)}], [ping, LONG_TEXT],
        references, "list")

    read = tool(sim, "read", "--all")
    check_received(read, [ping, LONG_TEXT], references, "read")
    if tool(sim, "list"):
        fail("read --all left messages behind")

    out_path = os.path.join(folder, "listen.out")
    with open(out_path, "w") as out, open(out_path + ".err", "w") as err:
        listener = subprocess.Popen([ATSMS, "--port", sim.link, "--json", "listen"], stdout=out,
                                    stderr=err, env=tool_environment(sim))
    EndToEnd.STARTED.append(listener)
    time.sleep(0.5)
    sim.send("deliver +4930123456 heard by listen")
    sim.send("report %d" % references[0])

    def heard():
        lines = [json.loads(line) for line in open(out_path) if line.startswith("{")]
        return lines if len(lines) >= 2 else None
    heard_lines = wait_for("listen's message and report", heard, 20)
    check_received(heard_lines, ["heard by listen"], [references[0]], "listen")
    listener.send_signal(signal.SIGTERM)
    errors = open(out_path + ".err").read()
    if listener.wait(20) != 0 or "warning" in errors:
        fail("listen ended with %d: %s" % (listener.returncode, errors))


def service_round(folder, sim):
    daemon = Daemon(folder, [sim.link])
    texts = ["Hallo vom Dienst", LONG_TEXT]
    for text in texts:
        daemon.post(OWN, text, status_report=True)
    messages = wait_for("both delivered",
                        lambda: EndToEnd.all_in(daemon, {"delivered", "failed"}), 60)
    if any(m["state"] != "delivered" for m in messages):
        fail("service: %s" % messages)
    inbox = wait_for("both received", lambda: len(daemon.inbox()) >= 2 and daemon.inbox(), 30)
    if sorted(m["text"] for m in inbox) != sorted(texts):
        fail("service inbox: %s" % [m["text"] for m in inbox])
    daemon.stop()


def main():
    profile = sys.argv[1]

    def run(folder):
        sim = Sim(folder, "modem", "--profile", profile)
        tool_round(folder, sim, profile)
        service_round(folder, sim)
        sim.stop()
    EndToEnd.run_in_folder(run, profile, prefix="atsms_profile_")


if __name__ == "__main__":
    main()

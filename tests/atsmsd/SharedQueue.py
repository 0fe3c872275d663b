#!/usr/bin/python3
"""End-to-end tests of several atsmsd on one PostgreSQL database, in real time.

Each case starts its own PostgreSQL server (postgres_server.sh), simulators and services in
a temporary folder, so that cases run in parallel; without the server programs a case is
skipped (exit status 77). Usage: SharedQueue.py CASE, with ATSMSD and ATSMS_SIM naming the
programs.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import EndToEnd
from EndToEnd import OWN, Sim, fail, wait_for

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "postgres_server.sh")
SKIPPED = 77


class SharedDaemon(EndToEnd.Daemon):
    """A service whose database is the shared server, under its own instance name."""

    def __init__(self, folder, name, url, modems):
        self.folder = os.path.join(folder, name)
        os.makedirs(self.folder)
        self.config = os.path.join(self.folder, "atsmsd.toml")
        token = os.path.join(self.folder, "token")
        with open(token, "w") as f:
            f.write(EndToEnd.TOKEN + "\n")
        text = ('[api]\nlisten = "127.0.0.1:0"\ntoken_file = "%s"\n'
                '[database]\nurl = "%s"\ninstance = "%s"\n[queue]\nretry_delay = "1s"\n'
                % (token, url, name))
        for modem in modems:
            text += '[[modem]]\nport = "%s"\npoll_interval = "1s"\n' % modem
        with open(self.config, "w") as f:
            f.write(text)
        self.start()


def start_server(folder):
    state = os.path.join(folder, "postgres")
    result = subprocess.run(["bash", SERVER, "start", state], capture_output=True, text=True)
    if result.returncode != 0:
        fail("the PostgreSQL server did not start: " + result.stdout + result.stderr)
    url_file = os.path.join(state, "url")
    if not os.path.exists(url_file):
        print("SKIPPED: " + result.stdout.strip())
        sys.exit(SKIPPED)
    return state, open(url_file).read().strip()


def stop_server(state):
    subprocess.run(["bash", SERVER, "stop", state], capture_output=True)


def settled(daemon, count):
    """The messages once all count have left queued and sending, else None."""
    messages = daemon.messages()
    if len(messages) == count and all(m["state"] not in ("queued", "sending") for m in messages):
        return messages
    return None


def back_once(daemon, messages, modems):
    """The inbox once no text in it came back twice and every message sent by one of modems
    came back; None before (fails at once on a text that came back twice)."""
    inbox = daemon.inbox()  # the inbox is shared: either service shows all of it
    received = [m["text"] for m in inbox]
    for text in received:
        if received.count(text) != 1:
            fail("%r came back %d times" % (text, received.count(text)))
    for m in messages:
        if m["state"] == "sent" and m["modem"] in modems and m["text"] not in received:
            return None
    return inbox


def case_shared_queue(folder):
    state, url = start_server(folder)
    try:
        sims = [Sim(folder, "m1", "--loopback-delay", "0"), Sim(folder, "m2")]
        east = SharedDaemon(folder, "east", url, [sims[0].link])
        west = SharedDaemon(folder, "west", url, [sims[1].link])
        texts = ["shared %d" % i for i in range(40)]
        ids = [(east if i % 2 == 0 else west).post(OWN, text) for i, text in enumerate(texts)]
        if len(set(ids)) != 40:
            fail("ids are not global: %s" % ids)
        for daemon in (east, west):
            messages = wait_for("40 sent", lambda: settled(daemon, 40), 120)
        if any(m["state"] != "sent" for m in messages):
            fail("states: %s" % [(m["id"], m["state"], m["error"]) for m in messages])
        # Each service's API shows every message, the other's modem's too.
        if sorted(m["id"] for m in east.messages()) != sorted(ids):
            fail("east does not show every message")
        modems = {m["modem"] for m in messages}
        if modems != {sims[0].name, sims[1].name}:
            fail("the work was not shared: %s" % modems)
        inbox = wait_for("every message back once",
                         lambda: back_once(west, messages, {sims[0].name, sims[1].name}), 60)
        if sorted(m["text"] for m in inbox) != sorted(texts):
            fail("inbox: %s" % sorted(m["text"] for m in inbox))
        east.stop()
        west.stop()
    finally:
        stop_server(state)


def case_shared_queue_survives_a_kill(folder):
    state, url = start_server(folder)
    try:
        # Every answer 30 ms late, so that the sends take long enough to kill one mid-way.
        sims = [Sim(folder, "m1", "--delay", "30"), Sim(folder, "m2", "--delay", "30")]
        east = SharedDaemon(folder, "east", url, [sims[0].link])
        west = SharedDaemon(folder, "west", url, [sims[1].link])
        texts = ["survivor %d" % i for i in range(40)]
        for i, text in enumerate(texts):
            (east if i % 2 == 0 else west).post(OWN, text)
        wait_for("some sent by east",
                 lambda: sum(m["state"] == "sent" and m["modem"] == sims[0].name
                             for m in west.messages()) >= 3, 60)
        east.kill()
        messages = wait_for("the rest by west", lambda: settled(west, 40), 180)
        states = {}
        for m in messages:
            states[m["state"]] = states.get(m["state"], 0) + 1
        print("after the kill: %s" % states)
        # The message east was sending when it was killed is unknown, never sent again; every
        # other one went out once.
        if states.get("unknown", 0) > 1 or states.get("sent", 0) + states.get("unknown", 0) != 40:
            fail("states: %s" % [(m["id"], m["state"], m["modem"], m["error"]) for m in messages])
        late = [m for m in messages if m["state"] == "sent" and m["modem"] == sims[1].name]
        if len(late) < 20:
            fail("west sent only %d" % len(late))
        # What east's modem received after the kill stays in that modem; west's came back.
        wait_for("west's messages back once", lambda: back_once(west, messages, {sims[1].name}),
                 60)
        west.stop()
    finally:
        stop_server(state)


def psql(url, sql):
    """Runs sql on the server as its superuser."""
    result = subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", url, "-c", sql],
                            capture_output=True, text=True)
    if result.returncode != 0:
        fail("psql: %s: %s" % (sql, result.stderr))


def as_role(url, role):
    scheme, rest = url.split("//", 1)
    return scheme + "//" + role + "@" + rest.split("@", 1)[1]


def case_shared_queue_two_roles(folder):
    # A role per service: PostgreSQL hides the other role's sessions from each (in
    # pg_stat_activity), and no live send may be taken for cut off.
    if shutil.which("psql") is None:
        print("SKIPPED: psql is not installed (Debian package postgresql-client)")
        sys.exit(SKIPPED)
    state, url = start_server(folder)
    try:
        psql(url, "CREATE ROLE east_role LOGIN; CREATE ROLE west_role LOGIN; "
                  "GRANT ALL ON SCHEMA public TO east_role, west_role")
        # Answers 30 ms late: each service is mostly sending while the other looks for sends
        # cut off (every 5 s while it claims).
        sims = [Sim(folder, "m1", "--delay", "30"), Sim(folder, "m2", "--delay", "30")]
        east = SharedDaemon(folder, "east", as_role(url, "east_role"), [sims[0].link])
        psql(url, "GRANT ALL ON ALL TABLES IN SCHEMA public TO west_role; "
                  "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO west_role")
        west = SharedDaemon(folder, "west", as_role(url, "west_role"), [sims[1].link])
        texts = ["role %d" % i for i in range(120)]
        for i, text in enumerate(texts):
            (east if i % 2 == 0 else west).post(OWN, text, status_report=True)
        messages = wait_for("120 delivered or ended",
                            lambda: (lambda ms: ms if len(ms) == 120 and all(
                                m["state"] not in ("queued", "sending", "sent") for m in ms)
                                else None)(west.messages()), 120)
        if any(m["state"] != "delivered" for m in messages):
            fail("states: %s" % [(m["id"], m["state"], m["modem"], m["error"])
                                 for m in messages if m["state"] != "delivered"])
        if {m["modem"] for m in messages} != {sims[0].name, sims[1].name}:
            fail("the work was not shared")
        east.stop()
        west.stop()
    finally:
        stop_server(state)


def main():
    case = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="atsmsd_shared_")
    os.chmod(folder, 0o755)
    try:
        globals()["case_" + case](folder)
    finally:
        for process in EndToEnd.STARTED:
            if process.poll() is None:
                process.kill()
                process.wait()
    shutil.rmtree(folder, ignore_errors=True)
    print("ok " + case)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""End-to-end tests of atsmsd when its database cannot be written, and of identical messages.

Usage: FullDisk.py CASE, with ATSMSD and ATSMS_SIM naming the programs. full_disk puts the
database on a small tmpfs of its own and fills it; mounting needs root (CI has it): without,
the case says why and exits 77 (skipped).
"""
import os
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import EndToEnd  # noqa: E402
from EndToEnd import OWN, Daemon, Sim, all_in, fail, wait_for  # noqa: E402

SKIP = 77


def fill(path):
    """Writes path until the filesystem has no room left."""
    with open(path, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 4096)
        except OSError:
            pass


def log_lines(daemon, text):
    return [line for line in open(daemon.log) if text in line]


def case_full_disk(folder):
    disk = os.path.join(folder, "disk")
    os.mkdir(disk)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", disk],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        print("skipped: cannot mount a tmpfs for the full disk (needs root): "
              + mounted.stderr.strip())
        sys.exit(SKIP)
    try:
        run_full_disk(folder, disk)
    finally:
        for process in EndToEnd.STARTED:
            if process.poll() is None:
                process.kill()
                process.wait()
        subprocess.run(["umount", "-l", disk])


def run_full_disk(folder, disk):
    # Reports and loopbacks come a few seconds after each send: while the disk is full.
    sim = Sim(folder, "m1", "--report-delay", "3000", "--loopback-delay", "3000",
              "--capacity", "60", "--sr-capacity", "60")
    daemon = Daemon(folder, [sim.link], database=os.path.join(disk, "atsmsd.db"))
    ids = [daemon.post(OWN, "before the disk fills %d" % i, status_report=True)
           for i in range(8)]
    wait_for("the first sends", lambda: any(m["state"] == "sent" for m in daemon.messages()))
    # A reader's snapshot keeps SQLite from using its WAL again from the start: every write
    # must grow it, and cannot.
    reader = sqlite3.connect(os.path.join(disk, "atsmsd.db"), isolation_level=None)
    reader.execute("BEGIN")
    reader.execute("SELECT COUNT(*) FROM messages").fetchall()
    filler = os.path.join(disk, "filler")
    fill(filler)
    # SQLite writes on into the room its files have: messages are queued until that is used
    # up too, and then none.
    for i in range(1000):
        status, body = daemon.request("POST", "/v1/messages",
                                      dict(to=OWN, text="while filling %d" % i,
                                           status_report=True))
        if status != 201:
            break
        ids.append(body["id"])
    else:
        fail("the database took 1000 messages on a full disk")
    # Clients that try again get 503 each time; the log says it once.
    for i in range(20):
        status, _ = daemon.request("POST", "/v1/messages", dict(to=OWN, text="again %d" % i))
        if status != 503:
            fail("a POST on a full disk gave %d" % status)
    wait_for("the refused writes logged",
             lambda: log_lines(daemon, "database or disk is full: a "), 30)
    time.sleep(4)
    if any(m["state"] == "delivered" for m in daemon.messages()):
        fail("delivered while the disk was full: %s" % daemon.messages())
    reader.close()
    os.remove(filler)
    messages = wait_for("every message delivered once space returned",
                        lambda: all_in(daemon, {"delivered"}), 60)
    if sorted(m["id"] for m in messages) != sorted(ids):
        fail("messages: %s" % messages)
    inbox = wait_for("every loopback in the inbox",
                     lambda: len(daemon.inbox()) == len(ids) and daemon.inbox())
    if sorted(m["text"] for m in inbox) != sorted(m["text"] for m in messages):
        fail("inbox: %s" % inbox)
    # The first error, once per change of condition, and the end of it.
    if log_lines(daemon, "cannot rollback"):
        fail("the rollback's error was logged: %s" % log_lines(daemon, "cannot rollback"))
    errors = log_lines(daemon, "error database:")
    if not errors or len(errors) > 3:
        fail("database errors logged: %s" % errors)
    if not log_lines(daemon, "database: writable again"):
        fail("the end of the failure is not logged: %s" % open(daemon.log).read())
    daemon.stop()


def case_identical_messages(folder):
    # Three deliveries alike to the second (same sender, text and time stamp): the same PDU
    # three times, at three indexes, are three messages.
    sim = Sim(folder, "m1")
    daemon = Daemon(folder, [sim.link])
    for _ in range(3):
        sim.send("pdu " + identical_pdu())
    wait_for("three inbox messages", lambda: len(daemon.inbox()) >= 3)
    time.sleep(2)  # and no more
    inbox = daemon.inbox()
    if len(inbox) != 3 or any(m["text"] != "same text" for m in inbox):
        fail("inbox: %s" % inbox)
    daemon.stop()


def identical_pdu():
    """An SMS-DELIVER from +4930123456, "same text" in the GSM alphabet, stamped
    2026-12-24 07:00:00 +01:00."""
    text = "same text"
    bits, count, packed = 0, 0, []
    for septet in (ord(c) for c in text):
        bits |= septet << count
        count += 7
        while count >= 8:
            packed.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        packed.append(bits & 0xFF)
    # No service centre, SMS-DELIVER, 10 digits international, PID 0, DCS 0, the time stamp.
    return ("00" "04" "0A91" "9403214365" "00" "00" "62214270000040"
            + "%02X" % len(text) + "".join("%02X" % b for b in packed))


def main():
    case = sys.argv[1]
    EndToEnd.run_in_folder(globals()["case_" + case], case, prefix="atsmsd_disk_")


if __name__ == "__main__":
    main()

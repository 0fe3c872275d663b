#!/usr/bin/python3
"""End-to-end tests of atsmsd on several modems, in real time: named modems, routes, the even
spread, failover, SIM limits, send_at and expires_at, cancel, resend, idempotency keys.

Each case starts its own simulators and service in a temporary folder (the API on a free
loopback port), so that cases run in parallel. Usage: Sites.py CASE, with ATSMSD and ATSMS_SIM
naming the programs.
"""
import datetime
import json
import os
import sys
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import EndToEnd  # noqa: E402
from EndToEnd import TOKEN, Daemon, Sim, fail, wait_for  # noqa: E402

OTHER = "+491710000042"  # not the simulators' own number: nothing comes back


def at(seconds):
    """RFC 3339 in UTC, seconds from now."""
    moment = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=seconds)
    return moment.isoformat(timespec="milliseconds")


def post_with(daemon, body, headers):
    request = urllib.request.Request("http://127.0.0.1:%d/v1/messages" % daemon.port,
                                     data=json.dumps(body).encode(), method="POST")
    request.add_header("Authorization", "Bearer " + TOKEN)
    request.add_header("Content-Type", "application/json")
    for name, value in headers.items():
        request.add_header(name, value)
    try:
        with urllib.request.urlopen(request, timeout=10) as response:
            return response.status, json.loads(response.read())
    except urllib.error.HTTPError as error:
        return error.code, json.loads(error.read())


def message(daemon, id):
    return daemon.request("GET", "/v1/messages/%d" % id)[1]


def settled(daemon, ids, states=("sent", "delivered")):
    """The messages once every one of ids is in one of states, else None."""
    found = [message(daemon, id) for id in ids]
    return found if all(m["state"] in states for m in found) else None


def sends_in(sim):
    """The PDUs the simulator was given (AT+CMGS commands in its transcript)."""
    return open(sim.link + ".transcript").read().count("<< AT+CMGS=")


def case_named_route_and_spread(folder):
    sims = [Sim(folder, name, "--transcript", os.path.join(folder, name + ".transcript"))
            for name in ("a", "b", "c")]
    daemon = Daemon(folder, [s.link for s in sims],
                    extra='[[route]]\nprefix = "+49"\nmodems = ["a", "b"]\n'
                          '[[route]]\nprefix = "+44"\nmodems = ["c"]\n')
    # The route takes what no modem is asked for; an asked modem goes before it.
    asked = daemon.post(OTHER, "for c", modem="c")
    british = daemon.post("+447700900123", "to the UK")
    status, body = daemon.request("POST", "/v1/messages",
                                  {"to": OTHER, "text": "x", "modem": "d"})
    if status != 400 or body["error"] != "modem: no modem is named d":
        fail("an unknown modem: %d %s" % (status, body))
    ids = [daemon.post(OTHER, "spread %d" % i) for i in range(30)]
    done = wait_for("32 sent", lambda: settled(daemon, [asked, british] + ids), 90)
    if done[0]["modem"] != "c" or done[1]["modem"] != "c":
        fail("asked and routed: %s" % [(m["id"], m["modem"]) for m in done[:2]])
    spread = {}
    for m in done[2:]:
        spread[m["modem"]] = spread.get(m["modem"], 0) + 1
    print("spread: %s" % spread)
    if set(spread) != {"a", "b"} or any(abs(n - 15) > 3 for n in spread.values()):
        fail("the 30 were not spread evenly over a and b: %s" % spread)
    if sends_in(sims[2]) != 2:
        fail("c sent %d" % sends_in(sims[2]))
    status, one = daemon.request("GET", "/v1/modems/b")
    if status != 200 or one["name"] != "b" or one["port"] != sims[1].link:
        fail("GET /v1/modems/b: %d %s" % (status, one))
    if one["counts"]["last_hour"] != spread["b"]:
        fail("b's count: %s" % one["counts"])
    if daemon.request("GET", "/v1/modems/d")[0] != 404:
        fail("GET /v1/modems/d is not 404")
    daemon.stop()


def case_failover(folder):
    # After its first send a refuses every one with CMS 500 (the network's "unknown error";
    # before a first send the library takes it for a modem still starting and tries again
    # itself): each message it takes then goes to b at once, its attempts counted across both.
    refusals = []
    for n in range(2, 22):
        refusals += ["--fail-send", "%d:500" % n]
    sims = [Sim(folder, "a", *refusals), Sim(folder, "b")]
    daemon = Daemon(folder, [s.link for s in sims], extra="")
    ids = [daemon.post(OTHER, "failover %d" % i) for i in range(6)]
    done = wait_for("6 sent", lambda: settled(daemon, ids), 60)
    moved = [m for m in done if m["attempts"] >= 2]
    if sum(m["modem"] == "a" for m in done) > 1 or not moved or \
            any(m["modem"] != "b" for m in moved):
        fail("failover: %s" % [(m["id"], m["modem"], m["attempts"]) for m in done])
    print("moved: %s" % [(m["id"], m["attempts"]) for m in moved])
    daemon.stop()


def case_limits(folder):
    sims = [Sim(folder, "a"), Sim(folder, "b")]
    daemon = Daemon(folder, [(sims[0].link, 'min_interval = "1s"'),
                             (sims[1].link, "max_per_hour = 2")])
    start = time.monotonic()
    paced = [daemon.post(OTHER, "paced %d" % i, modem="a") for i in range(5)]
    capped = [daemon.post(OTHER, "capped %d" % i, modem="b") for i in range(3)]
    wait_for("5 sent by a", lambda: settled(daemon, paced), 60)
    took = time.monotonic() - start
    if took < 4.0:
        fail("5 sends with min_interval 1s took %.2f s" % took)
    times = sorted(datetime.datetime.fromisoformat(message(daemon, id)["sent_at"][:-1])
                   for id in paced)
    wait_for("2 sent by b", lambda: settled(daemon, capped[:2]), 30)
    third = message(daemon, capped[2])
    if (third["state"] != "queued" or third.get("waiting") != "limit"
            or not third.get("next_attempt_at")):
        fail("the third for b: %s" % third)
    modems = {m["name"]: m for m in daemon.request("GET", "/v1/modems")[1]["modems"]}
    if (modems["b"]["limits"]["max_per_hour"] != 2 or modems["b"]["counts"]["last_hour"] != 2
            or not modems["b"]["next_send_at"] or modems["a"]["limits"]["min_interval"] != "1s"
            or modems["a"]["counts"]["today"] != 5):
        fail("GET /v1/modems: %s" % modems)
    print("5 paced sends in %.2f s, sent at %s" % (took, [t.time() for t in times]))
    # The count is the database's: after a restart b still waits.
    daemon.stop()
    daemon.start()
    time.sleep(1.5)
    if message(daemon, capped[2])["state"] != "queued":
        fail("b sent over its limit after a restart")
    daemon.stop()


def case_when_it_goes(folder):
    sims = [Sim(folder, "a", "--fail-send", "1:21",
                "--transcript", os.path.join(folder, "a.transcript"))]
    # b is a port with nothing behind it: what waits for it waits.
    daemon = Daemon(folder, [sims[0].link, os.path.join(folder, "b")])
    # The first send is refused for good (CMS 21): failed, then sent again by hand.
    refused = daemon.post(OTHER, "refused", modem="a")
    wait_for("the refusal", lambda: settled(daemon, [refused], ("failed",)), 30)
    status, body = daemon.request("POST", "/v1/messages/%d/resend" % refused)
    if status != 201 or body["resend_of"] != refused:
        fail("resend: %d %s" % (status, body))
    again = body["id"]
    status, body = daemon.request("POST", "/v1/messages/%d/resend" % again)
    if status != 409 or body["state"] not in ("queued", "sending", "sent", "delivered"):
        fail("resend of one not failed: %d %s" % (status, body))

    later = daemon.post(OTHER, "later", send_at=at(2.0))
    waiting = message(daemon, later)
    if waiting["state"] != "queued" or waiting.get("waiting") != "send_at":
        fail("before send_at: %s" % waiting)
    brief = daemon.post(OTHER, "brief", modem="b", expires_at=at(1.0))
    held = daemon.post(OTHER, "held", modem="b")
    status, _ = daemon.request("DELETE", "/v1/messages/%d" % held)
    if status != 204:
        fail("cancel: %d" % status)
    status, body = daemon.request("DELETE", "/v1/messages/%d" % held)
    if status != 409 or body["state"] != "cancelled":
        fail("cancel twice: %d %s" % (status, body))

    key = {"Idempotency-Key": "order-17"}
    first = post_with(daemon, {"to": OTHER, "text": "once", "modem": "a"}, key)
    second = post_with(daemon, {"to": OTHER, "text": "once", "modem": "a"}, key)
    other = post_with(daemon, {"to": OTHER, "text": "twice", "modem": "a"}, key)
    if first[0] != 201 or second[0] != 200 or second[1]["id"] != first[1]["id"] or \
            other[0] != 422:
        fail("idempotency: %s %s %s" % (first, second, other))

    done = wait_for("sent", lambda: settled(daemon, [again, later, first[1]["id"]]), 30)
    sent_at = datetime.datetime.fromisoformat(done[1]["sent_at"][:-1] + "+00:00")
    wanted = datetime.datetime.fromisoformat(waiting["send_at"][:-1] + "+00:00")
    if sent_at < wanted:
        fail("sent before send_at: %s < %s" % (sent_at, wanted))
    expired = wait_for("expired", lambda: settled(daemon, [brief], ("expired",)), 10)
    if expired[0]["sent_at"] is not None:
        fail("an expired message went: %s" % expired)
    if message(daemon, held)["state"] != "cancelled":
        fail("the cancelled one changed")
    # refused, its resend, later and the keyed one: four AT+CMGS, the key's one once.
    if sends_in(sims[0]) != 4:
        fail("%d sends in the transcript" % sends_in(sims[0]))
    daemon.stop()


def main():
    case = sys.argv[1]
    EndToEnd.run_in_folder(globals()["case_" + case], case, prefix="atsmsd_sites_")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""End-to-end tests of atsmsd's MQTT bridge against a real broker (Debian's mosquitto, started
by each case on a free loopback port), read and written with python3-paho-mqtt.

Usage: Mqtt.py CASE, with ATSMSD and ATSMS_SIM naming the programs. Skipped (77) without
mosquitto or paho outside CI.
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import EndToEnd  # noqa: E402
from EndToEnd import OWN, Daemon, Sim, fail, start, wait_for  # noqa: E402

try:
    import paho.mqtt.client as mqtt
except ImportError:
    mqtt = None

MOSQUITTO = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
TOPIC = "sms"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Broker:
    """mosquitto on 127.0.0.1:port, no persistence; as root it runs as its own user."""

    def __init__(self, folder, port=None, tls=None):
        self.folder = folder
        self.port = port or free_port()
        self.config = os.path.join(folder, "mosquitto.conf")
        with open(self.config, "w") as f:
            f.write("listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n"
                    "log_dest stderr\nlog_type all\n" % self.port)
            if tls:
                f.write("certfile %s\nkeyfile %s\n" % tls)
        self.start()

    def start(self):
        # A log per run of the broker: what it received since its start.
        self.log = os.path.join(self.folder, "mosquitto.%d.err" % time.monotonic_ns())
        self.process = start([MOSQUITTO, "-c", self.config], stdout=subprocess.DEVNULL,
                             stderr=open(self.log, "w"))
        wait_for("the broker", self.listening, 10)

    def published(self, client, topic):
        """How often client published on topic to this run of the broker."""
        return sum(1 for line in open(self.log)
                   if "Received PUBLISH from %s " % client in line and "'%s'" % topic in line)

    def listening(self):
        if self.process.poll() is not None:
            fail("mosquitto ended: " + open(self.log).read())
        try:
            socket.create_connection(("127.0.0.1", self.port), 0.2).close()
            return True
        except OSError:
            return False

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class Watcher:
    """A client subscribed to everything under the topic and to the discovery topics."""

    def __init__(self, broker, ca=None):
        self.received = []  # (topic, payload text, retained)
        self.lock = threading.Lock()
        self.client = mqtt.Client(client_id="watcher-%d" % os.getpid())
        if ca:
            self.client.tls_set(ca_certs=ca)
        self.client.on_message = self.on_message
        self.client.on_connect = lambda client, *_: client.subscribe(
            [(TOPIC + "/#", 1), ("homeassistant/#", 1)])
        self.client.connect("127.0.0.1", broker.port)
        self.client.loop_start()

    def on_message(self, client, userdata, message):
        with self.lock:
            self.received.append((message.topic, message.payload.decode(), message.retain))

    def on(self, topic):
        with self.lock:
            return [payload for t, payload, _ in self.received if t == topic]

    def publish(self, topic, payload):
        self.client.publish(topic, payload, qos=1).wait_for_publish()

    def stop(self):
        self.client.loop_stop()
        self.client.disconnect()


def bridged(folder, broker, sims, extra="", scheme="mqtt"):
    return Daemon(folder, [s.link for s in sims],
                  '[mqtt]\nurl = "%s://127.0.0.1:%d"\ntopic = "%s"\nclient_id = "e2e"\n%s'
                  % (scheme, broker.port, TOPIC, extra))


def case_mqtt_send_and_states(folder):
    broker = Broker(folder)
    sim = Sim(folder, "m1")
    watcher = Watcher(broker)
    daemon = bridged(folder, broker, [sim], "discovery = true\n")
    wait_for("online", lambda: watcher.on(TOPIC + "/status") == ["online"])
    # A redelivered request (the same client_ref) queues one message; the loopback to the
    # simulator's own number shows what reached it.
    request = json.dumps({"to": OWN, "text": "über MQTT", "status_report": True,
                          "client_ref": "ref-1"})
    watcher.publish(TOPIC + "/send", request)
    watcher.publish(TOPIC + "/send", request)
    watcher.publish(TOPIC + "/send", json.dumps({"to": "12ab", "text": "x", "client_ref": "r2"}))
    results = wait_for("three results",
                       lambda: len(watcher.on(TOPIC + "/send/result")) >= 3
                       and [json.loads(p) for p in watcher.on(TOPIC + "/send/result")])
    if (results[0]["client_ref"] != "ref-1" or results[0]["state"] != "queued"
            or results[1]["id"] != results[0]["id"] or results[1]["client_ref"] != "ref-1"
            or results[2]["client_ref"] != "r2" or "to" not in results[2]["error"]):
        fail("results: %s" % results)
    ident = results[0]["id"]
    state_topic = "%s/messages/%d/state" % (TOPIC, ident)
    states = wait_for("delivered", lambda: "delivered" in [json.loads(p)["state"] for p in
                                                           watcher.on(state_topic)]
                      and [json.loads(p) for p in watcher.on(state_topic)])
    if ([s["state"] for s in states] != ["queued", "sending", "sent", "delivered"][-len(states):]
            or any(s["id"] != ident or s["error"] is not None for s in states)):
        fail("states: %s" % states)
    inbox = wait_for("the loopback on the inbox topic",
                     lambda: [json.loads(p) for p in watcher.on(TOPIC + "/inbox")])
    time.sleep(1)
    if (len(daemon.messages()) != 1 or len(daemon.inbox()) != 1 or len(watcher.on(TOPIC + "/inbox")) != 1
            or inbox[0]["text"] != "über MQTT" or inbox[0]["from"] != OWN):
        fail("messages %s, inbox %s, published %s" % (daemon.messages(), daemon.inbox(), inbox))
    modem = json.loads(watcher.on(TOPIC + "/modems/m1")[-1])
    if modem["name"] != "m1" or not modem["connected"]:
        fail("modem status: %s" % modem)
    signal_config = json.loads(watcher.on("homeassistant/sensor/e2e/m1_signal/config")[0])
    if signal_config["state_topic"] != TOPIC + "/modems/m1":
        fail("discovery: %s" % signal_config)
    if not watcher.on("homeassistant/sensor/e2e/last_message/config"):
        fail("no discovery of the last message")
    daemon.stop()
    if watcher.on(TOPIC + "/status")[-1] != "offline":
        fail("a stop left %s" % watcher.on(TOPIC + "/status"))
    watcher.stop()
    sim.stop()


def case_mqtt_broker_down_and_back(folder):
    broker = Broker(folder)
    broker.stop()
    sim = Sim(folder, "m1")
    # Not there when the service starts: it keeps trying.
    daemon = bridged(folder, broker, [sim])
    wait_for("refused", lambda: "Connection refused; trying again" in open(daemon.log).read())
    broker.start()
    wait_for("connected", lambda: "mqtt: connected" in open(daemon.log).read(), 45)
    broker.stop()
    sim.send("deliver +4930123456 while the broker was away")
    wait_for("stored", lambda: daemon.inbox())
    time.sleep(0.5)
    broker.start()
    # The broker's log is the witness: a client subscribing now might come after it.
    watcher = Watcher(broker)
    wait_for("the message after the reconnection",
             lambda: broker.published("e2e", TOPIC + "/inbox") == 1, 45)
    time.sleep(0.5)
    for payload in watcher.on(TOPIC + "/inbox"):
        if json.loads(payload)["text"] != "while the broker was away":
            fail("inbox: %s" % payload)
    # Acknowledged, so that a later reconnection does not publish it again.
    broker.stop()
    broker.start()
    wait_for("online again", lambda: broker.published("e2e", TOPIC + "/status") >= 1, 45)
    time.sleep(1)
    if broker.published("e2e", TOPIC + "/inbox"):
        fail("published again after its PUBACK")
    daemon.stop()
    watcher.stop()
    sim.stop()


def case_mqtt_last_will(folder):
    broker = Broker(folder)
    sim = Sim(folder, "m1")
    watcher = Watcher(broker)
    daemon = bridged(folder, broker, [sim])
    wait_for("online", lambda: watcher.on(TOPIC + "/status") == ["online"])
    daemon.process.send_signal(signal.SIGKILL)
    daemon.process.wait(10)
    wait_for("the last will", lambda: watcher.on(TOPIC + "/status") == ["online", "offline"], 10)
    # Retained: a client that comes later reads it.
    later = Watcher(broker)
    wait_for("retained offline", lambda: later.on(TOPIC + "/status") == ["offline"], 10)
    watcher.stop()
    later.stop()
    sim.stop()


def case_mqtt_tls(folder):
    """mqtts:// with ca_file: a certificate for 127.0.0.1 of the test's own (openssl), which
    the service checks; a message sent over it arrives."""
    os.chmod(folder, 0o755)  # mosquitto reads its key as its own user
    cert = os.path.join(folder, "broker.pem")
    key = os.path.join(folder, "broker.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-keyout", key, "-out", cert, "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.chmod(key, 0o644)
    broker = Broker(folder, tls=(cert, key))
    sim = Sim(folder, "m1")
    watcher = Watcher(broker, ca=cert)
    daemon = bridged(folder, broker, [sim], 'ca_file = "%s"\n' % cert, scheme="mqtts")
    wait_for("online over TLS", lambda: watcher.on(TOPIC + "/status") == ["online"])
    watcher.publish(TOPIC + "/send", json.dumps({"to": OWN, "text": "tls", "client_ref": "t"}))
    wait_for("the loopback over TLS",
             lambda: [p for p in watcher.on(TOPIC + "/inbox") if json.loads(p)["text"] == "tls"])
    daemon.stop()
    watcher.stop()
    sim.stop()


def main():
    if (mqtt is None or not os.path.exists(MOSQUITTO)
            or (sys.argv[1] == "mqtt_tls" and not shutil.which("openssl"))):
        print("mosquitto, python3-paho-mqtt or openssl missing: skipped")
        sys.exit(77)
    case = sys.argv[1]
    EndToEnd.run_in_folder(globals()["case_" + case], case, prefix="atsmsd_mqtt_")


if __name__ == "__main__":
    main()

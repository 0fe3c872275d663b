"""Fixtures: a simulator of its own for each test, on a pseudo-terminal, and the package
loaded over the library that ATSMS_LIBRARY names (the build's when it is not set; set but
empty, the one the system loader finds by its SONAME)."""

import os
import pathlib
import subprocess
import sys
import tempfile
import time

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("ATSMS_BUILD", ROOT / "build"))
os.environ.setdefault("ATSMS_LIBRARY", str(BUILD / "libatsms.so"))
sys.path.insert(0, str(ROOT / "python"))

OWN = "+491710000001"  # the simulator's own number: what is sent to it comes back


class Simulator:
    def __init__(self, *options):
        self.directory = tempfile.TemporaryDirectory(prefix="atsms-py.")
        self.control = os.path.join(self.directory.name, "control")
        program = os.environ.get("ATSMS_SIM", str(BUILD / "sim" / "atsms-sim"))
        self.process = subprocess.Popen(
            [program, "--control", self.control, *options],
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            stdin=subprocess.DEVNULL,
            text=True,
        )
        self.port = self.process.stdout.readline().strip()
        if not self.port:
            self.stop()
            raise RuntimeError("the simulator printed no terminal path")

    def tell(self, line):
        """A line on the control FIFO (deliver NUMBER TEXT, ...)."""
        with open(self.control, "w") as fifo:
            fifo.write(line + "\n")

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.process.stdout.close()
        self.directory.cleanup()


@pytest.fixture
def simulator(request):
    options = getattr(request, "param", ())
    sim = Simulator(*options)
    yield sim
    sim.stop()


def wait_for(condition, seconds=5.0):
    """Polls condition until it is true or seconds pass; its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.05)

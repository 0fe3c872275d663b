"""Every argument is checked before it reaches C, with ValueError: a number that ctypes would
cut to its C type, a string with a NUL at which C would end it. Nothing is sent or deleted."""

import pytest

import atsms
from conftest import OWN

BAD_CALLS = [
    ("delete 2**32 + 1", lambda m: m.delete(2**32 + 1), "index must be from 0 to"),
    ("delete -1", lambda m: m.delete(-1), "index must be from 0 to"),
    ("delete 1.0", lambda m: m.delete(1.0), "index must be a whole number"),
    ("delete True", lambda m: m.delete(True), "index must be a whole number"),
    ("delete in a storage with NUL", lambda m: m.delete(1, "SM\x00ME"), "storage holds a NUL"),
    ("send to a number with NUL", lambda m: m.send("+4917012\x00345", "hello"),
     "number holds a NUL"),
    ("send a text with NUL", lambda m: m.send(OWN, "abc\x00def"), "text holds a NUL"),
    ("send bytes", lambda m: m.send(OWN, b"hello"), "text must be a str"),
    ("send with a flag that is no bool", lambda m: m.send(OWN, "x", status_report=2),
     "status_report must be True or False"),
    ("list a storage with NUL", lambda m: m.list("SM\x00"), "storage holds a NUL"),
    ("select a storage with NUL", lambda m: m.select_storage("S\x00M"), "storage holds a NUL"),
]


@pytest.mark.parametrize("simulator", [("--sms", "+4930123456 kept")], indirect=True)
def test_bad_arguments_raise_and_change_nothing(simulator):
    with atsms.Modem(simulator.port) as modem:
        before = [(m.index, m.text) for m in modem.list("SM")]
        for name, call, says in BAD_CALLS:
            with pytest.raises(ValueError, match=says):
                call(modem)
        # 2**32 + 1 did not become 1, and nothing went out (the simulator sends back to OWN).
        assert [(m.index, m.text) for m in modem.list("SM")] == before
        assert modem.read().text == "kept" and modem.read() is None


@pytest.mark.parametrize(
    "arguments, says",
    [
        (dict(port="/dev/tty\x00S0"), "port holds a NUL"),
        (dict(port=None), "port must be a str"),
        (dict(port="/dev/null", pin="12\x0034"), "pin holds a NUL"),
        (dict(port="/dev/null", smsc="+49\x00"), "smsc holds a NUL"),
        (dict(port="/dev/null", baud=2**32 + 9600), "baud must be from 1 to"),
        (dict(port="/dev/null", baud=0), "baud must be from 1 to"),
    ],
)
def test_bad_arguments_to_open_raise(arguments, says):
    with pytest.raises(ValueError, match=says):
        atsms.Modem(**arguments)

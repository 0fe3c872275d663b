"""The Python package against the simulator: send, read, list, delete and errors."""

import pytest

import atsms
from conftest import OWN, wait_for


@pytest.mark.parametrize("simulator", [("--report-delay", "0")], indirect=True)
def test_send_read_and_the_reports(simulator):
    text = "Grüße aus Python, " * 10  # 180 characters: two parts
    with atsms.Modem(simulator.port) as modem:
        references = modem.send(OWN, text, status_report=True)
        assert len(references) == 2 and references[0] != references[1]
        taken = []
        wait_for(lambda: taken.extend(iter(modem.read, None)) or len(taken) >= 4)
        assert modem.read() is None

    parts = sorted((m for m in taken if m.type == atsms.DELIVER),
                   key=lambda m: m.concat_part)
    assert [m.concat_part for m in parts] == [1, 2]
    assert all(m.concat_total == 2 and m.number == OWN for m in parts)
    assert parts[0].text + parts[1].text == text
    assert "T" in parts[0].timestamp and parts[0].timestamp[-6] in "+-"
    reports = [m for m in taken if m.type == atsms.STATUS_REPORT]
    assert sorted(m.reference for m in reports) == sorted(references)
    assert all(m.status == 0 and m.status_text.startswith("Short message delivered")
               for m in reports)


@pytest.mark.parametrize(
    "simulator", [("--report-storage", "SR", "--report-delay", "0")], indirect=True
)
def test_read_looks_in_the_chosen_storage(simulator):
    with atsms.Modem(simulator.port) as modem:
        (reference,) = modem.send("+4930123456", "report me", status_report=True)
        modem.select_storage("SR")
        report = wait_for(modem.read)
        assert report is not None and report.type == atsms.STATUS_REPORT
        assert (report.reference, report.storage) == (reference, "SR")
        with pytest.raises(atsms.AtsmsError) as raised:
            modem.select_storage("S\"M")
        assert raised.value.code == 16


@pytest.mark.parametrize(
    "simulator", [("--sms", "+4930123456 first", "--sms", "+4930654321 second")], indirect=True
)
def test_list_keeps_and_delete_removes(simulator):
    with atsms.Modem(simulator.port) as modem:
        listed = modem.list("SM")
        assert [(m.number, m.text, m.storage) for m in listed] == [
            ("+4930123456", "first", "SM"),
            ("+4930654321", "second", "SM"),
        ]
        assert len(modem.list()) == 2  # nothing was deleted
        modem.delete(listed[0].index)
        assert [m.text for m in modem.list()] == ["second"]


@pytest.mark.parametrize("simulator", [("--pin", "1234")], indirect=True)
def test_a_flash_message_with_the_pin_the_sim_asks_for(simulator):
    with atsms.Modem(simulator.port, pin="1234") as modem:
        assert len(modem.send(OWN, "flash", flash=True)) == 1
        message = wait_for(modem.read)
        assert message is not None and message.text == "flash"
        assert message.message_class == 0


@pytest.mark.parametrize(
    "number, text, code",
    [
        ("+49ABC", "hello", 16),  # not digits
        (OWN, "x" * (255 * 153 + 1), 14),  # more than 255 parts
    ],
)
def test_refusals_raise_with_code_and_text(simulator, number, text, code):
    with atsms.Modem(simulator.port) as modem:
        with pytest.raises(atsms.AtsmsError) as raised:
            modem.send(number, text)
    assert raised.value.code == code
    assert raised.value.text and raised.value.text in str(raised.value)


def test_a_port_without_a_modem(tmp_path):
    with pytest.raises(atsms.AtsmsError) as raised:
        atsms.Modem(str(tmp_path / "none"))
    assert raised.value.code == 1
    assert raised.value.operation == "open"


def test_errors_say_what_the_tool_says(simulator, tmp_path):
    """The missing device, the port another program holds and a number that is not one, in
    the tool's words beside the library's code and text."""
    missing = str(tmp_path / "ttyUSB9")
    with pytest.raises(atsms.AtsmsError) as raised:
        atsms.Modem(missing)
    assert raised.value.hint == "there is no device " + missing
    assert str(raised.value) == (
        "open: error 1: COM Port is not available. (there is no device %s)" % missing
    )
    with atsms.Modem(simulator.port) as modem:
        with pytest.raises(atsms.AtsmsError) as busy:
            atsms.Modem(simulator.port)
        assert busy.value.code == 1
        assert busy.value.hint == (
            simulator.port + " is held by another program (ModemManager, a terminal program or "
            "another atsms)"
        )
        with pytest.raises(atsms.AtsmsError) as number:
            modem.send("+49ABC", "hello")
        assert number.value.code == 16
        assert number.value.hint == (
            'number "+49ABC" is no telephone number: an optional + and digits'
        )


@pytest.mark.parametrize("simulator", [("--sms", "+4930123456 first")], indirect=True)
def test_a_listing_without_a_storage_says_where_each_message_is(simulator):
    with atsms.Modem(simulator.port) as modem:
        assert [(m.storage, m.text) for m in modem.list()] == [("SM", "first")]


@pytest.mark.parametrize("simulator", [("--pin", "4321")], indirect=True)
def test_a_wrong_pin_is_the_sims_refusal(simulator):
    with atsms.Modem(simulator.port, pin="1111") as modem:
        with pytest.raises(atsms.AtsmsError) as raised:
            modem.read()
        assert raised.value.code == 1016  # "+CME ERROR: 16"
        assert raised.value.text == "Incorrect password"
        assert raised.value.hint == (
            "a SIM code was wrong; after three wrong PINs the SIM asks for its PUK"
        )
        # Not entered again: the next read fails without trying it.
        with pytest.raises(atsms.AtsmsError) as again:
            modem.read()
        assert again.value.code == 17


def test_a_closed_modem_is_of_no_use(simulator):
    modem = atsms.Modem(simulator.port)
    modem.close()
    modem.close()
    with pytest.raises(ValueError):
        modem.list()


def test_version():
    assert atsms.version().count(".") == 2


_MENUS = ("--ussd", "*100#=Your balance is 5.00 EUR", "--ussd", "*123#=Menu\\n1 Balance",
          "--ussd", "*123#/1=Balance: 5 \u20ac", "--ussd-delay", "100")


@pytest.mark.parametrize(
    "simulator",
    [_MENUS + ("--ussd-form", form) for form in ("packed", "text", "ucs2")],
    indirect=True,
)
def test_ussd_a_code_a_menu_and_its_reply(simulator):
    with atsms.Modem(simulator.port) as modem:
        assert modem.ussd("*100#") == ("Your balance is 5.00 EUR", 0)
        assert modem.ussd("*123#") == ("Menu\n1 Balance", 1)
        assert modem.reply("1") == ("Balance: 5 \u20ac", 0)
        assert modem.ussd("*123#")[1] == 1
        modem.cancel()
        with pytest.raises(atsms.AtsmsError) as raised:
            modem.reply("1")  # no session waits for one
        assert raised.value.code == 16


@pytest.mark.parametrize("simulator", [_MENUS], indirect=True)
def test_ussd_refusals(simulator):
    with atsms.Modem(simulator.port) as modem:
        with pytest.raises(atsms.AtsmsError) as raised:
            modem.ussd("*999#")
        assert (raised.value.code, raised.value.operation) == (21, "ussd")
        assert "does not support" in raised.value.text
        with pytest.raises(atsms.AtsmsError) as bad:
            modem.ussd('*100#";ATD')
        assert bad.value.code == 16


def _preload(tmp_path, lines):
    path = tmp_path / "pdus"
    path.write_text("".join(line + "\n" for line in lines))
    return str(path)


def test_an_unreadable_message_is_never_deleted_and_holds_up_nothing(tmp_path):
    from conftest import Simulator

    # TP-UDL 9 on five octets of text (once filled from the line end and "OK"), then an
    # erased record of FF octets, then a whole message.
    cut = "00040A91942143658700005280312154308009E8329BFD06"
    erased = "00" + "F" * 46
    whole = "00040A91942143658700005280312154308005E8329BFD06"
    sim = Simulator("--preload-pdu", _preload(tmp_path, ["SM 1 " + cut, "SM 1 " + erased,
                                                          "SM 1 " + whole]))
    try:
        with atsms.Modem(sim.port) as modem:
            for _ in range(2):
                with pytest.raises(atsms.AtsmsError) as raised:
                    modem.read()
                assert raised.value.code == 12
            message = modem.read()
            assert message.type == atsms.DELIVER and message.text == "hello"
            listed = modem.list("SM")
            assert [(m.type, m.index, m.pdu) for m in listed] == [
                (atsms.UNREADABLE, 1, cut), (atsms.UNREADABLE, 2, erased)]
    finally:
        sim.stop()


def test_without_a_service_centre_none_is_written(tmp_path):
    from conftest import Simulator

    for smsc, written in ((None, False), ("+491710760000", True)):
        transcript = tmp_path / ("transcript-%s" % written)
        sim = Simulator("--transcript", str(transcript))
        try:
            with atsms.Modem(sim.port, smsc=smsc) as modem:
                assert modem.read() is None
        finally:
            sim.stop()
        log = transcript.read_text(errors="replace")
        assert ("AT+CSCA" in log) == written
        assert 'AT+CSCS=\\"GSM\\"' in log or 'AT+CSCS="GSM"' in log

"""A GSM modem on a serial port, over the C interface of the atsms library."""

import ctypes

from atsms import arguments, native
from atsms.errors import AtsmsError
from atsms.message import Message
from atsms.ports import port_problem

# The library's codes that the tool explains with the port or the number.
_PORT_NOT_AVAILABLE = 1
_MODEM_NOT_AVAILABLE = 2
_INVALID_ARGUMENT = 16
_MOST_DIGITS = 20


def _bytes(value):
    return value.encode("utf-8") if value is not None else None


def _number_problem(number):
    """What is wrong with a destination, in the tool's words, or None."""
    if not number:
        return "the number is empty"
    digits = number[1:] if number.startswith("+") else number
    if not digits or not digits.isdigit() or not digits.isascii():
        return 'number "%s" is no telephone number: an optional + and digits' % number
    if len(digits) > _MOST_DIGITS:
        return "number has %d digits; a message address holds at most %d" % (
            len(digits),
            _MOST_DIGITS,
        )
    return None


class Modem:
    """Modem(port, pin=None) opens port ("/dev/ttyUSB0", "COM3") and checks that a modem
    answers. The modem is prepared (SIM code, PDU mode, service centre) before the first send
    or read. Every method raises AtsmsError on failure. Close it with close() or a with block.
    """

    def __init__(self, port, pin=None, *, baud=115200, smsc=None, fixed_pacing=False):
        arguments.text("port", port)
        arguments.text("pin", pin, optional=True)
        arguments.text("smsc", smsc, optional=True)
        arguments.integer("baud", baud, 1)
        error = ctypes.c_uint(0)
        handle = native.lib.atsms_open(_bytes(port), baud, ctypes.byref(error))
        if not handle:
            hint = None
            if error.value == _PORT_NOT_AVAILABLE:
                hint = port_problem(port)
            elif error.value == _MODEM_NOT_AVAILABLE:
                hint = (
                    "no answer to AT on %s: check that a modem is attached and switched on, "
                    "and the baud rate" % port
                )
            raise AtsmsError(error.value, "open", hint)
        self._handle = handle
        try:
            if pin is not None:
                self._check(native.lib.atsms_set_pin(handle, _bytes(pin)), "pin")
            if smsc is not None:
                self._check(native.lib.atsms_set_smsc(handle, _bytes(smsc)), "smsc")
            if fixed_pacing:
                self._check(native.lib.atsms_set_pacing(handle, native.PACING_FIXED), "pacing")
        except AtsmsError:
            self.close()
            raise

    def close(self):
        """Hangs up; the object is of no further use."""
        handle, self._handle = getattr(self, "_handle", None), None
        if handle:
            native.lib.atsms_close(handle)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        self.close()

    def _open_handle(self):
        if not self._handle:
            raise ValueError("the modem is closed")
        return self._handle

    def _check(self, result, operation):
        if result < 0:
            raise AtsmsError(native.lib.atsms_last_error(self._handle), operation)
        return result

    def send(self, number, text, status_report=False, flash=False):
        """Sends text, any length (in concatenated parts when long), to number; the message
        reference of each part, as a list."""
        arguments.text("number", number)
        arguments.text("text", text)
        arguments.flag("status_report", status_report)
        arguments.flag("flash", flash)
        handle = self._open_handle()
        flags = (native.SEND_STATUS_REPORT if status_report else 0) | (
            native.SEND_FLASH if flash else 0
        )
        references = (ctypes.c_int * native.MOST_PARTS)()
        parts = native.lib.atsms_send(
            handle, _bytes(number), _bytes(text), flags, references, native.MOST_PARTS
        )
        if parts < 0 and native.lib.atsms_last_error(handle) == _INVALID_ARGUMENT:
            problem = _number_problem(number)
            if problem:
                raise AtsmsError(_INVALID_ARGUMENT, "send", problem)
        self._check(parts, "send")
        return list(references[:parts])

    def select_storage(self, storage):
        """Chooses where read() looks, and list() and delete() without a storage ("SM", "ME",
        "MT", "SR"); until then the modem's own choice stands."""
        arguments.text("storage", storage)
        handle = self._open_handle()
        self._check(native.lib.atsms_select_storage(handle, _bytes(storage)), "select storage")

    def read(self):
        """The next stored message, taken out of the modem (read and deleted there); None
        when there is none."""
        handle = self._open_handle()
        message = ctypes.POINTER(native.MessageHandle)()
        if self._check(native.lib.atsms_read(handle, ctypes.byref(message)), "read") == 0:
            return None
        try:
            return Message.of(message)
        finally:
            native.lib.atsms_message_free(message)

    def list(self, storage=None):
        """Every message of storage ("SM", "ME", "MT", "SR"; None: the one chosen last, or the
        modem's own), nothing deleted; each message's storage says where it is."""
        arguments.text("storage", storage, optional=True)
        handle = self._open_handle()
        listed = ctypes.POINTER(native.ListHandle)()
        count = native.lib.atsms_list(handle, _bytes(storage), ctypes.byref(listed))
        self._check(count, "list")
        try:
            return [Message.of(native.lib.atsms_list_get(listed, i)) for i in range(count)]
        finally:
            native.lib.atsms_list_free(listed)

    def delete(self, index, storage=None):
        """Deletes the message at index of storage (None: the one chosen last)."""
        arguments.integer("index", index, 0)
        arguments.text("storage", storage, optional=True)
        handle = self._open_handle()
        self._check(native.lib.atsms_delete(handle, _bytes(storage), index), "delete")

    def _ussd(self, function, argument, operation):
        handle = self._open_handle()
        text = ctypes.create_string_buffer(native.USSD_TEXT_SIZE)
        status = ctypes.c_int(-1)
        length = function(handle, _bytes(argument), text, len(text), ctypes.byref(status))
        self._check(length, operation)
        return native.text(text.raw[: min(length, len(text) - 1)]), status.value

    def ussd(self, code):
        """Sends a USSD code ("*100#": digits, *, # and + only) and waits for the network's
        answer: (text, status), status 0 done, 1 the network waits for reply(), 2 ended by the
        network, 3 answered by another client. A code the network does not support or leaves
        unanswered raises AtsmsError (codes 21 and 22)."""
        arguments.text("code", code)
        return self._ussd(native.lib.atsms_ussd, code, "ussd")

    def reply(self, text):
        """Answers the USSD session that waits for a reply (status 1): (text, status) as
        ussd() gives them."""
        arguments.text("text", text)
        return self._ussd(native.lib.atsms_ussd_reply, text, "ussd reply")

    def cancel(self):
        """Ends the USSD session."""
        handle = self._open_handle()
        self._check(native.lib.atsms_ussd_cancel(handle), "ussd cancel")

"""The atsms shared library and the prototypes of its C interface (atsms.h)."""

import ctypes
import os
import sys

# The major version of the library's ABI, part of its file name.
_ABI = "0"


def _library_name():
    if sys.platform.startswith("win") or sys.platform == "cygwin":
        return "atsms.dll"
    if sys.platform == "darwin":
        return "libatsms." + _ABI + ".dylib"
    return "libatsms.so." + _ABI


def _load():
    path = os.environ.get("ATSMS_LIBRARY") or _library_name()
    try:
        return ctypes.CDLL(path)
    except OSError as error:
        raise ImportError(
            "the atsms library cannot be loaded from %r (install it, or set ATSMS_LIBRARY "
            "to its path): %s" % (path, error)
        ) from error


class ModemHandle(ctypes.Structure):
    """atsms_modem, opaque."""


class MessageHandle(ctypes.Structure):
    """atsms_message, opaque."""


class ListHandle(ctypes.Structure):
    """atsms_message_list, opaque."""


lib = _load()

_c_int, _c_uint, _c_char_p = ctypes.c_int, ctypes.c_uint, ctypes.c_char_p
_modem_p = ctypes.POINTER(ModemHandle)
_message_p = ctypes.POINTER(MessageHandle)
_list_p = ctypes.POINTER(ListHandle)

_PROTOTYPES = {
    "atsms_open": (_modem_p, [_c_char_p, _c_int, ctypes.POINTER(_c_uint)]),
    "atsms_close": (None, [_modem_p]),
    "atsms_set_pin": (_c_int, [_modem_p, _c_char_p]),
    "atsms_set_smsc": (_c_int, [_modem_p, _c_char_p]),
    "atsms_set_pacing": (_c_int, [_modem_p, _c_int]),
    "atsms_send": (
        _c_int,
        [_modem_p, _c_char_p, _c_char_p, _c_int, ctypes.POINTER(_c_int), _c_int],
    ),
    "atsms_count_parts": (_c_int, [_modem_p, _c_char_p, _c_int]),
    "atsms_sent_parts": (_c_int, [_modem_p]),
    "atsms_select_storage": (_c_int, [_modem_p, _c_char_p]),
    "atsms_read": (_c_int, [_modem_p, ctypes.POINTER(_message_p)]),
    "atsms_list": (_c_int, [_modem_p, _c_char_p, ctypes.POINTER(_list_p)]),
    "atsms_delete": (_c_int, [_modem_p, _c_char_p, _c_int]),
    "atsms_list_count": (_c_int, [_list_p]),
    "atsms_list_get": (_message_p, [_list_p, _c_int]),
    "atsms_list_free": (None, [_list_p]),
    "atsms_message_copy": (_message_p, [_message_p]),
    "atsms_message_free": (None, [_message_p]),
    "atsms_last_error": (_c_uint, [_modem_p]),
    "atsms_error_text": (_c_char_p, [_c_uint]),
    "atsms_status_text": (_c_char_p, [_c_int]),
    "atsms_version": (_c_char_p, []),
    "atsms_ussd": (
        _c_int,
        [_modem_p, _c_char_p, _c_char_p, ctypes.c_size_t, ctypes.POINTER(_c_int)],
    ),
    "atsms_ussd_reply": (
        _c_int,
        [_modem_p, _c_char_p, _c_char_p, ctypes.c_size_t, ctypes.POINTER(_c_int)],
    ),
    "atsms_ussd_cancel": (_c_int, [_modem_p]),
}
# The accessors of a message: name -> whether it gives a string.
MESSAGE_FIELDS = {
    "type": False,
    "number": True,
    "text": True,
    "timestamp": True,
    "discharge_time": True,
    "status": False,
    "reference": False,
    "concat_reference": False,
    "concat_part": False,
    "concat_total": False,
    "class": False,
    "storage": True,
    "index": False,
    "stored_status": False,
    "pdu": True,
}
for _field, _is_text in MESSAGE_FIELDS.items():
    _PROTOTYPES["atsms_message_" + _field] = (_c_char_p if _is_text else _c_int, [_message_p])

for _name, (_result, _arguments) in _PROTOTYPES.items():
    _function = getattr(lib, _name)
    _function.restype = _result
    _function.argtypes = _arguments

# The constants of atsms.h that the package uses.
PACING_FIXED = 0
PACING_ANSWER = 1
SEND_STATUS_REPORT = 0x1
SEND_FLASH = 0x2
MOST_PARTS = 255
# Room for the longest USSD text the library decodes.
USSD_TEXT_SIZE = 1 << 18


def text(value):
    """A string the library gave, as str."""
    return value.decode("utf-8", errors="replace") if value is not None else ""


def version():
    """The version of the loaded atsms library, "MAJOR.MINOR.PATCH"."""
    return text(lib.atsms_version())

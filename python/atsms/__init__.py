"""Send and receive SMS through a GSM modem, over the atsms library's C interface."""

from atsms.errors import AtsmsError
from atsms.message import DELIVER, STATUS_REPORT, SUBMIT, UNREADABLE, Message
from atsms.modem import Modem
from atsms.native import version

__all__ = [
    "AtsmsError",
    "DELIVER",
    "Message",
    "Modem",
    "STATUS_REPORT",
    "SUBMIT",
    "UNREADABLE",
    "version",
]

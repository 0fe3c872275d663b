"""A message read from the modem or listed in one of its storages."""

from dataclasses import dataclass

from atsms import native

DELIVER = 0
SUBMIT = 1
STATUS_REPORT = 2
UNREADABLE = -1


@dataclass(frozen=True)
class Message:
    """type: DELIVER, SUBMIT, STATUS_REPORT or UNREADABLE (see pdu). Strings are "" and
    numbers -1 where the message has no such field. Time stamps are ISO 8601 with their zone.
    """

    type: int
    number: str
    text: str
    timestamp: str
    discharge_time: str
    status: int
    reference: int
    concat_reference: int
    concat_part: int
    concat_total: int
    message_class: int
    storage: str
    index: int
    stored_status: int
    pdu: str

    @property
    def status_text(self):
        """The English text of a status report's status."""
        return native.text(native.lib.atsms_status_text(self.status))

    @classmethod
    def of(cls, handle):
        """The fields of an atsms_message pointer."""
        values = {}
        for field, is_text in native.MESSAGE_FIELDS.items():
            value = getattr(native.lib, "atsms_message_" + field)(handle)
            values["message_class" if field == "class" else field] = (
                native.text(value) if is_text else value
            )
        return cls(**values)

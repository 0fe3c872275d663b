"""The exception of the package: the library's error code and its English text, with the
advice the atsms tool gives for it."""

from atsms import native

# What a person can do about a code, as the tool says it.
_HINTS = {
    6: "the SIM asks for its PIN: give it with Modem(port, pin=...)",
    7: "the SIM is blocked and asks for its PUK",
    13: "the modem did not answer in time",
    17: "a SIM code was wrong; after three wrong PINs the SIM asks for its PUK",
    1016: "a SIM code was wrong; after three wrong PINs the SIM asks for its PUK",
}


class AtsmsError(Exception):
    """A failed operation: code is the library's error code (ATSMS_ERR_... of atsms.h; 1000 + n
    for "+CME ERROR: n", 2000 + n for "+CMS ERROR: n"), text its English text, hint what can
    be done about it (None when there is nothing to add)."""

    def __init__(self, code, operation=None, hint=None):
        self.code = int(code)
        self.text = native.text(native.lib.atsms_error_text(self.code))
        self.operation = operation
        self.hint = hint or _HINTS.get(self.code)
        where = operation + ": " if operation else ""
        after = " (%s)" % self.hint if self.hint else ""
        super().__init__("%serror %d: %s%s" % (where, self.code, self.text, after))

"""The exception of the package: the library's error code and its English text."""

from atsms import native


class AtsmsError(Exception):
    """A failed operation: code is the library's error code (ATSMS_ERR_... of atsms.h; 1000 + n
    for "+CME ERROR: n", 2000 + n for "+CMS ERROR: n"), text its English text."""

    def __init__(self, code, operation=None):
        self.code = int(code)
        self.text = native.text(native.lib.atsms_error_text(self.code))
        self.operation = operation
        where = operation + ": " if operation else ""
        super().__init__("%serror %d: %s" % (where, self.code, self.text))

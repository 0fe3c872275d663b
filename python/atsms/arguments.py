"""The checks of every argument before it goes to the C interface, each raising ValueError:
ctypes cuts a number to the width of its C type (delete(2**32 + 1) would delete message 1)
and C ends a string at its first NUL ("+4917012\\x00..." would go to +4917012). The bounds
are those atsms.h gives."""

# A C int.
INT_MAX = 2**31 - 1


def integer(name, value, lowest, highest=INT_MAX):
    """value as it is, when it is a whole number from lowest to highest."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise ValueError("%s must be a whole number, not %r" % (name, value))
    if not lowest <= value <= highest:
        raise ValueError("%s must be from %d to %d, not %d" % (name, lowest, highest, value))
    return value


def text(name, value, optional=False):
    """value when it is a str without NUL (None too, when optional)."""
    if value is None and optional:
        return value
    if not isinstance(value, str):
        raise ValueError("%s must be a str, not %r" % (name, value))
    if "\x00" in value:
        raise ValueError("%s holds a NUL character (U+0000), at which C would end it" % name)
    return value


def flag(name, value):
    """value when it is True or False."""
    if not isinstance(value, bool):
        raise ValueError("%s must be True or False, not %r" % (name, value))
    return value

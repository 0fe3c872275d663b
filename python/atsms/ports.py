"""Why a serial port could not be opened, in the words of the atsms tool: the library says
only that the port is not available, while a person needs to know whether the device is
missing, forbidden, busy or no serial port."""

import errno
import os
import re
import stat
import sys


def device_path(port):
    """The device the library opens for port: a path as it is, COMn as /dev/ttyS(n-1), any
    other name under /dev (on Windows the name itself)."""
    if sys.platform.startswith("win") or port.startswith("/"):
        return port
    match = re.fullmatch(r"[Cc][Oo][Mm]([0-9]+)", port)
    if match and int(match.group(1)) >= 1:
        return "/dev/ttyS%d" % (int(match.group(1)) - 1)
    return "/dev/" + port


def port_problem(port):
    """What stands in the way of port ("there is no device /dev/ttyUSB0", "no permission to
    use ...", "... is held by another program ..."), or None when nothing can be told."""
    if sys.platform.startswith("win"):
        return None
    path = device_path(port)
    name = port if path == port else "%s (%s)" % (port, path)
    try:
        info = os.stat(path)
    except OSError as error:
        if error.errno in (errno.ENOENT, errno.ENOTDIR):
            return "there is no device " + name
        return "cannot use %s: %s" % (name, os.strerror(error.errno))
    if not stat.S_ISCHR(info.st_mode):
        return name + " is no device, so no serial port"
    try:
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError as error:
        if error.errno in (errno.EACCES, errno.EPERM):
            return "no permission to use " + name
        if error.errno == errno.EBUSY:
            return _busy(name)
        return "cannot open %s: %s" % (name, os.strerror(error.errno))
    try:
        import fcntl
        import termios

        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            return _busy(name)
        try:
            termios.tcgetattr(fd)
        except termios.error as error:
            return "%s is no serial port (%s)" % (name, os.strerror(error.args[0]))
    finally:
        os.close(fd)
    return None


def _busy(name):
    return name + " is held by another program (ModemManager, a terminal program or another atsms)"

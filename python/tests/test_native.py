"""The prototypes of native.py against atsms.h: every function of the C interface is declared,
with a pointer result where it gives a pointer (ctypes' default int would cut it to 32 bits)
and as many arguments as the header names."""

import ctypes
import re

from conftest import ROOT

from atsms import native

_DECLARATION = re.compile(r"ATSMS_API\s+([^()]*?)\s*\b(atsms_\w+)\s*\(([^)]*)\)", re.S)


def _declarations():
    header = (ROOT / "include" / "atsms" / "atsms.h").read_text()
    return [(result.strip(), name, arguments.strip())
            for result, name, arguments in _DECLARATION.findall(header)]


def _argument_count(arguments):
    return 0 if arguments in ("", "void") else arguments.count(",") + 1


def test_every_function_is_declared_with_its_result_and_arguments():
    declarations = _declarations()
    assert len(declarations) > 30
    for result, name, arguments in declarations:
        function = getattr(native.lib, name)
        assert function.argtypes is not None, name
        assert len(function.argtypes) == _argument_count(arguments), name
        if result == "void":
            assert function.restype is None, name
        elif result.endswith("*"):
            assert function.restype is ctypes.c_char_p or issubclass(
                function.restype, ctypes._Pointer), name
        else:
            assert function.restype in (ctypes.c_int, ctypes.c_uint), name

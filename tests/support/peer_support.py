"""What every peer script needs: the peers imported (exit 77, skipped, where
one is missing), the shared library named by the first argument, its size
records and argument types, numpy pointers, and the failure list with the
closing report (exit 1 on any failure).

The peer tests put this folder on PYTHONPATH (tests/CMakeLists.txt).
"""
import ctypes
import importlib
import sys


def need(*modules):
    """The named modules, imported; exits 77 (skipped) when one is missing."""
    try:
        return [importlib.import_module(m) for m in modules]
    except ImportError as e:  # pragma: no cover
        print("peers not installed:", e)
        sys.exit(77)


class ImageSize(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32)]


class ImageSizeL(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int64), ("height", ctypes.c_int64)]


P = ctypes.c_void_p
I = ctypes.c_int32
L = ctypes.c_int64
F = ctypes.c_float
D = ctypes.POINTER(ctypes.c_double)

lib = ctypes.CDLL(sys.argv[1])


def bind(table):
    """Sets the argument types of each named export from {name: argtypes}; each returns a status."""
    for name, args in table.items():
        fn = getattr(lib, name)
        fn.argtypes = args
        fn.restype = I


def ptr(a):
    return a.ctypes.data_as(ctypes.c_void_p)


failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def finish(summary, most=30):
    """Prints the first failures and exits 1 where there are any, else prints the summary."""
    if failures:
        for f in failures[:most]:
            print("FAIL:", f)
        print("%d failures" % len(failures))
        sys.exit(1)
    print(summary)

"""The exceptions of kelv: one class per kind of failure of the library.

Every class derives from kelv.Error and from the built-in exception that
fits the failure, so that ``except ValueError`` and ``except kelv.Error``
both catch a width out of range. ``status`` holds the library's status and
the message is the library's own.
"""

# The library's statuses (kelv_status in kelv/kelv.h).
OK = 0
ERR_ARGUMENT = 1
ERR_NO_MODULES = 2
ERR_MODULE = 3
ERR_FORMAT = 4
ERR_WIDTH = 5
ERR_UNIT = 6
ERR_NAMES = 7
ERR_MEMORY = 8
ERR_SYSTEM = 9


class Error(Exception):
    """A call of the library failed; ``status`` is its kelv_status."""

    status = ERR_SYSTEM

    def __init__(self, message, status=None):
        super().__init__(message)
        if status is not None:
            self.status = status


class ArgumentError(Error, ValueError):
    """An argument the library cannot take: a count, a text, a buffer."""

    status = ERR_ARGUMENT


class ModuleError(Error, OSError):
    """No format module was found, or one did not load."""

    status = ERR_MODULE


class FormatError(Error, LookupError):
    """No module registers a format of that name."""

    status = ERR_FORMAT


class WidthError(Error, ValueError):
    """A width outside the format's range."""

    status = ERR_WIDTH


class UnitError(Error, ValueError):
    """A unit other than "host", "days" or "unix"."""

    status = ERR_UNIT


class NamesError(Error, LookupError):
    """An unknown locale, or names no single-byte character set holds."""

    status = ERR_NAMES


class ResourceError(Error, MemoryError):
    """Memory or threads could not be had."""

    status = ERR_MEMORY


class SystemFailure(Error, OSError):
    """Another failure of the system; the message says which."""

    status = ERR_SYSTEM


_BY_STATUS = {
    ERR_ARGUMENT: ArgumentError,
    ERR_NO_MODULES: ModuleError,
    ERR_MODULE: ModuleError,
    ERR_FORMAT: FormatError,
    ERR_WIDTH: WidthError,
    ERR_UNIT: UnitError,
    ERR_NAMES: NamesError,
    ERR_MEMORY: ResourceError,
    ERR_SYSTEM: SystemFailure,
}


def from_status(status, message):
    """The exception for a failed call that returned status."""
    return _BY_STATUS.get(status, SystemFailure)(message, status)

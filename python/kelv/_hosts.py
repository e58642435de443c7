"""Hosts and names: kelv.Host opens the library's host once and keeps one
configured copy per names and missing text, as a host holds both; the
functions of the package use a default host, opened once per process."""

import collections
import operator
import os
import sys
import threading

import numpy as np

from . import _kelv
from ._errors import ArgumentError
from ._values import as_float64, unit_code

# The status of each value (statuses=True), as the module returns it.
RC_OK = 0
RC_NUM_OVERFLOW = 0x8000200D
RC_WIDTH_LOW = 0x80002027
RC_WIDTH_HIGH = 0x80002028
RC_DEC_LOW = 0x80002029
RC_DEC_HIGH = 0x8000202A
RC_OUT_OF_RANGE = 0x8001D815

# Hosts a kelv.Host keeps configured at once, the least recently used
# dropped first: each is a loaded copy of the modules.
_CONFIGURED_LIMIT = 16

FormatInfo = collections.namedtuple("FormatInfo", "name min_width max_width default_width module")
FormatInfo.__doc__ = "A format of the host's modules: its name, its widths and the module file it came from."


class Names:
    """Month and weekday names for kelv.format(names=...).

    Made by kelv.names(); a Names can be pickled and is read again where it
    is unpickled (so a locale's names come from each Dask worker's own
    locale).
    """

    __slots__ = ("id", "months", "weekdays", "_handle")

    def __init__(self, id=None, months=None, weekdays=None):
        if (id is None) == (months is None and weekdays is None):
            raise TypeError("names: give an id, or months and weekdays")
        if id is not None:
            if not isinstance(id, str):
                raise TypeError(f"a names id is a str, not {type(id).__name__}")
            self.id, self.months, self.weekdays = id, None, None
            self._handle = _kelv.Names.named(id)
        else:
            if months is None or weekdays is None:
                raise TypeError("custom names need both months and weekdays")
            self.id = None
            self.months, self.weekdays = tuple(map(_text, months)), tuple(map(_text, weekdays))
            self._handle = _kelv.Names.custom(list(self.months), list(self.weekdays))

    @property
    def key(self):
        return (self.id, self.months, self.weekdays)

    def __eq__(self, other):
        return isinstance(other, Names) and self.key == other.key

    def __hash__(self):
        return hash(self.key)

    def __reduce__(self):
        return (Names, self.key)

    def __repr__(self):
        if self.id is not None:
            return f"kelv.names({self.id!r})"
        return f"kelv.names(months={list(self.months)!r}, weekdays={list(self.weekdays)!r})"


def _text(name):
    if not isinstance(name, str):
        raise TypeError(f"a month or weekday name is a str, not {type(name).__name__}")
    return name


def names(id=None, *, months=None, weekdays=None):
    """Month and weekday names to pass as names=.

    id is a built-in set ("en", "nl"), "locale" for the locale of LC_TIME in
    the environment, or an installed locale ("de_DE.UTF-8", also found
    through LOCPATH). Or give your own: twelve months, January first, and
    seven weekdays, Sunday first.

    >>> german = kelv.names("de_DE.UTF-8")
    >>> kelv.format(0.0, "DTWKDATX", names=german)
    '       Freitag, 1 Januar 1960'
    """
    return Names(id, months, weekdays)


def _as_names(value):
    if value is None or isinstance(value, Names):
        return value
    if isinstance(value, str):
        return Names(value)
    if isinstance(value, (tuple, list)) and len(value) == 2:
        return Names(months=value[0], weekdays=value[1])
    raise TypeError("names is a kelv.names(...), a names id, or a pair (months, weekdays)")


def _missing_key(missing):
    if missing is None or isinstance(missing, (str, bytes)):
        return missing
    raise TypeError(f"missing is a str or bytes, not {type(missing).__name__}")


def _encoded(text, host):
    """A str in the host's single-byte character set."""
    if isinstance(text, bytes):
        return text
    byte_of = {code: byte for byte, code in enumerate(host.code_points()) if code}
    try:
        return bytes(byte_of[ord(c)] for c in text)
    except KeyError as e:
        raise ArgumentError(f"the missing-value text {text!r} holds {chr(e.args[0])!r}, "
                            f"which the host's character set {host.charset} lacks") from None


class Host:
    """A host of the library with the format modules loaded.

    module_path is a module file or a directory of modules; None finds them
    as the library does (KELV_MODULE_PATH, else the installed modules). One
    Host may format from many threads at once.

    >>> with kelv.Host(module_path="/usr/lib/kelv") as host:
    ...     host.format([0.0], "DTDATE", 9)
    array(['01Jan1960'], dtype='<U9')
    """

    def __init__(self, module_path=None):
        self._module_path = None if module_path is None else os.fspath(module_path)
        self._lock = threading.Lock()
        self._configured = collections.OrderedDict()
        # Opened at once, so that a host without modules fails here.
        self._configured[(None, None)] = _kelv.Host(self._module_path)

    def _host(self, names, missing):
        key = (names, missing)
        with self._lock:
            if self._configured is None:
                raise ValueError("the host is closed")
            host = self._configured.get(key)
            if host is not None:
                self._configured.move_to_end(key)
                return host
        host = _kelv.Host(self._module_path)
        if names is not None:
            host.set_names(names._handle)
        if missing is not None:
            host.set_missing(_encoded(missing, host))
        with self._lock:
            if self._configured is None:
                raise ValueError("the host is closed")
            host = self._configured.setdefault(key, host)
            while len(self._configured) > _CONFIGURED_LIMIT:
                self._configured.popitem(last=False)
        return host

    def formats(self):
        """The formats of the host's modules, each once, sorted by name.

        >>> [(f.name, f.min_width, f.max_width, f.default_width) for f in kelv.formats()]
        [('DTDATE', 5, 9, 7), ('DTWKDATX', 3, 37, 29)]
        """
        return [FormatInfo(*f) for f in self._host(None, None).formats()]

    def charset(self, names=None):
        """The character set of the fields' bytes with these names.

        >>> kelv.Host().charset(kelv.names("de_DE.UTF-8"))
        'ISO-8859-1'
        """
        return self._host(_as_names(names), None).charset

    def format(self, values, format="DTWKDATX", width=None, unit="host", names=None, missing=None, threads=1,
               as_bytes=False, statuses=False):
        """Formats values as kelv.format does, with this host."""
        if not isinstance(format, str):
            raise TypeError(f"format is a str, not {type(format).__name__}")
        width = 0 if width is None else operator.index(width)
        threads = operator.index(threads)
        if threads < 1:
            raise ArgumentError(f"threads is {threads}; it must be 1 or more")
        code = unit_code(unit)
        host = self._host(_as_names(names), _missing_key(missing))

        pandas = sys.modules.get("pandas")
        index = name = None
        is_pandas = pandas is not None and isinstance(values, (pandas.Series, pandas.Index))
        if is_pandas:
            index = values if isinstance(values, pandas.Index) else values.index
            name = values.name
            values = _pandas_values(values, pandas)
        array = as_float64(values, unit)  # of the values' shape
        is_scalar = array.ndim == 0 and not isinstance(values, np.ndarray)
        fields, status = host.format(array, format, width, code, threads, bool(as_bytes), bool(statuses))
        if status is not None:
            status = status.view(np.uint32)
        if is_scalar:
            fields = fields[()].item()
            status = None if status is None else int(status[()])
        elif is_pandas:
            fields = pandas.Series(fields, index=index, name=name, dtype=object, copy=False)
            if status is not None:
                status = pandas.Series(status, index=index, name=name, copy=False)
        return (fields, status) if statuses else fields

    def close(self):
        """Closes the host once no call uses it any more; later calls fail."""
        with self._lock:
            self._configured = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _pandas_values(values, pandas):
    """A pandas Series's or Index's values for as_float64."""
    dtype = values.dtype
    if isinstance(dtype, pandas.DatetimeTZDtype):
        # The dates as they read in the values' own zone.
        dates = values.dt.tz_localize(None) if isinstance(values, pandas.Series) else values.tz_localize(None)
        return dates.to_numpy()
    if pandas.api.types.is_bool_dtype(dtype):
        raise TypeError(f"values of dtype {dtype} cannot be read as dates: give numbers or datetime64")
    if isinstance(dtype, pandas.api.extensions.ExtensionDtype) and pandas.api.types.is_numeric_dtype(dtype):
        return values.to_numpy(dtype=np.float64, na_value=np.nan)
    return values.to_numpy()


_default = None
_default_lock = threading.Lock()


def default_host():
    """The process's own host, opened on first use."""
    global _default
    host = _default
    if host is None:
        with _default_lock:
            if _default is None:
                _default = Host()
            host = _default
    return host


def _forget_in_child():
    # A forked child opens its own: its copy of a lock may be held.
    global _default, _default_lock
    _default, _default_lock = None, threading.Lock()


os.register_at_fork(after_in_child=_forget_in_child)

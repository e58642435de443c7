"""Dates in the formats DTWKDATX and DTDATE, from numpy, pandas and Dask.

The formats' modules run in libkelv's host; this package hands them whole
arrays with the interpreter lock released:

>>> import kelv
>>> kelv.format(0.0, "DTWKDATX")
'       Friday, 1 January 1960'
>>> kelv.format(np.array(["2026-03-09"], dtype="datetime64[D]"), "DTDATE", 9)
array(['09Mar2026'], dtype='<U9')

Values count seconds since 1 January 1960 (unit="host"), days since then
(unit="days") or Unix seconds (unit="unix"); datetime64 values and date
objects carry their own unit. NaN, NaT and None are missing values.

Import kelv.pandas for the Series accessor s.kelv.format(...), and
kelv.dask for kelv.dask.format on a Dask Series.
"""

import sys

from . import _kelv
from ._errors import (ArgumentError, Error, FormatError, ModuleError, NamesError, ResourceError, SystemFailure,
                      UnitError, WidthError)
from ._hosts import (RC_DEC_HIGH, RC_DEC_LOW, RC_NUM_OVERFLOW, RC_OK, RC_OUT_OF_RANGE, RC_WIDTH_HIGH, RC_WIDTH_LOW,
                     FormatInfo, Host, Names, default_host, names)

__all__ = [
    "format", "formats", "names", "Names", "Host", "FormatInfo", "library_version",
    "Error", "ArgumentError", "ModuleError", "FormatError", "WidthError", "UnitError", "NamesError",
    "ResourceError", "SystemFailure",
    "RC_OK", "RC_NUM_OVERFLOW", "RC_WIDTH_LOW", "RC_WIDTH_HIGH", "RC_DEC_LOW", "RC_DEC_HIGH", "RC_OUT_OF_RANGE",
]

__version__ = "1.0.0"


def format(values, format="DTWKDATX", width=None, unit="host", names=None, missing=None, threads=1,
           as_bytes=False, statuses=False):
    """Formats dates into fields of exactly width characters, right-justified.

    values: a number, a date (datetime.date, datetime.datetime, numpy.datetime64,
        pandas.Timestamp) or missing (None, NaN, NaT); or a numpy array of
        float64 (read without a copy when C-contiguous), of integers or of
        datetime64 of any unit; a list; a pandas Series or Index.
    format: "DTWKDATX" (weekday, day, month, year; widths 3 to 37, default 29)
        or "DTDATE" (day, month, year; widths 5 to 9, default 7); any case.
    width: the field's width; None for the format's default.
    unit: what a number counts: "host" (seconds since 1 January 1960),
        "days" (days since then) or "unix" (seconds since 1 January 1970).
        Dates carry their own unit and take only "host".
    names: month and weekday names: kelv.names(...), a names id such as
        "de_DE.UTF-8", or a pair (twelve months, seven weekdays Sunday first);
        None for English.
    missing: the text a missing value shows (str or bytes), right-justified;
        None for the host's own, a lone ".".
    threads: threads that share one array; the fields are the same with one.
    as_bytes: fixed-width bytes (dtype S<width>) in the host's character set
        instead of str; no Python object per value (but for pandas input,
        whose Series hold bytes as objects, one each).
    statuses: also return each value's status: 0 (kelv.RC_OK), or
        kelv.RC_OUT_OF_RANGE for a value the format cannot show, whose field
        is width stars.

    Returns a str for a scalar, a numpy array of str (dtype U<width>) of the
    input's shape, or for pandas input a Series with its index and name;
    with statuses=True the pair (fields, statuses), the statuses uint32.

    Raises kelv.FormatError (a LookupError) for an unknown format,
    kelv.WidthError and kelv.UnitError (ValueErrors) for a width or a unit
    the format does not take, kelv.NamesError (a LookupError) for an
    unknown locale, kelv.ArgumentError (a ValueError) for threads below 1
    or a missing text the names' character set lacks, TypeError for values
    that cannot be read as dates and for arguments of the wrong type.

    >>> kelv.format([0.0, -1.0, float("nan"), 1e20], "DTDATE", 9)
    array(['01Jan1960', '31Dec1959', '        .', '*********'], dtype='<U9')
    >>> kelv.format(pd.Series([0, 31], name="day"), "DTDATE", unit="days")
    0    01Jan60
    1    01Feb60
    Name: day, dtype: object
    """
    return default_host().format(values, format, width, unit, names, missing, threads, as_bytes, statuses)


def formats():
    """The formats of the default host's modules, sorted by name.

    >>> [(f.name, f.default_width) for f in kelv.formats()]
    [('DTDATE', 7), ('DTWKDATX', 29)]
    """
    return default_host().formats()


def library_version():
    """libkelv's version at run time.

    >>> kelv.library_version()
    '1.0.0'
    """
    return _kelv.version()


# The pandas accessor comes with kelv.pandas; when pandas is already
# loaded it costs nothing to register it now.
if "pandas" in sys.modules:
    from . import pandas as _pandas  # noqa: F401

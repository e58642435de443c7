"""Values of every input kind as one C-contiguous float64 array for the
library: numbers as they are, datetime64 and datetime objects as host
seconds, missing values (None, NaN, NaT, pandas' NA) as NaN."""

import datetime
import numbers

import numpy as np

from . import _kelv
from ._errors import UnitError

UNITS = {
    "host": _kelv.UNIT_HOST_SECONDS,
    "days": _kelv.UNIT_DAYS,
    "unix": _kelv.UNIT_UNIX_SECONDS,
}

# datetime64 units of a fixed length: seconds per tick, or ticks per second.
_SECONDS_PER_TICK = {"W": 7 * 86400, "D": 86400, "h": 3600, "m": 60, "s": 1}
_TICKS_PER_SECOND = {"ms": 10**3, "us": 10**6, "ns": 10**9, "ps": 10**12, "fs": 10**15, "as": 10**18}
# Calendar units: converted to days first, which numpy does exactly.
_CALENDAR_UNITS = ("Y", "M")


def unit_code(unit):
    """The library's kelv_unit for a unit's name."""
    try:
        return UNITS[unit]
    except (KeyError, TypeError):
        raise UnitError(f"unit {unit!r} is none of {', '.join(map(repr, UNITS))}") from None


def host_seconds(dates):
    """Host seconds (float64) of a datetime64 array of any unit; NaT is NaN."""
    unit, count = np.datetime_data(dates.dtype)
    if unit in _CALENDAR_UNITS or unit == "generic":
        dates = dates.astype("datetime64[D]")
        unit, count = "D", 1
    ticks = np.asarray(dates, order="C").view(np.int64)
    if unit in _SECONDS_PER_TICK:
        return _kelv.host_seconds(ticks, _SECONDS_PER_TICK[unit] * count, 1)
    per_second = _TICKS_PER_SECOND[unit]
    if per_second % count:
        return host_seconds(dates.astype(f"datetime64[{unit}]"))
    return _kelv.host_seconds(ticks, 1, per_second // count)


def _is_missing(item):
    if item is None:
        return True
    if isinstance(item, float):
        return item != item
    # pandas' NaT and NA, without importing pandas.
    return type(item).__name__ in ("NaTType", "NAType")


def _is_date(item):
    return isinstance(item, (datetime.date, np.datetime64))


def _naive_datetime64(item):
    if isinstance(item, datetime.datetime) and item.tzinfo is not None:
        item = item.replace(tzinfo=None)  # the date as it reads where it was taken
    return np.datetime64(item, "us") if isinstance(item, datetime.datetime) else np.datetime64(item)


def _from_objects(items, unit):
    """An object array: all numbers, or all dates, with missing values."""
    flat = items.ravel()
    present = [x for x in flat if not _is_missing(x)]
    if present and all(_is_date(x) for x in present):
        check_date_unit(unit)
        dates = np.array([np.datetime64("NaT") if _is_missing(x) else _naive_datetime64(x) for x in flat],
                         dtype="datetime64[us]")
        return host_seconds(dates).reshape(items.shape)
    out = np.empty(flat.shape, dtype=np.float64)
    for i, x in enumerate(flat):
        if _is_missing(x):
            out[i] = np.nan
        elif isinstance(x, numbers.Real) and not isinstance(x, (bool, np.bool_)):
            out[i] = float(x)
        elif _is_date(x):
            raise TypeError(f"the values mix dates and numbers (the date {x!r}); give one kind")
        else:
            raise TypeError(f"a value of type {type(x).__name__} cannot be read as a date: {x!r}")
    return out.reshape(items.shape)


def check_date_unit(unit):
    if unit != "host":
        raise UnitError(f"unit {unit!r} does not apply to dates, which carry their own; leave it \"host\"")


def as_float64(values, unit):
    """values as a C-contiguous float64 array, copied only where it must be."""
    array = np.asarray(values)
    kind = array.dtype.kind
    if kind == "f" or kind in "iu":
        return np.asarray(array, dtype=np.float64, order="C")
    if kind == "M":
        check_date_unit(unit)
        return host_seconds(array)
    if kind == "O":
        return _from_objects(array, unit)
    raise TypeError(f"values of dtype {array.dtype} cannot be read as dates: give numbers or datetime64")

"""Every kind of input gives the fields of the same days: numbers of every
dtype, datetime64 of every unit, date objects, lists, scalars, shapes."""

import datetime

import numpy as np
import pytest

import kelv
from conftest import SECONDS_PER_DAY

# 9 March 2026, 1 January 1960, 31 December 1959 and a missing value, in
# host seconds; their fields at DTDATE/9.
SECONDS = [2088633600.0, 0.0, -86400.0, np.nan]
FIELDS = ["09Mar2026", "01Jan1960", "31Dec1959", "        ."]


def as_datetime64(unit):
    dates = np.array(["2026-03-09", "1960-01-01", "1959-12-31", "NaT"], dtype="datetime64[D]")
    return dates.astype(f"datetime64[{unit}]")


@pytest.mark.parametrize("values", [
    np.array(SECONDS),
    np.array(SECONDS, dtype=np.float32),
    np.array(SECONDS, dtype=np.longdouble),
    np.repeat(np.array(SECONDS), 3)[::3],          # not contiguous
    np.asfortranarray(np.array(SECONDS)),
    SECONDS,                                        # a list
    tuple(SECONDS[:3]) + (None,),                   # a tuple, None missing
    [2088633600, 0, -86400, None],                  # ints and None
    *[as_datetime64(u) for u in ("Y", "M", "W", "D", "h", "m", "s", "ms", "us", "ns")],
    [datetime.date(2026, 3, 9), datetime.date(1960, 1, 1), datetime.datetime(1959, 12, 31, 23, 59, 59), None],
    [np.datetime64("2026-03-09"), np.datetime64("1960-01-01T00:00"), np.datetime64("1959-12-31T12"),
     np.datetime64("NaT")],
], ids=lambda v: getattr(getattr(v, "dtype", None), "str", type(v).__name__))
def test_kinds_of_arrays(values):
    days = kelv.format(values, "DTDATE", 9)
    if isinstance(values, np.ndarray) and values.dtype.kind == "M" and np.datetime_data(values.dtype)[0] in "YMW":
        # A coarse unit keeps the year, month or week the days fall in.
        unit = np.datetime_data(values.dtype)[0]
        expected = {"Y": ["01Jan2026", "01Jan1960", "01Jan1959"], "M": ["01Mar2026", "01Jan1960", "01Dec1959"],
                    "W": ["05Mar2026", "31Dec1959", "31Dec1959"]}[unit] + [FIELDS[3]]
        assert days.tolist() == expected
    else:
        assert days.tolist() == FIELDS


@pytest.mark.parametrize("value", [2088633600.0, 2088633600, np.float64(2088633600.0), np.int64(2088633600),
                                   np.float32(2088633600.0), np.datetime64("2026-03-09T10:00"),
                                   datetime.date(2026, 3, 9), datetime.datetime(2026, 3, 9, 23, 59, 59, 999999),
                                   datetime.datetime(2026, 3, 9, 23, 30, tzinfo=datetime.timezone(-datetime.timedelta(hours=5)))])
def test_scalars_give_one_str(value):
    field = kelv.format(value, "DTDATE", 9)
    assert type(field) is str and field == "09Mar2026"


@pytest.mark.parametrize("value", [None, float("nan"), np.datetime64("NaT"), np.nan])
def test_missing_scalars(value):
    assert kelv.format(value, "DTDATE") == "      ."


def test_shape_is_kept():
    values = np.arange(6, dtype=np.float64).reshape(2, 3) * SECONDS_PER_DAY
    fields = kelv.format(values, "DTDATE", 9)
    assert fields.shape == (2, 3) and fields[1, 2] == "06Jan1960"
    assert kelv.format(np.array(0.0), "DTDATE").shape == ()


def test_values_are_left_as_they_were():
    values = np.array([0.0, -0.0, 86399.0, np.nan, 1e300])
    before = values.tobytes()
    values.flags.writeable = False
    kelv.format(values, "DTDATE", 9)
    kelv.format(values, "DTDATE", 9, threads=3)
    assert values.tobytes() == before


@pytest.mark.parametrize("ticks_text, unit", [
    ("1969-12-31T23:59:59.999999999", "ns"),
    ("2199-12-31T23:59:59.999999999", "ns"),
    ("1969-12-31T23:59:59.999999999999999999", "as"),
    ("1969-12-31T23:59:59.999999999999", "ps"),
    ("3999-12-31T23:59:59.999999", "us"),
    ("1600-02-29T23:59:59.999", "ms"),
])
def test_datetime64_keeps_the_last_instant_of_a_day(ticks_text, unit):
    value = np.array([ticks_text], dtype=f"datetime64[{unit}]")
    day = datetime.date.fromisoformat(ticks_text[:10])
    assert kelv.format(value, "DTDATE", 9)[0] == f"{day.day:02d}{day.strftime('%b')}{day.year:04d}"
    # The instant after is the next day.
    assert kelv.format(value + np.timedelta64(1, unit), "DTDATE", 9)[0] != kelv.format(value, "DTDATE", 9)[0]


def test_datetime64_beyond_pandas_years_and_the_formats_range():
    dates = np.array(["1582-01-01", "1581-12-31", "3999-06-30"], dtype="datetime64[s]")
    fields = kelv.format(dates, "DTWKDATX", 37)
    assert fields.tolist() == ["Friday, 1 January 1582".rjust(37), "*" * 37, "Wednesday, 30 June 3999".rjust(37)]
    far = np.array([2**62, -2**62], dtype="datetime64[D]")   # seconds past int64
    assert kelv.format(far, "DTDATE", 7).tolist() == ["*******"] * 2


@pytest.mark.parametrize("values", [np.array(["2026-03-09"]), np.array([True]), [1.0, "x"], [object()],
                                    np.array([1 + 2j]), np.array([1], dtype="timedelta64[s]")],
                         ids=["str", "bool", "mixed", "object", "complex", "timedelta"])
def test_values_that_cannot_be_read(values):
    with pytest.raises(TypeError):
        kelv.format(values, "DTDATE")


def test_dates_and_numbers_do_not_mix():
    with pytest.raises(TypeError, match="mix dates and numbers"):
        kelv.format([0.0, datetime.date(2026, 3, 9)], "DTDATE")


def test_dates_take_no_unit():
    with pytest.raises(kelv.UnitError, match="dates"):
        kelv.format(np.array(["2026-03-09"], dtype="datetime64[D]"), "DTDATE", unit="days")

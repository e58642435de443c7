"""Both formats at every width against Python's datetime and literals;
missing values, stars, statuses, errors, and threads against one thread."""

import datetime
import math

import numpy as np
import pytest

import kelv
from conftest import DAY0, EXPECTED, SECONDS_PER_DAY, host_seconds

# Days from the first the formats show (1 January 1582) to the last day
# before 29 February 4000, which the host's calendar does not have.
FIRST_DAY = datetime.date(1582, 1, 1)
LAST_COMMON_DAY = datetime.date(4000, 2, 28)


def sample_dates():
    """Every weekday and month, days around 1960, the first and the last common day."""
    rng = np.random.default_rng(23)
    span = (LAST_COMMON_DAY - FIRST_DAY).days
    days = list(rng.integers(0, span, 300)) + [0, span]
    dates = [FIRST_DAY + datetime.timedelta(days=int(d)) for d in days]
    dates += [DAY0 + datetime.timedelta(days=d) for d in range(-40, 40)]
    return dates


DATES = sample_dates()


@pytest.mark.parametrize("format_name", sorted(EXPECTED))
def test_every_width_matches_datetime(format_name):
    expected_of, widths = EXPECTED[format_name]
    # Any second of the day shows the day: midnight, noon, the last second.
    seconds = np.array([host_seconds(d) + offset for d in DATES for offset in (0, 43200, 86399)])
    for width in widths:
        fields = kelv.format(seconds, format_name, width)
        assert fields.dtype == np.dtype(f"U{width}")
        expected = [expected_of(d, width) for d in DATES for _ in range(3)]
        assert fields.tolist() == expected, f"{format_name} at width {width}"


@pytest.mark.parametrize("value, format_name, width, text", [
    (0.0, "DTWKDATX", None, "       Friday, 1 January 1960"),
    (0.0, "DTWKDATX", 37, "               Friday, 1 January 1960"),
    (-1.0, "DTWKDATX", 17, " Thu, 31 Dec 1959"),
    (-86400.5, "DTWKDATX", 8, "     Wed"),
    (2088633600.0, "DTWKDATX", 15, "  Mon, 9 Mar 26"),
    (2088633600.0, "DTWKDATX", 3, "Mon"),
    (-11928470400.0, "DTWKDATX", 29, "       Friday, 1 January 1582"),
    (569318630399.0, "DTWKDATX", 29, "   Tuesday, 31 December 20000"),
    (0.0, "DTDATE", None, "01Jan60"),
    (2088633600.0, "DTDATE", 5, "09Mar"),
    (2088633600.0, "DTDATE", 6, " 09Mar"),
    (2088633600.0, "DTDATE", 8, " 09Mar26"),
    (2088633600.0, "DTDATE", 9, "09Mar2026"),
    (-1.0, "dtdate", 9, "31Dec1959"),
])
def test_literal_fields(value, format_name, width, text):
    assert kelv.format(value, format_name, width) == text


# A value outside the days the formats show, a NaN, and one shown.
STATUS_CASES = [
    (-11928470401.0, kelv.RC_OUT_OF_RANGE),
    (569318630400.0, kelv.RC_OUT_OF_RANGE),
    (math.inf, kelv.RC_OUT_OF_RANGE),
    (-math.inf, kelv.RC_OUT_OF_RANGE),
    (math.nan, kelv.RC_OK),
    (0.0, kelv.RC_OK),
]


@pytest.mark.parametrize("format_name, width", [("DTWKDATX", 29), ("DTWKDATX", 3), ("DTDATE", 7), ("DTDATE", 9)])
def test_stars_missing_values_and_statuses(format_name, width):
    values = np.array([v for v, _ in STATUS_CASES])
    fields, statuses = kelv.format(values, format_name, width, statuses=True)
    assert statuses.dtype == np.uint32
    assert statuses.tolist() == [s for _, s in STATUS_CASES]
    assert fields.tolist()[:4] == ["*" * width] * 4
    assert fields[4] == " " * (width - 1) + "."  # the host's own missing-value text
    assert set(fields[5]) != {"*"}


def test_missing_text_of_the_callers_own():
    fields = kelv.format([math.nan, 0.0], "DTDATE", 9, missing="n/a")
    assert fields.tolist() == ["      n/a", "01Jan1960"]
    assert kelv.format(math.nan, "DTDATE", missing=b"") == " " * 7
    # The default host's text is back for the next call without missing=.
    assert kelv.format(math.nan, "DTDATE") == "      ."


def test_scalar_statuses_and_bytes():
    field, status = kelv.format(1e300, "DTDATE", statuses=True)
    assert (field, status) == ("*******", kelv.RC_OUT_OF_RANGE)
    assert kelv.format(0.0, "DTDATE", 9, as_bytes=True) == b"01Jan1960"
    fields = kelv.format(np.zeros(3), "DTWKDATX", as_bytes=True)
    assert fields.dtype == np.dtype("S29") and fields[0] == b"       Friday, 1 January 1960"


@pytest.mark.parametrize("call, error, words", [
    (lambda: kelv.format(0.0, "DTNOPE"), kelv.FormatError, "DTNOPE"),
    (lambda: kelv.format(0.0, "DTWKDATX", 2), kelv.WidthError, "2"),
    (lambda: kelv.format(0.0, "DTWKDATX", 38), kelv.WidthError, "38"),
    (lambda: kelv.format(0.0, "DTDATE", 10), kelv.WidthError, "10"),
    (lambda: kelv.format(0.0, "DTDATE", -1), kelv.WidthError, "-1"),
    (lambda: kelv.format(0.0, "DTDATE", 10**6), kelv.WidthError, "1000000"),
    (lambda: kelv.format(0.0, unit="weeks"), kelv.UnitError, "weeks"),
    (lambda: kelv.format(0.0, names="xx_NOPE.UTF-8"), kelv.NamesError, "xx_NOPE"),
    (lambda: kelv.format(0.0, threads=0), ValueError, "threads"),
])
def test_errors_carry_the_library_message(call, error, words):
    with pytest.raises(error, match=words) as raised:
        call()
    assert isinstance(raised.value, kelv.Error)


def test_errors_are_builtin_kinds():
    assert issubclass(kelv.FormatError, LookupError) and issubclass(kelv.NamesError, LookupError)
    assert issubclass(kelv.WidthError, ValueError) and issubclass(kelv.UnitError, ValueError)
    with pytest.raises(TypeError):
        kelv.format(0.0, "DTDATE", "7")
    with pytest.raises(TypeError):
        kelv.format(0.0, 7)


def test_empty_input_is_checked_and_gives_empty_fields():
    assert kelv.format(np.array([]), "DTDATE").shape == (0,)
    with pytest.raises(kelv.WidthError):
        kelv.format(np.array([]), "DTDATE", 4)


@pytest.mark.parametrize("format_name, width", [("DTWKDATX", 29), ("DTWKDATX", 16), ("DTDATE", 7)])
def test_threads_give_the_fields_of_one_thread(format_name, width):
    rng = np.random.default_rng(7)
    values = rng.uniform(-1.3e10, 5.8e11, 300_001)  # both ends past the shown days
    values[::97] = np.nan
    one, one_status = kelv.format(values, format_name, width, statuses=True)
    for threads in (2, 8):
        many, many_status = kelv.format(values, format_name, width, threads=threads, statuses=True)
        assert np.array_equal(one, many) and np.array_equal(one_status, many_status)
    assert np.array_equal(kelv.format(values, format_name, width, threads=8, as_bytes=True),
                          one.astype(f"S{width}"))


def test_formats_lists_both_with_their_widths():
    found = {f.name: f for f in kelv.formats()}
    assert (found["DTWKDATX"].min_width, found["DTWKDATX"].max_width, found["DTWKDATX"].default_width) == (3, 37, 29)
    assert (found["DTDATE"].min_width, found["DTDATE"].max_width, found["DTDATE"].default_width) == (5, 9, 7)
    assert found["DTWKDATX"].module.endswith("kelvanor.so") and found["DTDATE"].module.endswith("kelvamit.so")


def test_an_explicit_host_with_a_module_file():
    module = next(f.module for f in kelv.formats() if f.name == "DTDATE")
    with kelv.Host(module_path=module) as host:
        assert [f.name for f in host.formats()] == ["DTDATE"]
        assert host.format([0.0], "DTDATE", 9).tolist() == ["01Jan1960"]
        with pytest.raises(kelv.FormatError):
            host.format([0.0], "DTWKDATX")
    with pytest.raises(ValueError, match="closed"):
        host.format([0.0], "DTDATE")
    with pytest.raises(kelv.Error):
        kelv.Host(module_path="/nonexistent/kelv-modules")


def test_days_and_unix_units():
    day = datetime.date(2026, 3, 9)
    days = (day - DAY0).days
    unix = (day - datetime.date(1970, 1, 1)).days * SECONDS_PER_DAY
    assert kelv.format(days, "DTDATE", 9, unit="days") == "09Mar2026"
    assert kelv.format(unix, "DTDATE", 9, unit="unix") == "09Mar2026"
    assert kelv.format(-0.5, "DTDATE", 9, unit="days") == "31Dec1959"


def test_the_interpreter_runs_other_threads_while_an_array_is_formatted():
    import threading
    import time

    values = np.zeros(6_000_000)
    done = []
    worker = threading.Thread(target=lambda: done.append(kelv.format(values, "DTWKDATX", as_bytes=True)))
    stamps = [time.perf_counter()]
    worker.start()
    while worker.is_alive():
        stamps.append(time.perf_counter())
    worker.join()
    took = stamps[-1] - stamps[0]
    longest_pause = max(b - a for a, b in zip(stamps, stamps[1:]))
    assert done and done[0].shape == values.shape
    # Holding the lock for the call would stop this thread for nearly all
    # of it; half leaves room for a busy machine's own pauses.
    assert longest_pause < took / 2, f"this thread stopped {longest_pause:.3f} s of {took:.3f} s"

"""Month and weekday names: built-in sets, the caller's own, and locales
compiled by localedef, compared with Python's strftime in the same
locale; str fields decoded from the host's single-byte character set."""

import datetime
import locale
import pickle

import numpy as np
import pytest

import kelv
from conftest import ENGLISH_MONTHS, EXPECTED, host_seconds

# One day of every month and of every weekday.
DATES = [datetime.date(2025, month, 3 + month) for month in range(1, 13)]


def locale_names(name):
    """(months, weekdays Sunday first) as strftime shows them in a locale."""
    saved = locale.setlocale(locale.LC_TIME)
    try:
        locale.setlocale(locale.LC_TIME, name)
        months = [datetime.date(2025, m, 1).strftime("%B") for m in range(1, 13)]
        # 5 January 2025 is a Sunday.
        weekdays = [datetime.date(2025, 1, 5 + d).strftime("%A") for d in range(7)]
    finally:
        locale.setlocale(locale.LC_TIME, saved)
    return months, weekdays


@pytest.mark.parametrize("locale_name, charset", [
    ("de_DE.UTF-8", "ISO-8859-1"),
    ("ru_RU.UTF-8", None),
    ("el_GR.UTF-8", "ISO-8859-7"),
])
def test_locale_names_match_strftime(compiled_locales, locale_name, charset):
    months, weekdays = locale_names(locale_name)
    names = kelv.names(locale_name)
    if charset:
        assert kelv.Host().charset(names) == charset
    seconds = np.array([host_seconds(d) for d in DATES])
    for format_name, (expected_of, widths) in EXPECTED.items():
        for width in widths:
            expected = [expected_of(d, width, months, weekdays) if format_name == "DTWKDATX"
                        else expected_of(d, width, months) for d in DATES]
            fields = kelv.format(seconds, format_name, width, names=names)
            # A text longer than the layout's room is the module's to cut;
            # every field that fits is the text strftime's names give. From
            # width 15 on DTWKDATX keeps one blank in front.
            room = width - 1 if format_name == "DTWKDATX" and width >= 15 else width
            fitting = [(f, e) for f, e in zip(fields.tolist(), expected) if len(e.lstrip()) <= room]
            assert fitting and all(f == e for f, e in fitting), f"{locale_name} {format_name}/{width}"
    # The id works as well as the object, and bytes are the host's set.
    assert kelv.format(0.0, "DTDATE", 9, names=locale_name) == kelv.format(0.0, "DTDATE", 9, names=names)
    raw = kelv.format(seconds, "DTWKDATX", 37, names=names, as_bytes=True)
    decoded = kelv.format(seconds, "DTWKDATX", 37, names=names)
    assert [b.decode(kelv.Host().charset(names)) for b in raw] == decoded.tolist()


def test_locale_from_the_environment(compiled_locales, monkeypatch):
    monkeypatch.setenv("LC_ALL", "de_DE.UTF-8")
    assert kelv.format(0.0, "DTWKDATX", names="locale") == "Freitag, 1 Januar 1960".rjust(29)


def test_builtin_dutch_names():
    assert kelv.format(0.0, "DTWKDATX", names="nl").strip() == "vrijdag, 1 januari 1960"


def test_the_callers_own_names():
    months = [m.upper() for m in ENGLISH_MONTHS[:2]] + ["Mär"] + ENGLISH_MONTHS[3:]
    weekdays = ["So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"]
    march = host_seconds(datetime.date(2026, 3, 9))
    fields = kelv.format([0.0, march], "DTWKDATX", 29, names=(months, weekdays))
    assert fields.tolist() == ["Fr, 1 JANUARY 1960".rjust(29), "Mo, 9 Mär 2026".rjust(29)]
    assert kelv.format(march, "DTDATE", 9, names=kelv.names(months=months, weekdays=weekdays)) == "09Mär2026"
    assert kelv.format(march, "DTDATE", 9, names=(months, weekdays), as_bytes=True) == "09Mär2026".encode("latin-1")
    with pytest.raises(ValueError, match="12 months"):
        kelv.names(months=months[:11], weekdays=weekdays)
    with pytest.raises(kelv.Error):
        kelv.names(months=months, weekdays=weekdays[:6] + [""])


def test_names_that_no_single_byte_set_holds():
    months = ["Январь", "Μάρτιος"] + ENGLISH_MONTHS[2:]
    with pytest.raises(kelv.NamesError):
        kelv.names(months=months, weekdays=["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"])


def test_missing_text_in_the_hosts_character_set():
    german = (["Januar", "Februar", "März"] + ENGLISH_MONTHS[3:], ["So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"])
    assert kelv.format(np.nan, "DTDATE", 9, names=german, missing="fällt") == "    fällt"
    with pytest.raises(ValueError, match="character set"):
        kelv.format(np.nan, "DTDATE", 9, missing="fällt")  # English names: ASCII
    with pytest.raises(TypeError):
        kelv.format(np.nan, "DTDATE", missing=5)


def test_names_are_pickled_by_what_they_name():
    custom = kelv.names(months=ENGLISH_MONTHS, weekdays=["S", "M", "T", "W", "T", "F", "S"])
    again = pickle.loads(pickle.dumps(custom))
    assert again == custom and hash(again) == hash(custom)
    assert kelv.format(0.0, "DTWKDATX", 9, names=again) == "        F"
    assert pickle.loads(pickle.dumps(kelv.names("nl"))) == kelv.names("nl")

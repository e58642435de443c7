"""What the Python suite shares: the texts the formats must show, built
from Python's own datetime and the names given, and locales compiled by
localedef into a directory of their own that LOCPATH names."""

import datetime
import os
import shutil
import subprocess

import pytest

DAY0 = datetime.date(1960, 1, 1)
SECONDS_PER_DAY = 86400
ENGLISH_MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September",
                  "October", "November", "December"]
ENGLISH_WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]


def host_seconds(date):
    """Seconds since 1 January 1960 of a date's midnight."""
    return float((date - DAY0).days * SECONDS_PER_DAY)


def weekday_name(date, weekdays):
    return weekdays[date.isoweekday() % 7]  # Sunday first


def dtwkdatx(date, width, months=ENGLISH_MONTHS, weekdays=ENGLISH_WEEKDAYS):
    """DTWKDATX's field for a date, by the format's table of widths."""
    weekday, month, year = weekday_name(date, weekdays), months[date.month - 1], str(date.year)
    if width <= 8:
        text = weekday[:3]
    elif width <= 14:
        text = weekday
    elif width <= 16:
        text = f"{weekday[:3]}, {date.day} {month[:3]} {year[-2:]}"
    elif width <= 22:
        text = f"{weekday[:3]}, {date.day} {month[:3]} {year}"
    elif width <= 28:
        text = f"{weekday}, {date.day} {month[:3]} {year}"
    else:
        text = f"{weekday}, {date.day} {month} {year}"
    return text.rjust(width)


def dtdate(date, width, months=ENGLISH_MONTHS):
    """DTDATE's field for a date: ddMMM, then yy or yyyy."""
    text = f"{date.day:02d}{months[date.month - 1][:3]}"
    if width in (7, 8):
        text += f"{date.year % 100:02d}"
    elif width == 9:
        text += f"{date.year:04d}"
    return text.rjust(width)


EXPECTED = {"DTWKDATX": (dtwkdatx, range(3, 38)), "DTDATE": (dtdate, range(5, 10))}

# Locales the suite compiles: (source, character map, name under LOCPATH).
LOCALES = [
    ("de_DE", "UTF-8", "de_DE.UTF-8"),
    ("ru_RU", "UTF-8", "ru_RU.UTF-8"),
    ("el_GR", "UTF-8", "el_GR.UTF-8"),
]
LOCALE_SOURCES = "/usr/share/i18n/locales"


@pytest.fixture(scope="session")
def compiled_locales(tmp_path_factory):
    """LOCPATH set to a directory with LOCALES compiled; skipped without the sources."""
    for source, _, _ in LOCALES:
        if not os.path.exists(os.path.join(LOCALE_SOURCES, source)):
            pytest.skip(f"no locale source {LOCALE_SOURCES}/{source} (the package locales provides them)")
    if shutil.which("localedef") is None:
        pytest.skip("localedef cannot be run")
    directory = tmp_path_factory.mktemp("locales")
    # The output is a path, never a bare name: a bare name would go into
    # the system's locale archive.
    runs = [subprocess.Popen(["localedef", "-i", source, "-f", charmap, str(directory / name)],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            for source, charmap, name in LOCALES]
    for run, (_, _, name) in zip(runs, LOCALES):
        _, errors = run.communicate()
        assert (directory / name / "LC_TIME").exists(), f"localedef made no {name}: {errors.decode()}"
    saved = os.environ.get("LOCPATH")
    os.environ["LOCPATH"] = str(directory)
    yield directory
    if saved is None:
        del os.environ["LOCPATH"]
    else:
        os.environ["LOCPATH"] = saved

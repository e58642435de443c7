"""pandas: Series and Index in, a Series with the same index and name out,
through kelv.format and the .kelv accessor."""

import numpy as np
import pandas as pd
import pytest

import kelv
import kelv.pandas  # noqa: F401  registers .kelv

FIELDS = ["09Mar2026", "01Jan1960", "        ."]


@pytest.mark.parametrize("series", [
    pd.Series([2088633600.0, 0.0, np.nan]),
    pd.Series(pd.to_datetime(["2026-03-09 13:00", "1960-01-01", None])),
    pd.Series(pd.to_datetime(["2026-03-09 23:30", "1960-01-01", None]).tz_localize("America/New_York")),
    pd.Series([2088633600, 0, None], dtype="Int64"),
    pd.Series([2088633600.0, 0.0, None], dtype="Float64"),
    pd.Series([pd.Timestamp("2026-03-09"), pd.Timestamp("1960-01-01"), pd.NaT], dtype=object),
], ids=["float64", "datetime64", "datetime64-tz", "Int64", "Float64", "Timestamps"])
def test_series_keep_index_and_name(series):
    series = series.set_axis(["a", "b", "c"]).rename("when")
    for fields in (kelv.format(series, "DTDATE", 9), series.kelv.format("DTDATE", 9)):
        assert isinstance(fields, pd.Series)
        assert fields.index.tolist() == ["a", "b", "c"] and fields.name == "when"
        assert fields.tolist() == FIELDS


def test_index_gives_a_series_on_that_index():
    index = pd.DatetimeIndex(["2026-03-09", "1960-01-01", None], name="day")
    fields = kelv.format(index, "DTDATE", 9)
    assert isinstance(fields, pd.Series) and fields.index.equals(index) and fields.name == "day"
    assert fields.tolist() == FIELDS
    assert index.kelv.format("DTDATE", 9).tolist() == FIELDS


def test_statuses_and_bytes_as_series():
    series = pd.Series([0.0, 1e300], index=[10, 20])
    fields, statuses = series.kelv.format("DTDATE", statuses=True)
    assert fields.tolist() == ["01Jan60", "*******"]
    assert statuses.index.tolist() == [10, 20] and statuses.tolist() == [kelv.RC_OK, kelv.RC_OUT_OF_RANGE]
    assert series.kelv.format("DTDATE", as_bytes=True).tolist() == [b"01Jan60", b"*******"]


def test_same_text_as_strftime_in_pandas_years():
    days = pd.Series(np.arange("1678-01-01", "2261-12-31", 107, dtype="datetime64[D]").astype("datetime64[ns]"))
    expected = days.dt.strftime("%A, %-d %B %Y").str.rjust(29)
    assert days.kelv.format("DTWKDATX").tolist() == expected.tolist()


def test_booleans_cannot_be_read():
    with pytest.raises(TypeError):
        kelv.format(pd.Series([True, False]), "DTDATE")

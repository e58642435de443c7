"""The pandas accessor .kelv, registered when this module is imported:

>>> import kelv.pandas
>>> pd.Series([0.0, 86400.0]).kelv.format("DTDATE", 9)
0    01Jan1960
1    02Jan1960
dtype: object
"""

import pandas as _pd

import kelv as _kelv_package


class KelvAccessor:
    """s.kelv.format(...) is kelv.format(s, ...): a Series of fields with s's index and name."""

    def __init__(self, values):
        self._values = values

    def format(self, format="DTWKDATX", width=None, unit="host", names=None, missing=None, threads=1,
               as_bytes=False, statuses=False):
        """Formats the values; the arguments are kelv.format's.

        >>> pd.Series(pd.to_datetime(["2026-03-09"])).kelv.format("DTWKDATX", 17)
        0      Mon, 9 Mar 2026
        dtype: object
        """
        return _kelv_package.format(self._values, format, width, unit, names, missing, threads, as_bytes, statuses)


if not hasattr(_pd.Series, "kelv"):
    _pd.api.extensions.register_series_accessor("kelv")(KelvAccessor)
    _pd.api.extensions.register_index_accessor("kelv")(KelvAccessor)

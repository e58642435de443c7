"""kelv.format for a Dask Series: each partition is formatted in the worker
that holds it, by that worker's own host, opened once per process.

On one machine:

>>> from distributed import Client, LocalCluster
>>> client = Client(LocalCluster(n_workers=2, host="127.0.0.1", dashboard_address="127.0.0.1:0",
...                               worker_dashboard_address="127.0.0.1:0"))
>>> frame = dask.dataframe.from_pandas(pd.DataFrame({"when": seconds}), npartitions=8)
>>> fields = kelv.dask.format(frame["when"], "DTWKDATX")
>>> fields.compute()

On a cluster the same code runs against the scheduler's address,
Client("tcp://scheduler.example.org:8786"). Every worker then needs what
this machine has: the Python package kelv (python3-kelv), libkelv
(libkelv1) and the format modules in the library's module directory, or
in KELV_MODULE_PATH in the workers' environment. Names given by a locale
(names="de_DE.UTF-8") are read from each worker's own locales.
"""

import dask.dataframe as _dd

import kelv as _kelv_package


def _format_partition(part, format, width, unit, names, missing, threads, as_bytes):
    return _kelv_package.format(part, format, width, unit, names, missing, threads, as_bytes)


def format(series, format="DTWKDATX", width=None, unit="host", names=None, missing=None, threads=1,
           as_bytes=False):
    """A Dask Series of fields from a Dask Series of values, index and name kept.

    The arguments are kelv.format's. They are checked here, on an empty
    Series of the input's dtype, so that a wrong format or width fails at
    once and the result's meta is known without computing anything.

    >>> kelv.dask.format(frame["when"], "DTDATE", 9).head(2)
    0    01Jan1960
    1    02Jan1960
    Name: when, dtype: object
    """
    if not isinstance(series, _dd.Series):
        raise TypeError(f"kelv.dask.format takes a dask.dataframe.Series, not {type(series).__name__}")
    if isinstance(names, str) or (isinstance(names, (tuple, list)) and len(names) == 2):
        names = _kelv_package.names(names) if isinstance(names, str) else _kelv_package.names(
            months=names[0], weekdays=names[1])
    meta = _kelv_package.format(_dd.utils.make_meta(series), format, width, unit, names, missing, threads, as_bytes)
    return series.map_partitions(_format_partition, format, width, unit, names, missing, threads, as_bytes,
                                 meta=meta)

#!/usr/bin/python3
"""The Python package's speed, as Markdown tables, with its goals.

One run formats N float64 values (default 10 M) at DTWKDATX/29 and
DTDATE/7 and reports, per value and fastest of a few runs:
  - the library's own array call (kelv_format_array, one call for all
    values, reached through ctypes) and kelv.format(as_bytes=True) on one
    thread: goal at most 1.2 times the library's call;
  - the cost of str results on its own line ("the str alone"): kelv.format()
    less as_bytes;
  - pandas' Series.dt.strftime for the same text, on a sample of datetime64
    in pandas' years, scaled: goal kelv.format at least 50 times faster;
  - threads=8 against one thread: goal 5 times the throughput, judged only
    on a machine with 8 free cores;
  - Dask on a local cluster of 2 worker processes (loopback), rows per
    second beside the same work in this process (no goal).

The time per value of each row is also drawn as a chart (bench_chart.py),
by default into the build directory the package comes from.

    PYTHONPATH=build/bench/python /usr/bin/python3 bench/python_bench.py [--values N] [--runs N] [--quick]
                                                                       [--chart PATH]
"""
import argparse
import ctypes
import ctypes.util
import os
import sys
import time

import numpy as np
import pandas as pd

import kelv
import kelv.pandas  # noqa: F401

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_chart import draw_chart  # noqa: E402

CASES = [("DTWKDATX/29", "DTWKDATX", 29, "%A, %-d %B %Y"), ("DTDATE/7", "DTDATE", 7, "%d%b%y")]
LIBRARY_FACTOR = 1.2
STRFTIME_FACTOR = 50
THREADS = 8
THREADS_GOAL = 5
STRFTIME_SAMPLE = 200_000
DASK_WORKERS = 2
LOOPBACK_ANY_PORT = "127.0.0.1:0"  # every server of the local cluster
CHART_NAME = "python_bench_chart.png"
# 1 January 1678 to 31 December 2261 in host seconds: pandas' own years.
PANDAS_YEARS = (-8898940800.0, 9530265599.0)


def best_seconds(runs, call):
    return interleaved(runs, call)[0]


def interleaved(runs, *calls):
    """The fastest time of each call, the calls taking turns, so that a busy
    stretch of the machine does not hit one of them only."""
    best = [float("inf")] * len(calls)
    for _ in range(runs):
        for i, call in enumerate(calls):
            start = time.perf_counter()
            call()
            best[i] = min(best[i], time.perf_counter() - start)
    return best


class Library:
    """libkelv's own C calls, through ctypes on the library kelv loaded."""

    def __init__(self):
        self.lib = ctypes.CDLL("libkelv.so.1")
        self.lib.kelv_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
        self.lib.kelv_format_array.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t,
                                               ctypes.c_void_p, ctypes.c_uint]
        self.host = ctypes.c_void_p()
        if self.lib.kelv_open(None, ctypes.byref(self.host)) != 0:
            sys.exit("python_bench: libkelv's kelv_open failed")

    def format_array(self, name, width, values, out):
        status = self.lib.kelv_format_array(self.host, name.encode(), width, 0, values.ctypes.data, values.size,
                                            out.ctypes.data, width, None, 1)
        if status != 0:
            sys.exit(f"python_bench: kelv_format_array failed with status {status}")


def ns(seconds, n):
    return seconds / n * 1e9


def dask_rows_per_second(values, runs):
    import dask.dataframe as dd
    import distributed

    import kelv.dask

    package_root = os.path.dirname(os.path.dirname(kelv.__file__))
    os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [package_root, os.environ.get("PYTHONPATH")]))
    series = pd.Series(values, name="when")
    with distributed.LocalCluster(n_workers=DASK_WORKERS, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=LOOPBACK_ANY_PORT, worker_dashboard_address=LOOPBACK_ANY_PORT,
                                  silence_logs=40) as cluster, \
            distributed.Client(cluster) as client:
        cluster_s = float("inf")
        # A first run in which each worker opens its host, then the runs
        # timed; each on values of a name of its own, so that no result of
        # an earlier run is reused.
        for run in range(runs + 1):
            data = client.persist(dd.from_pandas(series, npartitions=4 * DASK_WORKERS, name=f"bench-values-{run}"))
            distributed.wait(data)
            start = time.perf_counter()
            fields = client.persist(kelv.dask.format(data, "DTWKDATX", as_bytes=True))
            distributed.wait(fields)
            if run:
                cluster_s = min(cluster_s, time.perf_counter() - start)
            del data, fields
    local_s = best_seconds(runs, lambda: kelv.format(series, "DTWKDATX", as_bytes=True))
    return len(values) / cluster_s, len(values) / local_s


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--values", type=int, default=10_000_000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="1 M values, one run: a check that it works")
    parser.add_argument("--chart", metavar="PATH",
                        help=f"the chart's file, .png or .svg (default: {CHART_NAME} in the package's build directory)")
    args = parser.parse_args()
    if args.quick:
        args.values, args.runs = 1_000_000, 1
    n = args.values
    rng = np.random.default_rng(2026)
    values = rng.uniform(*PANDAS_YEARS, n)
    sample = pd.Series(pd.to_datetime(values[:STRFTIME_SAMPLE] - kelv._kelv.UNIX_EPOCH_IN_HOST_SECONDS,
                                      unit="s").floor("D"))
    library = Library()
    cores = len(os.sched_getaffinity(0))

    title = f"Python package: {n} float64 values, fastest of {args.runs} runs, {cores} cores"
    table = ["| Format | Width | Implementation | ns/value |", "|---|---:|---|---:|"]
    goals = []
    for label, name, width, pattern in CASES:
        out = np.empty(n, dtype=f"S{width}")
        library_s, bytes_s, str_s, threads_s = interleaved(
            args.runs,
            lambda: library.format_array(name, width, values, out),
            lambda: kelv.format(values, name, width, as_bytes=True),
            lambda: kelv.format(values, name, width),
            lambda: kelv.format(values, name, width, as_bytes=True, threads=THREADS))
        strftime_s = best_seconds(args.runs, lambda: sample.dt.strftime(pattern).str.rjust(width)) * n / len(sample)
        # The same text, so that the comparison is fair.
        assert (sample.dt.strftime(pattern).str.rjust(width) == sample.kelv.format(name, width)).all(), label
        for implementation, seconds in (("kelv_format_array", library_s),
                                        ("kelv.format bytes", bytes_s),
                                        ("kelv.format str", str_s),
                                        ("the str alone", str_s - bytes_s),
                                        (f"bytes, {THREADS} threads", threads_s),
                                        ("pandas strftime", strftime_s)):
            table.append(f"| {name} | {width} | {implementation} | {ns(seconds, n):.1f} |")
        ratio, faster, speedup = bytes_s / library_s, strftime_s / bytes_s, bytes_s / threads_s
        goals.append(f"{label}: kelv.format bytes at most {LIBRARY_FACTOR}× the library's call: {ratio:.2f}× "
                     f"{'met' if ratio <= LIBRARY_FACTOR else 'MISSED'}")
        goals.append(f"{label}: at least {STRFTIME_FACTOR}× faster than pandas' strftime: {faster:.0f}× "
                     f"{'met' if faster >= STRFTIME_FACTOR else 'MISSED'}")
        if cores >= THREADS:
            goals.append(f"{label}: threads={THREADS} at least {THREADS_GOAL}× one thread: {speedup:.1f}× "
                         f"{'met' if speedup >= THREADS_GOAL else 'MISSED'}")
        else:
            goals.append(f"{label}: threads={THREADS}: not judged on {cores} cores")
    print(title + "\n\n" + "\n".join(table))
    chart = args.chart or os.path.join(os.path.dirname(os.path.dirname(kelv.__file__)), "..", CHART_NAME)
    draw_chart(table, chart, title)
    print(f"\nchart: {os.path.normpath(chart)}")

    cluster_rate, local_rate = dask_rows_per_second(values, args.runs)
    print(f"\nDask, DTWKDATX/29 as bytes, {DASK_WORKERS} local worker processes: {cluster_rate / 1e6:.1f} M rows/s; "
          f"one process: {local_rate / 1e6:.1f} M rows/s (no goal)")
    print("\nGoals:\n" + "\n".join(goals))


if __name__ == "__main__":
    main()

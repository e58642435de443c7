#!/usr/bin/python3
"""bench/bench_chart.py draws a bar for every row of the bench's table that
has a time, whatever its implementation, in PNG and in SVG, and refuses a
table without the columns it reads. Exits 77 (skipped) without matplotlib.

Usage: bench_chart_test.py SOURCE_DIR
"""
import importlib.util
import os
import sys
import tempfile

SKIPPED = 77

TABLE = """\
| Format | Width | Implementation | ns/value | × strftime | instructions/value |
|---|---|---|---:|---:|---:|
| DTWKDATX | 3 | module | 34.5 | – | 301 |
| DTWKDATX | 29 | module | 55.1 | 0.61 | 417 |
| DTWKDATX | 29 | a row the bench gained later | 61.0 | 0.67 | – |
| DTDATE | 7 | module | 31.1 | 0.38 | 256 |
| DTDATE | 7 | fmt | – | – | 988 |
""".splitlines()


def main():
    if importlib.util.find_spec("matplotlib") is None:
        print("matplotlib is missing (Debian: python3-matplotlib): skipped")
        return SKIPPED
    sys.dont_write_bytecode = True  # no __pycache__ in the source tree
    sys.path.insert(0, os.path.join(sys.argv[1], "bench"))
    from bench_chart import draw_chart, table_rows

    failures = []
    rows = table_rows(TABLE)
    expected = [("DTWKDATX", 3, "module", 34.5), ("DTWKDATX", 29, "module", 55.1),
                ("DTWKDATX", 29, "a row the bench gained later", 61.0), ("DTDATE", 7, "module", 31.1)]
    if rows != expected:
        failures.append(f"rows read: {rows}")
    with tempfile.TemporaryDirectory() as scratch:
        for name, signature in (("chart.png", b"\x89PNG\r\n\x1a\n"), ("chart.svg", b"<?xml")):
            path = os.path.join(scratch, "below", name)
            bars = draw_chart(TABLE, path, "a title")
            if bars != 4:
                failures.append(f"{name}: {bars} bars, not 4")
            with open(path, "rb") as f:
                if not f.read(len(signature)) == signature:
                    failures.append(f"{name}: not a {name[-3:]} file")
    for table, why in ((["| Format | Width | Implementation |", "|---|---|---|", "| DTDATE | 7 | module |"],
                        "no ns/value column"),
                       (TABLE[:2], "no row with a time")):
        try:
            draw_chart(table, os.path.join(tempfile.gettempdir(), "never.png"), "")
            failures.append(f"a table with {why} was drawn")
        except ValueError:
            pass
    for failure in failures:
        print("FAIL ", failure)
    print("bench chart:", "failed" if failures else "every row with a time drawn, bad tables refused")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

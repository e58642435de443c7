#!/usr/bin/python3
"""Times `fmthost format` on the two inputs people feed it most: a file of
one date a line and an orders CSV (quoted fields, embedded commas, quotes
and line breaks). The files are made once, from a fixed seed, in DIR.

For each fmthost given (e.g. a build of main and one of a branch) it prints
the fastest wall time of the runs, interleaved so that a busy stretch of
the machine hits every binary alike ("-" where a binary cannot run the
command), and, with --callgrind, the instructions callgrind counts for a
smaller copy of each file, which repeat exactly from run to run. With
--two-fields, the CSV is also timed with two of its columns formatted.

    bench/tool_timing.py [--dir DIR] [--lines N] [--rows N] [--runs N]
                         [--callgrind] [--callgrind-lines N] [--two-fields]
                         FMTHOST...
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

DATE_COMMAND = ["format", "DTDATE"]
CSV_COMMAND = ["format", "--csv", "--header", "--field", "3", "DTDATE"]
CSV_TWO_FIELDS = ["format", "--csv", "--header", "--field", "3,6", "DTDATE"]


def date_lines(count, seed):
    """ISO dates, date-times (some with fractions and offsets) and seconds."""
    rng = random.Random(seed)
    out = []
    for i in range(count):
        year, month, day = rng.randint(1970, 2099), rng.randint(1, 12), rng.randint(1, 28)
        kind = i % 4
        if kind == 0:
            out.append(f"{year:04d}-{month:02d}-{day:02d}\n")
        elif kind == 1:
            out.append(f"{year:04d}-{month:02d}-{day:02d}T{rng.randint(0, 23):02d}:"
                       f"{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d}\n")
        elif kind == 2:
            out.append(f"{year:04d}-{month:02d}-{day:02d} 23:59:59.{rng.randint(0, 9999999):07d}"
                       f"{rng.choice(['Z', '+01:00', '-05:00'])}\n")
        else:
            out.append(f"{rng.randint(0, 4000000000)}\n")
    return "".join(out)


def csv_rows(count, seed):
    rng = random.Random(seed)
    names = ['"Nowak, A"', '"Smith, B"', "Jones", '"O""Brien, C"', "Ng"]
    notes = ['"paid, in full"', "ok", '"two\nlines"', '""', '"say ""hi"""']
    out = ["id,name,ordered,note,amount,shipped\r\n"]
    for i in range(count):
        ordered = f"{rng.randint(2000, 2030):04d}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"
        shipped = f"{ordered}T{rng.randint(0, 23):02d}:{rng.randint(0, 59):02d}:00Z"
        out.append(f"{i},{rng.choice(names)},{ordered},{rng.choice(notes)},"
                   f"{rng.randint(1, 99999) / 100:.2f},{shipped}\r\n")
    return "".join(out)


def made_file(directory, name, make):
    path = os.path.join(directory, name)
    if not os.path.exists(path):
        with open(path + ".part", "w", newline="") as f:
            f.write(make())
        os.replace(path + ".part", path)
    return path


def wall_time(tool, args, path):
    """Seconds of one run; None when the tool cannot run the command (status 2, e.g. an option it lacks)."""
    with open(path, "rb") as source:
        start = time.perf_counter()
        run = subprocess.run([tool] + args, stdin=source, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return None if run.returncode == 2 else time.perf_counter() - start


def instructions(tool, args, path):
    with tempfile.TemporaryDirectory() as scratch, open(path, "rb") as source:
        out = os.path.join(scratch, "callgrind.out")
        run = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", tool] + args,
                             stdin=source, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        found = re.search(r"Collected : (\d+)", run.stderr)
        return int(found.group(1)) if found and run.returncode != 2 else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tools", nargs="+", metavar="FMTHOST")
    parser.add_argument("--dir", default=os.path.join(tempfile.gettempdir(), "fmthost_timing"))
    parser.add_argument("--lines", type=int, default=10_000_000)
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--callgrind", action="store_true")
    parser.add_argument("--callgrind-lines", type=int, default=100_000)
    parser.add_argument("--two-fields", action="store_true", help="also the CSV with two columns formatted")
    options = parser.parse_args()
    os.makedirs(options.dir, exist_ok=True)

    dates = made_file(options.dir, f"dates_{options.lines}.txt", lambda: date_lines(options.lines, 1))
    orders = made_file(options.dir, f"orders_{options.rows}.csv", lambda: csv_rows(options.rows, 2))
    cases = [("dates", DATE_COMMAND, dates), ("csv", CSV_COMMAND, orders)]
    if options.two_fields:
        cases.append(("csv 2 fields", CSV_TWO_FIELDS, orders))

    best = {}
    for _ in range(options.runs):
        for tool in options.tools:
            for label, args, path in cases:
                t = wall_time(tool, args, path)
                if t is not None:
                    best[tool, label] = min(best.get((tool, label), t), t)
    print("| fmthost | " + " | ".join(f"{label} (s)" for label, _, _ in cases) + " |")
    print("|---|" + "---|" * len(cases))
    for tool in options.tools:
        print(f"| {tool} | " + " | ".join(f"{best[tool, label]:.3f}" if (tool, label) in best else "-"
                                          for label, _, _ in cases) + " |")

    if options.callgrind:
        small_dates = made_file(options.dir, f"dates_{options.callgrind_lines}.txt",
                                lambda: date_lines(options.callgrind_lines, 1))
        small_orders = made_file(options.dir, f"orders_{options.callgrind_lines}.csv",
                                 lambda: csv_rows(options.callgrind_lines, 2))
        small = [("dates", DATE_COMMAND, small_dates), ("csv", CSV_COMMAND, small_orders)]
        if options.two_fields:
            small.append(("csv 2 fields", CSV_TWO_FIELDS, small_orders))
        print(f"\ninstructions for {options.callgrind_lines} lines (callgrind)")
        print("| fmthost | " + " | ".join(label for label, _, _ in small) + " |")
        print("|---|" + "---|" * len(small))
        for tool in options.tools:
            counts = (instructions(tool, args, path) for _, args, path in small)
            print(f"| {tool} | " + " | ".join("-" if n is None else str(n) for n in counts) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

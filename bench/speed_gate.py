#!/usr/bin/env python3
"""The speed gate: callgrind's instructions per value inside the module, for
one width of every band of both formats, built by each compiler, against
the committed baseline bench/speed_baseline.txt.

    bench/speed_gate.py COMPILER=KELV_BENCH ...           compare; fails on a rise
    bench/speed_gate.py --update COMPILER=KELV_BENCH ...  rewrite the baseline

e.g. bench/speed_gate.py g++=build/bench/bin/kelv_bench clang=build/bench-clang/bin/kelv_bench
(.ci/speed-gate builds both and runs this). A count more than 3 % above
its baseline fails the gate; counts that fell are listed, so that an
improvement can be kept by updating the baseline on purpose.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_table  # noqa: E402

BASELINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "speed_baseline.txt")
TOLERANCE = 0.03
VALUES = 2000  # the counts are exact for a given sample; more values only take longer

# One width of every band: DTWKDATX's weekday alone, short and long, and
# its four compositions; each DTDATE width is a form of its own.
LABELS = ["DTWKDATX/3", "DTWKDATX/14", "DTWKDATX/15", "DTWKDATX/17", "DTWKDATX/23", "DTWKDATX/29",
          "DTDATE/5", "DTDATE/6", "DTDATE/7", "DTDATE/8", "DTDATE/9"]


def measure(binaries):
    counts = {}
    for compiler, binary in binaries:
        found = bench_table.count_all(binary, [f"{label}/module" for label in LABELS], VALUES)
        for label in LABELS:
            counts[(compiler, label)] = found[f"{label}/module"]["module"]
    return counts


def read_baseline():
    baseline = {}
    with open(BASELINE) as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if fields:
                compiler, label, count = fields
                baseline[(compiler, label)] = float(count)
    return baseline


def write_baseline(counts):
    with open(BASELINE, "w") as f:
        f.write("# Instructions per value inside the module (its code and its host stubs),\n"
                f"# callgrind over the bench's first {VALUES} values; written by\n"
                "# .ci/speed-gate --update. Columns: compiler, format/width, count.\n")
        for (compiler, label), count in counts.items():
            f.write(f"{compiler} {label} {count:.1f}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--update", action="store_true", help="write the measured counts as the new baseline")
    parser.add_argument("binaries", nargs="+", metavar="COMPILER=KELV_BENCH")
    args = parser.parse_args()
    binaries = [tuple(item.split("=", 1)) for item in args.binaries]
    counts = measure(binaries)
    if args.update:
        write_baseline(counts)
        print(f"{BASELINE}: {len(counts)} counts written")
        return 0

    baseline = read_baseline()
    risen, fell, missing = [], [], []
    print(f"instructions per value inside the module, callgrind over {VALUES} values (baseline, now, change):")
    for key, count in counts.items():
        base = baseline.get(key)
        compiler, label = key
        if base is None:
            missing.append(f"{compiler} {label}")
            print(f"  {compiler:5} {label:12} {'–':>7} {count:7.1f}")
            continue
        change = count / base - 1
        print(f"  {compiler:5} {label:12} {base:7.1f} {count:7.1f} {change:+6.1%}")
        if change > TOLERANCE:
            risen.append(f"{compiler} {label}: {base:.1f} -> {count:.1f} ({change:+.1%})")
        elif count < base - 0.05:
            fell.append(f"{compiler} {label}: {base:.1f} -> {count:.1f} ({change:+.1%})")
    if fell:
        print("fell below the baseline (keep the gain with .ci/speed-gate --update):\n  " + "\n  ".join(fell))
    if missing:
        print("no baseline for:\n  " + "\n  ".join(missing) + "\n(.ci/speed-gate --update writes one)")
    if risen:
        print(f"speed gate FAILED: more than {TOLERANCE:.0%} above the baseline:\n  " + "\n  ".join(risen))
        return 1
    if missing:
        return 1
    print("speed gate passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs kelv_bench and prints its figures as Markdown tables.

Per variant: nanoseconds per value (one thread), the ratios to gmtime_r +
strftime and to the floor for the same text, and the instructions per
value that callgrind counts (which, unlike times, repeat exactly from run
to run). Then throughput against threads, and the goals.

    bench/bench_table.py [--binary PATH] [--values N] [--min-time S] [--repetitions N]
                         [--callgrind-values N] [--no-callgrind] [--quick]
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BINARY = os.path.join(HERE, "..", "build", "bench", "bin", "kelv_bench")

# Goals: at most a third of strftime's time, at most 2.5 times the floor,
# and at least 0.9 of linear throughput growth up to the core count.
STRFTIME_SHARE = 1 / 3
FLOOR_FACTOR = 2.5
SCALING_EFFICIENCY = 0.9
GOAL_LABELS = ("DTWKDATX/29", "DTDATE/7")


def run_timings(binary, values, min_time, repetitions):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    try:
        command = [binary, f"--values={values}", f"--benchmark_min_time={min_time}",
                   f"--benchmark_repetitions={repetitions}",
                   # Repetitions of all benchmarks in random order, so that a
                   # busy stretch of the machine does not hit one variant only.
                   "--benchmark_enable_random_interleaving=true",
                   f"--benchmark_out={path}", "--benchmark_out_format=json"]
        subprocess.run(command, check=True, stdout=sys.stderr)
        with open(path) as f:
            return json.load(f)
    finally:
        os.unlink(path)


def nanoseconds(entry):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
    return entry["real_time"] * scale


def instructions_per_value(binary, label, values):
    """Instructions of the counted stretch (one warm-up pass excluded)."""
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
               "--collect-atstart=no", "--toggle-collect=*counted_values*",
               binary, f"--instructions={label}", f"--values={values}"]
    done = subprocess.run(command, check=True, capture_output=True, text=True)
    match = re.search(r"Collected : (\d+)", done.stderr)
    if not match:
        raise RuntimeError(f"callgrind reported no count for {label}:\n{done.stderr}")
    return int(match.group(1)) / values


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "–"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=DEFAULT_BINARY)
    parser.add_argument("--values", type=int, default=1000000)
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds per repetition")
    parser.add_argument("--repetitions", type=int, default=5,
                        help="runs of each benchmark; the fastest counts, as the one least disturbed")
    parser.add_argument("--callgrind-values", type=int, default=100000)
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--quick", action="store_true", help="few values, short runs: checks that it works")
    args = parser.parse_args()
    if args.quick:
        args.values, args.min_time, args.repetitions, args.callgrind_values = 10000, 0.01, 1, 2000

    labels = subprocess.run([args.binary, "--list"], check=True, capture_output=True, text=True).stdout.split()
    results = run_timings(args.binary, args.values, args.min_time, args.repetitions)
    single = {}
    scaling = {}
    for entry in results["benchmarks"]:
        if entry.get("run_type") == "aggregate":
            continue
        name = entry["name"]
        if name.startswith("scaling/"):
            match = re.match(r"scaling/(.+)/real_time/threads:(\d+)$", name)
            cpu = entry["cpu_time"] * nanoseconds(entry) / entry["real_time"]
            runs = scaling.setdefault(match.group(1), {})
            threads = int(match.group(2))
            if threads not in runs or entry["items_per_second"] > runs[threads][0]:
                runs[threads] = (entry["items_per_second"], cpu)
        else:
            single[name] = min(single.get(name, float("inf")), nanoseconds(entry))

    counts = {}
    if not args.no_callgrind:
        for label in labels:
            print(f"callgrind: {label}", file=sys.stderr)
            counts[label] = instructions_per_value(args.binary, label, args.callgrind_values)

    context = results["context"]
    print(f"{args.values} values; fastest of {args.repetitions} runs of at least {args.min_time} s each; "
          f"{context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, load average "
          f"{', '.join(f'{x:.1f}' for x in context.get('load_avg', []))} at the start\n")
    print("| Format | Width | Implementation | ns/value | × strftime | × floor | instructions/value |")
    print("|---|---|---|---:|---:|---:|---:|")
    for label in labels:
        fmt, width, impl = label.split("/")
        base = f"{fmt}/{width}"
        ns = single.get(label)
        count = counts.get(label)
        print(f"| {fmt} | {width} | {impl} | {ns:.1f} | {ratio(ns, single.get(base + '/strftime'))} | "
              f"{ratio(ns, single.get(base + '/floor'))} | {f'{count:.0f}' if count else '–'} |")

    # CPU time per value that stays flat while threads are added means the
    # code shares nothing; a lower share of linear throughput then comes
    # from other load on the machine.
    print("\n| Variant | Threads | Mvalues/s | Speed-up | Of linear | CPU ns/value |")
    print("|---|---:|---:|---:|---:|---:|")
    # Modules first, then the floors, whatever order the runs came in.
    for label, by_threads in sorted(scaling.items(), key=lambda item: (not item[0].endswith("/module"), item[0])):
        one = by_threads[1][0]
        for threads, (rate, cpu) in sorted(by_threads.items()):
            print(f"| {label} | {threads} | {rate / 1e6:.1f} | {rate / one:.2f} | {rate / one / threads:.2f} | "
                  f"{cpu:.1f} |")

    print("\nGoals:")
    for base in GOAL_LABELS:
        module, libc, floor = (single.get(f"{base}/{impl}") for impl in ("module", "strftime", "floor"))
        share, factor = module / libc, module / floor
        print(f"- {base}: {share:.2f} of strftime's time (goal ≤ {STRFTIME_SHARE:.2f}: "
              f"{'met' if share <= STRFTIME_SHARE else 'not met'}), {factor:.2f} × the floor "
              f"(goal ≤ {FLOOR_FACTOR}: {'met' if factor <= FLOOR_FACTOR else 'not met'})")
        by_threads = scaling.get(f"{base}/module", {})
        worst = min((rate / by_threads[1][0] / t for t, (rate, _) in by_threads.items()), default=None)
        if worst is not None:
            print(f"  lowest share of linear throughput over {sorted(by_threads)} threads: {worst:.2f} "
                  f"(goal ≥ {SCALING_EFFICIENCY}: {'met' if worst >= SCALING_EFFICIENCY else 'not met'})")


if __name__ == "__main__":
    main()

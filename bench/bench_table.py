#!/usr/bin/python3
"""Runs kelv_bench and prints its figures as Markdown tables.

Per variant: nanoseconds per value (one thread, fastest of interleaved
runs), the ratios to gmtime_r + strftime and to the floor for the same text,
and the instructions per value that callgrind counts, which, unlike times,
repeat exactly from run to run. For a module the count is split by object:
the instructions inside the module's own shared object (its code and its
host stubs), those inside the host's routines that the stubs reach, those
in other libraries (libc) that the module calls itself, and the whole
value; each also against the host-call limit, the host's routines called
in the module's order and the field written with the least code. Then
throughput against threads, and which goals are met (printed, never put
into the README).

    bench/bench_table.py [--binary PATH] [--values N] [--min-time S] [--repetitions N]
                         [--callgrind-values N] [--no-callgrind] [--quick]
                         [--chart PATH] [--update-readme bench/README.md]
    bench/bench_table.py --instructions-only [LABEL ...]   e.g. DTWKDATX/29 DTDATE/7

The time per value of every row is also drawn as one chart (bench_chart.py),
into the bench's build directory unless --chart names another file; with
--update-readme also beside that README, as the copy it shows.

--instructions-only runs callgrind alone (no timing), for the given labels
or every variant, and prints the split; a label without an implementation
means the module's row.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from bench_chart import draw_chart  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BINARY = os.path.join(HERE, "..", "build", "bench", "bin", "kelv_bench")

# Goals: instructions inside the module at the default widths (by the
# compiler that built the modules), a time per value at most 1.15 times the
# host-call limit's (what any module pays through this host), at most a
# third of strftime's time, at most 2.5 times the floor, and threads that
# scale as the floor does (it shares nothing, so it shows what the machine
# gives): at each thread count at least 0.9 of the floor's share of linear.
MODULE_INSTRUCTION_GOALS = {"g++": {"DTWKDATX/29": 200, "DTDATE/7": 115},
                            "clang": {"DTWKDATX/29": 215, "DTDATE/7": 125}}
LIMIT_FACTOR = 1.15
STRFTIME_SHARE = 1 / 3
FLOOR_FACTOR = 2.5
SCALING_OF_FLOOR = 0.9
GOAL_LABELS = ("DTWKDATX/29", "DTDATE/7")
# Through libkelv: one array call costs at most 1.05 times the module row
# per value, and the library's threads give at least 0.8 of linear
# throughput up to 8 of them.
LIBRARY_FACTOR = 1.05
LIBRARY_SCALING = 0.8
LIBRARY_THREADS = 8

# The function whose calls callgrind counts; kelv_bench calls every
# formatter from it and nothing else.
COUNTED_FUNCTION = "counted_values"

CHART_NAME = "bench_chart.png"

README_BEGIN = "<!-- bench_table.py --update-readme: begin -->"
README_END = "<!-- bench_table.py --update-readme: end -->"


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
    """Real time per value: a library row's iteration is one array call
    over values_per_iteration values."""
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
    return entry["real_time"] * scale / entry.get("values_per_iteration", 1)


def read_callgrind(path):
    """Self costs by (object, function) and inclusive costs of the calls
    between them, from a callgrind output file with the one event Ir."""
    names = {"ob": {}, "fn": {}}
    kind_of = {"ob": "ob", "cob": "ob", "fn": "fn", "cfn": "fn"}
    own = {}
    calls = {}
    ob = fn = None
    callee_ob = callee_fn = None
    in_call = False
    positions = 1  # columns before the cost on a cost line: "line", or "instr line"

    def name(kind, text):
        # "(id) name" defines a compressed name, "(id)" uses it again.
        match = re.match(r"\((\d+)\)(?: (.*))?$", text)
        if not match:
            return text
        table = names[kind]
        if match.group(2) is not None:
            table[match.group(1)] = match.group(2)
        return table[match.group(1)]

    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            key, sep, rest = line.partition("=")
            if sep and key in kind_of:
                value = name(kind_of[key], rest)
                if key == "ob":
                    ob = value
                elif key == "fn":
                    fn = value
                elif key == "cob":
                    callee_ob = value
                else:
                    callee_fn = value
            elif line.startswith("positions:"):
                positions = len(line.split()) - 1
            elif line.startswith("calls="):
                in_call = True
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                fields = line.split()
                cost = int(fields[positions]) if len(fields) > positions else 0
                if in_call:
                    edge = (ob, fn, callee_ob or ob, callee_fn)
                    calls[edge] = calls.get(edge, 0) + cost
                    in_call = False
                    callee_ob = callee_fn = None
                else:
                    own[(ob, fn)] = own.get((ob, fn), 0) + cost
    return own, calls


def split_instructions(own, calls, through_module):
    """Per run: the whole counted stretch, the bench's own loop, and, for a
    module's variant, the module object's own instructions, those of the
    host's routines that it calls (they live in the bench program, beside
    the loop) and those of other libraries that it calls directly."""
    whole = sum(own.values())
    loops = [(o, f) for (o, f) in own if f and COUNTED_FUNCTION in f]
    program = loops[0][0] if loops else None
    loop = sum(cost for (o, f), cost in own.items() if f and COUNTED_FUNCTION in f)
    modules = {co for (o, f, co, cf) in calls if f and COUNTED_FUNCTION in f and co != program}
    split = {"whole": whole, "loop": loop, "module": None, "host": None, "libraries": None}
    if through_module and len(modules) == 1:
        module = modules.pop()
        split["module"] = sum(cost for (o, _), cost in own.items() if o == module)
        split["host"] = sum(cost for (o, _, co, _), cost in calls.items() if o == module and co == program)
        split["libraries"] = sum(cost for (o, _, co, _), cost in calls.items()
                                 if o == module and co not in (module, program))
        # Everything counted runs in the loop, in the module or below a call
        # that the module makes; a split that misses some has misread the file.
        parts = loop + split["module"] + split["host"] + split["libraries"]
        if parts != whole:
            raise RuntimeError(f"callgrind's counts do not add up: {parts} in the parts, {whole} in all")
    elif through_module:
        raise RuntimeError(f"the counted loop calls into {len(modules)} shared objects, not one module")
    return split


def count_instructions(binary, label, values):
    """Instructions per value of one variant, split as split_instructions."""
    with tempfile.TemporaryDirectory() as directory:
        out = os.path.join(directory, "callgrind.out")
        command = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                   "--collect-atstart=no", f"--toggle-collect=*{COUNTED_FUNCTION}*",
                   binary, f"--instructions={label}", f"--values={values}"]
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0 or not os.path.exists(out):
            raise RuntimeError(f"callgrind failed for {label}:\n{done.stderr}")
        split = split_instructions(*read_callgrind(out), through_module=label.endswith("/module"))
    return {key: (None if count is None else count / values) for key, count in split.items()}


def count_all(binary, labels, values):
    # Callgrind runs one thread at a time; several runs side by side share
    # nothing, and the counts do not depend on the load.
    workers = max(1, min(len(labels), (os.cpu_count() or 2) // 2))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        futures = {label: pool.submit(count_instructions, binary, label, values) for label in labels}
        return {label: future.result() for label, future in futures.items()}


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "–"


def figure(x):
    return "–" if x is None else f"{x:.0f}"


def met(ok):
    return "met" if ok else "NOT met"


def collect_timings(results):
    single = {}
    scaling = {}
    for entry in results["benchmarks"]:
        if entry.get("run_type") == "aggregate":
            continue
        name = entry["name"]
        if name.startswith("scaling/"):
            # Benchmark threads (.../real_time/threads:N), or the library's
            # own (.../threads:N/process_time/real_time).
            match = re.match(r"scaling/(.+?)(?:/real_time)?/threads:(\d+)(?:/process_time/real_time)?$", name)
            cpu = entry["cpu_time"] * nanoseconds(entry) / entry["real_time"]
            runs = scaling.setdefault(match.group(1), {})
            threads = int(match.group(2))
            if threads not in runs or entry["items_per_second"] > runs[threads][0]:
                runs[threads] = (entry["items_per_second"], cpu)
        else:
            single[name] = min(single.get(name, float("inf")), nanoseconds(entry))
    return single, scaling


def variant_table(labels, single, counts):
    lines = ["| Format | Width | Implementation | ns/value | × strftime | × floor | × host-call limit | "
             "instructions/value | × limit's | in the module | in host routines | in libraries the module calls |",
             "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for label in labels:
        fmt, width, impl = label.split("/")
        base = f"{fmt}/{width}"
        ns = single.get(label)
        count = counts.get(label, {})
        limit_count = counts.get(base + "/limit", {}).get("whole")
        lines.append(f"| {fmt} | {width} | {IMPLEMENTATION_NAMES.get(impl, impl)} | "
                     f"{'–' if ns is None else f'{ns:.1f}'} | "
                     f"{ratio(ns, single.get(base + '/strftime'))} | {ratio(ns, single.get(base + '/floor'))} | "
                     f"{ratio(ns, single.get(base + '/limit'))} | "
                     f"{figure(count.get('whole'))} | {ratio(count.get('whole'), limit_count)} | "
                     f"{figure(count.get('module'))} | "
                     f"{figure(count.get('host'))} | {figure(count.get('libraries'))} |")
    return lines


def share_of_linear(by_threads):
    one = by_threads[1][0]
    return {threads: rate / one / threads for threads, (rate, _) in by_threads.items()}


def scaling_table(scaling):
    # CPU time per value that stays flat while threads are added means the
    # code shares nothing; a lower share of linear throughput then comes
    # from other load on the machine.
    lines = ["| Variant | Threads | Mvalues/s | Speed-up | Of linear | CPU ns/value |",
             "|---|---:|---:|---:|---:|---:|"]
    # Modules first, then the floors, whatever order the runs came in.
    for label, by_threads in sorted(scaling.items(), key=lambda item: (not item[0].endswith("/module"), item[0])):
        one = by_threads[1][0]
        for threads, (rate, cpu) in sorted(by_threads.items()):
            lines.append(f"| {label} | {threads} | {rate / 1e6:.1f} | {rate / one:.2f} | "
                         f"{rate / one / threads:.2f} | {cpu:.1f} |")
    return lines


IMPLEMENTATION_NAMES = {"limit": "host-call limit", "library": "libkelv array"}


def compiler_of(binary):
    """'clang' or 'g++': the C++ compiler of the binary's build, from its
    CMakeCache.txt (the modules are built with it too)."""
    cache = os.path.join(os.path.dirname(os.path.abspath(binary)), "..", "CMakeCache.txt")
    try:
        with open(cache) as f:
            match = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", f.read(), re.MULTILINE)
    except OSError:
        return "g++"
    return "clang" if match and "clang" in os.path.basename(match.group(1)) else "g++"


COMPILER = "g++"  # set by main from --binary


def instruction_goal(base, count):
    goal = MODULE_INSTRUCTION_GOALS[COMPILER][base]
    libraries = f", and {count['libraries']:.0f} in libraries it calls" if count["libraries"] >= 0.5 else ""
    return (f"- {base}: {count['module']:.0f} instructions per value inside the module{libraries} "
            f"(goal under {COMPILER} ≤ {goal}: {met(count['module'] <= goal)})")


def goal_lines(single, scaling, counts):
    lines = []
    for base in GOAL_LABELS:
        module = f"{base}/module"
        count = counts.get(module, {}).get("module")
        if count is not None:
            lines.append(instruction_goal(base, counts[module]))
        ns, libc, floor, limit = (single.get(f"{base}/{impl}") for impl in ("module", "strftime", "floor", "limit"))
        if ns is not None and limit:
            factor = ns / limit
            lines.append(f"- {base}: {factor:.2f} × the host-call limit's time per value, on dates mixed across "
                         f"1960 (goal ≤ {LIMIT_FACTOR}: {met(factor <= LIMIT_FACTOR)})")
        if ns is not None:
            share, factor = ns / libc, ns / floor
            lines.append(f"- {base}: {share:.2f} of strftime's time per value (goal ≤ {STRFTIME_SHARE:.2f}: "
                         f"{met(share <= STRFTIME_SHARE)}), {factor:.2f} × the floor "
                         f"(goal ≤ {FLOOR_FACTOR}: {met(factor <= FLOOR_FACTOR)})")
        mine, floors = scaling.get(module), scaling.get(f"{base}/floor")
        if mine and floors:
            own, reference = share_of_linear(mine), share_of_linear(floors)
            common = sorted(set(own) & set(reference))
            worst = min(own[t] / reference[t] for t in common)
            shares = "/".join(f"{own[t]:.2f}" for t in common)
            floor_shares = "/".join(f"{reference[t]:.2f}" for t in common)
            lines.append(f"- {base}: share of linear throughput at {'/'.join(map(str, common))} threads "
                         f"{shares}, the floor's {floor_shares} (goal: at least {SCALING_OF_FLOOR} of the "
                         f"floor's at every count: {met(worst >= SCALING_OF_FLOOR)})")
        library = single.get(f"{base}/library")
        if library is not None and ns:
            factor = library / ns
            lines.append(f"- {base}: through libkelv's array call {factor:.2f} × the module row's time per value "
                         f"(goal ≤ {LIBRARY_FACTOR}: {met(factor <= LIBRARY_FACTOR)})")
        threads = scaling.get(f"{base}/library")
        if threads:
            share = {t: x for t, x in share_of_linear(threads).items() if t <= LIBRARY_THREADS}
            floors = share_of_linear(scaling[f"{base}/floor"]) if scaling.get(f"{base}/floor") else {}
            sharing = sorted(share)
            lines.append(f"- {base}: libkelv's threads, share of linear throughput at {'/'.join(map(str, sharing))} "
                         f"threads {'/'.join(f'{share[t]:.2f}' for t in sharing)}, the floor's "
                         f"{'/'.join(f'{floors[t]:.2f}' if t in floors else '–' for t in sharing)} (goal ≥ "
                         f"{LIBRARY_SCALING}: {met(min(share.values()) >= LIBRARY_SCALING)})")
    return lines


def build_type_warning(binary):
    """A line that says so when the binary's build is not a Release build
    (a build directory configured before a preset changed can lose its
    build type), or None."""
    cache = os.path.join(os.path.dirname(os.path.abspath(binary)), "..", "CMakeCache.txt")
    try:
        with open(cache) as f:
            match = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", f.read(), re.MULTILINE)
    except OSError:
        return None
    build_type = match.group(1) if match else ""
    if build_type == "Release":
        return None
    return (f"WARNING: {binary} comes from a build of type '{build_type}', not Release; its figures do not "
            f"stand for the modules (cmake --preset bench --fresh, then build again)")


def heading(args, context):
    return (f"{args.values} values; fastest of {args.repetitions} interleaved runs of at least "
            f"{args.min_time} s each; instructions from callgrind over {args.callgrind_values} values; "
            f"{context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, load average "
            f"{', '.join(f'{x:.1f}' for x in context.get('load_avg', []))} at the start")


def update_readme(path, block):
    with open(path) as f:
        text = f.read()
    begin, end = text.find(README_BEGIN), text.find(README_END)
    if begin < 0 or end < begin:
        raise SystemExit(f"{path}: no lines {README_BEGIN} ... {README_END} to replace")
    text = text[:begin + len(README_BEGIN)] + "\n" + block + "\n" + text[end:]
    with open(path, "w") as f:
        f.write(text)


def module_label(label):
    return label if label.count("/") == 2 else f"{label}/module"


def instructions_only(args, labels):
    wanted = [module_label(label) for label in args.instructions_only] or labels
    unknown = [label for label in wanted if label not in labels]
    if unknown:
        raise SystemExit(f"no variant {', '.join(unknown)}; kelv_bench --list shows them")
    counts = count_all(args.binary, wanted, args.callgrind_values)
    print(f"instructions per value, callgrind over {args.callgrind_values} values\n")
    print("| Variant | in the module | in host routines | in libraries the module calls | whole value |")
    print("|---|---:|---:|---:|---:|")
    for label in wanted:
        c = counts[label]
        print(f"| {label} | {figure(c['module'])} | {figure(c['host'])} | {figure(c['libraries'])} | "
              f"{figure(c['whole'])} |")
    goals = [instruction_goal(base, counts[f"{base}/module"])
             for base in GOAL_LABELS if f"{base}/module" in counts]
    if goals:
        print("\nGoals:\n" + "\n".join(goals))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=DEFAULT_BINARY)
    parser.add_argument("--values", type=int, default=1000000)
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds per repetition")
    parser.add_argument("--repetitions", type=int, default=10,
                        help="runs of each benchmark; the fastest counts, as the one least disturbed")
    parser.add_argument("--callgrind-values", type=int, default=100000)
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--quick", action="store_true", help="few values, short runs: checks that it works")
    parser.add_argument("--instructions-only", nargs="*", metavar="LABEL",
                        help="only the callgrind counts of these variants (all when none is named)")
    parser.add_argument("--chart", metavar="PATH",
                        help="the chart's file, .png or .svg (default: bench_chart.png in the binary's build directory)")
    parser.add_argument("--update-readme", metavar="README",
                        help=f"put that block between the lines {README_BEGIN} and {README_END} of README")
    args = parser.parse_args()
    if args.quick:
        args.values, args.min_time, args.repetitions, args.callgrind_values = 10000, 0.01, 1, 2000

    global COMPILER
    COMPILER = compiler_of(args.binary)
    labels = subprocess.run([args.binary, "--list"], check=True, capture_output=True, text=True).stdout.split()
    warning = build_type_warning(args.binary)
    if warning:
        print(warning, file=sys.stderr)
    if args.instructions_only is not None:
        instructions_only(args, labels)
        return

    results = run_timings(args.binary, args.values, args.min_time, args.repetitions)
    single, scaling = collect_timings(results)
    counts = {}
    if not args.no_callgrind:
        print(f"callgrind: {len(labels)} variants", file=sys.stderr)
        counts = count_all(args.binary, labels, args.callgrind_values)

    title = heading(args, results["context"])
    variants = variant_table(labels, single, counts)
    charts = [args.chart or os.path.join(os.path.dirname(os.path.abspath(args.binary)), "..", CHART_NAME)]
    if args.update_readme:
        charts.append(os.path.join(os.path.dirname(os.path.abspath(args.update_readme)), CHART_NAME))
    for chart in charts:
        bars = draw_chart(variants, chart, title)
        print(f"{os.path.normpath(chart)}: chart of {bars} rows", file=sys.stderr)

    block = ([warning, ""] if warning else []) + [title, ""] + variants + [""]
    block += scaling_table(scaling)
    figures = "\n".join(block)
    # The goals are judged here, in the bench's own output; the README
    # shows the figures only.
    if args.update_readme:
        update_readme(args.update_readme, figures)
        print(f"{args.update_readme}: Performance figures replaced", file=sys.stderr)
    print("\n".join([figures, "", f"Goals (modules built by {COMPILER}):"] + goal_lines(single, scaling, counts)))


if __name__ == "__main__":
    main()

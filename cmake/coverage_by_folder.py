#!/usr/bin/env python3
"""Line and branch coverage of the module code, per folder, from the gcov
data of a coverage build: the figures, then every line not run and every
branch not taken. Judges nothing: the exit status is 0 whatever the figures.

usage: coverage_by_folder.py SOURCE_DIR BUILD_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

# The code that goes into the modules; each folder is also where its objects'
# gcov data lie below the build directory, so test code is never counted.
FOLDERS = ["frame", "core", "weekday", "datetime_date"]


def gcov_report(source_dir, build_dir):
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "coverage.json")
        subprocess.run(
            ["gcovr", "--root", source_dir, "--exclude-unreachable-branches",
             "--exclude-throw-branches", "--json", report]
            + [os.path.join(build_dir, folder) for folder in FOLDERS],
            check=True)
        with open(report, encoding="utf-8") as f:
            return json.load(f)


def percent(part, whole):
    return f"{100.0 * part / whole:5.1f}%" if whole else "    -"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    source_dir, build_dir = sys.argv[1], sys.argv[2]
    totals = {folder: [0, 0, 0, 0] for folder in FOLDERS}  # lines run, lines, branches taken, branches
    not_run, not_taken = [], []
    for entry in gcov_report(source_dir, build_dir)["files"]:
        folder = entry["file"].split("/", 1)[0]
        if folder not in totals:
            continue
        t = totals[folder]
        for line in entry["lines"]:
            if line.get("gcovr/noncode") or line.get("gcovr/excluded"):
                continue
            where = f"{entry['file']}:{line['line_number']}"
            t[1] += 1
            if line["count"] > 0:
                t[0] += 1
            else:
                not_run.append(where)
            branches = line["branches"]
            missed = sum(1 for b in branches if b["count"] == 0)
            t[3] += len(branches)
            t[2] += len(branches) - missed
            if missed:
                not_taken.append(f"{where} ({missed} of {len(branches)} branches not taken)")

    print(f"{'folder':<15} {'lines':>15} {'':>6}  {'branches':>15} {'':>6}")
    grand = [0, 0, 0, 0]
    for folder in FOLDERS:
        t = totals[folder]
        grand = [a + b for a, b in zip(grand, t)]
        print(f"{folder + '/':<15} {t[0]:>7} of {t[1]:>4} {percent(t[0], t[1])}  "
              f"{t[2]:>7} of {t[3]:>4} {percent(t[2], t[3])}")
    print(f"{'all':<15} {grand[0]:>7} of {grand[1]:>4} {percent(grand[0], grand[1])}  "
          f"{grand[2]:>7} of {grand[3]:>4} {percent(grand[2], grand[3])}")
    print("lines not run:" + ("".join(f"\n  {w}" for w in not_run) if not_run else " none"))
    print("branches not taken:" + ("".join(f"\n  {w}" for w in not_taken) if not_taken else " none"))


if __name__ == "__main__":
    main()

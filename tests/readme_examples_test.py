#!/usr/bin/python3
"""Runs the example commands of a Markdown file and compares their output
with the text the file shows, so that the examples stay true.

The convention: an example is a fenced block marked ```console. In it, a
line that starts with "$ " is a command, and the lines after it, up to the
next command or the block's end, are what it writes to standard output and
standard error together. A line "..." in that text stands for any number of
lines, for excerpts. An indented line that starts with "$ " outside such a
block is an error: it would look like an example and never be run.

Commands run with bash in a scratch directory, in the C.UTF-8 locale and
without KELV_MODULE_PATH, where ./fmthost is the tool of the build under
test (not the root script, which would build build/default from inside the
suite). A command runs when it is a pipeline whose every stage is
./fmthost, printf or echo, with no other operator. Any other command must match an entry of NOT_RUN, which
says why it cannot run inside the suite; the test lists each command with
what it did, and fails on a command that matches neither.

Usage: readme_examples_test.py --tool BUILD/bin/fmthost MARKDOWN...
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

# What is not run, by the start of the command, and why.
NOT_RUN = [
    ("cmake --workflow --preset default",
     "it configures, builds and runs the whole suite, this test among it: run inside the suite it would recurse"),
    ("cmake ", "it configures, builds or installs a tree; the suite runs in a tree already built"),
    ("apt-get ", "it installs system packages, which needs root and the network"),
    ("cc ", "it builds against an installed library; ctest builds and runs the examples/ programs instead"),
    ("PYTHONPATH=", "it needs the Python package of a build; its own tests run it"),
]
RUNNABLE_STAGES = ("./fmthost", "printf", "echo")
ANY_LINES = "..."
COMMAND_SECONDS = 30


def examples(path):
    """(line number, command, expected lines) of every example in the file,
    and the lines that look like examples outside a console block."""
    found, strays = [], []
    fence = None
    command = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if fence is None:
            match = re.match(r"^(```+)\s*(\S*)", stripped)
            if match:
                fence = (match.group(1), match.group(2))
            elif line.startswith("    $ "):
                strays.append(number)
            continue
        if stripped.startswith(fence[0]) and stripped.strip("`") == "":
            fence = None
            command = None
            continue
        if fence[1] != "console":
            continue
        if line.startswith("$ "):
            command = (number, line[2:], [])
            found.append(command)
        elif command is not None:
            command[2].append(line)
    return found, strays


def runnable(command):
    """Whether the command is a pipeline of RUNNABLE_STAGES with nothing
    else: no other operator, redirection, substitution or variable."""
    if any(mark in command for mark in ("$", "`")):
        return False
    lexer = shlex.shlex(command, posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    try:
        words = list(lexer)
    except ValueError:
        return False
    stage_start = True
    for word in words:
        if word == "|":
            if stage_start:
                return False
            stage_start = True
        elif set(word) <= set(lexer.punctuation_chars):
            return False
        elif stage_start:
            if word not in RUNNABLE_STAGES:
                return False
            stage_start = False
    return not stage_start


def reason_not_run(command):
    """None for a command that runs, the reason for one that does not, ""
    for one that is neither."""
    if runnable(command):
        return None
    for start, reason in NOT_RUN:
        if command.startswith(start):
            return reason
    return ""


def matches(expected, actual):
    """Whether actual lines are expected's, where "..." stands for any lines."""
    if not expected:
        return not actual
    if expected[0] == ANY_LINES:
        return any(matches(expected[1:], actual[i:]) for i in range(len(actual) + 1))
    return bool(actual) and actual[0] == expected[0] and matches(expected[1:], actual[1:])


def run(command, scratch):
    environment = {key: value for key, value in os.environ.items()
                   if key != "KELV_MODULE_PATH" and not key.startswith("LC_") and key != "LANG"}
    environment["LC_ALL"] = "C.UTF-8"
    done = subprocess.run(["bash", "-c", command], cwd=scratch, env=environment, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=COMMAND_SECONDS)
    text = done.stdout.decode("utf-8", errors="replace")
    return text.split("\n")[:-1] if text.endswith("\n") else text.split("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", required=True, help="the fmthost of the build under test")
    parser.add_argument("markdown", nargs="+")
    args = parser.parse_args()

    failures = ran = 0
    with tempfile.TemporaryDirectory() as scratch:
        os.symlink(os.path.abspath(args.tool), os.path.join(scratch, "fmthost"))
        for path in args.markdown:
            name = os.path.basename(path)
            found, strays = examples(path)
            for number in strays:
                print(f"FAIL  {name}:{number}: a \"$ \" line outside a ```console block is never run")
                failures += 1
            for number, command, expected in found:
                while expected and expected[-1] == "":
                    expected.pop()
                reason = reason_not_run(command)
                if reason == "":
                    print(f"FAIL  {name}:{number}: {command}\n      neither runnable nor listed in NOT_RUN with a reason")
                    failures += 1
                    continue
                if reason is not None:
                    print(f"skip  {name}:{number}: {command}\n      not run: {reason}")
                    continue
                actual = run(command, scratch)
                ran += 1
                if matches(expected, actual):
                    print(f"pass  {name}:{number}: {command}")
                    continue
                failures += 1
                print(f"FAIL  {name}:{number}: {command}\n      shows:")
                print("\n".join(f"        {line}" for line in expected))
                print("      writes:")
                print("\n".join(f"        {line}" for line in actual))
    if ran == 0:
        print("FAIL  no example was run: the files hold no ```console block with a runnable command")
        failures += 1
    print(f"{ran} examples run, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

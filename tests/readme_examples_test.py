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
./fmthost, printf or echo, with no other operator but "< FILE". A command
"cat FILE" shows a file that the commands after it read: the text it shows
is written to FILE first.

A C program is a ```c block; the command after it of the form
"cc NAME.c $(pkg-config --cflags --libs kelv) -o NAME && ./NAME" compiles
the block as NAME.c and runs it, with --library: pkg-config then answers
with the flags of the build's library and headers, as it would for the
installed packages, and the dynamic loader finds the build's library as
it would find theirs (LD_LIBRARY_PATH).

A Python example, "PYTHONPATH=build/default/python /usr/bin/python3 -c
'...'" (or with python3, which is then Debian's), runs with
--python-package: build/default/python is then the build's package.

Any other command must match an entry of NOT_RUN, which says why it
cannot run inside the suite; the test lists each command with what it did,
and fails on a command that matches neither.

Usage: readme_examples_test.py --tool BUILD/bin/fmthost
                               [--library BUILD/lib/libkelv.so --include SOURCE/include]
                               [--python-package BUILD/python] MARKDOWN...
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
    ("cc ", "it builds a program of its own; ctest builds and runs the examples/ programs"),
    ("PYTHONPATH=", "this build has no Python package"),
]
RUNNABLE_STAGES = ("./fmthost", "printf", "echo")
SHOWN_FILE = re.compile(r"^cat ([\w][\w.-]*)$")
COMPILE_AND_RUN = re.compile(r"^cc (\w+)\.c \$\(pkg-config --cflags --libs kelv\) -o (\w+) && \./\2$")
PYTHON_EXAMPLE = re.compile(r"^PYTHONPATH=build/default/python (/usr/bin/)?python3 -c '[^']*'$")
SYSTEM_PYTHON = "/usr/bin/python3"
PKG_CONFIG = """#!/bin/sh
# The build's library and headers, as pkg-config gives the installed ones.
[ "$*" = "--cflags --libs kelv" ] || exit 1
echo "-I{include} -L{libdir} -lkelv"
"""
ANY_LINES = "..."
COMMAND_SECONDS = 30


def examples(path):
    """(line number, command, expected lines, the last C block before it)
    of every example in the file, and the lines that look like examples
    outside a console block."""
    found, strays = [], []
    fence = None
    command = None
    c_block, c_source = None, None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if fence is None:
            match = re.match(r"^(```+)\s*(\S*)", stripped)
            if match:
                fence = (match.group(1), match.group(2))
                if fence[1] == "c":
                    c_block = []
            elif line.startswith("    $ "):
                strays.append(number)
            continue
        if stripped.startswith(fence[0]) and stripped.strip("`") == "":
            if fence[1] == "c":
                c_source = "\n".join(c_block) + "\n"
            fence = None
            command = None
            continue
        if fence[1] == "c":
            c_block.append(line)
        if fence[1] != "console":
            continue
        if line.startswith("$ "):
            command = (number, line[2:], [], c_source)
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
    words.reverse()
    while words:
        word = words.pop()
        if word == "<" and not stage_start and words and re.match(r"^[\w][\w.-]*$", words[-1]):
            words.pop()
        elif word == "|":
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


def reason_not_run(command, c_source, library, python_package):
    """None for a command that runs, the reason for one that does not, ""
    for one that is neither."""
    if runnable(command) or SHOWN_FILE.match(command) or (python_package and PYTHON_EXAMPLE.match(command)):
        return None
    if COMPILE_AND_RUN.match(command):
        if c_source is None:
            return ""
        if library:
            return None
        return "this build has no library to compile the C example against"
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


def run(command, scratch, library_dir=None):
    environment = {key: value for key, value in os.environ.items()
                   if key != "KELV_MODULE_PATH" and not key.startswith("LC_") and key != "LANG"}
    environment["LC_ALL"] = "C.UTF-8"
    environment["PATH"] = os.path.join(scratch, "bin") + os.pathsep + environment.get("PATH", "")
    if library_dir:
        environment["LD_LIBRARY_PATH"] = library_dir
    done = subprocess.run(["bash", "-c", command], cwd=scratch, env=environment, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=COMMAND_SECONDS)
    text = done.stdout.decode("utf-8", errors="replace")
    return text.split("\n")[:-1] if text.endswith("\n") else text.split("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", required=True, help="the fmthost of the build under test")
    parser.add_argument("--library", help="the build's libkelv, for the C examples")
    parser.add_argument("--include", help="the directory that holds kelv/kelv.h")
    parser.add_argument("--python-package", help="the build's directory that holds the package kelv")
    parser.add_argument("markdown", nargs="+")
    args = parser.parse_args()
    if bool(args.library) != bool(args.include):
        parser.error("--library and --include go together")

    failures = ran = 0
    with tempfile.TemporaryDirectory() as scratch:
        os.symlink(os.path.abspath(args.tool), os.path.join(scratch, "fmthost"))
        os.mkdir(os.path.join(scratch, "bin"))
        if args.library:
            shim = os.path.join(scratch, "bin", "pkg-config")
            with open(shim, "w") as f:
                f.write(PKG_CONFIG.format(include=os.path.abspath(args.include),
                                          libdir=os.path.dirname(os.path.abspath(args.library))))
            os.chmod(shim, 0o755)
        if args.python_package:
            os.makedirs(os.path.join(scratch, "build", "default"))
            os.symlink(os.path.abspath(args.python_package), os.path.join(scratch, "build", "default", "python"))
            os.symlink(SYSTEM_PYTHON, os.path.join(scratch, "bin", "python3"))
        for path in args.markdown:
            name = os.path.basename(path)
            found, strays = examples(path)
            for number in strays:
                print(f"FAIL  {name}:{number}: a \"$ \" line outside a ```console block is never run")
                failures += 1
            for number, command, expected, c_source in found:
                while expected and expected[-1] == "":
                    expected.pop()
                reason = reason_not_run(command, c_source, args.library, args.python_package)
                if reason == "":
                    print(f"FAIL  {name}:{number}: {command}\n      neither runnable nor listed in NOT_RUN with a reason")
                    failures += 1
                    continue
                if reason is not None:
                    print(f"skip  {name}:{number}: {command}\n      not run: {reason}")
                    continue
                shown = SHOWN_FILE.match(command)
                if shown:
                    with open(os.path.join(scratch, shown.group(1)), "w", encoding="utf-8") as f:
                        f.write("".join(line + "\n" for line in expected))
                compiled = COMPILE_AND_RUN.match(command)
                if compiled:
                    with open(os.path.join(scratch, compiled.group(1) + ".c"), "w") as f:
                        f.write(c_source)
                actual = run(command, scratch, os.path.dirname(os.path.abspath(args.library)) if compiled else None)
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

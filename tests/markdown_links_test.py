#!/usr/bin/python3
"""Every relative link of the given Markdown files leads somewhere: the
file or directory exists, and a #fragment names a heading of the page it
points to (as Markdown renderers make them: lower case, punctuation
dropped, blanks as hyphens). Links with a scheme (https:, mailto:) are
not followed.

Usage: markdown_links_test.py SOURCE_DIR FILE...   (FILE relative to SOURCE_DIR)
"""
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*```")


def prose_lines(path):
    """The lines outside fenced blocks, where links and headings are."""
    inside = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                inside = not inside
            elif not inside:
                yield number, line.rstrip("\n")


def anchor(heading):
    text = re.sub(r"[^\w\- ]", "", heading.lower())
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    for _, line in prose_lines(path):
        match = HEADING.match(line)
        if match:
            found.add(anchor(match.group(1)))
    return found


def main():
    source_dir, files = sys.argv[1], sys.argv[2:]
    failures = checked = 0
    for name in files:
        path = os.path.join(source_dir, name)
        for number, line in prose_lines(path):
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target):
                    continue
                checked += 1
                file_part, _, fragment = target.partition("#")
                linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
                if not os.path.exists(linked):
                    print(f"FAIL  {name}:{number}: {target}: no {os.path.relpath(linked, source_dir)}")
                    failures += 1
                elif fragment and (not linked.endswith(".md") or fragment not in anchors(linked)):
                    print(f"FAIL  {name}:{number}: {target}: no heading #{fragment} in "
                          f"{os.path.relpath(linked, source_dir)}")
                    failures += 1
    if checked == 0:
        print("FAIL  no relative link found: the files are not the ones meant")
        failures += 1
    print(f"{checked} links checked, {failures} broken")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

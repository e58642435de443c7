#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz/corpus/<target>/ (seed-*.bin).

Each seed spells out one input in the byte order the targets read it:
the record (flags, width, decimals, value) and then the host's behaviour.
Inputs that the fuzzers found and kept live beside them under their own
names; this script rewrites only its own seeds."""
import datetime
import math
import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"
DAY0 = datetime.date(1960, 1, 1)

VALIDATE = 0x01


def day_of(y, m, d):
    return (datetime.date(y, m, d) - DAY0).days


def record(width, max_width, decimals=0, flags=VALIDATE, value=None):
    """Bytes of a record; value is ('day', day, part) | ('bits', u64) |
    ('bound', upper?, step) | ('special', index)."""
    out = bytes([flags])
    if (flags & VALIDATE) and not (-8 <= width <= max_width + 8):
        out += bytes([0xE0]) + struct.pack("<i", width)
    else:
        out += bytes([(width + 8) % (max_width + 17)])
    if -8 <= decimals <= 55:
        out += bytes([decimals + 8])
    else:
        out += bytes([0x80]) + struct.pack("<i", decimals)
    kind = value[0]
    if kind == "bits":
        out += bytes([0]) + struct.pack("<Q", value[1])
    elif kind == "day":
        out += bytes([1]) + struct.pack("<I", value[1] + 140000) + value[2]
    elif kind == "bound":
        out += bytes([2, 1 if value[1] else 0, value[2] & 0xFF])
    else:
        out += bytes([3, value[1]])
    return out


def number(x):
    """A hostile host's number: a small integer in one byte, any double in nine."""
    if isinstance(x, int):
        return bytes([x + 16])
    return bytes([0x80]) + struct.pack("<d", x)


def host(what=0, names=None, texts=None, weekday=None, cells=None, day_of_month=None, missing=None):
    out = bytes([what])
    if what & 0x01:
        for name in names:
            out += bytes([len(name)]) + name
    if what & 0x02:
        for text, cap in zip(texts, (24, 8, 8)):
            out += bytes([len(text)]) + text
    if what & 0x04:
        out += bytes([weekday + 16])
    if what & 0x10:
        out += b"".join(number(c) for c in cells)
    if what & 0x20:
        out += bytes([day_of_month + 16])
    if missing is None:
        out += bytes([0])
    else:
        out += bytes([1]) + struct.pack("<i", missing)
    return out


ENGLISH_MONTHS = [b"January", b"February", b"March", b"April", b"May", b"June", b"July",
                  b"August", b"September", b"October", b"November", b"December"]
ENGLISH_WEEKDAYS = [b"Sunday", b"Monday", b"Tuesday", b"Wednesday", b"Thursday", b"Friday", b"Saturday"]
LONG_NAMES = [bytes([0x41 + i]) * 255 for i in range(19)]
EMPTY_NAMES = [b""] * 19
SHORT_NAMES = [b"X"] * 19

MONDAY = day_of(2026, 3, 9)
WEDNESDAY = day_of(2025, 9, 30)
NOON_SECONDS = struct.pack("<I", 43200)


def format_seeds(max_width, widths):
    seeds = {}
    for w in widths:
        seeds[f"width-{w}"] = record(w, max_width, value=("day", MONDAY, NOON_SECONDS)) + host()
        seeds[f"width-{w}-long-names"] = record(w, max_width, value=("day", WEDNESDAY, NOON_SECONDS)) + host()
    seeds["too-narrow"] = record(widths[0] - 1, max_width, value=("day", MONDAY, NOON_SECONDS)) + host()
    seeds["too-wide"] = record(max_width + 1, max_width, value=("day", MONDAY, NOON_SECONDS)) + host()
    seeds["huge-width"] = record(0x7FFFFFFF, max_width, value=("day", MONDAY, NOON_SECONDS)) + host()
    seeds["decimals-1"] = record(widths[-1], max_width, decimals=1, value=("special", 0)) + host()
    seeds["decimals-negative"] = record(widths[-1], max_width, decimals=-1, value=("day", MONDAY, NOON_SECONDS)) + host()
    seeds["missing"] = record(widths[-1], max_width, value=("special", 0)) + host(missing=0x12345678)
    seeds["infinity"] = record(widths[-1], max_width, value=("special", 4)) + host()
    seeds["first-day"] = record(widths[-1], max_width, value=("bound", False, 0)) + host()
    seeds["before-first-day"] = record(widths[-1], max_width, value=("bound", False, -1)) + host()
    seeds["last-second"] = record(widths[-1], max_width, value=("bound", True, -1)) + host()
    seeds["unchecked-negative-width"] = record(-5, max_width, flags=0, value=("day", MONDAY, NOON_SECONDS)) + host()
    seeds["unchecked-zero-width"] = record(0, max_width, flags=0, value=("day", MONDAY, NOON_SECONDS)) + host()
    seeds["unchecked-wide"] = record(max_width + 8, max_width, flags=0xFE, value=("day", MONDAY, NOON_SECONDS)) + host()
    rec = record(widths[-1], max_width, value=("day", MONDAY, NOON_SECONDS))
    seeds["long-names"] = rec + host(0x01, names=LONG_NAMES)
    seeds["empty-names"] = rec + host(0x01, names=EMPTY_NAMES)
    seeds["short-names"] = record(widths[0], max_width, value=("day", MONDAY, NOON_SECONDS)) + host(0x01, names=SHORT_NAMES)
    seeds["full-text-buffers"] = rec + host(0x02, texts=[b"M" * 24, b"D" * 8, b"Y" * 8])
    seeds["empty-texts"] = rec + host(0x02, texts=[b"", b"", b""])
    seeds["seven-character-texts"] = rec + host(0x02, texts=[b"Mmmmmmm", b"1234567", b"1234567"])
    seeds["weekday-0"] = rec + host(0x04, weekday=0)
    seeds["weekday-8"] = rec + host(0x04, weekday=8)
    seeds["weekday-99"] = rec + host(0x04, weekday=99)
    seeds["conversion-fails"] = rec + host(0x08)
    seeds["month-13"] = rec + host(0x10, cells=[100, 13, 9])
    seeds["month-0"] = rec + host(0x10, cells=[-5, 0, 40])
    seeds["month-below-13"] = rec + host(0x10, cells=[100, math.nextafter(13.0, 0.0), 9])
    seeds["day-of-month-40"] = rec + host(0x20, day_of_month=40)
    seeds["no-table"] = rec + host(0x40)
    seeds["walk-disabled"] = rec + host(0x80)
    return seeds


def write(target, seeds):
    d = CORPUS / target
    d.mkdir(parents=True, exist_ok=True)
    for old in d.glob("seed-*.bin"):
        old.unlink()
    for name, data in seeds.items():
        (d / f"seed-{name}.bin").write_bytes(data)


def main():
    write("fuzz_dtwkdatx", format_seeds(37, [3, 8, 9, 14, 15, 16, 17, 22, 23, 28, 29, 37]))
    write("fuzz_dtdate", format_seeds(9, [5, 6, 7, 8, 9]))

    # The layouts take day numbers: the record's "day" part is one byte of fraction.
    layout = {}
    for which, name in ((0, "zfmwkdx"), (1, "zfmwkdt")):
        for w in (3, 9, 15, 17, 23, 29, 37):
            layout[f"{name}-{w}"] = bytes([which]) + record(w, 37, value=("day", MONDAY, b"\0")) + host()
        layout[f"{name}-missing"] = bytes([which]) + record(29, 37, value=("special", 0)) + host(missing=-1)
        layout[f"{name}-full-texts"] = bytes([which]) + record(29, 37, value=("day", MONDAY, b"\0")) + \
            host(0x02, texts=[b"M" * 24, b"D" * 8, b"Y" * 8])
        layout[f"{name}-long-names"] = bytes([which]) + record(37, 37, value=("day", WEDNESDAY, b"\0")) + \
            host(0x01, names=LONG_NAMES)
    for region in (b"Mar 9, 2026", b"  Mar 9, 26", b"Sep 30, 2026", b"Mar 9,  2026", b"no comma",
                   b"Mar 9, 123456789012345", b",", b", x", b"x,", b"M" * 30 + b" 9, 2026"):
        layout["zfmswap-" + region.decode().replace(" ", "_").replace(",", "c")[:24]] = \
            bytes([2, len(region)]) + region
    layout["zfmswap-negative"] = bytes([2, 0x80]) + struct.pack("<i", -5)
    write("fuzz_weekday_layouts", layout)

    date = {}
    for module_bit in (0, 0x80):
        for which, name, max_w, widths in ((0, "zfmdate", 11, range(5, 12)), (1, "zfmmony", 7, range(5, 8))):
            for w in widths:
                date[f"{name}-{module_bit}-{w}"] = bytes([which | module_bit]) + \
                    record(w, max_w, value=("day", day_of(2026, 2, 4), b"\0")) + host()
            date[f"{name}-{module_bit}-year-20000"] = bytes([which | module_bit]) + \
                record(max_w, max_w, value=("day", day_of(9999, 12, 31) + 3652425, b"\0")) + host()
            date[f"{name}-{module_bit}-missing"] = bytes([which | module_bit]) + \
                record(max_w, max_w, decimals=3, value=("special", 0)) + host(missing=7)
            date[f"{name}-{module_bit}-unchecked-wide"] = bytes([which | module_bit]) + \
                record(max_w + 8, max_w, flags=0, value=("day", 0, b"\0")) + host()
            date[f"{name}-{module_bit}-unchecked-narrow"] = bytes([which | module_bit]) + \
                record(1, max_w, flags=0, value=("day", 0, b"\0")) + host()
            date[f"{name}-{module_bit}-month-13"] = bytes([which | module_bit]) + \
                record(max_w, max_w, value=("day", 0, b"\0")) + host(0x10, cells=[100, 13, 9])
            date[f"{name}-{module_bit}-month-below-13"] = bytes([which | module_bit]) + \
                record(max_w, max_w, value=("day", 0, b"\0")) + host(0x10, cells=[100, math.nextafter(13.0, 0.0), 9])
            date[f"{name}-{module_bit}-no-table"] = bytes([which | module_bit]) + \
                record(max_w, max_w, value=("day", 0, b"\0")) + host(0x40)
        for kind in range(-1, 5):
            for bound in (False, True):
                date[f"zdatrng-{module_bit}-kind{kind}-{int(bound)}"] = bytes([2 | module_bit]) + host() + \
                    bytes([kind + 1]) + record(5, 11, value=("bound", bound, -1))
    write("fuzz_date_layouts", date)

    util = {}
    util["vzmp-overlap"] = bytes([0, 8]) + b"abcdef  " + bytes([0, 1, 6, 7])
    util["vzmp-cut"] = bytes([0, 10]) + b"abcdefghij" + bytes([0, 6, 6, 4])
    util["vzmp-negative"] = bytes([0, 4]) + b"abcd" + bytes([0, 0, 0xF0]) + struct.pack("<i", -1) + bytes([2])
    util["vzmp-null-source"] = bytes([0, 4]) + b"abcd" + bytes([0, 0, 0, 3, 1])
    for module, v, w in ((1, -(2 ** 63), 20), (1, -(2 ** 63), 19), (2, 99, 2), (2, 100, 2), (1, -5, 1), (1, 0, 1)):
        util[f"wzclchr-{module}-{v}-{w}"] = bytes([module, 1]) + struct.pack("<q", v) + bytes([w])
    util["wzclchr-negative-width"] = bytes([1, 0, 7, 0xF0]) + struct.pack("<i", -3)
    for mode in range(6):
        util[f"wzstjls-{mode}"] = bytes([3, 8, 1, 1, 2, 4, 1, 1, 1, 1, mode, 3])
    util["wzstjls-blank"] = bytes([3, 8]) + bytes([1] * 8) + bytes([0, 3])
    util["wzstlen-null"] = bytes([4, 0xFF])
    util["wzstlen"] = bytes([4, 6]) + b"abc\0e"
    util["wzstpos-comma"] = bytes([5, 5]) + b"ab,d," + bytes([0, ord(","), 0])
    util["wzstpos-null"] = bytes([5, 5]) + b"ab,d," + bytes([0, ord(","), 7])
    util["wzstpos-negative"] = bytes([5, 0xF0]) + struct.pack("<i", -9) + bytes([0, ord(","), 0])
    write("fuzz_field_utilities", util)


if __name__ == "__main__":
    main()

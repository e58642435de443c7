"""Draws the bench's time per value as one chart, from the Markdown table
that bench_table.py prints: every row of that table with a time becomes a
bar, one panel per format, one group of bars per width, one colour per
implementation. Rows that the bench gains later appear without a change
here, as long as the table keeps its Format, Width, Implementation and
ns/value columns.

    draw_chart(table_lines, "build/bench/bench_chart.png", "1000000 values; ...")
"""
import math
import os
import textwrap

# Columns read from the table, by their header text.
COLUMNS = ("Format", "Width", "Implementation", "ns/value")
# A time range wider than this ratio is drawn on a logarithmic axis, so
# that the short bars stay readable beside the long ones.
LOG_SCALE_RATIO = 20
BAR_HEIGHT = 0.8
INCHES_PER_BAR = 0.28
FIGURE_WIDTH = 11
TITLE_COLUMNS = 150
LINE_INCHES = 0.17
LEGEND_COLUMNS = 6
LEGEND_ROW_INCHES = 0.25


def table_rows(table_lines):
    """(format, width, implementation, ns) of every row with a time, in the
    table's order."""
    cells = [[cell.strip() for cell in line.strip().strip("|").split("|")] for line in table_lines
             if line.strip().startswith("|")]
    if not cells:
        return []
    header = cells[0]
    missing = [name for name in COLUMNS if name not in header]
    if missing:
        raise ValueError(f"the table has no column {', '.join(missing)}")
    at = [header.index(name) for name in COLUMNS]
    rows = []
    for row in cells[1:]:
        if len(row) != len(header) or set(row[0]) <= set("-:"):
            continue
        fmt, width, impl, ns = (row[i] for i in at)
        try:
            rows.append((fmt, int(width), impl, float(ns)))
        except ValueError:
            continue  # no time for this row ("–")
    return rows


def draw_chart(table_lines, path, title):
    """Writes the chart to path (PNG or SVG, by its suffix) and returns the
    number of bars drawn, one per row with a time."""
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import pyplot

    rows = table_rows(table_lines)
    if not rows:
        raise ValueError("the table has no row with a time per value")
    formats = list(dict.fromkeys(fmt for fmt, _, _, _ in rows))
    implementations = list(dict.fromkeys(impl for _, _, impl, _ in rows))
    colours = pyplot.get_cmap("tab10")
    colour_of = {impl: colours(i % 10) for i, impl in enumerate(implementations)}
    times = [ns for _, _, _, ns in rows]
    logarithmic = max(times) / max(min(times), 1e-9) > LOG_SCALE_RATIO

    bars_of = {fmt: sum(1 for f, _, _, _ in rows if f == fmt) for fmt in formats}
    # Each width's group is one bar taller than its bars, to part the groups.
    heights = [bars_of[fmt] + len({w for f, w, _, _ in rows if f == fmt}) for fmt in formats]
    figure, axes = pyplot.subplots(len(formats), 1, squeeze=False, sharex=True,
                                   gridspec_kw={"height_ratios": heights},
                                   figsize=(FIGURE_WIDTH, 2.2 + INCHES_PER_BAR * sum(heights)))
    bars = 0
    for axis, fmt in zip(axes[:, 0], formats):
        y, ticks, tick_labels = 0, [], []
        for width in sorted({w for f, w, _, _ in rows if f == fmt}):
            group = [(impl, ns) for f, w, impl, ns in rows if f == fmt and w == width]
            ticks.append(y + (len(group) - 1) / 2)
            tick_labels.append(f"width {width}")
            for impl, ns in group:
                bars += len(axis.barh(y, ns, height=BAR_HEIGHT, color=colour_of[impl]))
                axis.text(ns, y, f" {ns:.1f}", va="center", fontsize=8)
                y += 1
            y += 1
        axis.set_yticks(ticks, tick_labels)
        axis.invert_yaxis()
        axis.set_title(fmt, loc="left", fontweight="bold")
        axis.grid(axis="x", alpha=0.3)
        axis.spines[["top", "right"]].set_visible(False)
    bottom = axes[-1, 0]
    if logarithmic:
        bottom.set_xscale("log")
    bottom.set_xlim(right=max(times) * (3 if logarithmic else 1.15))
    bottom.set_xlabel("ns per value, one thread (shorter is faster)"
                      + (", logarithmic" if logarithmic else ""))
    # The title's lines at the top, the legend's row under them, then the panels.
    title_lines = textwrap.wrap(title, TITLE_COLUMNS)
    legend_rows = math.ceil(len(implementations) / LEGEND_COLUMNS)
    inches = figure.get_figheight()
    legend_top = 1 - (0.12 + LINE_INCHES * len(title_lines)) / inches
    panels_top = legend_top - (0.1 + LEGEND_ROW_INCHES * legend_rows) / inches
    figure.suptitle("\n".join(title_lines), x=0.01, y=0.995, ha="left", va="top", fontsize=9)
    handles = [matplotlib.patches.Patch(color=colour_of[impl], label=impl) for impl in implementations]
    figure.legend(handles=handles, loc="upper left", bbox_to_anchor=(0.01, legend_top),
                  ncol=min(len(handles), LEGEND_COLUMNS), frameon=False, fontsize=9)
    figure.tight_layout(rect=(0, 0, 1, panels_top))
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    figure.savefig(path, dpi=110)
    pyplot.close(figure)
    return bars


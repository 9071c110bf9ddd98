"""The answers of one finished run, read from the files it wrote.

Every reader takes the run folder and returns plain lists and dicts (ready
for JSON); a file that is missing or cut short gives what could be read and
no exception, since a run that stopped early is an answer too.
"""
import glob
import math
import os
import re

from modelfile import ModelFile

# A number as the program prints it; a sign starts a new number, so values
# that abut ("-0.13553E-19-0.27105E-19") split where the next sign starts.
NUMBER = re.compile(r"[-+]?(?:\d+\.\d*|\.\d+|\d+)(?:[EeDd][-+]?\d+)?")
FACTOR_HEADING = re.compile(r"^ {3}(Load factor|Safety factor|Load)\s*\n\s*(\S+)\s*$", re.M)
STATIC_ITERATION = re.compile(r"^ \* it\. no\s*(\d+)", re.M)
DYNAMIC_LINE = re.compile(r"^ \*STEP\s+(\d+) Non-L1\s+(\d+) Non-L2\s+(\d+)", re.M)
SEEPAGE_ITERATION = re.compile(r"^ \* step\s*(\d+)\* it\. no\s*(\d+)", re.M)


def text(path):
    try:
        with open(path, encoding="latin-1") as f:
            return f.read()
    except OSError:
        return None


def numbers(line):
    """The numbers of a line; a field of asterisks (too narrow for its
    value) reads as NaN."""
    if "*" in line and re.search(r"\*\*", line):
        return [math.nan if "*" in tok else float(tok.replace("D", "E"))
                for tok in line.split()]
    return [float(t.replace("D", "E").replace("d", "e")) for t in NUMBER.findall(line)]


def table(path):
    """A file of one heading line and rows of numbers: {"head": [...],
    "rows": [[...], ...]}, or None when the file is missing or empty."""
    body = text(path)
    if not body:
        return None
    lines = body.split("\n")
    rows = [numbers(l) for l in lines[1:] if l.strip()]
    return {"head": lines[0].split(), "rows": rows}


def node_histories(folder):
    """{node: {"t": [times], "cols": [6 columns]}} from "file_node NNN.dat":
    time, then x and y acceleration, velocity and total displacement."""
    out = {}
    for path in sorted(glob.glob(os.path.join(folder, "file_node *.dat"))):
        t = table(path)
        if not t:
            continue
        node = os.path.basename(path)[len("file_node "):-4].strip()
        rows = [r for r in t["rows"] if len(r) >= 8]
        out[node] = {"t": [r[1] for r in rows], "cols": [[r[k] for r in rows] for k in range(2, 8)]}
    return out


def coordinate_profiles(folder, model):
    """{"t": [times], "d": [[dx1, dy1, dx2, dy2, ...] per step]} from
    "Coordinates_xy.prof": the node displacements (coordinates less those of
    the model file) at every step it lists."""
    body = text(os.path.join(folder, "Coordinates_xy.prof"))
    if not body or model is None:
        return None
    origin = model.node_coordinates()
    order = sorted(origin)
    lines = body.split("\n")
    times, steps, i = [], [], 0
    while i + 1 < len(lines) and lines[i].strip():
        try:
            time = float(lines[i])
            count = int(lines[i + 1])
        except ValueError:
            break
        block = lines[i + 2:i + 2 + count]
        if len(block) < count:
            break
        d = []
        for k, line in enumerate(block):
            v = numbers(line)
            x0, y0 = origin[order[k]] if k < len(order) else (0.0, 0.0)
            d += [round(v[1] - x0, 6), round(v[2] - y0, 6)] if len(v) >= 3 else [math.nan, math.nan]
        times.append(time)
        steps.append(d)
        i += 2 + count
    return {"t": times, "d": steps}


def dynamic(folder, model, stdout):
    result = text(os.path.join(folder, "result.d")) or ""
    passes = DYNAMIC_LINE.findall(result)
    inner = DYNAMIC_LINE.findall(stdout or "")
    return {
        "nodes": node_histories(folder),
        "coords": coordinate_profiles(folder, model),
        "power": table(os.path.join(folder, "POWER.d")),
        "steps": int(passes[-1][0]) if passes else 0,
        "passes": len(passes),
        "inner_iterations": len(inner),
    }


def static(folder, stdout):
    result = text(os.path.join(folder, "result.d")) or ""
    factors = [(name, value) for name, value in FACTOR_HEADING.findall(result)]
    values = []
    for _, v in factors:
        try:
            values.append(float(v))
        except ValueError:
            values.append(math.nan)
    counts = [int(n) for n in STATIC_ITERATION.findall(result)]
    per_step, previous = [], None
    for n in counts:  # a deformation step's first line repeats (or restarts) the count
        if previous is None or n <= previous:
            per_step.append(0)
        per_step[-1] += 1
        previous = n
    # the printed factor after each heading; a static listing prints the final
    # one twice (in the listing and at its end), deformation steps once a step
    printed = [v for _, v in factors]
    return {
        "heading": factors[-1][0] if factors else None,
        "factor": values[-1] if values else None,
        "factor_text": printed[-1] if printed else None,
        "iterations": len(counts),
        "iterations_per_step": per_step,
        "power": table(os.path.join(folder, "POWER.d")),
    }


def seepage(folder, stdout):
    """The node table of "fort.17" at each listed step (pressure heads) and
    the Picard iterations of every step."""
    body = text(os.path.join(folder, "fort.17")) or ""
    blocks, current = [], None
    lines = body.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if "NSTEP & TIME" in line and i + 1 < len(lines):
            v = numbers(lines[i + 1])
            current = {"step": int(v[0]) if v else 0, "t": v[1] if len(v) > 1 else None, "h": []}
            blocks.append(current)
            i += 2
            continue
        v = numbers(line)
        if current is not None and len(v) == 4 and line[:1] == " " and "HEAD" not in line:
            current["h"].append(v[1])
        i += 1
    listing = text(os.path.join(folder, "fort.13")) or ""
    its = {}
    for step, n in SEEPAGE_ITERATION.findall(listing):
        its[int(step)] = max(its.get(int(step), 0), int(n))
    return {"tables": blocks, "iterations": [its[k] for k in sorted(its)]}


def elastic(folder):
    """The displacement table of the elastic listing in "result.d"."""
    body = text(os.path.join(folder, "result.d")) or ""
    m = re.search(r"^ {3}displacement\n {3}-+\n", body, re.M)
    if not m:
        return {"displacements": None}
    d = []
    for line in body[m.end():].split("\n"):
        v = numbers(line)
        if len(v) != 3:
            break
        d.append([v[1], v[2]])
    return {"displacements": d}


def read(folder, kind, stdout):
    try:
        model = ModelFile.read(os.path.join(folder, "2dyouso.dat"))
    except (OSError, IndexError, ValueError):
        model = None
    if kind == "dynamic":
        return dynamic(folder, model, stdout)
    if kind == "static":
        return static(folder, stdout)
    if kind == "seepage":
        return seepage(folder, stdout)
    return elastic(folder)

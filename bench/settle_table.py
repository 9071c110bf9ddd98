#!/usr/bin/env python3
"""The promise of the settling rule, measured: every rigid-plastic model of a
table (cohesive and frictional, footings and slopes, four mesh sizes, the
relaxation weights 0.05 to 0.5) runs at "Non-linear converge" 0.1 % and
0.01 %, and its printed factor is compared with the fixed point, taken from a
run of the same model at a tolerance 100 times tighter than the tightest.

    python3 bench/settle_table.py [--build build] [--jobs 2] [--sizes 0,1,2,3]
                                  [--weights 0.05,0.1,0.2,0.5] [--tolerances 0.1,0.01]
                                  [--only NAME,...] [--out DIR] [--markdown FILE]

Each run is a folder under --out (default /tmp/settle_table) holding the
model written by gen_model, with the weights and the tolerance set in its
"MAIN PARAMETER" record, and the run's outputs. A run reported "ok" ended
with exit status 0 and printed a factor within its tolerance of the fixed
point; "off" printed a factor further away; "exit N" ended without a factor.
The table (markdown) goes to standard output, or to --markdown.

Python 3.11 standard library only. Large meshes take minutes: run it with
`nice` and few jobs on a shared machine.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import time

# name, gen_model arguments per mesh size (smallest first)
FAMILIES = {
    # examples/bearing: Prandtl's footing on clay (cohesive, weightless)
    "bearing": [
        f"--nx {nx} --ny {ny} --width 10 --height 5 --layers 30000,0.3,0,0,20 "
        f"--surface-load 1 --load-from 0 --load-to 1 --analysis 3"
        for nx, ny in ((20, 10), (40, 20), (80, 40), (160, 80))
    ],
    # examples/slope: a 45 degree cut in clay (cohesive, under gravity)
    "slope": [
        f"--nx {nx} --ny {ny} --width 60 --height 10 --layers 30000,0.3,18,0,40 "
        f"--gravity --slope 10,45,30 --slope-rows {ny} --analysis 4"
        for nx, ny in ((30, 5), (60, 10), (120, 20), (240, 40))
    ],
    # the generator's default soil (phi 30, c 10), a 45 degree slope
    "friction-slope": [
        f"--nx {nx} --ny {ny} --gravity --slope 5,45,10 --analysis 4"
        for nx, ny in ((20, 10), (40, 20), (100, 50), (160, 80))
    ],
    # weightless strip footings on frictional soil (c 20)
    "footing-phi30": [
        f"--nx {nx} --ny {ny} --width 16 --height 8 --layers 30000,0.3,0,30,20 "
        f"--surface-load 1 --load-from 0 --load-to 1 --analysis 3"
        for nx, ny in ((16, 8), (32, 16), (64, 32), (128, 64))
    ],
    "footing-phi35": [
        f"--nx {nx} --ny {ny} --width 16 --height 8 --layers 30000,0.3,0,35,20 "
        f"--surface-load 1 --load-from 0 --load-to 1 --analysis 3"
        for nx, ny in ((16, 8), (32, 16), (64, 32), (128, 64))
    ],
    # a frictional footing under its own weight (phi 30, c 20, gamma 18)
    "footing-weight": [
        f"--nx {nx} --ny {ny} --width 16 --height 8 --layers 30000,0.3,18,30,20 --gravity "
        f"--surface-load 1 --load-from 0 --load-to 1 --analysis 3"
        for nx, ny in ((16, 8), (32, 16), (64, 32), (128, 64))
    ],
}
# The fixed point: a run at this tolerance (percent), 100 times tighter than
# the tightest tolerance of the table, at the weights gen_model writes.
REFERENCE_TOLERANCE = 1e-4


def set_parameters(path, weight=None, tolerance=None):
    """Sets "Kasoku coefficient" and "Safety factor rate" (columns 1-10 and
    21-30) and "Non-linear converge" (51-60) of the MAIN PARAMETER record."""
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    i = 6
    while not lines[i].startswith("E"):  # the output-step list ends with "E"
        i += 1
    p = i + 4  # three analysis-condition records, then MAIN PARAMETER
    s = lines[p].ljust(85)
    if weight is not None:
        s = s[:0] + f"{weight:10.4f}" + s[10:20] + f"{weight:10.4f}" + s[30:]
    if tolerance is not None:
        s = s[:50] + f"{tolerance:10.3E}" + s[60:]
    lines[p] = s.rstrip()
    with open(path, "w", encoding="latin-1") as f:
        f.write("\n".join(lines))


def run_one(build, folder, gen_args, weight, tolerance):
    os.makedirs(folder, exist_ok=True)
    gen = subprocess.run([os.path.join(build, "gen_model")] + gen_args.split(), cwd=folder,
                         capture_output=True, text=True)
    if gen.returncode != 0:
        raise RuntimeError(f"gen_model {gen_args}: {gen.stderr.strip()}")
    nodes = int(re.search(r"(\d+) nodes", gen.stdout + gen.stderr).group(1))
    set_parameters(os.path.join(folder, "2dyouso.dat"), weight, tolerance)
    start = time.time()
    r = subprocess.run([os.path.join(build, "fem2d")], cwd=folder, stdin=subprocess.DEVNULL,
                       capture_output=True)
    wall = time.time() - start
    with open(os.path.join(folder, "result.d"), encoding="latin-1") as f:
        text = f.read()
    iterations = len(re.findall(r"\* it\. no", text))
    m = re.search(r"^ {3}(?:Load factor|Safety factor|Load)\s*\n\s*(-?[0-9.]+)\s*$", text, re.M)
    # the factor of the last iteration line, with all its digits
    lines = re.findall(r"\* it\. no\s*\d+\s+\D+?\s+(-?[0-9.]+E[-+][0-9]+)", text)
    return {"status": r.returncode, "iterations": iterations, "printed": float(m.group(1)) if m else None,
            "last": float(lines[-1]) if lines else None, "wall": wall, "nodes": nodes,
            "halvings": len(re.findall(r"The iteration (?:swings|diverges)", text))}


def summary(models, weights, tolerances, results):
    """One row per model: its fixed point, the iterations of every weight
    (one figure per tolerance, "x" for a run without a factor) and the
    largest distance from the fixed point in tolerances."""
    head = "| model | nodes | fixed point | " + " | ".join(f"w {w:g}" for w in weights) + " | worst |"
    out = [head, "|" + "---|" * (len(weights) + 4),
           f"| | | | {' | '.join(['iterations at ' + ' / '.join(f'{t:g} %' for t in tolerances)] * len(weights))} | "
           "distance / tolerance |"]
    for f, k, g in models:
        ref = results[(f, k, None, REFERENCE_TOLERANCE)]
        fixed = ref["last"] if ref["status"] == 0 else None
        cells, worst = [], 0.0
        for w in weights:
            its = []
            for t in tolerances:
                r = results[(f, k, w, t)]
                ok = r["status"] == 0 and r["last"] is not None and fixed is not None
                its.append(str(r["iterations"]) if ok else "x")
                if ok:
                    worst = max(worst, abs(100.0 * (r["last"] - fixed) / fixed) / t)
            cells.append(" / ".join(its))
        out.append(f"| {f} {k} | {ref['nodes']} | {fixed} | " + " | ".join(cells) + f" | {worst:.2f} |")
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--sizes", default="0,1,2,3")
    ap.add_argument("--weights", default="0.05,0.1,0.2,0.5")
    ap.add_argument("--tolerances", default="0.1,0.01")
    ap.add_argument("--only", default="")
    ap.add_argument("--out", default="/tmp/settle_table")
    ap.add_argument("--markdown", default="")
    ap.add_argument("--summary", action="store_true",
                    help="one row per model: iterations at each weight and tolerance, the worst distance")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    sizes = [int(s) for s in a.sizes.split(",")]
    weights = [float(w) for w in a.weights.split(",")]
    tolerances = [float(t) for t in a.tolerances.split(",")]
    families = [f for f in FAMILIES if not a.only or f in a.only.split(",")]
    models = [(f, k, FAMILIES[f][k]) for f in families for k in sizes]

    def job(args):
        key, folder, gen_args, w, t = args
        return key, run_one(build, folder, gen_args, w, t)

    # Reference runs first (the gen_model weights), then the table; small
    # meshes first.
    refs = {}
    todo = [((f, k, None, REFERENCE_TOLERANCE), os.path.join(a.out, f"{f}-{k}-ref"), g, None,
             REFERENCE_TOLERANCE) for f, k, g in models]
    todo += [((f, k, w, t), os.path.join(a.out, f"{f}-{k}-w{w}-t{t}"), g, w, t)
             for f, k, g in models for w in weights for t in tolerances]
    todo.sort(key=lambda x: (x[0][1], x[0][2] is not None))
    results = {}
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        for key, res in ex.map(job, todo):
            results[key] = res
            f, k, w, t = key
            print(f"{f} size {k} w {w} tol {t}: exit {res['status']}, {res['iterations']} iterations, "
                  f"{res['last']}, {res['wall']:.1f} s", file=sys.stderr, flush=True)
    out = ["| model | nodes | weights | tolerance (%) | exit | iterations | halvings | printed | "
           "off the fixed point (%) | in tolerances | wall (s) |", "|---|---|---|---|---|---|---|---|---|---|---|"]
    for f, k, g in models:
        ref = results[(f, k, None, REFERENCE_TOLERANCE)]
        fixed = ref["last"] if ref["status"] == 0 else None
        out.append(f"| {f} {k} (reference) | {ref['nodes']} | gen_model | {REFERENCE_TOLERANCE:g} | {ref['status']} | "
                   f"{ref['iterations']} | {ref['halvings']} | {fixed} | | | {ref['wall']:.1f} |")
        for w in weights:
            for t in tolerances:
                r = results[(f, k, w, t)]
                if r["status"] != 0 or r["last"] is None or fixed is None:
                    off, verdict = "", f"exit {r['status']}"
                else:
                    e = 100.0 * (r["last"] - fixed) / abs(fixed)
                    off = f"{e:+.2e}"
                    verdict = f"{abs(e) / t:.2f}" + ("" if abs(e) <= t else " OFF")
                out.append(f"| {f} {k} | {r['nodes']} | {w:g} | {t:g} | {r['status']} | {r['iterations']} | "
                           f"{r['halvings']} | {r['printed']} | {off} | {verdict} | {r['wall']:.1f} |")
    if a.summary:
        out = summary(models, weights, tolerances, results)
    text = "\n".join(out) + "\n"
    if a.markdown:
        with open(a.markdown, "w") as fh:
            fh.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()

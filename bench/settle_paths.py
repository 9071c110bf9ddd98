#!/usr/bin/env python3
"""The promise of the settling rule on every path of the static iteration:
an exit-0 factor, loading magnitude or deformation-step value lies within its
"Non-linear converge" of the fixed point, for unequal relaxation weights, on
the plain paths and in deformation steps, at tolerances from 3 % to 1e-3 %.
A sibling of settle_table.py (equal weights, the accelerated path).

    python3 bench/settle_paths.py [--build build] [--jobs 3] [--paths NAME,...]
                                  [--tolerances 3,0.1,0.01,0.001] [--out DIR]
                                  [--summary] [--markdown FILE]

Paths (--paths):
  weights         the accelerated path (Drucker-Prager, associated) with
                  "Kasoku coefficient" and "Safety factor rate" apart
  non-associated  icon(15) = 1 with the potential's angle equal to the
                  friction angle: the fixed point of the associated run
  high-order      the "High order" yield function with n = 1/2 and a, b
                  set to the Drucker-Prager alpha and k of the soil: the
                  same matrices, so the fixed point of the associated run
  strength-down   "Linear" strength down with a law that keeps every
                  strength at a + residual (the per-element strengths of
                  the plain path, the associated run's fixed point); and a
                  law that acts (cohesion falling with I1), against runs of
                  the same weights at a tolerance 100 times tighter
  steps           deformation analyses (-3, -4) of three steps: each step
                  against the fixed point of that step on the geometry the
                  run's own earlier steps left (bench_step_reference)

The fixed point of a model comes from a run at REFERENCE_TOLERANCE (100
times tighter than the tightest tolerance of the table; 10 times looser
where that run does not settle, and the summary counts the runs measured
so). Every run is a
folder under --out holding its model and outputs. Without --summary every
run is listed: exit status, iterations, distance from the fixed point in
tolerances ("OFF" beyond one). --summary gives one row per path and
tolerance: runs, exits other than 0, iterations in all, the largest
distance. Python 3.11 standard library only; run it with `nice`.
"""
import argparse
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys

REFERENCE_TOLERANCE = 1e-5

FOOTING_WEIGHT = ("--nx 40 --ny 20 --width 16 --height 8 --layers 30000,0.3,18,30,20 --gravity "
                  "--surface-load 1 --load-from 0 --load-to 1 --analysis 3")
FOOTING_WATER = FOOTING_WEIGHT + " --water-table 5"
FRICTION_SLOPE = "--nx 20 --ny 10 --gravity --slope 5,45,10 --analysis 4"
BEARING = ("--nx 40 --ny 20 --width 10 --height 5 --layers 30000,0.3,0,0,20 --surface-load 1 "
           "--load-from 0 --load-to 1 --analysis 3")
SLOPE = ("--nx 60 --ny 10 --width 60 --height 10 --layers 30000,0.3,18,0,40 --gravity "
         "--slope 10,45,30 --slope-rows 10 --analysis 4")
FOOTING_PHI30 = ("--nx 16 --ny 8 --width 16 --height 8 --layers 30000,0.3,0,30,20 "
                 "--surface-load 1 --load-from 0 --load-to 1 --analysis 3")
FOOTING_WEIGHT_SMALL = ("--nx 32 --ny 16 --width 16 --height 8 --layers 30000,0.3,18,30,20 --gravity "
                        "--surface-load 1 --load-from 0 --load-to 1 --analysis 3")
STEPS_FOOTING = ("--nx 10 --ny 5 --width 5 --height 2.5 --layers 20000,0.3,18,20,10 --gravity "
                 "--surface-load 10 --load-from 0 --load-to 1 --analysis -3 --steps 3")
STEPS_PUSH = ("--nx 10 --ny 5 --width 5 --height 2.5 --layers 30000,0.3,0,0,20 --prescribed-velocity -1 "
              "--vel-from 0 --vel-to 1 --analysis -3 --steps 3")
STEPS_SLOPE = "--nx 12 --ny 6 --gravity --slope 5,45,10 --analysis -4 --steps 3"

# (Kasoku coefficient, Safety factor rate)
UNEQUAL = [(0.1, 0.01), (0.2, 0.005), (0.5, 0.02), (0.02, 0.5), (1.0, 0.1), (0.05, 1.0)]
PLAIN = [(0.1, 0.1), (0.5, 0.5), (0.1, 0.01), (0.02, 0.5)]
STEP_WEIGHTS = [(0.1, 0.1), (0.5, 0.5), (0.1, 0.01), (0.5, 0.05)]

# A "Linear" strength-down law that keeps a + residual (I1 never reaches b),
# per kind: friction angle, potential angle, cohesion (a, b, c, residual).
def constant_law(phi, c):
    return [(phi, 1e8, 2e8, 0.0), (phi, 1e8, 2e8, 0.0), (c, 1e8, 2e8, 0.0)]

ACTING_LAW = [(0.0, 0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 0.0), (35.0, -600.0, -20.0, 5.0)]

# path -> list of cases: (name, gen args, edits, weights, reference kind)
# reference kind: "own" (the same model at REFERENCE_TOLERANCE, gen_model's
# weights), "own-weights" (the same weights), "associated" (the model with
# the edits left out), "steps" (per step, bench_step_reference).
PATHS = {
    "weights": [(n, g, {}, UNEQUAL, "own") for n, g in (
        ("footing-weight 40x20", FOOTING_WEIGHT), ("footing-water 40x20", FOOTING_WATER),
        ("friction-slope 20x10", FRICTION_SLOPE), ("bearing 40x20", BEARING), ("slope 60x10", SLOPE))],
    "non-associated": [(n, g, {"icon15": 1}, PLAIN, "associated") for n, g in (
        ("friction-slope 20x10", FRICTION_SLOPE), ("footing-phi30 16x8", FOOTING_PHI30),
        ("footing-weight 32x16", FOOTING_WEIGHT_SMALL))],
    "high-order": [(n, g, {"high_order": True}, PLAIN, "associated") for n, g in (
        ("friction-slope 20x10", FRICTION_SLOPE), ("footing-phi30 16x8", FOOTING_PHI30))],
    "strength-down": [(n, g, {"law": "constant"}, PLAIN, "associated") for n, g in (
        ("friction-slope 20x10", FRICTION_SLOPE), ("footing-phi30 16x8", FOOTING_PHI30))] +
        [("friction-slope 20x10, acting law", FRICTION_SLOPE, {"law": ACTING_LAW}, [(0.1, 0.1), (0.2, 0.2), (0.5, 0.5)],
          "own-weights")],
    "steps": [(n, g, {}, STEP_WEIGHTS, "steps") for n, g in (
        ("footing -3", STEPS_FOOTING), ("pushed footing -3", STEPS_PUSH), ("friction-slope -4", STEPS_SLOPE))],
}


def model_records(lines):
    """Indices of the analysis-condition records, MAIN PARAMETER, the
    strength-down table and the material list of a gen_model file."""
    i = 6
    while not lines[i].startswith("E"):  # the output-step list ends with "E"
        i += 1
    rec = {"icon1": i + 1, "icon2": i + 2, "main": i + 4, "table": i + 7}
    j = i + 7
    while not lines[j].startswith("E"):  # the strength-down table
        j += 1
    j += 1
    while len(lines[j].split()) != 13:  # the output lists, then the solver parameters
        j += 1
    rec["materials"] = j + 1
    return rec


def put(s, a, b, text):
    s = s.ljust(b)
    return s[:a] + text + s[b:]


def edit_model(path, kasoku=None, sfrate=None, tolerance=None, edits=None):
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    r = model_records(lines)
    m = lines[r["main"]].ljust(85)
    if kasoku is not None:
        m = put(m, 0, 10, f"{kasoku:10.4f}")
    if sfrate is not None:
        m = put(m, 20, 30, f"{sfrate:10.4f}")
    if tolerance is not None:
        m = put(m, 50, 60, f"{tolerance:10.3E}")
    edits = edits or {}
    if edits.get("icon15"):
        lines[r["icon2"]] = put(lines[r["icon2"]], 20, 25, f"{edits['icon15']:5d}")
    if edits.get("high_order"):
        # a = alpha, b = k of the Drucker-Prager fit, n = 1/2: the same
        # matrices as the associated Drucker-Prager run.
        lines[r["icon1"]] = put(lines[r["icon1"]], 5, 10, f"{2:5d}")
        m = put(m, 70, 80, f"{0.5:10.4f}")
        k = r["materials"]
        while True:
            rec = lines[k]
            phi, c = float(rec[36:46]), float(rec[56:71])
            t = math.tan(math.radians(phi))
            g = math.sqrt(9.0 + 12.0 * t * t)
            a, b = t / g, 3.0 * c / g
            rec = put(rec, 36, 46, f"{a:10.8f}")
            rec = put(rec, 46, 56, f"{a:10.8f}")
            rec = put(rec, 56, 71, f"{b:15.9f}")
            lines[k] = rec
            if rec.startswith("E"):
                break
            k += 1
    if edits.get("law"):
        lines[r["icon2"]] = put(lines[r["icon2"]], 15, 20, f"{2:5d}")
        law = edits["law"]
        if law == "constant":
            rec = lines[r["materials"]]
            law = constant_law(float(rec[36:46]), float(rec[56:71]))
        for kind in range(3):
            a, b, c, res = law[kind]
            flag = "E" if kind == 2 else " "
            lines[r["table"] + kind] = f"{flag}{1:5d}{kind + 1:3d}{a:20.10f}{b:20.10f}{c:20.10f}{res:20.10f}"
    lines[r["main"]] = m.rstrip()
    with open(path, "w", encoding="latin-1") as f:
        f.write("\n".join(lines))


def generate(build, folder, gen_args):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    gen = subprocess.run([os.path.join(build, "gen_model")] + gen_args.split(), cwd=folder, capture_output=True,
                         text=True)
    if gen.returncode != 0:
        raise RuntimeError(f"gen_model {gen_args}: {gen.stderr.strip()}")


def run_folder(build, folder):
    r = subprocess.run([os.path.join(build, "fem2d")], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
    with open(os.path.join(folder, "result.d"), encoding="latin-1") as f:
        text = f.read()
    lines = re.findall(r"\* it\. no\s*\d+\s+\D+?\s+(-?[0-9.]+E[-+][0-9]+)", text)
    steps = []
    power = os.path.join(folder, "POWER.d")
    if os.path.exists(power):
        with open(power) as f:
            steps = [float(x.split()[1]) for x in f.read().split("\n")[1:] if x.strip()]
    return {"status": r.returncode, "iterations": len(lines), "last": float(lines[-1]) if lines else None,
            "steps": steps, "halvings": len(re.findall(r"The iteration (?:swings|diverges)", text))}


def run_model(build, folder, gen_args, edits, weights, tolerance):
    generate(build, folder, gen_args)
    kasoku, sfrate = weights if weights else (None, None)
    edit_model(os.path.join(folder, "2dyouso.dat"), kasoku, sfrate, tolerance, edits)
    return run_folder(build, folder)


def step_reference(build, run_dir, step, tolerance):
    folder = f"{run_dir}-ref{step}"
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(os.path.join(run_dir, "2dyouso.dat"), folder)
    r = subprocess.run([os.path.join(build, "bench_step_reference"), folder, str(step), f"{tolerance:g}"],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True)
    m = re.search(r"fixed point (\S+)", r.stdout)
    return float(m.group(1)) if r.returncode == 0 and m else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--paths", default=",".join(PATHS))
    ap.add_argument("--tolerances", default="3,0.1,0.01,0.001")
    ap.add_argument("--out", default="/tmp/settle_paths")
    ap.add_argument("--markdown", default="")
    ap.add_argument("--summary", action="store_true")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    tolerances = [float(t) for t in a.tolerances.split(",")]
    paths = a.paths.split(",")

    # The references first: one per model of the "own" and "associated"
    # kinds (gen_model's weights), one per weight pair of "own-weights".
    refs, jobs = {}, []
    for p in paths:
        for ci, (name, gen_args, edits, weights, kind) in enumerate(PATHS[p]):
            if kind in ("own", "associated"):
                key = (gen_args, kind == "own" and repr(edits) or "{}")
                if key not in refs:
                    refs[key] = None
                    ref_edits = edits if kind == "own" else {}
                    jobs.append((key, os.path.join(a.out, f"ref-{len(refs)}"), gen_args, ref_edits, None))
            elif kind == "own-weights":
                for w in weights:
                    key = (gen_args, repr(edits), w)
                    if key not in refs:
                        refs[key] = None
                        jobs.append((key, os.path.join(a.out, f"ref-{len(refs)}"), gen_args, edits, w))

    def ref_job(j):
        # A model whose iteration cannot resolve REFERENCE_TOLERANCE (its
        # factor wanders at the noise of the map) gets its reference at a
        # tolerance 10 times looser: then the runs at the tightest tolerance
        # are measured against a reference only 10 times tighter.
        key, folder, gen_args, edits, w = j
        for t in (REFERENCE_TOLERANCE, 10.0 * REFERENCE_TOLERANCE):
            r = run_model(build, folder, gen_args, edits, w, t)
            if r["status"] == 0:
                break
        r["tolerance"] = t
        return key, r

    ref_tol = {}
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        for key, r in ex.map(ref_job, jobs):
            refs[key] = r["last"] if r["status"] == 0 else None
            ref_tol[key] = r["tolerance"]
            print(f"reference {key}: exit {r['status']} at {r['tolerance']:g} %, {r['iterations']} iterations, "
                  f"{r['last']}", file=sys.stderr, flush=True)

    runs = []
    for p in paths:
        for ci, (name, gen_args, edits, weights, kind) in enumerate(PATHS[p]):
            for w in weights:
                for t in tolerances:
                    folder = os.path.join(a.out, f"{p}-{ci}-k{w[0]}-s{w[1]}-t{t}")
                    runs.append((p, name, gen_args, edits, w, t, kind, folder))

    def run_job(job):
        p, name, gen_args, edits, w, t, kind, folder = job
        r = run_model(build, folder, gen_args, edits, w, t)
        fixed = []
        if kind == "steps":
            if r["status"] == 0:
                fixed = [step_reference(build, folder, k + 1, t / 100.0) for k in range(len(r["steps"]))]
            values = r["steps"]
        else:
            key = (gen_args, repr(edits)) if kind == "own" else (gen_args, "{}") if kind == "associated" \
                else (gen_args, repr(edits), w)
            fixed = [refs[key]]
            values = [r["last"]]
            r["loose_reference"] = refs[key] is not None and ref_tol[key] > t / 100.0 * 1.0001
        dist = None
        if r["status"] == 0 and values and all(f is not None for f in fixed) and len(fixed) == len(values):
            dist = max(abs(100.0 * (v - f) / f) / t for v, f in zip(values, fixed))
        r.update(dist=dist, fixed=fixed, values=values)
        return job, r

    results = []
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        for job, r in ex.map(run_job, runs):
            results.append((job, r))
            p, name, _, _, w, t, _, _ = job
            d = "no reference" if r["dist"] is None else f"{r['dist']:.2f}"
            print(f"{p} / {name} / k {w[0]} s {w[1]} / tol {t}: exit {r['status']}, {r['iterations']} iterations, "
                  f"distance {d}", file=sys.stderr, flush=True)

    if a.summary:
        out = ["| path | tolerance (%) | runs | exit not 0 | no reference | reference 10 x tighter | iterations | "
               "largest distance / tolerance |", "|---|---|---|---|---|---|---|---|"]
        for p in paths:
            for t in tolerances:
                sel = [r for (job, r) in results if job[0] == p and job[5] == t]
                bad = sum(1 for r in sel if r["status"] != 0)
                noref = sum(1 for r in sel if r["status"] == 0 and r["dist"] is None)
                loose = sum(1 for r in sel if r.get("loose_reference"))
                its = sum(r["iterations"] for r in sel)
                worst = max((r["dist"] for r in sel if r["dist"] is not None), default=float("nan"))
                out.append(f"| {p} | {t:g} | {len(sel)} | {bad} | {noref} | {loose} | {its} | {worst:.2f} |")
    else:
        out = ["| path | model | Kasoku / factor weight | tolerance (%) | exit | iterations | halvings | "
               "value(s) | fixed point(s) | distance / tolerance |", "|---|---|---|---|---|---|---|---|---|---|"]
        for job, r in results:
            p, name, _, _, w, t, _, _ = job
            d = "" if r["dist"] is None else f"{r['dist']:.2f}" + (" OFF" if r["dist"] > 1.0 else "")
            vals = " ".join(f"{v:.8g}" for v in r["values"] if v is not None)
            fx = " ".join("?" if f is None else f"{f:.8g}" for f in r["fixed"])
            out.append(f"| {p} | {name} | {w[0]:g} / {w[1]:g} | {t:g} | {r['status']} | {r['iterations']} | "
                       f"{r['halvings']} | {vals} | {fx} | {d} |")
    text = "\n".join(out) + "\n"
    if a.markdown:
        with open(a.markdown, "w") as fh:
            fh.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()

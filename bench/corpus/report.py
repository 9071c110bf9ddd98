"""Compares two result sets model by model (`corpus.py compare A B`).

Tolerances (each answer of B against the same answer of A):

- dynamic motion: the node histories, "Coordinates_xy.prof" and "POWER.d"
  at the times both runs list, within 1 % of the largest magnitude of that
  column over the two runs (a column: one quantity of one node, one
  direction of the displacements of all nodes, one column of "POWER.d").
  A column that is nearly zero beside the run's motion is measured against
  that motion instead: a node's acceleration or velocity column against 1 %
  of the largest of that quantity at the listed nodes, and against D / T^2
  or D / T (D the largest displacement of the run, T its last listed time:
  an acceleration that over the run moves nothing by 1 % of D is noise);
  coordinates, printed to 5 decimals, get one unit of their last digit
  besides. Listed times that differ (extra time-step cuts) are an answer
  that moved of their own.
- static: the final factor and every row of "POWER.d" within the sum of the
  two runs' "Non-linear converge" (per cent, relative), plus one unit of the
  last printed digit.
- seepage: the pressure heads of every table within 1e-3 of the largest
  head of the table.
- elastic: the displacements within 1e-6 of the largest of their column.

An answer "moves" when it is further off than its tolerance; its deviation
is given in tolerances (2.5 = two and a half times what is allowed).
"""
import json
import math
import os
import re
import sys

from runner import all_results

MOTION = 0.01            # dynamic: relative to the column's largest magnitude
KIND_FLOOR = 1e-2        # ... and never below this share of the quantity's largest
COORDINATE_UNIT = 1e-5   # "Coordinates_xy.prof" prints 5 decimals
SEEPAGE = 1e-3
ELASTIC = 1e-6
NODE_COLUMNS = ("x-accel", "x-vel", "x-dis", "y-accel", "y-vel", "y-dis")
KINDS = ("dynamic", "static", "seepage", "elastic")


def finite(x):
    return x is not None and isinstance(x, (int, float)) and math.isfinite(x)


def key(t):
    """A listed time as a key: the files print 7 significant digits."""
    return float(f"{t:.6e}")


def moved(diffs, what, where, a, b, dev, tol):
    ratio = dev / tol if tol > 0 else math.inf
    diffs.append({"what": what, "where": where, "a": a, "b": b, "dev": dev, "tol": tol, "ratio": ratio})


def compare_times(diffs, what, ta, tb):
    """Compares two lists of listed times; returns the common ones as keys."""
    ka, kb = [key(t) for t in ta], [key(t) for t in tb]
    if ka != kb:
        first = next((i for i, (x, y) in enumerate(zip(ka, kb)) if x != y), min(len(ka), len(kb)))
        at = ka[first] if first < len(ka) else kb[first] if first < len(kb) else None
        diffs.append({"what": what, "where": f"listed times: {len(ka)} in A, {len(kb)} in B, first "
                      f"difference at entry {first + 1} (t = {at:g})" if at is not None else "",
                      "a": len(ka), "b": len(kb), "dev": math.inf, "tol": 0, "ratio": math.inf,
                      "times": True})
    return set(ka) & set(kb)


def column_check(diffs, what, label, ta, ca, tb, cb, common, scale):
    """One column at the common times, within MOTION of `scale`."""
    ia = {key(t): v for t, v in zip(ta, ca)}
    ib = {key(t): v for t, v in zip(tb, cb)}
    tol = MOTION * scale
    worst = None
    for t in sorted(common):
        a, b = ia.get(t), ib.get(t)
        if not (finite(a) and finite(b)):
            if finite(a) != finite(b):
                worst = (math.inf, t, a, b)
            continue
        dev = abs(a - b)
        if worst is None or dev > worst[0]:
            worst = (dev, t, a, b)
    if worst and worst[0] > tol:
        moved(diffs, what, f"{label} at t = {worst[1]:g}", worst[2], worst[3], worst[0], tol)


def colmax(*columns):
    return max((abs(v) for c in columns for v in c if finite(v)), default=0.0)


def compare_dynamic(ra, rb):
    diffs = []
    a, b = ra["answers"], rb["answers"]
    na, nb = a.get("nodes") or {}, b.get("nodes") or {}
    # the run's motion: its largest displacement and its duration
    histories = list(na.values()) + list(nb.values())
    travel = colmax(*[n["cols"][j] for n in histories for j in (2, 5) if len(n["cols"]) > j])
    duration = max((t for n in histories for t in n["t"][-1:]), default=0.0)
    kinematic = [travel / duration ** 2, travel / duration, 0.0] if duration > 0 else [0.0, 0.0, 0.0]
    for node in sorted(set(na) | set(nb)):
        what = f"file_node {node}.dat"
        if node not in na or node not in nb:
            diffs.append({"what": what, "where": "written by one run only", "a": node in na, "b": node in nb,
                          "dev": math.inf, "tol": 0, "ratio": math.inf})
            continue
        common = compare_times(diffs, what, na[node]["t"], nb[node]["t"])
        for k, label in enumerate(NODE_COLUMNS):
            same_kind = [n["cols"][j] for n in histories for j in (k % 3, k % 3 + 3) if len(n["cols"]) > j]
            scale = max(colmax(na[node]["cols"][k], nb[node]["cols"][k]), KIND_FLOOR * colmax(*same_kind),
                        kinematic[k % 3])
            if scale > 0:
                column_check(diffs, what, label, na[node]["t"], na[node]["cols"][k], nb[node]["t"],
                             nb[node]["cols"][k], common, scale)
    ca, cb = a.get("coords"), b.get("coords")
    if ca and cb:
        what = "Coordinates_xy.prof"
        common = compare_times(diffs, what, ca["t"], cb["t"])
        ia = {key(t): d for t, d in zip(ca["t"], ca["d"])}
        ib = {key(t): d for t, d in zip(cb["t"], cb["d"])}
        for axis, label in ((0, "x-displacement"), (1, "y-displacement")):
            scale = colmax(*[d[axis::2] for d in ca["d"] + cb["d"]])
            tol = MOTION * scale + COORDINATE_UNIT
            worst = None
            for t in sorted(common):
                da, db = ia[t][axis::2], ib[t][axis::2]
                if len(da) != len(db):
                    worst = (math.inf, t, len(da), len(db), 0)
                    break
                for n, (x, y) in enumerate(zip(da, db)):
                    if finite(x) and finite(y) and (worst is None or abs(x - y) > worst[0]):
                        worst = (abs(x - y), t, x, y, n + 1)
            if worst and worst[0] > tol:
                moved(diffs, what, f"{label} of node {worst[4]} at t = {worst[1]:g}", worst[2], worst[3],
                      worst[0], tol)
    elif bool(ca) != bool(cb):
        diffs.append({"what": "Coordinates_xy.prof", "where": "written by one run only", "a": bool(ca),
                      "b": bool(cb), "dev": math.inf, "tol": 0, "ratio": math.inf})
    pa, pb = a.get("power"), b.get("power")
    if pa and pb and pa["rows"] and pb["rows"]:
        what = "POWER.d"
        ta, tb = [r[0] for r in pa["rows"]], [r[0] for r in pb["rows"]]
        common = compare_times(diffs, what, ta, tb)
        width = min(len(pa["rows"][0]), len(pb["rows"][0]))
        for k in range(1, width):
            col_a = [r[k] if len(r) > k else math.nan for r in pa["rows"]]
            col_b = [r[k] if len(r) > k else math.nan for r in pb["rows"]]
            label = pa["head"][k] if k < len(pa["head"]) else f"column {k + 1}"
            scale = colmax(col_a, col_b)
            if scale > 0:
                column_check(diffs, what, label, ta, col_a, tb, col_b, common, scale)
    return diffs


def print_unit(text):
    """One unit of the last printed digit of a number such as "116.45284"."""
    if not text or "." not in text:
        return 0.0
    mantissa = text.split("E")[0].split("e")[0]
    decimals = len(mantissa.split(".")[1])
    exponent = int(text.upper().split("E")[1]) if "E" in text.upper() else 0
    return 10.0 ** (exponent - decimals)


def compare_static(ra, rb):
    diffs = []
    a, b = ra["answers"], rb["answers"]
    rel = (ra["parameters"].get("Non-linear converge", 0.0) + rb["parameters"].get("Non-linear converge", 0.0)) / 100
    fa, fb = a.get("factor"), b.get("factor")
    if finite(fa) and finite(fb):
        tol = rel * abs(fa) + print_unit(a.get("factor_text"))
        if abs(fa - fb) > tol:
            moved(diffs, a.get("heading") or "factor", "final value", fa, fb, abs(fa - fb), tol)
    elif finite(fa) != finite(fb):
        moved(diffs, a.get("heading") or "factor", "printed by one run only", fa, fb, math.inf, 0)
    pa, pb = a.get("power"), b.get("power")
    if pa and pb:
        if len(pa["rows"]) != len(pb["rows"]):
            diffs.append({"what": "POWER.d", "where": f"{len(pa['rows'])} rows in A, {len(pb['rows'])} in B",
                          "a": len(pa["rows"]), "b": len(pb["rows"]), "dev": math.inf, "tol": 0,
                          "ratio": math.inf})
        for ra_, rb_ in zip(pa["rows"], pb["rows"]):
            for k in range(1, min(len(ra_), len(rb_))):
                x, y = ra_[k], rb_[k]
                if finite(x) and finite(y):
                    tol = rel * abs(x) + 1e-6 * abs(x)
                    if abs(x - y) > tol:
                        moved(diffs, "POWER.d", f"step {ra_[0]:g}", x, y, abs(x - y), tol)
    return diffs


def compare_seepage(ra, rb):
    diffs = []
    ta = {t["step"]: t for t in ra["answers"].get("tables", [])}
    tb = {t["step"]: t for t in rb["answers"].get("tables", [])}
    if sorted(ta) != sorted(tb):
        diffs.append({"what": "fort.17", "where": f"tables at steps {sorted(ta)} in A, {sorted(tb)} in B",
                      "a": len(ta), "b": len(tb), "dev": math.inf, "tol": 0, "ratio": math.inf, "times": True})
    for step in sorted(set(ta) & set(tb)):
        ha, hb = ta[step]["h"], tb[step]["h"]
        scale = colmax(ha, hb)
        tol = SEEPAGE * scale
        worst = max(((abs(x - y), n, x, y) for n, (x, y) in enumerate(zip(ha, hb)) if finite(x) and finite(y)),
                    default=None)
        if worst and worst[0] > tol:
            moved(diffs, "fort.17", f"pressure head of node {worst[1] + 1} at step {step}", worst[2], worst[3],
                  worst[0], tol)
    return diffs


def compare_elastic(ra, rb):
    diffs = []
    da, db = ra["answers"].get("displacements"), rb["answers"].get("displacements")
    if not da or not db or len(da) != len(db):
        if da or db:
            diffs.append({"what": "result.d", "where": "displacement tables differ in length",
                          "a": len(da or []), "b": len(db or []), "dev": math.inf, "tol": 0, "ratio": math.inf})
        return diffs
    for axis, label in ((0, "x"), (1, "y")):
        scale = colmax([d[axis] for d in da], [d[axis] for d in db])
        tol = ELASTIC * scale
        worst = max((abs(x[axis] - y[axis]), n, x[axis], y[axis]) for n, (x, y) in enumerate(zip(da, db)))
        if worst[0] > tol:
            moved(diffs, "result.d", f"{label}-displacement of node {worst[1] + 1}", worst[2], worst[3],
                  worst[0], tol)
    return diffs


COMPARE = {"dynamic": compare_dynamic, "static": compare_static, "seepage": compare_seepage,
           "elastic": compare_elastic}


def stop_message(r):
    """The run's own last word: the last line of standard error, else of
    standard output."""
    lines = r.get("stderr") or r.get("stdout") or []
    return lines[-1] if lines else ""


def message_kind(text):
    """A stop message without its numbers (step, iteration, values): what
    stopped the run, not where."""
    return re.sub(r"[-+0-9.eE]*[0-9][-+0-9.eE]*", "#", text)[:60]


def shorten(text, n=170):
    text = " ".join(text.split())
    return text if len(text) <= n else text[:n - 3] + "..."


def iterations(r):
    a = r["answers"]
    return a.get("inner_iterations") if r["kind"] == "dynamic" else (
        a.get("iterations") if r["kind"] == "static" else sum(a.get("iterations") or []) or None)


def compare_model(name, ra, rb):
    e = {"name": name, "kind": ra["kind"], "regime": ra["regime"], "a": ra["status"], "b": rb["status"],
         "a_message": stop_message(ra), "b_message": stop_message(rb), "a_wall": ra["wall"],
         "b_wall": rb["wall"], "a_cpu": ra["cpu"], "b_cpu": rb["cpu"], "a_iterations": iterations(ra),
         "b_iterations": iterations(rb), "diffs": []}
    if ra["kind"] == "dynamic":
        e["a_steps"], e["b_steps"] = ra["answers"].get("steps"), rb["answers"].get("steps")
    if e["a"] == "ok" and e["b"] == "ok":
        e["diffs"] = sorted(COMPARE[ra["kind"]](ra, rb), key=lambda d: -d["ratio"])
    e["moved"] = bool(e["diffs"])
    e["worst"] = e["diffs"][0]["ratio"] if e["diffs"] else 0.0
    return e


def geomean(values):
    values = [v for v in values if v and v > 0 and math.isfinite(v)]
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else None


def summarise(models):
    out = {}
    for kind in KINDS + ("all",):
        ms = [m for m in models if kind in ("all", m["kind"])]
        both = [m for m in ms if m["a"] == "ok" and m["b"] == "ok"]
        out[kind] = {
            "models": len(ms),
            "ok_a": sum(m["a"] == "ok" for m in ms),
            "ok_b": sum(m["b"] == "ok" for m in ms),
            "ok_both": len(both),
            "regressed": sum(m["a"] == "ok" and m["b"] != "ok" for m in ms),
            "fixed": sum(m["a"] != "ok" and m["b"] == "ok" for m in ms),
            "other_status_changes": sum(m["a"] != "ok" and m["b"] != "ok" and m["a"] != m["b"] for m in ms),
            "moved": sum(m["moved"] for m in both),
            "kept": sum(not m["moved"] for m in both),
            "cpu_ratio": geomean([m["b_cpu"] / m["a_cpu"] for m in both if m["a_cpu"]]),
            "wall_ratio": geomean([m["b_wall"] / m["a_wall"] for m in both if m["a_wall"]]),
            "iteration_ratio": geomean([m["b_iterations"] / m["a_iterations"] for m in both
                                        if m["a_iterations"] and m["b_iterations"]]),
            "cpu_a": round(sum(m["a_cpu"] or 0 for m in ms), 1),
            "cpu_b": round(sum(m["b_cpu"] or 0 for m in ms), 1),
        }
    return out


def regimes(models):
    out = {}
    for m in models:
        s = out.setdefault(m["regime"], {"models": 0, "ok_a": 0, "ok_b": 0, "regressed": 0, "fixed": 0,
                                         "moved": 0, "kept": 0})
        s["models"] += 1
        s["ok_a"] += m["a"] == "ok"
        s["ok_b"] += m["b"] == "ok"
        s["regressed"] += m["a"] == "ok" and m["b"] != "ok"
        s["fixed"] += m["a"] != "ok" and m["b"] == "ok"
        both = m["a"] == "ok" and m["b"] == "ok"
        s["moved"] += both and m["moved"]
        s["kept"] += both and not m["moved"]
    return out


def load_meta(folder):
    try:
        with open(os.path.join(folder, "run.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def fmt_ratio(x):
    return f"{x:.3f}" if x else "-"


def fmt_value(v):
    return f"{v:.6g}" if isinstance(v, float) else str(v)


def side_status(m, side):
    """"exit 1 (0.1 s, 3 steps)": a run's status, time and (dynamic) the
    number of the last step it settled."""
    steps = m.get(side + "_steps")
    where = f", {steps} steps" if steps is not None else ""
    return f"{m[side]} ({m[side + '_wall'] or 0:.1f} s{where})"


def text_report(a_dir, b_dir, meta_a, meta_b, models, missing, summary, by_regime, show_all):
    out = []
    w = out.append
    w(f"A: {a_dir}  ({meta_a.get('binary', '?')}, {meta_a.get('started', '?')})")
    w(f"B: {b_dir}  ({meta_b.get('binary', '?')}, {meta_b.get('started', '?')})")
    w("")
    w("SUMMARY")
    w(f"  {'kind':8s} {'models':>6s} {'ok A':>6s} {'ok B':>6s} {'both':>6s} {'ok->not':>8s} {'not->ok':>8s}"
      f" {'moved':>6s} {'kept':>6s} {'CPU B/A':>8s} {'wall B/A':>8s} {'its B/A':>8s}")
    for kind in KINDS + ("all",):
        s = summary[kind]
        if not s["models"]:
            continue
        w(f"  {kind:8s} {s['models']:6d} {s['ok_a']:6d} {s['ok_b']:6d} {s['ok_both']:6d} {s['regressed']:8d}"
          f" {s['fixed']:8d} {s['moved']:6d} {s['kept']:6d} {fmt_ratio(s['cpu_ratio']):>8s}"
          f" {fmt_ratio(s['wall_ratio']):>8s} {fmt_ratio(s['iteration_ratio']):>8s}")
    d = summary["dynamic"]
    w(f"  dynamic models that keep their motion (ok in both, within tolerance): {d['kept']} of {d['ok_both']}"
      f" ok in both ({d['ok_a']} ok in A)")
    w("  (ok->not: ran in A, stops in B; moved/kept: of the models ok in both; ratios: geometric means over"
      " the models ok in both)")
    w("")

    changed = [m for m in models if m["a"] != m["b"]]
    w(f"1. EXIT STATUS CHANGED: {len(changed)} models"
      f" ({summary['all']['regressed']} ran in A and stop in B, {summary['all']['fixed']} the other way)")
    for regime in sorted({m["regime"] for m in changed}):
        ms = [m for m in changed if m["regime"] == regime]
        r = by_regime[regime]
        w(f"  {regime}: {len(ms)} of {r['models']} (ok in A {r['ok_a']}, ok in B {r['ok_b']})")
        for m in sorted(ms, key=lambda m: (m["a"] != "ok", m["name"])):
            w(f"    {m['name']}   {side_status(m, 'a')} -> {side_status(m, 'b')}")
            for side in ("a", "b"):
                if m[side] != "ok":
                    w(f"        {side.upper()}: {shorten(m[side + '_message'])}")
    w("")

    other = [m for m in models if m["a"] != "ok" and m["a"] == m["b"]
             and message_kind(m["a_message"]) != message_kind(m["b_message"])]
    if other:
        w(f"   Stopping in both with another message: {len(other)} models")
        for m in other:
            w(f"    {m['name']}   {side_status(m, 'a')} -> {side_status(m, 'b')}")
            w(f"        A: {shorten(m['a_message'])}")
            w(f"        B: {shorten(m['b_message'])}")
        w("")

    moved_models = sorted([m for m in models if m["moved"]], key=lambda m: -m["worst"])
    w(f"2. ANSWERS BEYOND TOLERANCE: {len(moved_models)} of {summary['all']['ok_both']} models ok in both")
    for m in moved_models:
        worst = "listed times differ" if m["worst"] == math.inf else f"worst {m['worst']:.3g} tolerances"
        w(f"  {m['name']}: {worst}, {len(m['diffs'])} answer(s)")
        for dd in (m["diffs"] if show_all else m["diffs"][:3]):
            if dd.get("times") or dd["tol"] == 0:
                w(f"      {dd['what']}: {dd['where']}")
            else:
                w(f"      {dd['what']} {dd['where']}: A {fmt_value(dd['a'])}, B {fmt_value(dd['b'])}"
                  f" (off by {dd['dev']:.3g}, tolerance {dd['tol']:.3g})")
    w("")

    w("3. PER REGIME")
    w(f"  {'regime':34s} {'models':>6s} {'ok A':>5s} {'ok B':>5s} {'ok->not':>7s} {'not->ok':>7s}"
      f" {'moved':>5s} {'kept':>5s}")
    for regime, r in sorted(by_regime.items()):
        w(f"  {regime:34s} {r['models']:6d} {r['ok_a']:5d} {r['ok_b']:5d} {r['regressed']:7d} {r['fixed']:7d}"
          f" {r['moved']:5d} {r['kept']:5d}")
    w("")

    both = [m for m in models if m["a"] == "ok" and m["b"] == "ok" and m["a_cpu"] and m["b_cpu"]]
    w("4. RUN TIME (CPU seconds of each run; ratio B/A; for a figure use `corpus.py time`, see README)")
    for kind in KINDS:
        s = summary[kind]
        if s["models"]:
            w(f"  {kind:8s} geometric mean over {s['ok_both']} models ok in both: CPU {fmt_ratio(s['cpu_ratio'])},"
              f" wall {fmt_ratio(s['wall_ratio'])}; total CPU A {s['cpu_a']} s, B {s['cpu_b']} s")
    for kind in KINDS:
        ranked = sorted((m for m in both if m["kind"] == kind and max(m["a_cpu"], m["b_cpu"]) >= 0.2),
                        key=lambda m: -abs(math.log(m["b_cpu"] / m["a_cpu"])))
        if ranked:
            w(f"  {kind}: changed most (at least 0.2 s in one run)")
            for m in ranked[:6]:
                w(f"    {m['b_cpu'] / m['a_cpu']:7.2f}  {m['a_cpu']:7.2f} s -> {m['b_cpu']:7.2f} s  {m['name']}")
    if missing:
        w("")
        w(f"NOT IN BOTH SETS (left out above): {len(missing)} models, e.g. {', '.join(missing[:3])}")
    return "\n".join(out) + "\n"


def main(a_dir, b_dir, only, as_json, show_all):
    ra = {r["name"]: r for r in all_results(a_dir)}
    rb = {r["name"]: r for r in all_results(b_dir)}
    if not ra or not rb:
        print(f"corpus: no results under {a_dir if not ra else b_dir}/results", file=sys.stderr)
        return 2
    names = sorted(n for n in set(ra) & set(rb) if not only or only.search(n))
    missing = sorted(n for n in set(ra) ^ set(rb) if not only or only.search(n))
    models = [compare_model(n, ra[n], rb[n]) for n in names]
    summary, by_regime = summarise(models), regimes(models)
    meta_a, meta_b = load_meta(a_dir), load_meta(b_dir)
    if as_json:
        def clean(x):  # JSON has no infinity
            if isinstance(x, float) and not math.isfinite(x):
                return None
            if isinstance(x, dict):
                return {k: clean(v) for k, v in x.items()}
            if isinstance(x, list):
                return [clean(v) for v in x]
            return x
        json.dump(clean({"a": {"dir": a_dir, **meta_a}, "b": {"dir": b_dir, **meta_b}, "summary": summary,
                         "regimes": by_regime, "models": models, "not_in_both": missing}), sys.stdout, indent=1)
        sys.stdout.write("\n")
    else:
        sys.stdout.write(text_report(a_dir, b_dir, meta_a, meta_b, models, missing, summary, by_regime, show_all))
    changed = summary["all"]["regressed"] + summary["all"]["moved"]
    return 1 if changed else 0

"""Run time of two builds on the corpus, measured in alternating pairs
(`corpus.py time`).

Two result sets made minutes apart on a shared machine differ in load: the
same binary run twice gave CPU-time ratios of 0.9 to 1.1 (geometric means
over whole kinds). Here every model runs A, B, B, A, A, B ... in one worker,
so that both builds meet the same load; a model's ratio is the median of
its pairs' CPU-time ratios, a kind's the geometric mean over the models
that ran (exit 0) in every run of both builds.
"""
import concurrent.futures
import json
import math
import os
import shutil
import statistics
import sys
import tempfile

from report import KINDS, geomean
from runner import Runs, execute, read_manifest

NOTABLE = 0.2  # seconds: shorter runs are mostly process start and noise


def time_model(entry, binaries, models, scratch, pairs, timeout, threads, runs):
    source = os.path.join(models, entry["name"])
    folder = os.path.join(scratch, entry["name"])
    seen = {"a": [], "b": []}
    for i in range(pairs):
        for side in ("ab" if i % 2 == 0 else "ba"):
            state, wall, cpu = execute(binaries[side], source, folder, timeout, threads, runs)
            seen[side].append((state, wall, cpu))
    shutil.rmtree(folder, ignore_errors=True)
    ok = all(s == "ok" for side in seen.values() for s, _, _ in side)
    out = {"name": entry["name"], "kind": entry["kind"], "regime": entry["regime"], "ok": ok,
           "status_a": seen["a"][0][0], "status_b": seen["b"][0][0],
           "cpu_a": [c for _, _, c in seen["a"]], "cpu_b": [c for _, _, c in seen["b"]],
           "wall_a": [w for _, w, _ in seen["a"]], "wall_b": [w for _, w, _ in seen["b"]]}
    if ok:
        out["ratio"] = statistics.median(b / a for a, b in zip(out["cpu_a"], out["cpu_b"]) if a > 0)
        out["wall_ratio"] = statistics.median(b / a for a, b in zip(out["wall_a"], out["wall_b"]) if a > 0)
    return out


def time_all(bin_a, bin_b, models, jobs, only, pairs, timeout, threads, json_path):
    binaries = {"a": os.path.abspath(bin_a), "b": os.path.abspath(bin_b)}
    entries = read_manifest(models)
    if entries is None:
        return 2
    entries = [e for e in entries if not only or only.search(e["name"])]
    jobs = jobs or max(1, (os.cpu_count() or 2) // 2)
    scratch = tempfile.mkdtemp(prefix="corpus-time-")
    runs = Runs()
    print(f"corpus: timing {len(entries)} models, {pairs} pairs each, {jobs} at once", file=sys.stderr)
    results = []
    ex = concurrent.futures.ThreadPoolExecutor(jobs)
    try:
        futures = [ex.submit(time_model, e, binaries, models, scratch, pairs, timeout, threads, runs)
                   for e in sorted(entries, key=lambda e: -e["nodes"] * e["steps"])]
        for k, fut in enumerate(concurrent.futures.as_completed(futures), 1):
            r = fut.result()
            results.append(r)
            ratio = f"{r['ratio']:.3f}" if r["ok"] else f"{r['status_a']} / {r['status_b']}"
            print(f"[{k}/{len(entries)}] {ratio:>12s}  {r['name']}", file=sys.stderr, flush=True)
    except KeyboardInterrupt:
        runs.kill_all()
        ex.shutdown(wait=False, cancel_futures=True)
        return 130
    finally:
        ex.shutdown(wait=False)
        shutil.rmtree(scratch, ignore_errors=True)
    results.sort(key=lambda r: r["name"])
    summary = {}
    for kind in KINDS + ("all",):
        rs = [r for r in results if r["ok"] and kind in ("all", r["kind"])]
        long = [r for r in rs if max(min(r["cpu_a"]), min(r["cpu_b"])) >= NOTABLE]
        summary[kind] = {
            "models": len(rs),
            "cpu_ratio": geomean([r["ratio"] for r in rs]),
            "cpu_ratio_notable": geomean([r["ratio"] for r in long]),
            "notable": len(long),
            "total_ratio": (sum(statistics.median(r["cpu_b"]) for r in rs)
                            / max(1e-9, sum(statistics.median(r["cpu_a"]) for r in rs))) if rs else None,
        }
    if json_path:
        with open(json_path, "w") as f:
            json.dump({"a": binaries["a"], "b": binaries["b"], "pairs": pairs, "summary": summary,
                       "models": results}, f, indent=1)
    w = sys.stdout.write
    w(f"A: {binaries['a']}\nB: {binaries['b']}\n{pairs} alternating pairs per model; ratios B/A of CPU time\n\n")
    w(f"  {'kind':8s} {'models':>6s} {'geomean':>8s} {'>=0.2 s':>8s} {'geomean':>8s} {'total':>8s}\n")
    for kind in KINDS + ("all",):
        s = summary[kind]
        if s["models"]:
            f = lambda x: f"{x:.3f}" if x else "-"  # noqa: E731
            w(f"  {kind:8s} {s['models']:6d} {f(s['cpu_ratio']):>8s} {s['notable']:8d}"
              f" {f(s['cpu_ratio_notable']):>8s} {f(s['total_ratio']):>8s}\n")
    for kind in KINDS:
        ranked = sorted((r for r in results if r["ok"] and r["kind"] == kind
                         and max(min(r["cpu_a"]), min(r["cpu_b"])) >= NOTABLE),
                        key=lambda r: -abs(math.log(r["ratio"])))
        if ranked:
            w(f"\n  {kind}: changed most (runs of at least {NOTABLE:g} s)\n")
            for r in ranked[:8]:
                w(f"    {r['ratio']:7.2f}  {statistics.median(r['cpu_a']):7.2f} s -> "
                  f"{statistics.median(r['cpu_b']):7.2f} s  {r['name']}\n")
    skipped = [r for r in results if not r["ok"]]
    if skipped:
        w(f"\n  left out (not exit 0 in every run of both): {len(skipped)} models\n")
    return 0

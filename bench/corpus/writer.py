"""Writes the model folders of the corpus (`corpus.py make`)."""
import concurrent.futures
import json
import math
import os
import shlex
import shutil
import subprocess
import sys

import members
from block import Block, table_text
from modelfile import ModelFile

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# files of a copied folder that are not model input
NOT_INPUT = {"README.md", "tolerance", "expected"}


def earthquake(shape, steps, dt):
    """The table of a coefficient at the times 0, dt, 2 dt ...: ("const", a),
    ("sine", a, frequency), ("cosine", a, frequency), ("pulse", a, duration)
    or ("zero",)."""
    kind, args = shape[0], shape[1:]
    times = [k * dt for k in range(steps)]
    if kind == "const":
        return [args[0]] * steps
    if kind == "sine":
        return [args[0] * math.sin(2.0 * math.pi * args[1] * t) for t in times]
    if kind == "cosine":
        return [args[0] * math.cos(2.0 * math.pi * args[1] * t) for t in times]
    if kind == "pulse":
        return [args[0] if t < args[1] - 1e-9 else 0.0 for t in times]
    return [0.0] * steps


def steps_that_run(model):
    """The time steps a stepping analysis plans: up to "End time"."""
    dt, end = model.deformation_value("Time change"), model.deformation_value("End time")
    return int(math.floor(end / dt + 1e-9)) + 1 if dt > 0 else 1


def apply_edit(model, edit):
    what, args = edit[0], edit[1:]
    if what == "main":
        model.set_main(*args)
    elif what == "deformation":
        model.set_deformation(*args)
    elif what == "word":
        model.set_word(*args)
    elif what == "strength_down":
        model.set_strength_down(*args)
    elif what == "material":
        model.set_material(*args)
    elif what == "solver":
        model.set_solver(*args)
    elif what == "steps":  # (steps, listed) with "End time" half a step short
        model.set_steps(*args)
    elif what == "listed":  # list every k-th step of the steps the model has
        k = args[0]
        n = model.count("nstep")
        listed = sorted(set(list(range(k, n + 1, k)) + [n]))
        old_end = model.deformation_value("End time")
        model.set_steps(n, listed, end_time=old_end)
    elif what == "output_nodes":
        model.set_output_nodes(args[0])
    else:
        raise ValueError(f"unknown edit {edit}")


def surface_nodes(model, fractions=(0.0, 0.25, 0.5, 0.75, 1.0)):
    """The highest node at (or nearest to) each fraction of the width."""
    xy = model.node_coordinates()
    xs = [x for x, _ in xy.values()]
    x0, x1 = min(xs), max(xs)
    picked = []
    for f in fractions:
        target = x0 + f * (x1 - x0)
        best = min(xy, key=lambda n: (round(abs(xy[n][0] - target), 6), -xy[n][1]))
        if best not in picked:
            picked.append(best)
    return picked


def write_member(member, folder, gen):
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    kind, arg = member.source
    if kind == "gen":
        r = subprocess.run([gen] + shlex.split(arg), cwd=folder, capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError(f"gen_model {arg}: {r.stderr.strip().splitlines()[0]}")
    elif kind == "block":
        block = Block(**arg)
        for name, body in block.files().items():
            with open(os.path.join(folder, name), "w", encoding="latin-1") as f:
                f.write(body)
    elif kind == "copy":
        source = os.path.join(REPOSITORY, arg)
        for name in sorted(os.listdir(source)):
            if name not in NOT_INPUT:
                shutil.copy(os.path.join(source, name), folder)
    path = os.path.join(folder, "2dyouso.dat")
    model = ModelFile.read(path)
    for edit in member.edits:
        apply_edit(model, edit)
    if member.quake:
        model.set_word(12, 1)
        steps = steps_that_run(model)
        if model.count("nstep") < steps + 1:
            model.set_count("nstep", steps + 1)
        records = model.count("nstep")
        dt = model.deformation_value("Time change")
        for name in ("kh", "kv"):
            values = earthquake(member.quake.get(name, ("zero",)), records, dt)
            with open(os.path.join(folder, name + ".dat"), "w") as f:
                f.write(table_text(values))
    if member.nodes == "surface":
        model.set_output_nodes(surface_nodes(model))
    elif member.nodes:
        model.set_output_nodes(member.nodes)
    model.write(path)
    return {"name": member.name, "kind": member.kind, "regime": member.regime,
            "analysis": model.word(1), "nodes": model.count("npm"),
            "steps": steps_that_run(model) if model.word(1) in (2, -3, -4, 5, -5) else 1,
            "recipe": member.recipe()}


def remove_stale(directory, names):
    """Removes model folders (folders holding a model file) that are no
    longer in the corpus."""
    for folder, subfolders, files in os.walk(directory, topdown=False):
        name = os.path.relpath(folder, directory)
        if "2dyouso.dat" in files and name not in names:
            shutil.rmtree(folder)
        elif folder != directory and not os.listdir(folder):
            os.rmdir(folder)


def make_all(directory, gen, only, jobs):
    gen = os.path.abspath(gen or os.path.join(REPOSITORY, "build", "gen_model"))
    if not os.access(gen, os.X_OK):
        print(f"corpus: no gen_model at {gen} (build it: bash scripts/setup.sh --target gen_model build)",
              file=sys.stderr)
        return 2
    chosen = [m for m in members.corpus() if not only or only.search(m.name)]
    os.makedirs(directory, exist_ok=True)
    jobs = jobs or max(1, (os.cpu_count() or 2) // 2)
    def write(member):
        try:
            return write_member(member, os.path.join(directory, member.name), gen)
        except (RuntimeError, ValueError, KeyError, IndexError, OSError) as e:
            print(f"corpus: {member.name}: {e}", file=sys.stderr)
            return None

    with concurrent.futures.ThreadPoolExecutor(jobs) as ex:
        written = list(ex.map(write, chosen))
    index = [e for e in written if e]
    if not only:
        remove_stale(directory, {m.name for m in chosen})
    manifest = os.path.join(directory, "corpus.json")
    known = {}
    if only and os.path.exists(manifest):  # a partial make keeps the other entries
        with open(manifest) as f:
            known = {e["name"]: e for e in json.load(f)["models"]}
    for e in index:
        known[e["name"]] = e
    order = {m.name: k for k, m in enumerate(members.corpus())}
    entries = sorted(known.values(), key=lambda e: order.get(e["name"], len(order)))
    with open(manifest, "w") as f:
        json.dump({"gen_model": gen, "models": entries}, f, indent=1)
    counts = {}
    for e in index:
        counts[e["kind"]] = counts.get(e["kind"], 0) + 1
    print(f"wrote {len(index)} models under {directory}: "
          + ", ".join(f"{n} {k}" for k, n in sorted(counts.items())))
    return 0 if len(index) == len(chosen) else 1

"""The models of the corpus.

A model is named kind-prefix/regime/variant ("dyn/block-above/pulse-r2-n1e-05"):
the regime groups the models of the report, the variant says what sets the
model apart. Each is made from one source, then edited at its columns:

    ("gen", "ARGS")      build/gen_model ARGS
    ("block", {...})     the sliding block of block.py with these arguments
    ("copy", "FOLDER")   a folder of the repository (examples/*, tests/golden/*)

Edits (applied in order, see writer.apply_edit): ("main", label, value) and
("deformation", label, value) set a field of "MAIN PARAMETER" or
"Deformation information"; ("word", k, value) an analysis-condition word;
("material", m, field, value); ("strength_down", m, kind, a, b, c, residual);
("listed", k) lists every k-th step. `quake` switches the earthquake on and
writes "kh.dat" and "kv.dat" (writer.earthquake); `nodes` lists history
nodes ("surface": the highest nodes at 0, 1/4 ... 1 of the width).

The list is fixed: the same models, in the same order, every time.
"""
import math

from block import Block


class Member:
    def __init__(self, name, kind, source, edits=(), quake=None, nodes=None):
        self.name, self.kind, self.source = name, kind, source
        self.edits, self.quake, self.nodes = list(edits), quake, nodes

    @property
    def regime(self):
        return self.name.rsplit("/", 1)[0]

    def recipe(self):
        """What the model is made of, for the reader of the manifest."""
        return {"source": list(self.source), "edits": [list(e) for e in self.edits],
                "quake": self.quake, "nodes": self.nodes}


def g(x):
    """A short text of a number for a model name."""
    return f"{x:g}"


# ---------------------------------------------------------------- dynamic ---

# seams of the sliding block: (tag, Block arguments)
SEAMS = {
    "clay": {},                                            # examples/newmark: c 2, ky 1.0
    "phi20": {"c": 1.0, "phi": 20.0},                      # ky 4.07
    "phi30": {"c": 0.5, "phi": 30.0},                      # ky 5.91
    "big": {"width": 4.0, "height": 2.0, "nx": 8, "ny": 4, "c": 6.0, "gamma": 18.0},  # ky 1.63
}
BLOCK_DEFAULTS = Block().__dict__


def block(regime, seam, table, ratio, kv=None, **controls):
    """A sliding block under `table` ("const"; "sine" or "cosine" at 2 Hz,
    the one starting from rest, the other at its peak; a 0.5 s "pulse") of
    `ratio` times its yield acceleration, over 1 s."""
    args = dict(SEAMS[seam])
    args.update(controls)
    dt = args.get("dt", 0.01)
    args.setdefault("steps", int(round(1.0 / dt)))
    args.setdefault("every", max(1, args["steps"] // 10))
    b = Block(**args)
    a = ratio * b.yield_acceleration()
    kh = {"const": ("const", a), "sine": ("sine", a, 2.0), "cosine": ("cosine", a, 2.0),
          "pulse": ("pulse", a, 0.5)}[table]
    quake = {"kh": kh}
    tag = [table, f"r{g(ratio)}", seam]
    if kv:
        quake["kv"] = kv
        tag.append(f"kv-{kv[0]}{g(kv[1])}")
    short = {"normsr": "n", "kasoku": "k", "theta": "th", "dt": "dt", "rate": "w",
             "tolerance": "tol", "allow": "allow", "analysis": "a", "water": "water"}
    for key in sorted(controls):
        if key in short and controls[key] != BLOCK_DEFAULTS.get(key):
            tag.append(f"{short[key]}{g(controls[key])}")
    return Member(f"dyn/{regime}/" + "-".join(tag), "dynamic", ("block", args), quake=quake)


def blocks():
    out = []
    # sticking: below the yield acceleration
    for ratio in (0.5, 0.8, 0.9, 0.98):
        for table in ("const", "sine", "pulse"):
            out.append(block("block-below", "clay", table, ratio))
    out += [block("block-below", "phi20", "const", 0.5), block("block-below", "phi20", "const", 0.9),
            block("block-below", "phi30", "const", 0.98), block("block-below", "big", "pulse", 0.9),
            block("block-below", "clay", "const", 0.8, normsr=1e-5),
            block("block-below", "clay", "sine", 0.9, normsr=1e-4, theta=1.4)]
    # near the yield acceleration
    for seam in ("clay", "phi20", "phi30"):
        for ratio in (1.02, 1.1):
            for table in ("const", "sine", "pulse"):
                out.append(block("block-near", seam, table, ratio))
    for ratio in (1.02, 1.1):
        for table in ("const", "pulse"):
            out.append(block("block-near", "clay", table, ratio, normsr=1e-5))
    for normsr in (1e-4, 1e-5):
        for table in ("const", "sine", "pulse"):
            out.append(block("block-near", "clay", table, 0.98, normsr=normsr))
    out += [block("block-near", "clay", "pulse", 0.98, theta=1.4),
            block("block-near", "clay", "const", 0.98, allow=0.01),
            block("block-near", "clay", "const", 0.98, allow=0.001),
            block("block-near", "clay", "const", 0.98, analysis=5, normsr=1e-4),
            block("block-near", "big", "const", 0.98, normsr=1e-4)]
    # above the yield acceleration, with the controls of examples/newmark
    # and with those gen_model writes for a dynamic model (Kasoku 0.1,
    # Wilson's theta 1.4)
    for controls in ({}, {"kasoku": 0.1, "theta": 1.4}):
        for normsr in (1e-3, 1e-4, 1e-5):
            for ratio in (1.5, 2, 3, 4):
                for table in ("const", "sine", "cosine", "pulse"):
                    out.append(block("block-above", "clay", table, ratio, normsr=normsr, **controls))
    for normsr in (1e-3, 1e-5):
        for ratio in (1.5, 3):
            for table in ("const", "sine", "pulse"):
                out.append(block("block-above", "phi20", table, ratio, normsr=normsr))
        for ratio in (2, 4):
            for table in ("const", "sine", "pulse"):
                out.append(block("block-above", "big", table, ratio, normsr=normsr))
        out += [block("block-above", "clay", "const", 2, kv=("const", 2.0), normsr=normsr),
                block("block-above", "clay", "pulse", 2, kv=("sine", 3.0, 3.0), normsr=normsr)]
        for table in ("const", "pulse"):
            out.append(block("block-above", "clay", table, 2, analysis=5, normsr=normsr))
    for normsr in (1e-3, 1e-4, 1e-5):
        for table in ("const", "pulse"):
            out.append(block("block-above", "phi30", table, 2, normsr=normsr))
    for kasoku in (0.2, 0.1):
        for table in ("const", "pulse"):
            out.append(block("block-above", "clay", table, 2, kasoku=kasoku, normsr=1e-4))
    # the controls of the iteration and the time stepping, on a sliding block
    for c in ({"dt": 0.005}, {"dt": 0.02}, {"dt": 0.05}, {"theta": 1.4}, {"theta": 1.4, "dt": 0.05},
              {"kasoku": 0.05}, {"kasoku": 0.1}, {"kasoku": 0.2}, {"kasoku": 1.0},
              {"rate": 0.05}, {"rate": 1.0}, {"tolerance": 0.1}, {"tolerance": 0.001},
              {"allow": 0.002}, {"allow": 0.01}, {"tolerance": 0.001, "normsr": 1e-5},
              {"kasoku": 0.2, "theta": 1.4, "normsr": 1e-5}):
        out.append(block("block-controls", "clay", "pulse", 2, **c))
    # a rigid block above its yield acceleration with Wilson's theta: the
    # motion of a constant excess acceleration
    out.append(block("block-controls", "clay", "const", 1.5, dt=0.05, theta=1.4))
    return out


SLOPE_PHI = ("--nx 30 --ny 10 --width 30 --height 10 --layers 30000,0.3,18,25,10 --gravity "
             "--slope 5,35,10 --slope-rows 5")
SLOPE_CLAY = ("--nx 30 --ny 10 --width 30 --height 10 --layers 30000,0.3,18,0,30 --gravity "
              "--slope 5,35,10 --slope-rows 5")
LEVEL_PHI = "--nx 20 --ny 6 --width 20 --height 6 --layers 30000,0.3,18,30,5 --gravity"
LEVEL_CLAY = "--nx 20 --ny 6 --width 20 --height 6 --layers 30000,0.3,18,0,20 --gravity"
QUAKE_RUN = "--steps 25 --dt 0.02 --output-every 5"


def quake_ground(regime, ground, shape, analysis=-5, normsr=1e-3, kasoku=None, run=QUAKE_RUN, tag=""):
    args = f"{ground} --analysis {analysis} {run} --normsr {normsr:g}"
    if kasoku is not None:
        args += f" --kasoku {kasoku:g}"
    if shape[0] in ("sine", "cosine"):  # 1 Hz
        kh, name = (shape[0], shape[1], 1.0), f"{shape[0]}-a{g(shape[1])}"
    else:  # a 0.2 s pulse
        kh, name = ("pulse", shape[1], 0.2), f"pulse-a{g(shape[1])}"
    name += f"-n{g(normsr)}" + (f"-k{g(kasoku)}" if kasoku is not None else "")
    name += f"-a{analysis}" if analysis != -5 else ""
    return Member(f"dyn/{regime}/{name}{tag}", "dynamic", ("gen", args), quake={"kh": kh}, nodes="surface")


def quake_grounds():
    out = []
    for normsr in (1e-3, 1e-5):
        for a in (2, 4, 6, 8, 12):
            out.append(quake_ground("quake-slope-phi", SLOPE_PHI, ("sine", a), normsr=normsr))
        for a in (4, 8):
            out.append(quake_ground("quake-slope-phi", SLOPE_PHI, ("pulse", a), normsr=normsr))
        for a in (2, 4, 8, 12):
            out.append(quake_ground("quake-slope-clay", SLOPE_CLAY, ("sine", a), normsr=normsr))
        for a in (4, 8):
            out.append(quake_ground("quake-slope-clay", SLOPE_CLAY, ("pulse", a), normsr=normsr))
        for a in (2, 6, 10):
            out.append(quake_ground("quake-level-phi", LEVEL_PHI, ("sine", a), normsr=normsr))
            out.append(quake_ground("quake-level-clay", LEVEL_CLAY, ("sine", a), normsr=normsr))
    for normsr in (1e-4, 1e-5):
        for kasoku in (0.1, 0.3):
            out.append(quake_ground("quake-slope-clay", SLOPE_CLAY, ("cosine", 8), normsr=normsr, kasoku=kasoku))
    out += [quake_ground("quake-slope-clay", SLOPE_CLAY, ("pulse", 8), normsr=1e-5, kasoku=0.3),
            quake_ground("quake-slope-phi", SLOPE_PHI, ("cosine", 8), normsr=1e-4),
            quake_ground("quake-slope-phi", SLOPE_PHI, ("cosine", 4), normsr=1e-5)]
    for kasoku in (0.3, 0.5):
        for a in (4, 6):
            out.append(quake_ground("quake-slope-phi", SLOPE_PHI, ("sine", a), normsr=1e-4, kasoku=kasoku))
    for a in (4, 8):
        out.append(quake_ground("quake-slope-phi", SLOPE_PHI, ("sine", a), analysis=5))
    for mesh, tag in (("--nx 20 --ny 6 --width 30 --height 10 --layers 30000,0.3,18,25,10 --gravity "
                       "--slope 5,35,10 --slope-rows 3", "-coarse"),
                      ("--nx 40 --ny 14 --width 30 --height 10 --layers 30000,0.3,18,25,10 --gravity "
                       "--slope 5,35,10 --slope-rows 7", "-fine")):
        for normsr in (1e-3, 1e-5):
            out.append(quake_ground("quake-slope-phi", mesh, ("sine", 4), normsr=normsr, tag=tag))
    return out


FOOTING_CLAY = "--nx 20 --ny 10 --width 5 --height 2.5 --layers 30000,0.3,18,0,20 --gravity"
PUSH_CLAY = "--nx 10 --ny 5 --width 5 --height 2.5 --layers 30000,0.3,18,0,20 --gravity"


def loads():
    out = []
    for q in (20, 50):
        out.append(Member(f"dyn/load-held/clay-q{q}", "dynamic",
                          ("gen", f"{FOOTING_CLAY} --surface-load {q} --load-from 0 --load-to 1 --analysis -5 "
                                  "--steps 30 --dt 0.01 --output-every 5 --output-nodes 211,216")))
    out.append(Member("dyn/load-held/phi30-q50", "dynamic",
                      ("gen", "--nx 20 --ny 10 --width 5 --height 2.5 --layers 30000,0.3,18,30,10 --gravity "
                              "--surface-load 50 --load-from 0 --load-to 1 --analysis -5 --steps 30 --dt 0.01 "
                              "--output-every 5 --output-nodes 211,216")))
    out.append(Member("dyn/load-held/clay-q50-a5", "dynamic",
                      ("gen", f"{FOOTING_CLAY} --surface-load 50 --load-from 0 --load-to 1 --analysis 5 "
                              "--steps 30 --dt 0.01 --output-every 5 --output-nodes 211,216")))
    for fdot in (-50, -100):  # a load taken off
        out.append(Member(f"dyn/load-growing/clay-q50-fdot{fdot}", "dynamic",
                          ("gen", f"{FOOTING_CLAY} --surface-load 50 --load-from 0 --load-to 1 --analysis -5 "
                                  "--steps 30 --dt 0.01 --output-every 5 --output-nodes 211,216"),
                          edits=[("deformation", "Force dot", float(fdot))]))
    for fdot in (20, 100):
        out.append(Member(f"dyn/load-growing/clay-q10-fdot{fdot}", "dynamic",
                          ("gen", f"{FOOTING_CLAY} --surface-load 10 --load-from 0 --load-to 1 --analysis -5 "
                                  f"--steps 30 --dt 0.01 --force-dot {fdot} --output-every 5 "
                                  "--output-nodes 211,216")))
    out.append(Member("dyn/load-growing/phi30-q10-fdot200", "dynamic",
                      ("gen", "--nx 20 --ny 10 --width 5 --height 2.5 --layers 30000,0.3,18,30,10 --gravity "
                              "--surface-load 10 --load-from 0 --load-to 1 --analysis 5 --steps 30 --dt 0.01 "
                              "--force-dot 200 --output-every 5 --output-nodes 211,216")))
    # pushes at a prescribed velocity (examples/footing-dynamic, smaller)
    for v, dt, analysis in ((-0.01, 0.4, 5), (-0.01, 0.4, -5), (0.01, 0.4, 5), (-0.1, 0.04, 5),
                            (-0.1, 0.04, -5), (0.1, 0.04, -5)):
        out.append(Member(f"dyn/push/v{g(v)}-dt{g(dt)}-a{analysis}", "dynamic",
                          ("gen", f"{PUSH_CLAY} --prescribed-velocity {v} --vel-from 0 --vel-to 1 "
                                  f"--analysis {analysis} --steps 10 --dt {dt} --output-every 1 "
                                  "--output-nodes 56,59")))
    # ground at rest under its own weight
    for analysis in (-5, 5):
        out.append(Member(f"dyn/rest/level-phi30-a{analysis}", "dynamic",
                          ("gen", f"{LEVEL_PHI} --analysis {analysis} --steps 20 --dt 0.01 --output-every 5"),
                          nodes="surface"))
    out.append(Member("dyn/rest/slope-phi-a-5", "dynamic",
                      ("gen", f"{SLOPE_PHI} --analysis -5 --steps 20 --dt 0.02 --output-every 5"),
                      nodes="surface"))
    return out


WET = "--nx 10 --ny 5 --width 10 --height 5 --layers 20000,0.3,18,20,10 --gravity --water-table 3"


def wet():
    out = []
    for normsr in (1e-3, 1e-5):
        for table, ratio in (("const", 2), ("pulse", 2), ("pulse", 4), ("const", 0.8)):
            out.append(block("wet-block", "clay", table, ratio, water=1.0, normsr=normsr))
    out.append(Member("dyn/wet-ground/still", "dynamic",
                      ("gen", f"{WET} --analysis -5 --steps 10 --output-every 2"), nodes="surface"))
    for a in (2, 4):
        out.append(Member(f"dyn/wet-ground/sine-a{a}", "dynamic",
                          ("gen", f"{WET} --analysis -5 --steps 20 --dt 0.02 --output-every 4"),
                          quake={"kh": ("sine", float(a), 1.0)}, nodes="surface"))
    out.append(Member("dyn/wet-ground/side-heads", "dynamic",
                      ("gen", f"{WET} --side-heads 4,3 --analysis -5 --steps 10 --output-every 2"),
                      nodes="surface"))
    out.append(Member("dyn/wet-ground/rain", "dynamic",
                      ("gen", f"{WET} --rain 1e-5 --analysis -5 --steps 10 --output-every 2"),
                      nodes="surface"))
    out.append(Member("dyn/wet-ground/sine-a2-a5", "dynamic",
                      ("gen", f"{WET} --analysis 5 --steps 20 --dt 0.02 --output-every 4"),
                      quake={"kh": ("sine", 2.0, 1.0)}, nodes="surface"))
    return out


def softening():
    out = []
    for kasoku in (0.5, 0.3, 0.2, 0.1, 0.05):
        for fdot in (0.0, 1.0):
            name = f"dyn/softening/element-k{g(kasoku)}" + (f"-fdot{g(fdot)}" if fdot else "")
            out.append(Member(name, "dynamic", ("copy", "tests/golden/dynamic-softening"),
                              edits=[("main", "Kasoku coefficient", kasoku),
                                     ("deformation", "Force dot", fdot)]))
    # a frictional slope whose strengths soften with the strain: phi 25 -> 20,
    # c 10 -> 5 (a / (1 + b exp(-c e)) + residual)
    soft = [("word", 14, 1), ("strength_down", 1, 1, -10.0, 1.0, 50.0, 30.0),
            ("strength_down", 1, 2, -10.0, 1.0, 50.0, 30.0),
            ("strength_down", 1, 3, -10.0, 1.0, 50.0, 15.0)]
    for a in (4, 8):
        out.append(Member(f"dyn/softening/slope-sine-a{a}", "dynamic",
                          ("gen", f"{SLOPE_PHI} --analysis -5 {QUAKE_RUN}"), edits=soft,
                          quake={"kh": ("sine", float(a), 1.0)}, nodes="surface"))
    out.append(Member("dyn/softening/footing-growing", "dynamic",
                      ("gen", "--nx 20 --ny 10 --width 5 --height 2.5 --layers 30000,0.3,18,25,10 --gravity "
                              "--surface-load 20 --load-from 0 --load-to 1 --analysis -5 --steps 30 --dt 0.01 "
                              "--force-dot 100 --output-every 5 --output-nodes 211,216"), edits=soft))
    return out


def dynamic_named():
    """The examples, the stored whole runs and named cases, as they are or
    with one control changed."""
    out = [Member(f"dyn/examples/{e}", "dynamic", ("copy", f"examples/{e}"))
           for e in ("newmark", "newmark-water", "footing-dynamic")]
    out += [Member(f"dyn/golden/{e}", "dynamic", ("copy", f"tests/golden/{e}"))
            for e in ("dynamic-finite", "dynamic-water", "dynamic-quake", "dynamic-cut", "dynamic-softening")]
    for e in ("newmark", "newmark-water"):
        out.append(Member(f"dyn/named/{e}-n1e-05", "dynamic", ("copy", f"examples/{e}"),
                          edits=[("main", "Norm of strain rate", 1e-5)]))
    # the examples at a lower strain-rate floor with one more control changed
    floor = [("main", "Norm of strain rate", 1e-5)]
    for e, tag, edits in (("newmark", "n0.0001", [("main", "Norm of strain rate", 1e-4)]),
                          ("newmark", "n1e-05-th1.4", floor + [("deformation", "Wilson-shita", 1.4)]),
                          ("newmark", "n1e-05-k0.2", floor + [("main", "Kasoku coefficient", 0.2)]),
                          ("newmark", "n1e-05-a5", floor + [("word", 1, 5)]),
                          ("newmark", "n1e-05-tol0.1", floor + [("main", "Non-linear converge", 0.1)]),
                          ("newmark-water", "n0.0001", [("main", "Norm of strain rate", 1e-4)]),
                          ("newmark-water", "n1e-05-th1.4", floor + [("deformation", "Wilson-shita", 1.4)]),
                          ("footing-dynamic", "n1e-05", floor),
                          ("footing-dynamic", "n0.0001-k0.2", [("main", "Norm of strain rate", 1e-4),
                                                               ("main", "Kasoku coefficient", 0.2)])):
        out.append(Member(f"dyn/examples-floor/{e}-{tag}", "dynamic", ("copy", f"examples/{e}"), edits=edits))
    out.append(Member("dyn/named/footing-dynamic-k0.1", "dynamic", ("copy", "examples/footing-dynamic"),
                      edits=[("main", "Kasoku coefficient", 0.1)]))
    # a footing at rest under a load it carries
    out.append(Member("dyn/named/rest-under-load-q80", "dynamic",
                      ("gen", "--nx 20 --ny 10 --width 5 --height 2.5 --layers 30000,0.3,18,0,20 --gravity "
                              "--surface-load 80 --load-from 0 --load-to 1 --analysis -5 --steps 50 --dt 0.01")))
    # the plain slope under a 2 m/s2 sine: static safety factor 1.30
    out.append(Member("dyn/named/slope-60x20-sine-a2", "dynamic",
                      ("gen", "--nx 60 --ny 20 --width 60 --height 20 --layers 30000,0.3,18,25,10 --gravity "
                              "--slope 10,35,20 --analysis -5 --steps 51 --dt 0.02"),
                      quake={"kh": ("sine", 2.0, 1.0)}))
    return out


# ----------------------------------------------------------------- static ---

# the families of bench/settle_table.py at their two smallest sizes
STATIC_FAMILIES = {
    "bearing": [f"--nx {nx} --ny {ny} --width 10 --height 5 --layers 30000,0.3,0,0,20 "
                f"--surface-load 1 --load-from 0 --load-to 1 --analysis 3" for nx, ny in ((20, 10), (40, 20))],
    "slope": [f"--nx {nx} --ny {ny} --width 60 --height 10 --layers 30000,0.3,18,0,40 "
              f"--gravity --slope 10,45,30 --slope-rows {ny} --analysis 4" for nx, ny in ((30, 5), (60, 10))],
    "friction-slope": [f"--nx {nx} --ny {ny} --gravity --slope 5,45,10 --analysis 4"
                       for nx, ny in ((20, 10), (40, 20))],
    "footing-phi30": [f"--nx {nx} --ny {ny} --width 16 --height 8 --layers 30000,0.3,0,30,20 "
                      f"--surface-load 1 --load-from 0 --load-to 1 --analysis 3" for nx, ny in ((16, 8), (32, 16))],
    "footing-phi35": [f"--nx {nx} --ny {ny} --width 16 --height 8 --layers 30000,0.3,0,35,20 "
                      f"--surface-load 1 --load-from 0 --load-to 1 --analysis 3" for nx, ny in ((16, 8), (32, 16))],
    "footing-weight": [f"--nx {nx} --ny {ny} --width 16 --height 8 --layers 30000,0.3,18,30,20 --gravity "
                       f"--surface-load 1 --load-from 0 --load-to 1 --analysis 3" for nx, ny in ((16, 8), (32, 16))],
}


def weights(kasoku, rate):
    return [("main", "Kasoku coefficient", kasoku), ("main", "Safety factor rate", rate)]


def tolerance(t):
    return [("main", "Non-linear converge", t)]


def statics():
    out = []
    for family, sizes in STATIC_FAMILIES.items():
        for size, args in enumerate(sizes):
            out.append(Member(f"static/families/{family}-{size}", "static", ("gen", args)))
    for family, sizes in STATIC_FAMILIES.items():
        for t in (1e-3, 0.01, 1.0, 3.0):
            out.append(Member(f"static/tolerance/{family}-0-tol{g(t)}", "static", ("gen", sizes[0]),
                              edits=tolerance(t)))
    for family in ("bearing", "friction-slope", "footing-phi30", "footing-weight"):
        for kasoku, rate in ((0.1, 0.01), (0.2, 0.005), (0.5, 0.02), (1.0, 0.05), (0.5, 1.0)):
            for t in (0.1, 0.01):
                if t == 0.01 and (kasoku, rate) not in ((0.1, 0.01), (0.5, 0.02)):
                    continue
                out.append(Member(f"static/weights/{family}-0-w{g(kasoku)}-{g(rate)}-tol{g(t)}", "static",
                                  ("gen", STATIC_FAMILIES[family][0]),
                                  edits=weights(kasoku, rate) + tolerance(t)))
    # non-associated flow: the potential angle below and equal to friction
    # (below it the matrix is indefinite: solver matrix type -2)
    for family, phi in (("footing-weight", 30.0), ("friction-slope", 30.0), ("footing-phi35", 35.0)):
        for phid in (phi, phi - 10.0, 0.0):
            edits = [("word", 15, 1), ("material", 1, "phid", phid)]
            edits += [("solver", 13, -2)] if phid < phi else []
            out.append(Member(f"static/non-associated/{family}-0-psi{g(phid)}", "static",
                              ("gen", STATIC_FAMILIES[family][0]), edits=edits))
    # "High order" yield function a I1 + J2^n = b: n = 0.5 is Drucker-Prager
    # (alpha, k); other n keep the strength of pure shear (b = k^(2n))
    for family, phi, c in (("bearing", 0.0, 20.0), ("footing-phi30", 30.0, 20.0)):
        t = math.tan(math.radians(phi))
        alpha, k = t / math.sqrt(9 + 12 * t * t), 3 * c / math.sqrt(9 + 12 * t * t)
        for n in (0.5, 0.75, 1.0):
            if phi and n == 0.75:
                continue
            out.append(Member(f"static/high-order/{family}-0-n{g(n)}", "static",
                              ("gen", STATIC_FAMILIES[family][0]),
                              edits=[("word", 2, 2), ("main", "High order coe. n", n),
                                     ("material", 1, "phi", round(alpha, 5)),
                                     ("material", 1, "phid", round(alpha, 5)),
                                     ("material", 1, "c", round(k ** (2 * n), 5))]))
    # "Linear" strength down with the mean stress: from phi and c of the
    # generated soil down to phi - 10 and c / 2 between two values of I1
    for family, b, c, w in (("friction-slope", 50.0, 300.0, 0.5), ("friction-slope", 0.0, 500.0, 0.5),
                            ("footing-weight", -50.0, -300.0, None), ("footing-weight", -50.0, -300.0, 0.5),
                            ("footing-weight", -300.0, -50.0, None), ("footing-weight", 0.0, -500.0, 0.5)):
        phi, coh = (30.0, 10.0) if family == "friction-slope" else (30.0, 20.0)
        edits = [("word", 14, 2), ("strength_down", 1, 1, 10.0, b, c, phi - 10.0),
                 ("strength_down", 1, 2, 10.0, b, c, phi - 10.0),
                 ("strength_down", 1, 3, coh / 2, b, c, coh / 2)]
        edits += weights(w, w) if w else []
        name = f"static/strength-linear/{family}-0-i{g(b)}-{g(c)}" + (f"-w{g(w)}" if w else "")
        out.append(Member(name, "static", ("gen", STATIC_FAMILIES[family][0]), edits=edits))
    # ground water
    for args, tag in (("--nx 20 --ny 10 --gravity --slope 5,45,10 --analysis 4", "friction-slope"),
                      ("--nx 24 --ny 8 --width 30 --height 8 --layers 20000,0.3,18,20,15 --gravity "
                       "--slope 4,40,12 --slope-rows 4 --analysis 4", "slope-phi20"),
                      ("--nx 16 --ny 8 --width 16 --height 8 --layers 30000,0.3,18,30,20 --gravity "
                       "--surface-load 1 --load-from 0 --load-to 1 --analysis 3", "footing-weight")):
        for level in (2, 6):
            out.append(Member(f"static/water/{tag}-wt{level}", "static", ("gen", f"{args} --water-table {level}")))
    # prescribed velocities
    for analysis in (3, -3):
        for layers in ("30000,0.3,18,0,20", "30000,0.3,18,30,10"):
            phi = layers.split(",")[3]
            steps = " --steps 4 --dt 0.4" if analysis < 0 else ""
            out.append(Member(f"static/push/phi{phi}-a{analysis}", "static",
                              ("gen", f"--nx 10 --ny 5 --width 5 --height 2.5 --layers {layers} --gravity "
                                      f"--prescribed-velocity -0.01 --vel-from 0 --vel-to 1 --analysis {analysis} "
                                      f"--tolerance 0.01{steps}")))
    # deformation steps
    step5 = ("--nx 10 --ny 5 --width 5 --height 2.5 --layers 20000,0.3,18,20,10 --gravity --surface-load 10 "
             "--load-from 0 --load-to 1 --analysis -3 --steps 2 --tolerance 0.01")
    out.append(Member("static/steps/footing-phi20-tol0.01", "static", ("gen", step5)))
    for kasoku, rate, t in ((0.5, 0.5, 0.01), (0.5, 0.5, 0.1), (0.5, 0.5, 0.001), (0.2, 0.2, 0.01),
                            (0.5, 0.05, 0.01), (0.2, 0.005, 0.01)):
        out.append(Member(f"static/steps/footing-phi20-w{g(kasoku)}-{g(rate)}-tol{g(t)}", "static",
                          ("gen", step5), edits=weights(kasoku, rate) + tolerance(t)))
    out.append(Member("static/steps/footing-clay-a-3", "static",
                      ("gen", "--nx 10 --ny 5 --width 5 --height 2.5 --layers 30000,0.3,0,0,20 --surface-load 1 "
                              "--load-from 0 --load-to 1 --analysis -3 --steps 3 --tolerance 0.01")))
    out.append(Member("static/steps/slope-clay-a-4", "static",
                      ("gen", "--nx 30 --ny 5 --width 60 --height 10 --layers 30000,0.3,18,0,40 --gravity "
                              "--slope 10,45,30 --slope-rows 5 --analysis -4 --steps 4")))
    out.append(Member("static/steps/slope-phi20-water-a-4", "static",
                      ("gen", "--nx 12 --ny 4 --width 30 --height 5 --layers 20000,0.3,18,20,15 --gravity "
                              "--slope 5,40,12 --slope-rows 3 --water-table 4 --analysis -4 --steps 3")))
    # named cases: a frictional footing at unequal weights, dry and wet; a
    # slope at a tiny velocity weight and a loose tolerance; a phi 40 footing
    # at a tight tolerance; the two slopes of the iteration-count targets
    big_footing = ("--nx 40 --ny 20 --width 16 --height 8 --layers 30000,0.3,18,30,20 --gravity "
                   "--surface-load 1 --load-from 0 --load-to 1 --analysis 3")
    out.append(Member("static/named/footing-40x20-w0.1-0.01-tol0.01", "static", ("gen", big_footing),
                      edits=weights(0.1, 0.01) + tolerance(0.01)))
    for kasoku, rate in ((0.2, 0.005), (0.5, 0.02)):
        out.append(Member(f"static/named/footing-40x20-wt4-w{g(kasoku)}-{g(rate)}-tol0.01", "static",
                          ("gen", big_footing + " --water-table 4"), edits=weights(kasoku, rate) + tolerance(0.01)))
    out.append(Member("static/named/friction-slope-w0.02-0.5-tol3", "static",
                      ("gen", STATIC_FAMILIES["friction-slope"][0]), edits=weights(0.02, 0.5) + tolerance(3.0)))
    out.append(Member("static/named/footing-phi40-60x30-tol0.001", "static",
                      ("gen", "--nx 60 --ny 30 --width 16 --height 8 --layers 30000,0.3,0,40,20 "
                              "--surface-load 1 --load-from 0 --load-to 1 --analysis 3 --tolerance 0.001")))
    out.append(Member("static/named/slope-160x100-tol0.01", "static",
                      ("gen", "--nx 160 --ny 100 --width 60 --height 20 --layers 100000,0.3,20,0,80 --gravity "
                              "--slope 10,45,40 --slope-rows 56 --analysis 4 --tolerance 0.01")))
    out.append(Member("static/named/default-slope-tol0.01", "static",
                      ("gen", "--gravity --slope 5,45,12 --analysis 4 --tolerance 0.01")))
    out += [Member(f"static/examples/{e}", "static", ("copy", f"examples/{e}"))
            for e in ("bearing", "footing-push", "slope", "slope-steps")]
    out += [Member(f"static/golden/{e}", "static", ("copy", f"tests/golden/{e}"))
            for e in ("bearing", "slope-friction", "slope-water-steps", "footing-push", "structures-slope")]
    return out


# ---------------------------------------------------------------- seepage ---

COLUMN = ("--analysis 2 --nx 2 --ny 10 --width 0.2 --height 2 --layers 1000,0.3,18 "
          "--soils {soil} --water-table 0.5")
SOILS = {"loam": "0.036,1e-4,0.43,0.078,3.6,1.56", "sand": "0.25,1e-4,0.41,0.057,12.4,2.28",
         "silt": "0.01,1e-4,0.45,0.067,1.6,1.37"}


def seepages():
    out = []
    for soil, params in SOILS.items():
        for rain in (0.0005, 0.0036, 0.01):
            out.append(Member(f"seep/rain/{soil}-r{g(rain)}", "seepage",
                              ("gen", COLUMN.format(soil=params) + f" --rain {rain} --steps 6 --dt 1"),
                              edits=[("listed", 1)]))
        out.append(Member(f"seep/dry-spell/{soil}", "seepage",
                          ("gen", COLUMN.format(soil=params) + " --steps 6 --dt 1"), edits=[("listed", 1)]))
    for steps, dt in ((1, 6.0), (3, 2.0), (12, 0.5), (24, 0.25)):
        out.append(Member(f"seep/steps/loam-r0.0036-{steps}x{g(dt)}", "seepage",
                          ("gen", COLUMN.format(soil=SOILS["loam"]) + f" --rain 0.0036 --steps {steps} --dt {dt}"),
                          edits=[("listed", max(1, steps // 6))]))
    for t in (1e-3, 1e-6):
        out.append(Member(f"seep/tolerance/loam-r0.0036-tol{g(t)}", "seepage",
                          ("gen", COLUMN.format(soil=SOILS["loam"]) + f" --rain 0.0036 --steps 6 --dt 1"),
                          edits=[("listed", 1), ("main", "Non-linear converge", t)]))
    ground = "--analysis 2 --nx 20 --ny 8 --width 20 --height 8 --layers 1000,0.3,18 --soils {soil} --water-table 4"
    # reservoirs on both sides; the heads relaxed with 0.2 (at 0.5 the Picard
    # iteration of the sand swings)
    relaxed = [("listed", 1), ("main", "Kasoku coefficient", 0.2)]
    for soil in ("loam", "sand", "silt"):
        for heads in ("6,4", "4,2", "7,7"):
            out.append(Member(f"seep/side-heads/{soil}-h{heads.replace(',', '-')}", "seepage",
                              ("gen", ground.format(soil=SOILS[soil]) + f" --side-heads {heads} --steps 5 --dt 2"),
                              edits=relaxed))
    for soil in ("loam", "sand"):
        out.append(Member(f"seep/side-heads-rain/{soil}", "seepage",
                          ("gen", ground.format(soil=SOILS[soil]) + " --side-heads 6,4 --rain 0.002 --steps 5 --dt 2"),
                          edits=relaxed))
    out.append(Member("seep/layers/loam-over-sand", "seepage",
                      ("gen", "--analysis 2 --nx 4 --ny 12 --width 1 --height 3 --layers 1000,0.3,18:1000,0.3,18 "
                              f"--soils {SOILS['loam']}:{SOILS['sand']} --water-table 1 --rain 0.005 "
                              "--steps 6 --dt 1"), edits=[("listed", 1)]))
    out.append(Member("seep/examples/rain", "seepage", ("copy", "examples/rain")))
    out.append(Member("seep/golden/seepage-rain", "seepage", ("copy", "tests/golden/seepage-rain")))
    return out


# ---------------------------------------------------------------- elastic ---

def elastics():
    return [
        Member("elastic/examples/footing", "elastic", ("copy", "examples/footing")),
        Member("elastic/golden/elastic-structures", "elastic", ("copy", "tests/golden/elastic-structures")),
        Member("elastic/gen/gravity", "elastic",
               ("gen", "--nx 20 --ny 10 --width 10 --height 5 --layers 30000,0.3,18 --gravity")),
        Member("elastic/gen/strip-load", "elastic",
               ("gen", "--nx 20 --ny 10 --width 10 --height 5 --layers 30000,0.3,18 --surface-load 100 "
                       "--load-from 0 --load-to 1")),
        Member("elastic/gen/layers-slope", "elastic",
               ("gen", "--nx 30 --ny 10 --width 30 --height 10 --layers 50000,0.3,19:20000,0.35,18 --gravity "
                       "--slope 5,35,10 --slope-rows 5")),
        Member("elastic/gen/large", "elastic",
               ("gen", "--nx 100 --ny 50 --width 50 --height 25 --layers 30000,0.3,18 --gravity --surface-load 100 "
                       "--load-from 0 --load-to 5")),
    ]


def corpus():
    """Every model of the corpus, in its fixed order."""
    return (blocks() + quake_grounds() + loads() + wet() + softening() + dynamic_named()
            + statics() + seepages() + elastics())

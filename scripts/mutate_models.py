#!/usr/bin/env python3
"""Mutation campaign: damaged and out-of-range model files against a build.

Builds a set of small models of every analysis kind (gen_model, the examples
and the structures model of the tests), changes each of them over several
seeds the way a careless edit or a damaged file would, runs the program on
every mutant with a timeout and sorts the runs into classes:

  crash            killed by a signal, status 3 (internal error) or above,
                   or a sanitizer report on standard error
  hang             still running at the timeout
  exit0-nonfinite  status 0 with NaN or Infinity in an output file or on
                   the console
  exit0-invalid    status 0 on a value the program must reject (the
                   mutation says which: "Penalty" <= 0, a friction angle of
                   90 degrees, ...; the rules of the seepage input are
                   counted apart, as exit0-invalid-seepage)
  exit0-stars      status 0 with a field of stars (a value too wide for its
                   fixed-width field) in an output file that standard error
                   does not name
  exit0-write-lost status 0 although an output file could not be written
                   whole: a link to /dev/full (a full disk), or a file-size
                   limit (with SIGXFSZ ignored) that a file reached
  exit0-unwarned   status 0 without a warning on standard error for input
                   that runs but is questionable (an output-step entry of 0,
                   a blank one, one beyond the last step)
  exit0-silent-cut status 0 after an "E" flag cut a list short, without the
                   warning on standard error about the records not read
  exit0-silent-repeat status 0 after a number was given twice in a list that
                   names its own slots (an element record repeated), without
                   the warning on standard error that names both records
  cr-unhinted      a model file with CR-only line ends whose message does
                   not mention the line ends
  rejected         status 1 or 2 (a message of the program)
  ran              status 0 otherwise

Besides the changes of the model file, some mutants change a side file (an
earthquake table in gal instead of in the model's units, water levels of
1e6) or the environment of the run (an output file on a full device, a
file-size limit, an input file linked to /dev/zero, which must be refused at
once: a run that reads it to the timeout counts as a hang).

Usage:
  scripts/mutate_models.py --build DIR [--models DIR] [--seeds 30]
      [--per-model 6] [--jobs 4] [--timeout 20] [--out results.jsonl]

--build is a build directory holding fem2d and gen_model. The models are
made once into --models (default: a fresh temporary directory). Each seed
gives every model --per-model mutants (about a third of them aimed at the
values the program must reject), so one campaign runs
seeds x models x per-model programs. The summary goes to standard output, one
JSON line per run to --out. The same seed gives the same mutants on every
build, so two builds can be compared run by run.
"""
import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

# ---------------------------------------------------------------- models

GEN_MODELS = {
    "elastic": "--nx 4 --ny 3 --width 8 --height 6 --gravity --layers 1000,0.3,18:5000,0.25,19"
               " --surface-load 50 --load-from 2 --load-to 6",
    "seepage": "--nx 4 --ny 3 --width 8 --height 6 --analysis 2 --layers 1000,0.3,18:2000,0.3,19"
               " --soils 1e-5,1e-4,0.43,0.078,3.6,1.56:2e-6,1e-4,0.45,0.067,2,1.41 --water-table 3"
               " --side-heads 4,2.5 --rain 2e-5 --steps 3 --dt 600",
    "bearing": "--nx 6 --ny 4 --width 6 --height 4 --layers 10000,0.3,0,0,10 --prescribed-velocity -0.01"
               " --vel-from 0 --vel-to 1 --analysis 3",
    "bearing_load": "--nx 6 --ny 4 --width 6 --height 4 --layers 10000,0.3,18,0,20 --gravity"
                    " --surface-load 50 --load-from 0 --load-to 1 --analysis 3",
    "bearing_def": "--nx 6 --ny 4 --width 6 --height 4 --layers 10000,0.3,0,0,10 --prescribed-velocity -0.01"
                   " --vel-from 0 --vel-to 1 --analysis -3",
    "slope": "--nx 6 --ny 2 --width 12 --height 2 --layers 10000,0.3,18,0,20 --gravity --slope 4,45,8"
             " --analysis 4",
    "slope_def": "--nx 6 --ny 2 --width 12 --height 2 --layers 10000,0.3,18,0,20 --gravity --slope 4,45,8"
                 " --analysis -4",
    "slope_water": "--nx 6 --ny 2 --width 12 --height 2 --layers 10000,0.3,18,30,10 --gravity"
                   " --slope 4,45,8 --analysis 4 --water-table 2",
    "dyn5": "--nx 4 --ny 3 --width 8 --height 6 --layers 10000,0.3,18,30,10 --gravity --analysis 5"
            " --steps 4 --dt 0.01 --output-nodes 5,10 --output-elements 2",
    "dynm5": "--nx 4 --ny 3 --width 8 --height 6 --layers 10000,0.3,18,30,10 --gravity --surface-load 20"
             " --load-from 0 --load-to 2 --analysis -5 --steps 4 --dt 0.01 --output-nodes 5"
             " --output-elements 2,3",
    "dyn_water": "--nx 4 --ny 3 --width 8 --height 6 --layers 10000,0.3,18,30,10 --gravity --analysis -5"
                 " --steps 4 --dt 0.01 --water-table 3 --soils 1e-5,1e-4,0.43,0.078,3.6,1.56 --side-heads 4,2.5"
                 " --output-nodes 5",
}


def set_analysis(text, kind):
    """The model text with icon(1) replaced (columns 1-5 of the first
    condition record, the record after the output-step list)."""
    lines = text.split("\n")
    i = 6
    while i < len(lines) and not lines[i].startswith("E"):
        i += 1
    r = lines[i + 1]
    lines[i + 1] = "%5d" % kind + r[5:]
    return "\n".join(lines)


def make_models(build, root):
    gen = os.path.join(build, "gen_model")
    for name, args in GEN_MODELS.items():
        d = os.path.join(root, name)
        os.makedirs(d, exist_ok=True)
        subprocess.run([gen] + args.split(), cwd=d, check=True, stdout=subprocess.DEVNULL)
    for ex in ("bearing", "footing", "slope", "footing-push", "newmark", "newmark-water", "rain", "slope-steps",
               "footing-dynamic"):
        src = os.path.join(REPO, "examples", ex)
        if os.path.isdir(src):
            shutil.copytree(src, os.path.join(root, "ex_" + ex), dirs_exist_ok=True)
    struct = os.path.join(REPO, "tests", "data", "structures", "2dyouso.dat")
    if os.path.exists(struct):
        text = open(struct, encoding="latin-1").read()
        for kind, name in ((1, "structures"), (3, "structures_s3"), (4, "structures_s4"),
                           (-3, "structures_sm3")):
            d = os.path.join(root, name)
            os.makedirs(d, exist_ok=True)
            with open(os.path.join(d, "2dyouso.dat"), "w", encoding="latin-1", newline="") as f:
                f.write(set_analysis(text, kind))
    return sorted(n for n in os.listdir(root) if os.path.exists(os.path.join(root, n, "2dyouso.dat")))

# ---------------------------------------------------------------- model map


def ival(rec, c0, w):
    f = rec[c0:c0 + w].strip()
    try:
        return int(f) if f else 0
    except ValueError:
        return 0


def fval(rec, c0, w):
    f = rec[c0:c0 + w].strip()
    try:
        return float(f) if f else 0.0
    except ValueError:
        return 0.0


class ModelMap:
    """Where the blocks of a model file stand (record indices, 0-based): enough
    to aim a mutation at a named field."""

    def __init__(self, lines):
        self.lines = lines
        self.ok = False
        try:
            self._walk()
            self.ok = True
        except (IndexError, ValueError):
            pass

    def _elist(self, i):
        start = i
        while not self.lines[i].startswith("E"):
            i += 1
        return list(range(start, i + 1)), i + 1

    def _walk(self):
        L = self.lines
        h = [L[k] for k in range(6)]
        self.npm, self.nem, self.nbm, self.nmat = (ival(h[0], 5 * k, 5) for k in range(4))
        self.nseg1 = ival(h[0], 20, 5)
        self.ndm = ival(h[1], 0, 5)
        self.nstep = ival(h[4], 5, 10)
        self.nbnode = ival(h[3], 0, 5)
        self.nonode, self.noelem, self.nosd = (ival(h[5], 5 * k, 5) for k in range(3))
        self.outsteps, i = self._elist(6)
        self.icon_rec = i
        icon = [0]
        for r in range(3):
            icon += [ival(L[i + r], 5 * k, 5) for k in range(10)]
        self.icon = icon
        i += 3
        self.main_rec = i
        self.deform_rec = i + 1
        i += 3
        self.sd = []
        if self.nmat != 0:
            self.sd, i = self._elist(i)
        self.outnode = list(range(i, i + max(self.nonode, 0)))
        i += max(self.nonode, 0)
        i += max(self.noelem, 0)
        if icon[14] != 0:
            i += max(self.nosd, 0)
        self.ipar_rec = i
        i += 1
        self.mats = []
        self.elems = []
        self.cons = []
        if icon[8] != 1:
            self.mats, i = self._elist(i)
            self.elems, i = self._elist(i)
            _, i = self._elist(i)
            self.cons, i = self._elist(i)
        if icon[8] != 0:
            for _ in range(4):
                _, i = self._elist(i)
        if icon[5] != 0:
            for _ in range(2):
                _, i = self._elist(i)
        self.nodes = []
        if icon[8] != 1 and self.mats:
            # The node list is the third list of the continuum block.
            j = self.mats[-1] + 1
            _, j = self._elist(j)
            self.nodes, _ = self._elist(j)
        if icon[7] != 0:
            for _ in range(2):
                _, i = self._elist(i)
        self.load_values = []
        k4 = icon[4]
        if k4 in (1, 2, -1, -2, 3, 4, -3, -4):
            _, i = self._elist(i)  # segments
            self.load_values, i = self._elist(i)
        self.after_loads = i
        if icon[9] != 0:
            for _ in range(2):
                _, i = self._elist(i)
        # The seepage block of the runs that read seepage input.
        self.seep_opts = None
        self.wline_rec = None
        self.iseep = [0] * 11
        if icon[1] == 2 or (abs(icon[1]) == 5 and icon[6] == 1):
            self.seep_opts = i
            self.iseep = [0] + [ival(L[i], 5 * k, 5) for k in range(10)]
            i += 2  # options, omega
            _, i = self._elist(i)  # materials
            if self.iseep[1] == 1:
                _, i = self._elist(i)
            if self.iseep[3] == 0:
                self.wline_rec = i
        # The Uw & Se block of a static analysis with water.
        self.sis_sir = []
        for k in range(i, len(L)):
            if "---Sis---" in L[k]:
                self.sis_sir = list(range(k + 1, k + 1 + max(self.nmat, 0)))
                break

    # What the run reads, for the "must be rejected" tags.
    def kind(self):
        return self.icon[1]

    def static(self):
        return abs(self.icon[1]) in (3, 4)

    def dynamic(self):
        return abs(self.icon[1]) == 5

    def rigid_plastic(self):
        return self.static() or self.dynamic()

    def continuum(self):
        return self.icon[8] != 1

    def velocity_boundary(self):
        return abs(self.icon[4]) in (3, 4)

    def stepping(self):
        return self.icon[1] in (-3, -4, 5, -5)

    def outputs(self):
        """Output files that every run of this analysis writes."""
        k = self.icon[1]
        files = ["result.d"]
        if abs(k) == 5:
            files += ["AVS.inp", "AVS2.inp", "Coordinates_xy.prof"]
        elif k in (-3, -4):
            files += ["AVS2.inp", "fort.8"]
        elif k == 2:
            files += ["fort.13", "fort.16", "fort.17"]
        return files

# ---------------------------------------------------------------- mutations

POOL = ["0", "-1", "1e300", "-1e300", "1e-300", "99999", "-99999", "2", "0.5", "1.5", "-0.5", "1e30",
        "90", "120", "3", "-3", "5", "-5", "E", " ", "1.e", "--1", "NaN", "Inf", "-Inf", "1.e999", "1.e300"]


def put(rec, c0, w, text):
    """Writes `text` right-aligned into columns [c0, c0 + w) of a record."""
    if len(text) > w:
        return None
    rec = rec.ljust(c0 + w)
    return rec[:c0] + text.rjust(w) + rec[c0 + w:]


def tokens(rec):
    return [(m.start(), m.end()) for m in re.finditer(r"\S+", rec)]


class Mutant:
    def __init__(self, what, lines, invalid=None, cut=False, files=None, env=None, warn=False, cr=False,
                 repeat=False):
        self.what = what
        self.lines = lines
        self.invalid = invalid  # the rule the value breaks, when the program must reject it
        self.cut = cut          # an "E" flag that cuts a list short
        self.files = files or {}  # side files replaced: name -> text
        self.env = env          # ("full", output file) or ("fsize", bytes): a fault of the environment
        self.warn = warn        # runnable but questionable: a run that ends with 0 must warn
        self.cr = cr            # the model file has CR-only line ends
        self.repeat = repeat    # a number given twice in a list: a run that ends with 0 must say so


def generic(lines, rnd):
    """One random change anywhere in the file."""
    L = list(lines)
    n = len(L)
    if n == 0:
        return Mutant("empty file", L)
    op = rnd.choice(["token", "token", "token", "token", "flag", "delete", "duplicate", "swap", "truncate",
                     "blank-line", "garbage"])
    k = rnd.randrange(n)
    if op == "token":
        toks = tokens(L[k])
        if not toks:
            op = "delete"
        else:
            s, e = rnd.choice(toks)
            new = rnd.choice(POOL)
            # Keep the field's end column; reach left into blanks when the
            # new text is longer.
            start = max(0, e - len(new))
            if start < s and L[k][start:s].strip():
                start = s
            new = new[-(e - start):] if len(new) > e - start else new
            L[k] = L[k][:start] + new.rjust(e - start) + L[k][e:]
            return Mutant("record %d: \"%s\" -> \"%s\"" % (k + 1, lines[k][s:e], new), L)
    if op == "flag":
        if L[k].startswith("E"):
            L[k] = " " + L[k][1:]
            return Mutant("record %d: flag E removed" % (k + 1), L)
        L[k] = "E" + L[k][1:] if L[k] else "E"
        return Mutant("record %d: flag E added" % (k + 1), L)
    if op == "delete":
        del L[k]
        return Mutant("record %d deleted" % (k + 1), L)
    if op == "duplicate":
        L.insert(k, L[k])
        return Mutant("record %d duplicated" % (k + 1), L)
    if op == "swap" and k + 1 < n:
        L[k], L[k + 1] = L[k + 1], L[k]
        return Mutant("records %d and %d swapped" % (k + 1, k + 2), L)
    if op == "truncate":
        return Mutant("file cut after record %d" % k, L[:k])
    if op == "blank-line":
        L.insert(k, "")
        return Mutant("empty record inserted at %d" % (k + 1), L)
    L.insert(k, rnd.choice(["garbage", "\t1\t2", "E", "1.0.0", "\x00\x01"]))
    return Mutant("garbage record inserted at %d" % (k + 1), L)


def aimed(lines, mm, rnd):
    """Mutants aimed at the values the program must reject (and at a few that
    used to crash or hold silently). Returns the candidates for this model."""
    out = []
    L = lines

    def field(rec, c0, w, value, what, invalid, cut=False):
        new = put(L[rec], c0, w, value)
        if new is None:
            return
        M = list(L)
        M[rec] = new
        out.append(Mutant("record %d: %s = %s" % (rec + 1, what, value.strip()), M, invalid, cut))

    kind = mm.kind()
    rp = mm.rigid_plastic()
    m = mm.main_rec
    for v in ("0", "-0.5", "1.5", "1e300"):
        # The seepage analysis rejects a weight of 0 or below.
        if rp:
            bad = "Kasoku coefficient outside (0, 1]"
        else:
            bad = "seepage: Kasoku coefficient <= 0" if kind == 2 and float(v) <= 0 else None
        field(m, 0, 10, v, "Kasoku coefficient", bad)
        bad = mm.static() or (mm.dynamic() and mm.velocity_boundary())
        field(m, 20, 10, v, "Safety factor rate", "Safety factor rate outside (0, 1]" if bad else None)
    for v in ("0", "-1"):
        # The dynamic analysis may go without the penalty (its mass keeps the
        # matrix regular): there only a negative one is wrong.
        bad = mm.static() or (mm.dynamic() and v == "-1")
        field(m, 40, 10, v, "Penalty", "Penalty <= 0" if bad else None)
        bad = rp or kind == 2
        field(m, 50, 10, v, "Non-linear converge", "Non-linear converge <= 0" if bad else None)
    d = mm.deform_rec
    field(d, 10, 10, "1e300", "End time", "End time out of reach" if kind in (-3, -4, 5, -5) else None)
    field(d, 0, 10, "1e300", "Time change", None)
    ic = mm.icon_rec
    for v in ("0", "3"):
        bad = rp and mm.continuum()
        field(ic, 5, 5, v, "icon(2)", "icon(2) not 1 or 2" if bad else None)
    for v in ("3", "-2"):
        field(ic + 1, 15, 5, v, "icon(14)", "icon(14) undefined" if mm.static() else None)
    for v in ("2", "-1"):
        field(ic + 1, 20, 5, v, "icon(15)", "icon(15) undefined" if rp and mm.continuum() else None)
    field(ic, 10, 5, "99999", "icon(3)", "icon(3) undefined")
    field(ic + 1, 0, 5, "99999", "icon(11)", "icon(11) undefined")
    if mm.outsteps:
        field(mm.outsteps[0], 1, 9, "-5", "output step", "negative output step")
    if mm.mats and mm.icon[2] == 1 and mm.icon[14] == 0:
        r = mm.mats[0]
        # With a decimal point: F10.5 reads "90" as 0.0009.
        for v in ("-5.", "90.", "120."):
            field(r, 36, 10, v, "friction angle", "friction angle outside [0, 90)" if rp else None)
            field(r, 46, 10, v, "dilatancy angle", "dilatancy angle outside [0, 90)" if rp else None)
        field(r, 56, 15, "-1", "cohesion", "cohesion < 0" if rp else None)
        field(r, 56, 15, "1e300", "cohesion", None)
        field(r, 6, 15, "1e300", "Young's modulus", None)
    if mm.mats:
        bad = mm.icon[3] == 1 or mm.dynamic()
        field(mm.mats[0], 71, 10, "-1", "unit weight", "unit weight < 0" if bad else None)
    if mm.static() and mm.icon[8] == 0:
        field(3, 0, 5, "2", "nbnode", None)
    if len(mm.load_values) >= 3:
        k = mm.load_values[len(mm.load_values) // 2]
        M = list(L)
        M[k] = "E" + M[k][1:]
        out.append(Mutant("record %d: early E in the load values" % (k + 1), M, None, True))
    if len(mm.outnode) >= 2:
        M = list(L)
        M[mm.outnode[1]] = M[mm.outnode[0]]
        out.append(Mutant("record %d: output node repeated" % (mm.outnode[1] + 1), M))
    for r in mm.sis_sir[:1]:
        field(r, 15, 10, "-0.1", "Uw & Se Sir", "residual water content < 0")
        field(r, 5, 10, "1.5", "Uw & Se Sis", "saturated water content > 1")
    aimed_shapes_and_repeats(L, mm, out)
    aimed_unusable(L, mm, field)
    aimed_runaway(L, mm, out)
    aimed_questionable(L, mm, out)
    return out


def aimed_unusable(L, mm, field):
    """Values that no analysis can use (refused where the run reads them) and
    coordinates and loads too large for the arithmetic."""
    icon = mm.icon
    # Negative counts of lists the model does not have.
    if icon[5] == 0:
        field(1, 0, 5, "-1", "ndm of absent joints", "negative count")
    if icon[4] in (0, 1, -1, 3, -3, 5):
        field(0, 25, 5, "-1", "nseg2 of an absent Load 2", "negative count")
    if icon[8] == 0:
        field(3, 15, 5, "-1", "nbmat of absent beams", "negative count")
    # Material counts above the records given.
    if mm.mats:
        field(0, 15, 5, str(mm.nmat + 1), "nmat one above the records", "material without a record")
    if icon[7] != 0:
        field(2, 5, 5, "99999", "njmat", "material without a record")
    # Constraint flags other than 0 and 1.
    for r in mm.cons[:3]:
        rec = L[r]
        for c0 in (6, 11):
            if ival(rec, c0, 5) == 0:
                for v in ("2", "-1", "99999"):
                    field(r, c0, 5, v, "constraint flag", "constraint flag not 0 or 1")
                break
    # Deformation parameters of the analyses that step, the inclination
    # under gravity, the solver's ordering.
    d = mm.deform_rec
    field(d, 10, 10, "-1.", "End time", "End time < 0" if mm.stepping() else None)
    field(d, 30, 10, "0.5", "Wilson-shita", "Wilson-shita < 1" if mm.dynamic() else None)
    field(d, 40, 10, "0.", "Coordinate converge", "Coordinate converge <= 0" if mm.dynamic() else None)
    for v in ("90.", "1000."):
        field(mm.main_rec, 60, 10, v, "Inclination", "Inclination outside (-90, 90)" if icon[3] == 1 else None)
    if ival(L[mm.ipar_rec], 0, 3) != 0:
        field(mm.ipar_rec, 3, 3, "999", "ipar(2) ordering", "ordering unknown")
    # Seepage options and the water-line mode.
    if mm.seep_opts is not None:
        field(mm.seep_opts, 0, 5, "99999", "iseep(1)", "seepage option not 0 or 1")
        field(mm.seep_opts, 5, 5, "2", "iseep(2)", "seepage option not 0 or 1")
    if mm.wline_rec is not None:
        field(mm.wline_rec, 15, 6, "2", "water-line mode", "water-line mode not 0 or 1")
    # Coordinates and loads whose squares overflow.
    if mm.nodes:
        field(mm.nodes[len(mm.nodes) // 2], 6, 15, "1.e300", "x coordinate", "coordinate beyond 1e150")
    if mm.load_values:
        field(mm.load_values[0], 21, 15, "1.e300", "load value", "load beyond 1e150")


def aimed_shapes_and_repeats(L, mm, out):
    """An element record given twice (a warning), an element whose corner is
    given twice and a constraint record that names no node (refusals)."""
    if len(mm.elems) >= 2:
        k = mm.elems[0]
        M = list(L)
        M.insert(k + 1, " " + L[k][1:])
        out.append(Mutant("record %d: element record repeated" % (k + 2), M, repeat=True))
        rec = L[k]
        if len(rec) >= 26:
            M = list(L)
            M[k] = rec[:21] + rec[16:21] + rec[26:]
            out.append(Mutant("record %d: corner 4 the same node as corner 3" % (k + 1), M,
                              "element corner given twice"))
    if len(mm.cons) >= 2:
        M = list(L)
        M.insert(mm.cons[0] + 1, "    0    0    0")
        out.append(Mutant("record %d: constraint record naming no node" % (mm.cons[0] + 2), M,
                          "constraint record naming no node"))


def aimed_runaway(L, mm, out):
    """Side files and values that may drive the motion far too fast: an
    earthquake table in gal (here 1e9) and water levels of 1e6. Whatever the
    run makes of them, it must end (a run whose time steps are cut without
    end stops at the cut bound) and never with a non-finite value."""
    if mm.dynamic() and mm.icon[12] == 1:
        kh = "".join("%20.4f\n" % 1e9 for _ in range(max(mm.nstep, 1) + 1))
        out.append(Mutant("kh.dat: every coefficient 1e9", list(L), files={"kh.dat": kh}))
    if mm.wline_rec is not None and mm.dynamic():
        M = list(L)
        M[mm.wline_rec] = put(M[mm.wline_rec], 0, 15, "1000000.") or M[mm.wline_rec]
        out.append(Mutant("record %d: water-line coordinate 1e6" % (mm.wline_rec + 1), M))
    if mm.seep_opts is not None and mm.iseep[4] == 1:
        lv = "".join("%30.15E\n" % 1e6 for _ in range(max(mm.nstep, 1)))
        out.append(Mutant("time_ph.dat: every water level 1e6", list(L), files={"time_ph.dat": lv}))


def aimed_questionable(L, mm, out):
    """Input that runs but must be warned about, model files with CR-only
    line ends, and faults of the environment: an output file on a full
    device, a file-size limit."""
    if mm.outsteps:
        r = mm.outsteps[0]
        for v, what in (("0", "output step 0"), ("", "blank output step"),
                        (str(max(mm.nstep, 1) + 5), "output step beyond the last step")):
            M = list(L)
            M[r] = M[r][:1] + v.rjust(9) if v else M[r][:1]
            if what.startswith("output step beyond") and len(mm.outsteps) > 1:
                continue  # the list must stay ascending
            out.append(Mutant("record %d: %s" % (r + 1, what), M, warn=True))
    out.append(Mutant("CR-only line ends", list(L), cr=True))
    for f in mm.outputs():
        out.append(Mutant("%s on a full device" % f, list(L), env=("full", f)))
    out.append(Mutant("file-size limit of 32 KiB", list(L), env=("fsize", 32768)))
    # Input files the run opens (a seepage run opens all three side files,
    # also those it reads nothing from).
    opened = ["2dyouso.dat"]
    if mm.dynamic() and mm.icon[12] == 1:
        opened.append("kh.dat")
    if mm.seep_opts is not None:
        opened.append("time_ph.dat")
    for f in opened:
        out.append(Mutant("%s linked to /dev/zero" % f, list(L), "endless input file", env=("endless", f)))


def mutants(lines, rnd, count):
    mm = ModelMap(lines)
    targets = aimed(lines, mm, rnd) if mm.ok else []
    res = []
    for j in range(count):
        if targets and j % 3 == 0:
            res.append(targets.pop(rnd.randrange(len(targets))))
        else:
            res.append(generic(lines, rnd))
    return res

# ---------------------------------------------------------------- running

NONFINITE = re.compile(rb"\b(NaN|-?Inf(inity)?)\b")
# A field of stars: a value too wide for its fixed-width field. The banners
# of the seepage listing are made of stars too and do not count.
STARS = re.compile(rb"\*{4,}")
BANNERS = (b"********************", b"*** seepage data ***")
CR_HINT = re.compile(rb"(?i)(carriage|\\r|\bCR\b|line end)")
SANITIZER = re.compile(rb"(ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer)")
INPUTS = {"2dyouso.dat", "in_rain.dat", "inial_ph.dat", "time_ph.dat", "kh.dat", "kv.dat", "initial-vel.dat",
          "README.md", "stdin.txt", "stdout.txt", "stderr.txt"}


def scan_file(path, pattern, skip=()):
    """True when `pattern` matches a line of the file (lines in `skip` do not
    count), read in chunks so that large outputs are not held whole. Links
    (an output on /dev/full) are not read."""
    if os.path.islink(path):
        return False
    try:
        f = open(path, "rb")
    except OSError:
        return False
    with f:
        rest = b""
        while True:
            chunk = f.read(1 << 24)
            if not chunk:
                lines = [rest]
            else:
                lines = (rest + chunk).split(b"\n")
                rest = lines.pop()
            for line in lines:
                if pattern.search(line) and line.strip() not in skip:
                    return True
            if not chunk:
                return False


def nonfinite_files(d, console):
    hits = ["(console)"] if scan_file(console, NONFINITE) else []
    for name in sorted(os.listdir(d)):
        if name not in INPUTS and scan_file(os.path.join(d, name), NONFINITE):
            hits.append(name)
    return hits


def star_files(d):
    return [name for name in sorted(os.listdir(d))
            if name not in INPUTS and scan_file(os.path.join(d, name), STARS, BANNERS)]


def largest_output(d):
    big = 0
    for name in os.listdir(d):
        p = os.path.join(d, name)
        if name not in INPUTS and os.path.isfile(p) and not os.path.islink(p):
            big = max(big, os.path.getsize(p))
    return big


FLOOD = 256 << 20  # console bytes at which a run counts as hanging


def tail_of(path, n):
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        f.seek(max(0, f.tell() - n))
        return f.read()


def run_one(job):
    exe, model_dir, name, seed, j, mutant, timeout, work = job
    d = tempfile.mkdtemp(prefix="mut-", dir=work)
    try:
        for f in os.listdir(model_dir):
            p = os.path.join(model_dir, f)
            if os.path.isfile(p) and f != "2dyouso.dat" and f != "README.md":
                shutil.copy(p, d)
        end = "\r" if mutant.cr else "\n"
        with open(os.path.join(d, "2dyouso.dat"), "w", encoding="latin-1", newline="") as f:
            f.write(end.join(mutant.lines) + (end if mutant.lines else ""))
        for side, text in mutant.files.items():
            with open(os.path.join(d, side), "w", encoding="latin-1", newline="") as f:
                f.write(text)
        cmd = [exe]
        if mutant.env and mutant.env[0] == "full":
            os.symlink("/dev/full", os.path.join(d, mutant.env[1]))
        elif mutant.env and mutant.env[0] == "endless":
            p = os.path.join(d, mutant.env[1])
            if os.path.exists(p):
                os.remove(p)
            os.symlink("/dev/zero", p)
        elif mutant.env and mutant.env[0] == "fsize":
            # SIGXFSZ ignored (the disposition survives the exec): a write
            # past the limit fails with EFBIG instead of killing the run.
            lim = mutant.env[1]
            cmd = [sys.executable, "-c",
                   "import os, resource, signal, sys; signal.signal(signal.SIGXFSZ, signal.SIG_IGN); "
                   "resource.setrlimit(resource.RLIMIT_FSIZE, (%d, %d)); os.execv(sys.argv[1], sys.argv[1:])"
                   % (lim, lim), exe]
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", OMP_NUM_THREADS="1")
        t0 = time.time()
        # The console goes to files beside the run (a run that floods its
        # console is stopped at FLOOD bytes, like one at the timeout).
        console, errfile = os.path.join(d, "stdout.txt"), os.path.join(d, "stderr.txt")
        with open(console, "wb") as fo, open(errfile, "wb") as fe:
            p = subprocess.Popen(cmd, cwd=d, stdin=subprocess.DEVNULL, stdout=fo, stderr=fe, env=env,
                                 start_new_session=True)
            hang = flood = False
            while p.poll() is None:
                time.sleep(0.05)
                if time.time() - t0 > timeout or os.path.getsize(console) > FLOOD:
                    hang, flood = True, os.path.getsize(console) > FLOOD
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait()
        secs = time.time() - t0
        rc = p.returncode
        out = tail_of(console, 4000)
        err = tail_of(errfile, 1 << 16)
        nonfin = [] if hang else nonfinite_files(d, console)
        warned_unread = b"not read" in err
        if hang:
            cls = "hang"
            sub = "iteration" if (b"* it. no" in out or b" *STEP" in out or b"Seepage" in out) else "other"
            if flood:
                sub += "/console-flood"
        elif rc < 0 or rc >= 3 or SANITIZER.search(err):
            cls, sub = "crash", ""
        elif rc == 0 and nonfin:
            cls, sub = "exit0-nonfinite", ""
        elif rc == 0 and [f for f in star_files(d) if f.encode() not in err]:
            # A field of stars that standard error does not report.
            cls, sub = "exit0-stars", ",".join(f for f in star_files(d) if f.encode() not in err)
        elif rc == 0 and mutant.env and (mutant.env[0] == "full" or
                                         (mutant.env[0] == "fsize" and largest_output(d) >= mutant.env[1])):
            cls, sub = "exit0-write-lost", mutant.env[0]
        elif rc == 0 and mutant.invalid:
            cls = "exit0-invalid-seepage" if mutant.invalid.startswith("seepage:") else "exit0-invalid"
            sub = ""
        elif rc == 0 and mutant.cut and not warned_unread:
            cls, sub = "exit0-silent-cut", ""
        elif rc == 0 and mutant.repeat and b"given twice" not in err:
            cls, sub = "exit0-silent-repeat", ""
        elif rc == 0 and mutant.warn and b"warning" not in err:
            cls, sub = "exit0-unwarned", ""
        elif mutant.cr and not CR_HINT.search(err):
            cls, sub = "cr-unhinted", "status %d" % rc
        elif rc in (1, 2):
            cls, sub = "rejected", ""
        else:
            cls, sub = "ran", ""
        return {"model": name, "seed": seed, "j": j, "what": mutant.what, "invalid": mutant.invalid,
                "class": cls, "sub": sub, "status": rc, "seconds": round(secs, 3), "nonfinite": nonfin,
                "stderr": err[-600:].decode("latin-1"), "stdout_tail": out[-300:].decode("latin-1")}
    finally:
        shutil.rmtree(d, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, help="build directory with fem2d and gen_model")
    ap.add_argument("--models", help="directory of the base models (made when absent)")
    ap.add_argument("--seeds", type=int, default=30)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--per-model", type=int, default=6)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=float, default=20.0)
    ap.add_argument("--out", default="mutation-results.jsonl")
    ap.add_argument("--only", help="comma-separated model names")
    a = ap.parse_args()

    build = os.path.abspath(a.build)
    exe = os.path.join(build, "fem2d")
    models = a.models or tempfile.mkdtemp(prefix="mut-models-")
    if not os.path.isdir(models) or not os.listdir(models):
        os.makedirs(models, exist_ok=True)
        make_models(build, models)
    names = sorted(n for n in os.listdir(models) if os.path.exists(os.path.join(models, n, "2dyouso.dat")))
    if a.only:
        names = [n for n in names if n in a.only.split(",")]
    work = tempfile.mkdtemp(prefix="mut-runs-")

    jobs = []
    for name in names:
        md = os.path.join(models, name)
        text = open(os.path.join(md, "2dyouso.dat"), encoding="latin-1").read()
        lines = text.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        for seed in range(a.first_seed, a.first_seed + a.seeds):
            rnd = random.Random("%s/%d" % (name, seed))
            for j, mu in enumerate(mutants(lines, rnd, a.per_model)):
                jobs.append((exe, md, name, seed, j, mu, a.timeout, work))

    counts = {}
    t0 = time.time()
    with open(a.out, "w") as log, concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for r in pool.map(run_one, jobs):
            log.write(json.dumps(r) + "\n")
            key = r["class"] + ("/" + r["sub"] if r["sub"] else "")
            counts[key] = counts.get(key, 0) + 1
    shutil.rmtree(work, ignore_errors=True)
    print("runs: %d (%d models x %d seeds x %d mutants), %.0f s" %
          (len(jobs), len(names), a.seeds, a.per_model, time.time() - t0))
    for k in sorted(counts):
        print("  %-24s %6d" % (k, counts[k]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The regression corpus: a few hundred models of every analysis kind, run
under two builds of fem2d and compared answer by answer.

    corpus.py make MODELS [--gen build/gen_model] [--only REGEX]
    corpus.py run --bin PATH/fem2d --models MODELS --out RESULTS
                  [--jobs N] [--only REGEX] [--timeout S] [--force] [--keep]
    corpus.py compare RESULTS_A RESULTS_B [--json] [--only REGEX] [--all]
    corpus.py time --a PATH_A/fem2d --b PATH_B/fem2d --models MODELS
                   [--pairs 3] [--jobs N] [--only REGEX] [--json FILE]
    corpus.py list [--only REGEX]

`make` writes one folder per model (2dyouso.dat and its side files) under
MODELS; `run` runs every model in a scratch copy and writes one result file
per model under RESULTS (a model whose result is there from the same binary
and the same model files is not run again); `compare` reports what changed
from A to B; `time` measures the run time of two builds in alternating
pairs. See README.md in this folder.
"""
import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in the repository
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import members  # noqa: E402
import report  # noqa: E402
import runner  # noqa: E402
import timing  # noqa: E402
import writer  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="command", required=True)

    p = sub.add_parser("make", help="write the model folders")
    p.add_argument("models")
    p.add_argument("--gen", default=None, help="gen_model (default: build/gen_model of this repository)")
    p.add_argument("--only", default=None, help="models whose name matches this regular expression")
    p.add_argument("--jobs", type=int, default=None)

    p = sub.add_parser("run", help="run the models under one binary")
    p.add_argument("--bin", required=True)
    p.add_argument("--models", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--jobs", type=int, default=None, help="models run at once (default: half the cores)")
    p.add_argument("--only", default=None)
    p.add_argument("--timeout", type=float, default=300.0, help="seconds per model (default 300)")
    p.add_argument("--threads", type=int, default=1, help="OMP_NUM_THREADS of each run (default 1)")
    p.add_argument("--force", action="store_true", help="run again models that have a result")
    p.add_argument("--keep", action="store_true", help="keep the scratch folders of the runs")

    p = sub.add_parser("compare", help="report what changed from result set A to B")
    p.add_argument("a")
    p.add_argument("b")
    p.add_argument("--json", action="store_true", help="the comparison as JSON on standard output")
    p.add_argument("--only", default=None)
    p.add_argument("--all", action="store_true", help="list every moved answer, not the worst few per model")

    p = sub.add_parser("time", help="run time of two builds, in alternating pairs")
    p.add_argument("--a", required=True)
    p.add_argument("--b", required=True)
    p.add_argument("--models", required=True)
    p.add_argument("--pairs", type=int, default=3)
    p.add_argument("--jobs", type=int, default=None)
    p.add_argument("--only", default=None)
    p.add_argument("--timeout", type=float, default=300.0)
    p.add_argument("--threads", type=int, default=1)
    p.add_argument("--json", default=None, help="write the measurements to this file")

    p = sub.add_parser("list", help="list the models of the corpus")
    p.add_argument("--only", default=None)

    a = ap.parse_args()
    only = re.compile(a.only) if a.only else None
    if a.command == "make":
        return writer.make_all(a.models, a.gen, only, a.jobs)
    if a.command == "run":
        return runner.run_all(a.bin, a.models, a.out, a.jobs, only, a.timeout, a.threads, a.force, a.keep)
    if a.command == "compare":
        return report.main(a.a, a.b, only, a.json, a.all)
    if a.command == "time":
        return timing.time_all(a.a, a.b, a.models, a.jobs, only, a.pairs, a.timeout, a.threads, a.json)
    for m in members.corpus():
        if not only or only.search(m.name):
            print(f"{m.kind:8s} {m.name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Runs the corpus under one binary (`corpus.py run`).

Each model runs in a scratch copy of its folder with standard input at its
end, one OpenMP thread (so that N runs at once share N cores fairly) and a
time limit. Its result file holds the exit status, wall and CPU time, the
last lines of standard error and output, the parameters that set its
tolerances and the answers read from its output files. A result is kept
(and the model not run again) while the binary and the model files are the
same; `--force` runs everything again.
"""
import concurrent.futures
import datetime
import gzip
import hashlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

import answers
from modelfile import DEFORMATION_FIELDS, MAIN_FIELDS, ModelFile

TAIL_LINES = 12


def digest_file(path, h=None):
    h = h or hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h


def digest_folder(folder):
    h = hashlib.sha256()
    for name in sorted(os.listdir(folder)):
        h.update(name.encode() + b"\0")
        digest_file(os.path.join(folder, name), h)
    return h.hexdigest()


def result_path(out, name):
    return os.path.join(out, "results", name + ".json.gz")


def load_result(path):
    try:
        with gzip.open(path, "rt") as f:
            return json.load(f)
    except (OSError, ValueError, EOFError):
        return None


def save_json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with gzip.open(tmp, "wt") as f:
        json.dump(data, f, separators=(",", ":"))
    os.replace(tmp, path)


def tail(path, n=TAIL_LINES):
    try:
        with open(path, encoding="latin-1") as f:
            body = f.read()
    except OSError:
        return "", []
    lines = [l.rstrip() for l in body.split("\n") if l.strip()]
    return body, lines[-n:]


def parameters(folder):
    """The controls that set a run's tolerances and say what it did."""
    try:
        m = ModelFile.read(os.path.join(folder, "2dyouso.dat"))
        out = {name: m.main_value(name) for name in MAIN_FIELDS}
        out.update({name: m.deformation_value(name) for name in DEFORMATION_FIELDS})
        out["analysis"] = m.word(1)
        return out
    except (OSError, IndexError, ValueError, KeyError):
        return {}


class Runs:
    """The processes running now, so that an interrupt ends them (and only them)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.pids = set()

    def add(self, pid):
        with self.lock:
            self.pids.add(pid)

    def remove(self, pid):
        with self.lock:
            self.pids.discard(pid)

    def kill_all(self):
        with self.lock:
            for pid in self.pids:
                try:
                    os.killpg(pid, signal.SIGKILL)
                except OSError:
                    pass


def execute(binary, source, scratch, timeout, threads, runs):
    """Runs `binary` in a fresh copy of the model folder `source` at
    `scratch`: returns its status ("ok", "exit N", "crash SIGNAL" or
    "timeout"), wall and CPU seconds."""
    if os.path.isdir(scratch):
        shutil.rmtree(scratch)
    shutil.copytree(source, scratch)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    with open(os.path.join(scratch, "stdout.txt"), "wb") as so, \
            open(os.path.join(scratch, "stderr.txt"), "wb") as se:
        start = time.monotonic()
        proc = subprocess.Popen([binary], cwd=scratch, stdin=subprocess.DEVNULL, stdout=so, stderr=se,
                                env=env, start_new_session=True)
        runs.add(proc.pid)
        timed_out = threading.Event()

        def kill():
            timed_out.set()
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except OSError:
                pass

        timer = threading.Timer(timeout, kill)
        timer.start()
        _, status, usage = os.wait4(proc.pid, 0)  # the child's own CPU time
        wall = time.monotonic() - start
        timer.cancel()
        runs.remove(proc.pid)
        proc.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
    if timed_out.is_set():
        state = "timeout"
    elif os.WIFSIGNALED(status):
        sig = os.WTERMSIG(status)
        state = f"crash {signal.Signals(sig).name}" if sig in signal.Signals._value2member_map_ else f"crash {sig}"
    else:
        code = os.WEXITSTATUS(status)
        state = "ok" if code == 0 else f"exit {code}"
    return state, round(wall, 3), round(usage.ru_utime + usage.ru_stime, 3)


def run_one(binary, entry, models, out, timeout, threads, keep, runs):
    name = entry["name"]
    scratch = os.path.join(out, "scratch", name)
    state, wall, cpu = execute(binary, os.path.join(models, name), scratch, timeout, threads, runs)
    stdout, stdout_tail = tail(os.path.join(scratch, "stdout.txt"))
    _, stderr_tail = tail(os.path.join(scratch, "stderr.txt"))
    result = {
        "name": name, "kind": entry["kind"], "regime": entry["regime"], "status": state,
        "wall": wall, "cpu": cpu, "stderr": stderr_tail, "stdout": stdout_tail,
        "parameters": parameters(scratch),
        "answers": answers.read(scratch, entry["kind"], stdout),
    }
    if not keep:
        shutil.rmtree(scratch, ignore_errors=True)
    return result


def read_manifest(models):
    """The models listed by `corpus.py make` in MODELS/corpus.json."""
    manifest = os.path.join(models, "corpus.json")
    try:
        with open(manifest) as f:
            return json.load(f)["models"]
    except (OSError, ValueError, KeyError) as e:
        print(f"corpus: cannot read {manifest} ({e}); write the models first: corpus.py make {models}",
              file=sys.stderr)
        return None


def run_all(binary, models, out, jobs, only, timeout, threads, force, keep):
    binary = os.path.abspath(binary)
    if not os.access(binary, os.X_OK):
        print(f"corpus: {binary} is not an executable", file=sys.stderr)
        return 2
    entries = read_manifest(models)
    if entries is None:
        return 2
    if not only:
        prune(out, {e["name"] for e in entries})
    entries = [e for e in entries if not only or only.search(e["name"])]
    binary_sha = digest_file(binary).hexdigest()
    jobs = jobs or max(1, (os.cpu_count() or 2) // 2)
    todo, kept = [], 0
    for e in entries:
        folder = os.path.join(models, e["name"])
        e["model_sha"] = digest_folder(folder)
        old = load_result(result_path(out, e["name"]))
        if (old and not force and old.get("binary_sha") == binary_sha
                and old.get("model_sha") == e["model_sha"]):
            kept += 1
            continue
        # longest first: the earlier run's time, else the model's size
        e["cost"] = old["wall"] if old else e["nodes"] * e["steps"] * 1e-4
        todo.append(e)
    todo.sort(key=lambda e: -e["cost"])
    started = datetime.datetime.now().isoformat(timespec="seconds")
    os.makedirs(out, exist_ok=True)
    meta = {"binary": binary, "binary_sha": binary_sha, "models": os.path.abspath(models),
            "host": socket.gethostname(), "cores": os.cpu_count(), "jobs": jobs, "threads": threads,
            "timeout": timeout, "started": started}
    with open(os.path.join(out, "run.json"), "w") as f:
        json.dump(meta, f, indent=1)
    print(f"corpus: {len(todo)} models to run ({kept} kept from an earlier run of the same binary), "
          f"{jobs} at once, time limit {timeout:g} s", file=sys.stderr)
    runs = Runs()
    t0 = time.monotonic()
    done = 0

    def job(e):
        r = run_one(binary, e, models, out, timeout, threads, keep, runs)
        r["binary_sha"], r["model_sha"] = binary_sha, e["model_sha"]
        save_json(result_path(out, e["name"]), r)
        return r

    ex = concurrent.futures.ThreadPoolExecutor(jobs)
    try:
        futures = [ex.submit(job, e) for e in todo]
        for fut in concurrent.futures.as_completed(futures):
            r = fut.result()
            done += 1
            print(f"[{done}/{len(todo)}] {r['status']:8s} {r['wall']:7.1f} s  {r['name']}",
                  file=sys.stderr, flush=True)
    except KeyboardInterrupt:
        runs.kill_all()
        ex.shutdown(wait=False, cancel_futures=True)
        print("corpus: interrupted; the results written so far are kept", file=sys.stderr)
        return 130
    ex.shutdown()
    if not keep:
        shutil.rmtree(os.path.join(out, "scratch"), ignore_errors=True)
    meta["finished"] = datetime.datetime.now().isoformat(timespec="seconds")
    meta["elapsed"] = round(time.monotonic() - t0, 1)
    with open(os.path.join(out, "run.json"), "w") as f:
        json.dump(meta, f, indent=1)
    write_summary(out)
    print(f"corpus: ran {len(todo)} models in {meta['elapsed']:.0f} s; results under {out}", file=sys.stderr)
    return 0


def prune(out, names):
    """Removes the results of models that are no longer in the corpus."""
    root = os.path.join(out, "results")
    for folder, _, files in os.walk(root):
        for n in files:
            path = os.path.join(folder, n)
            name = os.path.relpath(path, root)[:-len(".json.gz")]
            if n.endswith(".json.gz") and name not in names:
                os.remove(path)
                print(f"corpus: removed the result of {name} (not in the corpus any more)", file=sys.stderr)


def write_summary(out):
    """summary.tsv: one line per model with a result under `out`."""
    lines = ["name\tkind\tstatus\twall\tcpu\tmessage"]
    for r in all_results(out):
        message = r["stderr"][-1] if r["stderr"] else ""
        lines.append(f"{r['name']}\t{r['kind']}\t{r['status']}\t{r['wall']}\t{r['cpu']}\t{message[:200]}")
    with open(os.path.join(out, "summary.tsv"), "w") as f:
        f.write("\n".join(lines) + "\n")


def all_results(out):
    """Every result under `out`, in name order."""
    root = os.path.join(out, "results")
    paths = []
    for folder, _, files in os.walk(root):
        paths += [os.path.join(folder, n) for n in files if n.endswith(".json.gz")]
    results = [load_result(p) for p in sorted(paths)]
    return [r for r in results if r]

#!/usr/bin/env python3
"""Runs the corpus of earlier inputs: odd and hostile changes to the databases of the end-to-end
cases, each followed by whole calculations (and combinations) with the outcomes that are sound for
it, and judges the last step of every case.

The corpus (earlier-inputs.jsonl, one case a line; README.md beside it defines the format) lies in
shared/cases/ beside the checkout. Every case runs in a fresh folder of its own: its stem's three
databases built by earlierInputStep (base.sql and the stem's scripts, as the end-to-end tests build
theirs), then its steps in order: an "sql" step on a connection of its own (writable_schema
allowed), a "calculate" or "combine" step in a process of its own (earlierInputStep), where a fatal
error ends the process as it ends the program. The cases run in parallel, as many at once as there
are cores (TRIALDECK_JOBS or --jobs to choose).

A case passes when the last step's outcome is one of the case's list. knownFailing.txt beside this
script lists the cases that fail on today's code, each with its reason: the run fails when a case
off the list fails, and when a listed case passes (the list only shrinks). One line per such case,
then the summary "N passed, N failed". Status 0 when nothing unexpected happened, 1 otherwise, 2 for
a wrong command line or list, and 77 (the test's "skipped") when the corpus is absent.

  runEarlierInputs.py                         every case, with the default tree's program
  runEarlierInputs.py --id 'c-Q06' --id b-I09 only these cases, each told in detail
  runEarlierInputs.py --keep                  keeps the folders of passing cases too
"""

import argparse
import concurrent.futures
import json
import math
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[3]
SKIPPED = 77

# The stems: the end-to-end scripts after base.sql, and the stem's mechanism.
STEMS = {
    "e1": (["e1.sql"], 110),
    "e2": (["e2.sql"], 1),
    "e3": (["e2.sql", "e3.sql"], 1),
    "e5": (["e2.sql", "e5.sql"], 1),
    "e6": (["e6.sql"], 110),
}
DATABASES = ("project", "config", "hydraulic")
KINDS = ("beta", "root", "design_value", "refused", "no_result")
# Design methods that search a design value (the others store a beta of the selection).
DESIGN_VALUE_METHODS = (2, 6, 7)
NO_RESULT_MESSAGE = re.compile(r"^\s*(Warning: No result of [^:\n]+: \S.*|Error: No design value: \S.*)$", re.M)
WARNING = re.compile(r"^\s*Warning:", re.M)
FATAL = re.compile(r"^\s*Fatal error:\s*\S.*$", re.M)


def fail(text, status=2):
    print(f"runEarlierInputs: {text}", file=sys.stderr)
    sys.exit(status)


def read_corpus(path):
    cases = []
    with open(path, encoding="utf-8") as corpus:
        for number, line in enumerate(corpus, 1):
            if not line.strip():
                continue
            try:
                case = json.loads(line)
            except json.JSONDecodeError as error:
                fail(f"{path}:{number}: not a JSON object: {error}")
            for field in ("id", "stem", "steps", "expect"):
                if field not in case:
                    fail(f"{path}:{number}: no field {field}")
            if case["stem"] not in STEMS:
                fail(f"{path}:{number}: unknown stem {case['stem']}")
            if not case["steps"] or not case["expect"]:
                fail(f"{path}:{number}: a case without steps or outcomes")
            for option in case["expect"]:
                kinds = [k for k in option if k in KINDS]
                if len(kinds) != 1:
                    fail(f"{path}:{number}: an outcome of no single kind: {option}")
                if kinds[0] in ("beta", "root", "design_value") and "tol" not in option:
                    fail(f"{path}:{number}: an outcome without its tolerance: {option}")
            for step in case["steps"]:
                if len(step) != 1 or next(iter(step)) not in ("sql", "calculate", "combine"):
                    fail(f"{path}:{number}: an unknown step: {step}")
                if "sql" in step and (len(step["sql"]) != 1 or next(iter(step["sql"])) not in DATABASES):
                    fail(f"{path}:{number}: an sql step on no single database: {step}")
            cases.append(case)
    ids = [c["id"] for c in cases]
    doubled = sorted({i for i in ids if ids.count(i) > 1})
    if doubled:
        fail(f"{path}: ids given twice: {', '.join(doubled)}")
    return cases


def read_known(path, ids):
    """The known-failing cases: "<id> | <reason>" a line; "#" begins a comment line."""
    known = {}
    with open(path, encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            case_id, bar, reason = line.rstrip("\n").partition(" | ")
            case_id, reason = case_id.strip(), reason.strip()
            if not bar or not case_id or not reason:
                fail(f"{path}:{number}: not '<id> | <reason>': {line.rstrip()}")
            if case_id not in ids:
                fail(f"{path}:{number}: no case of the corpus has the id {case_id!r}")
            if case_id in known:
                fail(f"{path}:{number}: {case_id!r} listed twice")
            known[case_id] = reason
    return known


class Runner:
    def __init__(self, program, timeout):
        self.program = program
        self.timeout = timeout
        self.running = set()
        self.lock = threading.Lock()
        self.stopping = False

    def process(self, arguments, folder, name):
        """Runs one step's process; (kind, status, output) with kind "exit", "signal" or "timeout"."""
        with open(folder / f"{name}.out", "wb") as out:
            with self.lock:
                if self.stopping:
                    raise KeyboardInterrupt
                child = subprocess.Popen([str(self.program)] + [str(a) for a in arguments], cwd=folder,
                                         stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                         start_new_session=True)
                self.running.add(child)
            try:
                status = child.wait(timeout=self.timeout)
                kind = "exit" if status >= 0 else "signal"
            except subprocess.TimeoutExpired:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()
                kind, status = "timeout", None
            finally:
                with self.lock:
                    self.running.discard(child)
        output = (folder / f"{name}.out").read_text(encoding="utf-8", errors="replace")
        return kind, status, output

    def stop(self):
        with self.lock:
            self.stopping = True
            for child in self.running:
                try:
                    os.killpg(child.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass


def execute_sql(path, script):
    """Runs the script on a connection of its own; the error text, or "" when it ran."""
    try:
        connection = sqlite3.connect(path, isolation_level=None)
        try:
            connection.executescript(script)
        finally:
            connection.close()
    except sqlite3.Error as error:
        return str(error)
    return ""


def query(path, sql, parameters=()):
    """The rows of a read-only query, or the error text (a string) when it cannot be read."""
    try:
        connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        try:
            return connection.execute(sql, parameters).fetchall()
        finally:
            connection.close()
    except sqlite3.Error as error:
        return f"unreadable ({error})"


def number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)


def short(text, length=160):
    text = " ".join(text.split())
    return text if len(text) <= length else text[: length - 3] + "..."


def describe_expected(option):
    kind = next(k for k in option if k in KINDS)
    if kind in ("refused", "no_result"):
        return kind.replace("_", " ")
    text = f"{kind.replace('_', ' ')} {option[kind]:.10g} +- {option['tol']:.3g}"
    return text + (" with a warning" if option.get("warning") else "")


class Outcome:
    """What the last step of a case left."""

    def __init__(self):
        self.kind = None          # "exit", "signal", "timeout"
        self.status = None
        self.step = None          # "calculate" or "combine"
        self.changed = []         # the databases whose bytes the step changed
        self.log = ""             # what the step added to the log
        self.output = ""          # the process's console output
        self.fatal = ""           # the fatal-error message
        self.leaf = None          # (id, beta) of the calculated leaf, or None, or an error text
        self.design = None        # the last design value row's Value (None: none or NULL), or an error text
        self.design_case = False
        self.root = None          # the combination's root beta (a number, NaN, or None)
        self.earlier = []         # the earlier steps that ended with a status other than 0

    def happened(self):
        earlier = f" (after {', '.join(self.earlier)})" if self.earlier else ""
        if self.kind == "timeout":
            return "timed out" + earlier
        if self.kind == "signal":
            return f"crashed (signal {-self.status})" + earlier
        parts = [f"status {self.status}{earlier}"]
        if self.status != 0:
            parts.append(f"fatal error: {short(self.fatal) if self.fatal else 'no message'}")
            parts.append("files unchanged" if not self.changed else f"changed: {', '.join(self.changed)}")
        if self.step == "calculate":
            if isinstance(self.leaf, str):
                parts.append(f"leaf {self.leaf}")
            elif self.leaf is None:
                parts.append("no leaf stored")
            elif self.leaf[1] is None:
                parts.append("a leaf without a beta (NULL)")
            else:
                parts.append(f"beta {self.leaf[1]!r}")
            if self.design_case or self.design is not None:
                parts.append(f"design value {self.design!r}")
        else:
            parts.append("no root" if self.root is None else f"root {self.root!r}")
        if self.status == 0:
            messages = NO_RESULT_MESSAGE.findall(self.log if self.step == "calculate" else self.log + self.output)
            warnings = [line for line in self.log.splitlines() if WARNING.match(line)]
            if messages:
                parts.append(f"message: {short(messages[0])}")
            elif warnings:
                parts.append(f"warning: {short(warnings[0])}")
        return ", ".join(parts)

    def meets(self, option):
        """Whether the outcome is the one `option` describes."""
        if self.kind != "exit":
            return False  # a crash or a time-out fails whatever the list says
        if "refused" in option:
            return self.status != 0 and bool(self.fatal) and not self.changed
        if self.status != 0:
            return False
        if "beta" in option:
            if self.step != "calculate" or not isinstance(self.leaf, tuple) or not number(self.leaf[1]):
                return False
            if abs(self.leaf[1] - option["beta"]) > option["tol"]:
                return False
            return not option.get("warning") or bool(WARNING.search(self.log))
        if "root" in option:
            return self.step == "combine" and number(self.root) and abs(self.root - option["root"]) <= option["tol"]
        if "design_value" in option:
            return (self.step == "calculate" and number(self.design)
                    and abs(self.design - option["design_value"]) <= option["tol"])
        if "no_result" in option:
            if self.step == "calculate":
                if isinstance(self.leaf, str) or isinstance(self.design, str):
                    return False
                stored = self.design is not None if self.design_case else self.leaf is not None
                return not stored and bool(NO_RESULT_MESSAGE.search(self.log))
            # The combination does not start the log: its messages go to the console.
            return not number(self.root) and bool(NO_RESULT_MESSAGE.search(self.log + self.output))
        return False


def timed_case(runner, case, folder):
    """(passed, what happened, seconds) of one case, in a fresh `folder`."""
    start = time.monotonic()
    try:
        passed, happened = run_case(runner, case, folder)
    except OSError as error:  # a folder or file of the case that cannot be made or read
        passed, happened = False, f"the runner could not run it: {error}"
    return passed, happened, time.monotonic() - start


def run_case(runner, case, folder):
    """(passed, what happened) of one case, in a fresh `folder`."""
    stem = case["stem"]
    scripts, mechanism = STEMS[stem]
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    kind, status, output = runner.process(["build", folder, stem] + scripts, folder, "build")
    if kind != "exit" or status != 0:
        return False, f"its databases could not be built ({kind} {status}): {short(output)}"
    files = [folder / f"{stem}.{d}.sqlite" for d in DATABASES]
    log = folder / f"{stem}.log"
    steps = case["steps"]
    earlier = []
    for index, step in enumerate(steps, 1):
        (name, body), = step.items()
        last = index == len(steps)
        if name == "sql":
            (database, script), = body.items()
            error = execute_sql(folder / f"{stem}.{database}.sqlite", script)
            if error:
                return False, f"step {index} (sql on {database}) was refused by SQLite: {error}"
            if last:
                return False, "the last step is an sql step, which has no outcome to judge"
            continue
        if last:
            before = [f.read_bytes() if f.exists() else None for f in files]
            offset = log.stat().st_size if log.exists() else 0
        (folder / "last_error.txt").unlink(missing_ok=True)
        if name == "calculate":
            arguments = ["calculate", folder, stem, body["section"], body["alternative"], body["layer"],
                         body["mechanism"]]
        else:
            arguments = ["combine", folder, stem, mechanism]
        kind, status, output = runner.process(arguments, folder, f"step{index}")
        if not last:
            if kind != "exit":
                what = "timed out" if kind == "timeout" else f"crashed (signal {-status})"
                return False, f"step {index} ({name}) {what}"
            if status != 0:
                earlier.append(f"step {index} ({name}) ended with status {status}")
            continue

        outcome = Outcome()
        outcome.kind, outcome.status, outcome.step, outcome.output = kind, status, name, output
        outcome.earlier = earlier
        outcome.changed = [d for d, f, b in zip(DATABASES, files, before)
                           if (f.read_bytes() if f.exists() else None) != b]
        if log.exists():
            text = log.read_bytes()
            outcome.log = text[offset:].decode("utf-8", "replace") if len(text) >= offset else text.decode(
                "utf-8", "replace")
        last_error = folder / "last_error.txt"
        fatal_lines = FATAL.findall(outcome.log + "\n" + output)
        if last_error.exists() and last_error.read_text(encoding="utf-8", errors="replace").strip():
            outcome.fatal = last_error.read_text(encoding="utf-8", errors="replace").strip()
        elif fatal_lines:
            outcome.fatal = fatal_lines[-1].strip()
        project = files[0]
        if name == "calculate":
            rows = query(project, "SELECT BetaResultId, Beta FROM BetaResults WHERE SectionId = ? AND "
                                  "AlternativeId = ? AND LayerId = ? AND MechanismId = ? "
                                  "ORDER BY BetaResultId DESC LIMIT 1",
                         (body["section"], body["alternative"], body["layer"], body["mechanism"]))
            outcome.leaf = rows if isinstance(rows, str) else (tuple(rows[0]) if rows else None)
            rows = query(project, "SELECT Value FROM DesignValues ORDER BY rowid DESC LIMIT 1")
            outcome.design = rows if isinstance(rows, str) else (rows[0][0] if rows else None)
            methods = query(project, "SELECT DesignMethod FROM DesignTables WHERE SectionId = ? AND MechanismId = ?",
                            (body["section"], body["mechanism"]))
            outcome.design_case = any("design_value" in o for o in case["expect"]) or (
                not isinstance(methods, str) and any(m[0] in DESIGN_VALUE_METHODS for m in methods))
        else:
            found = re.findall(r"^root (\S+)$", output, re.M)
            if found and found[-1] != "none":
                outcome.root = float(found[-1])
        passed = any(outcome.meets(option) for option in case["expect"])
        return passed, outcome.happened()
    return False, "no step"


def folder_name(index, case_id):
    return f"{index:03d}-" + re.sub(r"[^A-Za-z0-9._-]+", "_", case_id).strip("_")[:60]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", type=Path, default=ROOT / "build/default/run/bin/earlierInputStep",
                        help="the step program (default: the default tree's)")
    parser.add_argument("--corpus", type=Path, default=ROOT.parent / "shared/cases/earlier-inputs.jsonl")
    parser.add_argument("--known", type=Path, default=HERE / "knownFailing.txt",
                        help="the known-failing cases (default: knownFailing.txt beside this script)")
    parser.add_argument("--work", type=Path, default=ROOT / "build/default/earlierInputs",
                        help="the folder of the cases' folders (default: build/default/earlierInputs)")
    parser.add_argument("--jobs", type=int, default=None,
                        help="cases at once (default: TRIALDECK_JOBS, else the cores this process may use)")
    parser.add_argument("--id", action="append", default=[], help="run only this case (repeatable)")
    parser.add_argument("--timeout", type=float, default=120.0, help="seconds per process (default 120)")
    parser.add_argument("--keep", action="store_true", help="keep the folders of passing cases too")
    arguments = parser.parse_args()

    if not arguments.corpus.is_file():
        print(f"runEarlierInputs: SKIPPED: the corpus of earlier inputs is absent ({arguments.corpus} "
              "is no file): no case was run")
        return SKIPPED
    if not os.access(arguments.program, os.X_OK):
        fail(f"the step program {arguments.program} is missing: build the target earlierInputStep")
    cases = read_corpus(arguments.corpus)
    ids = {c["id"] for c in cases}
    known = read_known(arguments.known, ids)
    unknown = [i for i in arguments.id if i not in ids]
    if unknown:
        fail(f"no case of the corpus has the id {', '.join(repr(i) for i in unknown)}")
    chosen = [(n, c) for n, c in enumerate(cases, 1) if not arguments.id or c["id"] in arguments.id]
    jobs = arguments.jobs
    if jobs is None and os.environ.get("TRIALDECK_JOBS"):
        if not os.environ["TRIALDECK_JOBS"].isdigit():
            fail(f"TRIALDECK_JOBS is no number of jobs: {os.environ['TRIALDECK_JOBS']!r}")
        jobs = int(os.environ["TRIALDECK_JOBS"])
    if jobs is None or jobs < 1:
        jobs = len(os.sched_getaffinity(0))
    work = arguments.work.resolve()
    work.mkdir(parents=True, exist_ok=True)

    runner = Runner(arguments.program.resolve(), arguments.timeout)
    start = time.monotonic()
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {pool.submit(timed_case, runner, case, work / folder_name(n, case["id"])): (n, case)
                   for n, case in chosen}
        try:
            for future in concurrent.futures.as_completed(futures):
                n, case = futures[future]
                results[case["id"]] = future.result()
        except BaseException:
            runner.stop()
            for future in futures:
                future.cancel()
            raise

    unexpected, listed_passing, passed = [], [], 0
    for n, case in chosen:
        ok, happened, seconds = results[case["id"]]
        expected = " or ".join(describe_expected(o) for o in case["expect"])
        if ok:
            passed += 1
            if not arguments.keep:
                shutil.rmtree(work / folder_name(n, case["id"]), ignore_errors=True)
        if arguments.id:
            print(f"{'PASS' if ok else 'FAIL'} {case['id']} ({seconds:.1f} s): {case.get('what', '')}\n"
                  f"  expected: {expected}\n  got:      {happened}\n" +
                  (f"  folder:   {work / folder_name(n, case['id'])}" if not ok or arguments.keep else
                   "  folder:   removed (--keep keeps it)") +
                  (f"\n  listed as known failing: {known[case['id']]}" if case["id"] in known else ""))
        if not ok and case["id"] not in known:
            unexpected.append(f"FAIL {case['id']}: expected {expected}; got {happened}")
        if ok and case["id"] in known:
            listed_passing.append(f"PASSES BUT IS LISTED {case['id']}: got {happened}; take it off "
                                  f"{arguments.known.name} (listed: {known[case['id']]})")
    failed = len(chosen) - passed
    for line in unexpected + listed_passing:
        print(line)
    listed_failing = sum(1 for n, c in chosen if not results[c["id"]][0] and c["id"] in known)
    print(f"runEarlierInputs: {len(chosen)} cases in {time.monotonic() - start:.0f} s on {jobs} jobs; "
          f"{listed_failing} failed as listed in {arguments.known.name}, {len(unexpected)} failed unlisted, "
          f"{len(listed_passing)} listed passed; the folders of failed cases are in {work}")
    slowest = sorted(chosen, key=lambda nc: -results[nc[1]["id"]][2])[:3]
    print("runEarlierInputs: the slowest cases: " +
          ", ".join(f"{c['id']} {results[c['id']][2]:.1f} s" for n, c in slowest))
    print(f"{passed} passed, {failed} failed")
    return 1 if unexpected or listed_passing else 0


def interrupted(signum, frame):
    raise KeyboardInterrupt


if __name__ == "__main__":
    # Stopped (Ctrl-C, a time limit's SIGTERM, a closed terminal): the steps under way are killed
    # with their process groups, no case is started any more.
    for stop in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(stop, interrupted)
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        print("runEarlierInputs: interrupted: the steps under way were killed", file=sys.stderr)
        sys.exit(130)

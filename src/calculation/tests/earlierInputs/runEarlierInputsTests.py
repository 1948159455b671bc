#!/usr/bin/env python3
"""The judge of the corpus runner (runEarlierInputs.py): each kind of outcome on both sides of its
boundaries (a value at and just past its tolerance, a result with and without its message, a
refusal with and without its message and with a file changed), crashes and time-outs failing
whatever the list says, the process runner's reading of statuses, and the known-failing list's
format."""

import math
import os
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import runEarlierInputs as runner  # noqa: E402

NAN = math.nan
NO_RESULT = "Warning: No result of FORM: it did not converge: its gradient vanished\n"
NO_DESIGN_VALUE = "Error: No design value: the beta of both ends of the bracket is 37.0511\n"
FATAL = "Input table 31, record 1, of section 1: partnerVariable = 1 is the wind-direction variable"


def outcome(**fields):
    """A calculation's outcome of status 0 and nothing stored, with `fields` changed."""
    o = runner.Outcome()
    o.kind, o.status, o.step = "exit", 0, "calculate"
    for name, value in fields.items():
        setattr(o, name, value)
    return o


def stored(beta, **fields):
    return outcome(**{"leaf": (12, beta), **fields})


def combined(root, **fields):
    return outcome(**{"step": "combine", "root": root, **fields})


def refused(**fields):
    return outcome(**{"status": 255, "fatal": FATAL, **fields})


BETA = {"beta": 2.0, "tol": 0.5}
ROOT = {"root": -2.0, "tol": 0.5}
DESIGN = {"design_value": 3.0, "tol": 0.25}
WARNED = {"beta": 2.0, "tol": 0.5, "warning": True}
REFUSED = {"refused": True}
NONE = {"no_result": True}

# (name, outcome, option, sound)
CASES = [
    # beta: within the tolerance on both sides, the bounds included, and just past them
    ("beta at the value", stored(2.0), BETA, True),
    ("beta at the upper bound", stored(2.5), BETA, True),
    ("beta at the lower bound", stored(1.5), BETA, True),
    ("beta just above the band", stored(math.nextafter(2.5, 3.0)), BETA, False),
    ("beta just below the band", stored(math.nextafter(1.5, 1.0)), BETA, False),
    ("beta of the other sign", stored(-2.0), BETA, False),
    ("beta NaN", stored(NAN), BETA, False),
    ("beta infinite", stored(math.inf), {"beta": 2.0, "tol": math.inf}, False),
    ("beta NULL", stored(None), BETA, False),
    ("no leaf for a beta", outcome(), BETA, False),
    ("an unreadable project for a beta", outcome(leaf="unreadable (no such table)"), BETA, False),
    ("a beta after a fatal error", stored(2.0, status=255, fatal=FATAL), BETA, False),
    ("a beta of a crashed calculation", stored(2.0, kind="signal", status=-11), BETA, False),
    ("a beta of a calculation that timed out", stored(2.0, kind="timeout", status=None), BETA, False),
    ("a beta where a combination ran", combined(2.0), BETA, False),
    # a beta with a warning: in the step's log, not merely on the console
    ("a warned beta with its warning", stored(2.0, log="Warning: The probabilities sum to 1.4\n"), WARNED, True),
    ("a warned beta without a warning", stored(2.0, log="Error: something else\n"), WARNED, False),
    ("a warned beta warned on the console only", stored(2.0, output="Warning: x\n"), WARNED, False),
    ("a warned beta outside the band", stored(2.6, log="Warning: x\n"), WARNED, False),
    ("an unwarned beta with a warning", stored(2.0, log="Warning: x\n"), BETA, True),
    # root
    ("root at the value", combined(-2.0), ROOT, True),
    ("root at the bounds", combined(-1.5), ROOT, True),
    ("root just past the bound", combined(math.nextafter(-1.5, 0.0)), ROOT, False),
    ("root just past the other bound", combined(math.nextafter(-2.5, -3.0)), ROOT, False),
    ("no root", combined(None), ROOT, False),
    ("root NaN", combined(NAN), ROOT, False),
    ("a root where a calculation ran", stored(-2.0), ROOT, False),
    ("a root after a fatal error", combined(-2.0, status=255, fatal=FATAL), ROOT, False),
    # design value
    ("design value at the value", outcome(design=3.0), DESIGN, True),
    ("design value at the bound", outcome(design=3.25), DESIGN, True),
    ("design value just past the bound", outcome(design=math.nextafter(3.25, 4.0)), DESIGN, False),
    ("design value NULL or absent", outcome(design=None), DESIGN, False),
    ("design value NaN", outcome(design=NAN), DESIGN, False),
    ("a design value after a fatal error", outcome(design=3.0, status=255, fatal=FATAL), DESIGN, False),
    # refused: a fatal error's status, its message, and the files as they were
    ("a refusal", refused(), REFUSED, True),
    ("a refusal of the combination", refused(step="combine"), REFUSED, True),
    ("a refusal without a message", refused(fatal=""), REFUSED, False),
    ("a refusal that changed the project", refused(changed=["project"]), REFUSED, False),
    ("a refusal that changed the hydraulic file", refused(changed=["hydraulic"]), REFUSED, False),
    ("a crash is no refusal", refused(kind="signal", status=-6), REFUSED, False),
    ("a time-out is no refusal", refused(kind="timeout", status=None), REFUSED, False),
    ("status 0 is no refusal", outcome(fatal=FATAL), REFUSED, False),
    # no result: nothing stored and the message naming the method and why, in the step's log
    ("no result with its message", outcome(log=NO_RESULT), NONE, True),
    ("no design value with its message", outcome(log=NO_DESIGN_VALUE, design_case=True), NONE, True),
    ("no result without a message", outcome(), NONE, False),
    ("no result with another warning only", outcome(log="Warning: No convergence achieved with FORM\n"), NONE, False),
    ("no result with a message without its reason", outcome(log="Warning: No result of FORM: \n"), NONE, False),
    ("no result with its message on the console only", outcome(output=NO_RESULT), NONE, False),
    ("a leaf stored beside the message", stored(2.0, log=NO_RESULT), NONE, False),
    ("a leaf of NULL stored beside the message", stored(None, log=NO_RESULT), NONE, False),
    ("a design case: a leaf but no design value", stored(2.0, log=NO_DESIGN_VALUE, design_case=True), NONE, True),
    ("a design case with a design value", outcome(log=NO_DESIGN_VALUE, design_case=True, design=3.0), NONE, False),
    ("no result after a fatal error", outcome(status=255, fatal=FATAL, log=NO_RESULT), NONE, False),
    ("no result of a crashed calculation", outcome(kind="signal", status=-11, log=NO_RESULT), NONE, False),
    ("no result with an unreadable project", outcome(leaf="unreadable (x)", log=NO_RESULT), NONE, False),
    ("no root with its message", combined(None, output=NO_RESULT), NONE, True),
    ("a root of NaN with its message", combined(NAN, log=NO_RESULT), NONE, True),
    ("a root with the message", combined(2.0, output=NO_RESULT), NONE, False),
    ("no root without a message", combined(None), NONE, False),
]


class Judging(unittest.TestCase):
    def test_each_outcome_against_each_kind(self):
        for name, o, option, sound in CASES:
            with self.subTest(name):
                self.assertIs(o.meets(option), sound, o.happened())

    def test_a_list_of_outcomes_is_sound_when_one_is(self):
        lists = [
            ("a beta or a refusal: the beta", stored(2.0), [REFUSED, BETA], True),
            ("a beta or a refusal: the refusal", refused(), [BETA, REFUSED], True),
            ("a beta or no result: neither", stored(3.0, log=NO_RESULT), [BETA, NONE], False),
            ("two roots: the second", combined(-7.0), [ROOT, {"root": -7.1, "tol": 0.2}], True),
            ("anything listed: a crash", refused(kind="signal", status=-11), [REFUSED, NONE, BETA], False),
        ]
        for name, o, options, sound in lists:
            with self.subTest(name):
                self.assertIs(any(o.meets(option) for option in options), sound)


def process_state(pid):
    """The state letter of a process (/proc/<pid>/stat), or "gone"."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return "gone"


class Processes(unittest.TestCase):
    def run_shell(self, script, timeout=10.0):
        with tempfile.TemporaryDirectory() as folder:
            r = runner.Runner(Path("/bin/sh"), timeout)
            return r.process(["-c", script], Path(folder), "step")

    def test_statuses(self):
        cases = [
            ("an ordinary end", "echo done", ("exit", 0, "done\n")),
            ("a fatal error's status", "echo 'Fatal error: x'; exit 255", ("exit", 255, "Fatal error: x\n")),
            ("a status of 1", "exit 1", ("exit", 1, "")),
            ("a segmentation fault", "kill -SEGV $$", ("signal", -11, "")),
            ("an abort", "kill -ABRT $$", ("signal", -6, "")),
        ]
        for name, script, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_shell(script), expected)

    def test_a_process_past_its_time_is_ended_with_its_children(self):
        with tempfile.TemporaryDirectory() as folder:
            marker = Path(folder) / "child.pid"
            r = runner.Runner(Path("/bin/sh"), 1.0)
            kind, status, _ = r.process(["-c", f"sleep 60 & echo $! > {marker}; wait"], Path(folder), "step")
            self.assertEqual((kind, status), ("timeout", None))
            child = int(marker.read_text())
            # The child was sent the kill with its group: it ends (a zombie runs no more), where a
            # child left alone would sleep for a minute. The kill arrives at once, though not
            # always before the first look.
            for _ in range(100):
                state = process_state(child)
                if state in ("gone", "Z"):
                    break
                time.sleep(0.1)
            self.assertIn(state, ("gone", "Z"))


class KnownFailing(unittest.TestCase):
    def read(self, text, ids=("c-Q06", "a-new:R x, N 10 (y)")):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as listing:
            listing.write(text)
        try:
            return runner.read_known(listing.name, set(ids))
        finally:
            os.unlink(listing.name)

    def test_a_sound_list(self):
        known = self.read("# a comment\n\nc-Q06 | no result where +37.05 is sound\n"
                          "a-new:R x, N 10 (y) | ids with blanks, commas and colons\n")
        self.assertEqual(known, {"c-Q06": "no result where +37.05 is sound",
                                 "a-new:R x, N 10 (y)": "ids with blanks, commas and colons"})

    def test_lists_refused(self):
        for name, text in [
            ("no reason", "c-Q06\n"),
            ("an empty reason", "c-Q06 | \n"),
            ("no id", " | a reason\n"),
            ("an id of no case", "c-Q99 | a reason\n"),
            ("an id listed twice", "c-Q06 | one\nc-Q06 | two\n"),
        ]:
            with self.subTest(name):
                with self.assertRaises(SystemExit) as ended:
                    self.read(text)
                self.assertEqual(ended.exception.code, 2)

    def test_the_list_beside_the_runner_reads(self):
        # Every id of the list is checked against the corpus when the corpus is there.
        corpus = runner.ROOT.parent / "shared/cases/earlier-inputs.jsonl"
        if not corpus.is_file():
            self.skipTest(f"no corpus at {corpus}")
        cases = runner.read_corpus(corpus)
        known = runner.read_known(runner.HERE / "knownFailing.txt", {c["id"] for c in cases})
        self.assertTrue(all(known.values()))


if __name__ == "__main__":
    unittest.main()

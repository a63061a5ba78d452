#!/usr/bin/env python3
"""The Windows test runner's bound per case, on a stand-in for a GoogleTest
program: a case that hangs is ended after the bound and named, cases that
pass are left out of brief output, failures are passed on, and a program
that ends by itself gives its exit code."""

import io
import os
import subprocess
import sys
import textwrap
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_tests  # noqa: E402

# A program printing GoogleTest's lines for the cases given, each taking
# its seconds; "hang" never ends.
PROGRAM = textwrap.dedent("""
    import sys, time
    for name, what in [%s]:
        print("[ RUN      ] " + name, flush=True)
        if what == "hang":
            time.sleep(3600)
        time.sleep(0.05)
        print(("[       OK ] " if what == "pass" else "[  FAILED  ] ") + name + " (50 ms)", flush=True)
    sys.exit(1 if any(w == "fail" for _, w in [%s]) else 0)
""")


def run(cases, case_seconds=1.5, seconds=60, brief=True):
    listed = ", ".join("(%r, %r)" % c for c in cases)
    process = subprocess.Popen([sys.executable, "-c", PROGRAM % (listed, listed)], stdout=subprocess.PIPE,
                               start_new_session=True)
    out = io.StringIO()
    started = time.monotonic()
    with io.TextIOWrapper(process.stdout) as stream:
        code = run_tests.follow(process, stream, case_seconds, seconds, brief, out)
    return code, out.getvalue(), time.monotonic() - started


class CaseBound(unittest.TestCase):
    def test_cases(self):
        table = [
            # (cases, brief, the exit code or the reason, lines shown)
            ([("A.one", "pass"), ("A.two", "pass")], True, 0, []),
            ([("A.one", "pass"), ("A.two", "pass")], False, 0,
             ["[ RUN      ] A.one", "[       OK ] A.one (50 ms)", "[ RUN      ] A.two", "[       OK ] A.two (50 ms)"]),
            ([("A.one", "pass"), ("B.fails", "fail")], True, 1, ["[  FAILED  ] B.fails (50 ms)"]),
            ([("A.one", "pass"), ("C.hangs", "hang"), ("A.three", "pass")], True,
             "timed out in C.hangs after 1 s", []),
        ]
        for cases, brief, want, shown in table:
            with self.subTest(cases=cases, brief=brief):
                code, out, took = run(cases, brief=brief)
                self.assertEqual(code, want)
                self.assertEqual(out.splitlines(), shown)
                self.assertLess(took, 30, "the hung case was not ended")

    def test_whole_bound_names_the_case_running(self):
        code, _, _ = run([("A.one", "pass"), ("D.slow", "hang")], case_seconds=60, seconds=1)
        self.assertEqual(code, "timed out after 1 s in D.slow")


if __name__ == "__main__":
    unittest.main()

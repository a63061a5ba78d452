"""Runs test programs built for Windows under Wine, on a private X server,
in one Wine prefix made for this run. Each program has a time limit; the
exit code is 0 only when every program passed.

    run_tests.py [--timeout SECONDS] PROGRAM.exe [PROGRAM.exe ...] [-- GTEST ARGS]
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from session import Failed, Session  # noqa: E402
from wine import Wine, WineFailed, end_group, end_on_termination  # noqa: E402


# Cases that cannot hold on Windows, by program. Windows keeps a window's
# position within 16 bits, so the shared suite's window at y = -65534 ("one
# off is a position") lands at -32768; the positions kept by kKeepPosition
# are checked by the program's own Win32 test instead.
LEFT_OUT = {
    "s3d_win32_tests.exe": ["WindowSystem.ResizeKeepsExactlyTheCoordinatesGivenAsKeepPosition"],
}


def with_left_out(name, extra):
    """The arguments with the program's left-out cases added to any filter
    given (gtest takes only the last --gtest_filter)."""
    tests = LEFT_OUT.get(name)
    if not tests:
        return list(extra)
    given = [a for a in extra if a.startswith("--gtest_filter=")]
    rest = [a for a in extra if not a.startswith("--gtest_filter=")]
    wanted = given[-1][len("--gtest_filter="):] if given else ""
    joiner = ":" if "-" in wanted else "-"
    return rest + ["--gtest_filter=" + (wanted or "*") + joiner + ":".join(tests)]


def main():
    argv = sys.argv[1:]
    extra = []
    if "--" in argv:
        extra = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=600)
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args(argv)

    end_on_termination()
    failed = []
    try:
        with Session("", "") as x, Wine(env=x.env, managed=False) as wine:
            for program in args.programs:
                name = os.path.basename(program)
                started = time.monotonic()
                process = wine.start([os.path.abspath(program)] + with_left_out(name, extra), cwd=wine.prefix)
                try:
                    code = process.wait(args.timeout)
                except subprocess.TimeoutExpired:
                    end_group(process)
                    code = "timed out after %d s" % args.timeout
                print("%s under Wine: exit %s in %.1f s" % (name, code, time.monotonic() - started))
                if code != 0:
                    failed.append(name)
    except (Failed, WineFailed) as error:
        print("FAILED:", error)
        return 1
    if failed:
        print("FAILED under Wine:", " ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

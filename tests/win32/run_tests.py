"""Runs test programs built for Windows under Wine, on a private X server,
in one Wine prefix made for this run. Each program has a time limit, and so
has each of its test cases: the runner follows GoogleTest's output as it
comes and ends a program whose case runs too long, naming that case. The
exit code is 0 only when every program passed.

    run_tests.py [--timeout SECONDS] [--case-timeout SECONDS] PROGRAM.exe [PROGRAM.exe ...] [-- GTEST ARGS]
"""

import argparse
import io
import os
import queue
import subprocess
import sys
import threading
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


RUN, ENDS = "[ RUN      ] ", ("[       OK ] ", "[  FAILED  ] ", "[  SKIPPED ] ")


def follow(process, stream, case_seconds, seconds, brief, out=sys.stdout):
    """Reads a GoogleTest program's output (stream: its text lines) as it
    comes, passing it on (without the lines of cases that pass when brief),
    and ends the program's process group when one case runs longer than
    case_seconds or the whole longer than seconds. The exit code, or why it
    was ended: the case that hung, by name."""
    lines = queue.Queue()

    def read():
        for line in stream:
            lines.put(line)
        lines.put(None)

    threading.Thread(target=read, daemon=True).start()
    started = time.monotonic()
    case, case_started = None, started
    while True:
        now = time.monotonic()
        if case is not None and now - case_started > case_seconds:
            end_group(process)
            return "timed out in %s after %d s" % (case, case_seconds)
        if now - started > seconds:
            end_group(process)
            return "timed out after %d s" % seconds + (" in %s" % case if case else "")
        try:
            line = lines.get(timeout=0.2)
        except queue.Empty:
            continue
        if line is None:
            break
        if line.startswith(RUN):
            case, case_started = line[len(RUN):].strip(), time.monotonic()
            if brief:
                continue
        elif line.startswith(ENDS):
            passed = not line.startswith(ENDS[1])
            case = None
            if brief and passed:
                continue
        out.write(line)
        out.flush()
    return process.wait()


def main():
    argv = sys.argv[1:]
    extra = []
    if "--" in argv:
        extra = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=600)
    parser.add_argument("--case-timeout", type=float, default=120)
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args(argv)

    end_on_termination()
    failed = []
    try:
        with Session("", "") as x, Wine(env=x.env, managed=False) as wine:
            for program in args.programs:
                name = os.path.basename(program)
                started = time.monotonic()
                # Every case's start and end is needed to follow it: brief
                # output is made here instead.
                brief = "--gtest_brief=1" in extra
                given = [a for a in with_left_out(name, extra) if a != "--gtest_brief=1"]
                process = wine.start([os.path.abspath(program)] + given, cwd=wine.prefix, stdout=subprocess.PIPE)
                stream = io.TextIOWrapper(process.stdout, errors="replace")
                code = follow(process, stream, args.case_timeout, args.timeout, brief)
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

#!/usr/bin/env python3
"""Measures s3dtool on a private X server (Xvfb): the time from launch to the
first frame drawn to the window, and the intervals between flips while an
effect runs, for the OpenGL and the raster path. Figures are reported, not
judged. Uses the Qt window system's frame log (S3D_FLIP_LOG), the raw form;
s3dtool --flip-report FILE gives the judged account (late flips, eye swaps).

    bench/flip_intervals.py --app build/s3dtool [--flips 600] [--effect 3]

--effect is the item of the PictureEffect menu (3 = "S3D 1 PIX VScan")."""

import argparse
import os
import statistics
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
sys.dont_write_bytecode = True

from checks import Expected, wait_for_picture  # noqa: E402
from session import Session, wait_until  # noqa: E402


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def measure(args, expected, no_gl):
    env = {"S3D_NO_GL": "1"} if no_gl else {}
    with Session(args.app, args.testgfx, env=env) as s:
        s.start_app()
        window, _, _, _, _, menu = wait_for_picture(s, expected)
        first_frame = s.flips()[0] - s.launched
        path = sorted(s.flip_paths())[0]
        before = len(s.flips("present"))
        s.choose(window, menu, 1, args.effect)
        # A few flips to settle after the menu closes, then the sample.
        wait_until(lambda: len(s.flips("present")) >= before + args.flips + 21, 120, "the flips")
        times = s.flips("present")[before + 20:before + 20 + args.flips + 1]
        intervals = [(b - a) * 1000.0 for a, b in zip(times, times[1:])]
        return path, first_frame, intervals


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--testgfx", default=os.path.join(here, "..", "TESTGFX"))
    parser.add_argument("--flips", type=int, default=600)
    parser.add_argument("--effect", type=int, default=3)
    args = parser.parse_args()
    expected = Expected(args.testgfx)
    print("%-7s %12s %8s %8s %8s %8s %8s" % ("path", "first frame", "flips", "min", "median", "p99", "max"))
    for no_gl in (False, True):
        path, first, intervals = measure(args, expected, no_gl)
        print("%-7s %10.0f ms %8d %5.2f ms %5.2f ms %5.2f ms %5.2f ms" % (
            path, first * 1000.0, len(intervals), min(intervals), statistics.median(intervals),
            percentile(intervals, 0.99), max(intervals)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

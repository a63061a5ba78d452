"""The flip report: s3dtool --flip-report FILE runs an effect for a few
seconds and is closed with Alt+F4; the file is valid JSON whose flip count
is the number of flips the window showed (but for a first one it may miss
before the window is exposed) and fits the seconds run at 61
flips a second, whose median interval is no shorter than 1/61 s (the pacing;
Xvfb has no vertical blank to add), and which names its timing source. The
summary line is on standard error. The report is asked for as a page
(flips.html), so the JSON is beside it (flips.json); the wait with no effect
and the menu open before the effect is counted as a pause, not as an
interval. The report says where and what it ran: Qt X11 and the path the
run took (OpenGL, or raster with --no-gl), the effect and the picture."""

import json
import os
import sys
import time

from checks import Expected, wait_for_picture
from session import parse_arguments, Failed, Session, run_main, wait_until, waiting_seconds

PICTURE_EFFECT, ONE_PIX_VSCAN = 1, 3
SECONDS = 4.0
TIMING_SOURCES = {"refresh counter", "return times"}
REFRESH_SOURCES = {"refresh counter", "system", "estimated"}


def main():
    args = parse_arguments()
    expected = Expected(args.testgfx)

    def body():
        with Session(args.app, args.testgfx, window_manager=True, env=args.app_env) as s:
            page = os.path.join(s.workdir, "flips.html")
            report = os.path.join(s.workdir, "flips.json")
            s.start_app(["--flip-report", page])
            window, _, _, _, _, menu = wait_for_picture(s, expected)
            before = len(s.flips("present"))
            s.choose(window, menu, PICTURE_EFFECT, ONE_PIX_VSCAN)
            wait_until(lambda: len(s.flips("present")) > before + 10, 20, "the effect's flips")
            started = s.flips("present")[before]
            # The program and the X server show the frames; what a busy
            # machine keeps them from running is taken off the time the
            # pacing is held to below.
            drawers = (s.app.pid, s.xvfb.pid)
            waited = waiting_seconds(drawers)
            time.sleep(SECONDS)
            denied = waiting_seconds(drawers) - waited
            # All the program has waited for a processor since it started.
            app_waited = waiting_seconds((s.app.pid,))
            s.focus(window)
            s.key("alt+F4")
            code = s.wait_exit(20)
            if code != 0:
                raise Failed("exit code %d" % code)
            shown = s.flips("present")
            ran = shown[-1] - started

            with open(report) as f:
                r = json.load(f)
            # The window may not be exposed yet for the very first present.
            if not 0 <= r["flips"] - len(shown) <= 1:
                raise Failed("report counts %d flips, the window showed %d" % (r["flips"], len(shown)))
            # The pacing never allows more than 61 flips a second; fewer
            # only as far as the machine kept the program or the X server
            # waiting for a processor.
            effect_flips = len(shown) - before
            given = max(ran - min(denied, ran), 0.0)
            if not 0.75 * 61 * given <= effect_flips <= 61 * ran + 2:
                raise Failed("%d flips in the %.2f s of the effect, not 61 a second (%.2f s of it waiting for a "
                             "processor; CPU share %s, load %.1f)"
                             % (effect_flips, ran, denied, r["cpu_share"], os.getloadavg()[0]))
            # The report runs from the first flip's hand-over, the frame log
            # from its return: apart by what a busy machine adds to that
            # first flip (and to the moments the log is written).
            whole = shown[-1] - shown[0]
            if r["flips"] == len(shown) and abs(r["seconds"] - whole) > 0.25 + app_waited:
                raise Failed("report covers %.3f s, the window's flips %.3f s (the program waited %.2f s for a "
                             "processor)" % (r["seconds"], whole, app_waited))
            # Never shorter than the pacing allows; longer only as far as
            # the count above lets a busy machine fall behind (a median
            # held to 1% of 1/61 s failed at load average 9 on 2 cores).
            # The pacing holds apart the moments flips are handed over; the
            # intervals are between their returns, and a flip that waited
            # for a processor returns late, the next one early. On a machine
            # that kept the program waiting a tenth of the run or more, most
            # intervals may be such pairs (a median of 16.07 ms with 2.72 s
            # of 4.33 s waiting): there the count above holds their mean to
            # the pacing, and the median only to within 10% of it, which a
            # pacing that waits less (none, or 1/121 s) is still far below.
            median = r["intervals_ms"]["median"]
            longest = 1000.0 / (0.75 * 61) * (ran / given if given > 0 else float("inf"))
            shortest = (0.99 if denied < 0.1 * ran else 0.9) * 1000.0 / 61
            if not shortest <= median <= longest:
                raise Failed("median interval %.3f ms, not between %.3f ms and %.3f ms (%.2f s of "
                             "%.2f s waiting for a processor; load %.1f)"
                             % (median, shortest, longest, denied, ran, os.getloadavg()[0]))
            if r["timing_source"] not in TIMING_SOURCES or r["refresh"]["source"] not in REFRESH_SOURCES:
                raise Failed("sources %r, %r" % (r["timing_source"], r["refresh"]["source"]))
            if r["half_frames"] < effect_flips - 2 or r["half_frames"] > effect_flips:
                raise Failed("%d half-frames of %d flips of the effect" % (r["half_frames"], effect_flips))
            run = r["run"]
            path = "raster" if args.no_gl else "OpenGL"
            if (run["window_system"], run["presentation"]) != ("Qt X11", path):
                raise Failed("window system %r, presentation %r; not Qt X11, %s" % (run["window_system"],
                                                                                 run["presentation"], path))
            effects = [(e["effect"], e["picture"], e["shift_a"], e["shift_b"]) for e in run["effects"]]
            if effects != [("one-pix-vscan", "XXXDEMO.png", 0, 0)]:
                raise Failed("effects run %r" % effects)
            if not run["started"] or not run["version"] or "Linux" not in (run["system"] or ""):
                raise Failed("run %r" % run)
            with open(page) as f:
                html = f.read()
            if "<th>window system</th><td>Qt X11, %s</td>" % path not in html:
                raise Failed("the page does not name Qt X11, %s" % path)
            if not html.startswith("<!DOCTYPE html>") or '<svg id="timeline"' not in html or "<script" in html:
                raise Failed("flips.html is not the report's page")
            waits = [e for e in r["pauses"]["events"] if "no effect" in e["kinds"]]
            if not waits:
                raise Failed("the wait before the effect is not a pause: %r" % r["pauses"])
            if r["intervals_ms"]["max"] >= 1000 * waits[0]["seconds"]:
                raise Failed("the wait before the effect (%.3f s) is in the intervals (max %.3f ms)"
                             % (waits[0]["seconds"], r["intervals_ms"]["max"]))
            with open(os.path.join(s.workdir, "s3dtool.log")) as f:
                lines = [line.strip() for line in f if " Details: flips " in line]
            # The verdict leads the line, as the JSON has it.
            if len(lines) != 1 or not lines[0].startswith("%s Details: flips %d in " % (r["verdict"]["text"], r["flips"])):
                raise Failed("summary lines: %r" % lines)
            print(lines[0])
            print("median %.3f ms, p99 %.3f ms, timing from %s, refresh %s Hz (%s), cpu share %s; "
                  "%d flips in %.2f s, %.2f s of it waiting for a processor" % (
                      median, r["intervals_ms"]["p99"], r["timing_source"], r["refresh"]["hz"],
                      r["refresh"]["source"], r["cpu_share"], effect_flips, ran, denied))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

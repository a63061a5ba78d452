"""s3dtool --frame-rate display on the test displays, as far as each shows it.
The program runs unattended (--effect one-pix-vscan --seconds S
--flip-report FILE), ends with exit code 0, and its report says what the
display let it know.

x11 (Xvfb): Xvfb has no vertical blank. Its GLX has no refresh counter and
a swap with swap interval 1 returns at once, so the wait for the refresh
that OpenGL asks for cannot be shown here: the half-frames come faster than
the default pacing ever allows (61 a second), the timing comes from return
times, the refresh rate is the one the system reports (or an estimate),
the refreshes per half-frame are not known and no vertical-blank wait is
claimed. On the raster path (--no-gl) the program also says, once on
standard error and in the report, that it cannot wait for a refresh.

weston (headless backend): the compositor's presentation feedback answers
every flip. Weston's headless output says it refreshes at 60 Hz but repaints
on a software timer, without the vsync flag and with a refresh counter of
0, so the refreshes per half-frame cannot be counted either: the report
gives the output's 60 Hz as the system's figure, the presented and
discarded flips, and return times. On the OpenGL path Qt waits for the
compositor's frame callback before each swap, so at --frame-rate display
the half-frames never come faster than the output repaints and hardly any
is discarded; the raster path does not wait, flips far faster, and most of
its flips are discarded. The default frame rate on the same output is run
too, for its report: the same sources, the rate 60."""

import argparse
import json
import os
import sys

from session import Failed, Session, Skipped, WaitingWatch, run_main, wait_until
from weston_session import WestonSession

SECONDS = 3
PACING = 61  # the default pacing's most flips a second
BUSY_ATTEMPTS = 3  # runs before a machine too busy to measure on skips the rate
RASTER_CANNOT_WAIT = ("raster path: no wait for the display's refresh, so --frame-rate display flips as fast as "
                      "the frames are drawn (OpenGL waits for the refresh)")


def unattended(s, report, rate, drawers=()):
    """Runs the effect for SECONDS at `rate` (None: the default) and gives
    the report, what the program said, and how long the program and the
    processes that draw for it (`drawers`) waited for a processor from the
    first frame on."""
    args = ["--effect", "one-pix-vscan", "--seconds", str(SECONDS), "--flip-report", report]
    if rate:
        args += ["--frame-rate", rate]
    s.start_app(args)
    watch = WaitingWatch([s.app.pid] + list(drawers))
    wait_until(lambda: watch.sample() or s.app.poll() is not None, 30, "the program to end after --seconds")
    denied = watch.seconds()
    code = s.wait_exit(30)
    s.app_output.flush()
    with open(os.path.join(s.workdir, "s3dtool.log")) as f:
        said = f.read()
    if code != 0:
        raise Failed("exit code %d: %s" % (code, said))
    with open(report) as f:
        r = json.load(f)
    summary = [line for line in said.splitlines() if " Details: flips " in line]
    if len(summary) != 1 or not summary[0].startswith(r["verdict"]["text"]):
        raise Failed("summary lines %r, verdict %r" % (summary, r["verdict"]["text"]))
    print("--frame-rate %s: %s" % (rate or "(default)", summary[0]))
    return r, said, denied


def check_unknown_cadence(r, rate, refresh_sources):
    """What a display without a refresh counter lets the report say."""
    verdict = r["verdict"]
    if verdict["frame_rate"] != rate:
        raise Failed("frame rate %r in the report, run at %r" % (verdict["frame_rate"], rate))
    if r["timing_source"] != "return times" or r["cadence"] is not None or verdict["refreshes_per_half_frame"]:
        raise Failed("a cadence without a refresh counter: %r, %r" % (r["timing_source"], r["cadence"]))
    if "refreshes per half-frame not known" not in verdict["text"] or verdict["clean"]:
        raise Failed("verdict %r" % verdict["text"])
    if r["vblank_wait"] is not None:
        raise Failed("a vertical-blank wait is claimed: %r" % r["vblank_wait"])
    if r["refresh"]["source"] not in refresh_sources:
        raise Failed("refresh %r" % r["refresh"])


def check_raster_says(r, said, no_gl):
    lines = [line for line in said.splitlines() if RASTER_CANNOT_WAIT in line]
    if no_gl:
        if lines != ["s3dtool: " + RASTER_CANNOT_WAIT] or r["problem"] != RASTER_CANNOT_WAIT:
            raise Failed("the raster path does not say once that it cannot wait: %r, report %r"
                         % (lines, r["problem"]))
    elif lines or r["problem"] is not None:
        raise Failed("OpenGL says it cannot wait: %r, report %r" % (lines, r["problem"]))


def x11(args):
    env = {"S3D_NO_GL": "1"} if args.no_gl else {}
    for attempt in range(1, BUSY_ATTEMPTS + 1):
        with Session(args.app, args.testgfx, env=env) as s:
            r, said, denied = unattended(s, os.path.join(s.workdir, "report.json"), "display",
                                         drawers=[s.xvfb.pid])
            paths = s.flip_paths()
            if paths != {"raster" if args.no_gl else "gl"}:
                raise Failed("drawn by %r" % paths)
            check_unknown_cadence(r, "display", ("system", "estimated"))
            check_raster_says(r, said, args.no_gl)
            # No rate wait, and nothing on Xvfb to wait for: faster than the
            # default pacing ever allows, in the time the program and the X
            # server were given a processor (each frame is drawn by the
            # processor, so a busy machine slows them down as a wait would).
            given = r["seconds"] - min(denied, r["seconds"])
            if given < r["seconds"] / 3:
                busy = "the program and the X server waited %.2f s of %.2f s for a processor (load %.1f)" % (
                    denied, r["seconds"], os.getloadavg()[0])
                if attempt == BUSY_ATTEMPTS:
                    raise Skipped("too busy to tell the rate, %d times: %s" % (attempt, busy))
                print("%s; once more" % busy)
                continue
            rate = r["half_frames"] / given
            if rate <= PACING:
                raise Failed("%.1f half-frames a second at --frame-rate display (%d in %.2f s, %.2f s of it waiting "
                             "for a processor), no more than the default pacing"
                             % (rate, r["half_frames"], r["seconds"], denied))
            print("%.0f half-frames a second in the %.2f s given of %.2f s, refresh %s"
                  % (rate, given, r["seconds"], r["refresh"]))
            return


def weston(args):
    env = {"S3D_NO_GL": "1"} if args.no_gl else {}
    for rate in ("display", None):
        with WestonSession(args.app, args.testgfx, backend="headless", env=env) as s:
            r, said, _ = unattended(s, os.path.join(s.workdir, "report.json"), rate)
            check_unknown_cadence(r, rate or 60, ("system",))
            if r["refresh"]["hz"] != 60:
                raise Failed("Weston's headless output at %r" % r["refresh"])
            # Every flip is answered, presented or discarded, but for
            # answers that come after their flip is 16 flips old; the
            # raster path's flood may leave the output few to present.
            feedback = r["feedback"]
            if not feedback or feedback["source"] != "presentation feedback" or feedback["presented"] < 1 or \
                    feedback["presented"] + feedback["discarded"] < r["flips"] // 2:
                raise Failed("presentation feedback %r of %d flips" % (feedback, r["flips"]))
            if rate is None:
                continue
            check_raster_says(r, said, args.no_gl)
            shown, dropped = feedback["presented"], feedback["discarded"]
            rate_seen = r["half_frames"] / r["seconds"]
            if args.no_gl:
                if rate_seen <= PACING or dropped <= shown:
                    raise Failed("the raster path at %.1f half-frames a second, %d presented, %d discarded"
                                 % (rate_seen, shown, dropped))
            elif rate_seen > PACING or dropped > shown // 10:
                # Each swap waits for the frame callback of a 60 Hz output.
                raise Failed("OpenGL at %.1f half-frames a second, %d presented, %d discarded"
                             % (rate_seen, shown, dropped))
            print("%.0f half-frames a second; presented %d, discarded %d" % (rate_seen, shown, dropped))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--testgfx", required=True)
    parser.add_argument("--mode", choices=("x11", "weston"), required=True)
    parser.add_argument("--no-gl", action="store_true")
    args = parser.parse_args()
    return run_main(lambda: {"x11": x11, "weston": weston}[args.mode](args))


if __name__ == "__main__":
    sys.exit(main())

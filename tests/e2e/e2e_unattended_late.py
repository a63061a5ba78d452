"""Ten unattended runs in a row, as a test rig makes them under a window
manager: s3dtool --effect one-pix-vscan --seconds 2 --flip-report FILE
--fail-on late. Xvfb has no vertical blank, so late flips are judged by
time; the window's first moments (mapping, first exposures) are counted
apart, so every run passes with exit code 0. A run with late flips while the
machine kept the program or the X server waiting for a processor says
nothing of the program: the test is then skipped, saying so."""

import json
import os
import sys
import time

from session import parse_arguments, Failed, Session, Skipped, WaitingWatch, run_main

RUNS = 10
# More than a refresh's worth of waiting for a processor in one run.
BUSY = 0.017


def main():
    args = parse_arguments()

    def body():
        with Session(args.app, args.testgfx, window_manager=True, env=args.app_env) as s:
            failed, busy = [], []
            for run in range(RUNS):
                report = os.path.join(s.workdir, "r%d.json" % run)
                s.launch(["--effect", "one-pix-vscan", "--seconds", "2", "--flip-report", report, "--fail-on", "late"],
                         os.path.join(s.workdir, "s3dtool%d.log" % run))
                watch = WaitingWatch((s.app.pid, s.xvfb.pid))
                started = time.monotonic()
                while s.app.poll() is None and time.monotonic() - started < 30:
                    watch.sample()
                    time.sleep(0.05)
                waited = watch.seconds()
                code = s.app.poll()
                s.app_output.close()
                if code is None:
                    raise Failed("run %d still running after 30 s" % run)
                if code == 0:
                    continue
                with open(report) as f:
                    r = json.load(f)
                late = [(e["time_s"], e.get("late_ms")) for e in r["late"]["events"]]
                what = "run %d: exit code %d, late flips (s, ms late) %s, start-up %s, %.3f s waiting for a " \
                       "processor" % (run, code, late, r.get("start_up"), waited)
                (busy if code == 9 and waited > BUSY else failed).append(what)
            if failed:
                raise Failed("; ".join(failed))
            if busy:
                raise Skipped("%d of %d runs had late flips while the machine kept them waiting: %s"
                              % (len(busy), RUNS, "; ".join(busy)))
            print("%d runs with --fail-on late, all exit code 0" % RUNS)

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

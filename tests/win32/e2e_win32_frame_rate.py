"""s3dtool.exe --frame-rate display under Wine, on both presentation paths,
as far as Wine on Xvfb shows them. Each run is unattended (--effect
one-pix-vscan --seconds S --flip-report FILE) and must end with exit code 0
and a report:

- Direct3D 11: the flip is Present(1, 0) with no rate wait before it, so
  the wait for the refresh is the swap chain's own and no separate
  vertical-blank wait is named. Wine gives no frame statistics (E_NOTIMPL),
  so the timing comes from return times and the refreshes per half-frame
  are not known.
- GDI (S3D_NO_D3D=1): each flip waits for the vertical blank through the
  first wait of the chain that works, which the report names; the rest as
  above.

The refresh rate is the display mode's where Wine gives one, else it is
estimated from the flips (Wine on Xvfb gives none). Xvfb has no vertical
blank, so how long a wait lasts is Wine's choice: the flip rate is
printed, not judged.

    e2e_win32_frame_rate.py --app s3dtool.exe --testgfx TESTGFX
"""

import argparse
import json
import os
import signal
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
from session import Failed, run_main  # noqa: E402
from e2e_win32 import WineSession  # noqa: E402
from wine import WineFailed, end_on_termination  # noqa: E402

SECONDS = 4
WAITS = ("D3DKMTWaitForVerticalBlankEvent", "IDXGIOutput::WaitForVBlank", "DwmFlush")


def display_run(args, path):
    env = {"S3D_NO_D3D": "1"} if path == "gdi" else {}
    with WineSession(args.app, args.testgfx, env=env) as s:
        report = os.path.join(s.workdir, "flips.json")
        s.start_app(["--frame-rate", "display", "--effect", "one-pix-vscan", "--seconds", str(SECONDS),
                     "--flip-report", s.wine.unix_to_windows(report)])
        code = s.wait_exit(60)
        s.app_output.flush()
        with open(os.path.join(s.workdir, "s3dtool.log")) as f:
            said = f.read()
        if code != 0:
            raise Failed("%s: exit code %d: %s" % (path, code, said))
        if s.flip_paths() != {path}:
            raise Failed("%s: presented through %s" % (path, s.flip_paths()))
        with open(report) as f:
            r = json.load(f)
        verdict = r["verdict"]
        if verdict["frame_rate"] != "display":
            raise Failed("%s: frame rate %r in the report" % (path, verdict["frame_rate"]))
        if r["half_frames"] < 20:
            raise Failed("%s: %d half-frames in %d s" % (path, r["half_frames"], SECONDS))
        if r["timing_source"] == "return times":
            if r["cadence"] is not None or "refreshes per half-frame not known" not in verdict["text"]:
                raise Failed("%s: a cadence from return times: %r" % (path, verdict["text"]))
        elif r["timing_source"] != "refresh counter":
            raise Failed("%s: timing source %r" % (path, r["timing_source"]))
        if r["refresh"]["source"] not in ("system", "refresh counter", "estimated"):
            raise Failed("%s: refresh %r" % (path, r["refresh"]))
        if path == "gdi" and r["vblank_wait"] not in WAITS:
            raise Failed("gdi: the wait for the vertical blank is %r" % r["vblank_wait"])
        if path == "d3d11" and r["vblank_wait"] is not None:
            raise Failed("d3d11: a wait of its own besides Present(1, 0): %r" % r["vblank_wait"])
        summary = [line for line in said.splitlines() if " Details: flips " in line]
        if len(summary) != 1 or not summary[0].startswith(verdict["text"]):
            raise Failed("%s: summary lines %r" % (path, summary))
        print("%s --frame-rate display: %s" % (path, summary[0]))
        print("%s: %.0f half-frames a second, median interval %.2f ms, wait %s, refresh %r"
              % (path, r["half_frames"] / r["seconds"], r["intervals_ms"]["median"], r["vblank_wait"],
                 r["refresh"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--testgfx", required=True)
    args = parser.parse_args()
    args.app = os.path.abspath(args.app)
    end_on_termination()

    def body():
        signal.alarm(400)  # two Wine prefixes to make
        try:
            display_run(args, "d3d11")
            display_run(args, "gdi")
        except WineFailed as error:
            raise Failed(str(error))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

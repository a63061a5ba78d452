"""An unattended run as a test rig starts it, under a window manager:
s3dtool --effect one-pix-vscan --seconds 2 --flip-report r.json with a
picture that is not there opens no box and does not wait for anyone; it ends
within 10 s with exit code 3 (the picture cannot be shown), says why on
standard error and in the report's problems, and leaves no window behind.
The Wine end-to-end test checks s3dtool.exe with the same function."""

import json
import os
import sys
import time

from session import parse_arguments, Failed, Session, run_main

BOUND = 10.0
ARGUMENTS = ["--effect", "one-pix-vscan", "--seconds", "2", "--flip-report", "r.json", "nothere.png"]


def check_missing_picture_run(s, log, since):
    """Follows the run started with ARGUMENTS (standard error in `log`) from
    `since` (time.monotonic) to its end and checks it; gives the seconds it
    took and the report's problems."""
    seen = set()
    while s.app.poll() is None and time.monotonic() - since < BOUND:
        for window in s.run(["xdotool", "search", "--onlyvisible", "--name", "^S3D"], check=False).split():
            seen.add(s.run(["xdotool", "getwindowname", window], check=False).strip())
        time.sleep(0.1)
    took, code = time.monotonic() - since, s.app.poll()
    if code is None:
        raise Failed("still running after %.0f s; windows shown: %s" % (BOUND, sorted(seen) or "none"))
    boxes = sorted(t for t in seen if t.startswith("S3D: Info"))
    if boxes:
        raise Failed("a box was shown: %s" % boxes)
    s.app_output.close()
    with open(log, errors="replace") as f:
        said = f.read()
    if code != 3:
        raise Failed("exit code %d, not 3 (the picture cannot be shown); it said: %r" % (code, said))
    if "s3dtool: Can not find: nothere.png;" not in said:
        raise Failed("standard error does not say which picture: %r" % said)
    with open(os.path.join(s.workdir, "r.json")) as f:
        messages = json.load(f)["problems"]["messages"]
    if not any(m.startswith("Can not find: nothere.png;") for m in messages):
        raise Failed("the report's problems are %r" % messages)
    if s.visible_windows():
        raise Failed("windows left behind: %s" % sorted(s.visible_windows()))
    return took, messages


def main():
    args = parse_arguments()

    def body():
        with Session(args.app, args.testgfx, window_manager=True, env=args.app_env) as s:
            log = os.path.join(s.workdir, "s3dtool.log")
            s.launch(ARGUMENTS, log)
            took, messages = check_missing_picture_run(s, log, time.monotonic())
            print("ended in %.1f s with exit code 3, no box; problems: %s" % (took, messages))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

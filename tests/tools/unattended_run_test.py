"""The program itself, main and all, in unattended runs as a test rig makes
them, on Qt's offscreen platform (a display that needs no server): the
options reach the run and the run ends with the documented exit code.

    unattended_run_test.py --s3dtool PATH --testgfx DIR
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

# A run that does not end by itself has lost its --seconds; it is stopped
# here rather than by the test's time-out, to say so.
HANG = 60


def run(s3dtool, args, folder):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["QT_QPA_PLATFORM"] = "offscreen"
    try:
        done = subprocess.run([s3dtool] + args, env=env, cwd=folder, capture_output=True, text=True,
                              timeout=HANG)
    except subprocess.TimeoutExpired:
        return None, ""
    return done.returncode, done.stderr


def report(folder):
    try:
        with open(os.path.join(folder, "r.json")) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        return {"unreadable": str(e)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--s3dtool", required=True)
    parser.add_argument("--testgfx", required=True)
    o = parser.parse_args()
    failures = []

    def check(name, condition, why):
        if not condition:
            failures.append("%s: %s" % (name, why))

    # The offscreen platform tells no refresh for each flip: the cadence
    # cannot be judged, which --fail-on cadence reports as code 4.
    with tempfile.TemporaryDirectory() as folder:
        os.symlink(o.testgfx, os.path.join(folder, "TESTGFX"))
        name = "--seconds 1 --fail-on cadence"
        code, err = run(o.s3dtool, ["--effect", "one-pix-vscan", "--seconds", "1", "--flip-report", "r.json",
                                    "--fail-on", "cadence"], folder)
        r = report(folder)
        verdict = r.get("verdict", {})
        if code is None:
            failures.append("%s: still running after %d s: --seconds 1 did not end the run" % (name, HANG))
        else:
            check(name, code == 4, "exit code %d, not 4 (the cadence could not be judged); stderr: %r" % (code, err))
            check(name, verdict.get("cadence") == {"result": "unknown", "refreshes_per_half_frame": None},
                  "the verdict's cadence is %r, not unknown" % (verdict.get("cadence"),))
            # The program's first moments are counted apart, not judged.
            start_up = r.get("start_up") or {}
            check(name, start_up.get("settle_s") == 0.5 and start_up.get("judged") is False,
                  "start-up not counted apart: %r" % (r.get("start_up"),))
            # The run lasted the second asked for, not a moment nor longer.
            seconds = r.get("seconds", 0)
            check(name, 0.8 <= seconds < 10, "the report covers %r s, not the 1 s asked for" % seconds)

    # A picture that cannot be shown: no box waits for a person; the run ends
    # at once with code 3, and says why on standard error and in the report.
    with tempfile.TemporaryDirectory() as folder:
        os.symlink(o.testgfx, os.path.join(folder, "TESTGFX"))
        name = "a missing picture"
        code, err = run(o.s3dtool, ["--effect", "one-pix-vscan", "--seconds", "30", "--flip-report", "r.json",
                                    "nothere.png"], folder)
        r = report(folder)
        messages = r.get("problems", {}).get("messages", [])
        if code is None:
            failures.append("%s: still running after %d s: it waits for a person" % (name, HANG))
        else:
            check(name, code == 3, "exit code %d, not 3 (the picture cannot be shown); stderr: %r" % (code, err))
            check(name, "s3dtool: Can not find: nothere.png;" in err, "no message on stderr: %r" % err)
            check(name, any(m.startswith("Can not find: nothere.png;") for m in messages),
                  "the report's problems are %r" % (messages,))
            check(name, r.get("flips", 99) <= 3, "%r flips: the run went on without its picture" % r.get("flips"))

    for line in failures:
        print("FAIL " + line)
    print("2 unattended runs checked, %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

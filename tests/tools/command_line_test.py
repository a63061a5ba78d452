"""The programs' command lines where no window is needed: --version prints
the project's version and exits 0, and whatever s3dtool cannot take is
refused with its usage line and exit code 2 before any window is tried
(DISPLAY is removed, so a start would end with code 1 instead).

    command_line_test.py --s3dtool PATH --s3dframes PATH --version X.Y.Z
"""

import argparse
import os
import subprocess
import sys


def run(program, args):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    done = subprocess.run([program] + args, env=env, capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--s3dtool", required=True)
    parser.add_argument("--s3dframes", required=True)
    parser.add_argument("--version", required=True)
    o = parser.parse_args()

    failures = []
    for program, name in ((o.s3dtool, "s3dtool"), (o.s3dframes, "s3dframes")):
        code, out, err = run(program, ["--version"])
        if (code, out, err) != (0, "%s %s\n" % (name, o.version), ""):
            failures.append("%s --version: exit %d, out %r, err %r" % (name, code, out, err))

    refused = [
        ["--version", "extra.png"],
        ["extra.png", "--version"],
        ["one.png", "two.png"],
        ["--bogus"],
        ["-"],
        [""],
        ["--flip-report"],
        ["--flip-report", "a.json", "--flip-report", "b.json"],
        ["--flip-report", "a.json", "one.png", "two.png"],
    ]
    for args in refused:
        code, out, err = run(o.s3dtool, args)
        if code != 2 or not err.startswith("usage: s3dtool") or out:
            failures.append("s3dtool %r: exit %d, out %r, err %r" % (args, code, out, err))

    for line in failures:
        print("FAIL " + line)
    print("%d command lines checked, %d failed" % (2 + len(refused), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

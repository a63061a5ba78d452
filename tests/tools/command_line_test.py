"""The programs' command lines, one table: what each prints on standard
output and standard error and its exit code. No window is needed: DISPLAY
is removed, so an s3dtool command line that passes its options ends with
code 1 ("no display") instead of opening one.

    command_line_test.py --s3dtool PATH --s3dframes PATH --s3dpair PATH --version X.Y.Z --picture PNG
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

USAGE = {"s3dtool": "usage: s3dtool [OPTIONS] [--] [PICTURE]",
         "s3dframes": "usage: s3dframes [OPTIONS] --effect NAME --out DIR [--] PICTURE",
         "s3dpair": "usage: s3dpair [OPTIONS] --out PNG [--] PICTURE [RIGHT]"}
NO_DISPLAY = "s3dtool: no display (set DISPLAY or QT_QPA_PLATFORM)\n"
DASH = "-dash.png: unknown option (a picture whose name begins with - goes after --)"


def refused(name, why):
    """What a refused command line gives: exit 2, nothing on standard output,
    and on standard error the reason, the usage line and where to read more."""
    return (2, "", "%s: %s\n%s\n%s --help lists the options\n" % (name, why, USAGE[name], name))


def run(program, args, folder):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    done = subprocess.run([program] + args, env=env, cwd=folder, capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--s3dtool", required=True)
    parser.add_argument("--s3dframes", required=True)
    parser.add_argument("--s3dpair", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--picture", required=True, help="a picture both programs show")
    o = parser.parse_args()
    programs = {"s3dtool": o.s3dtool, "s3dframes": o.s3dframes, "s3dpair": o.s3dpair}

    frames = ["--effect", "no-s3d", "--calls", "0", "--out", "out"]
    HELP = object()  # the usage on standard output, exit 0
    # (program, arguments, expected (exit, stdout, stderr), files the run
    # must leave in the folder (True) or not (False))
    table = [
        ("s3dtool", ["--version"], (0, "s3dtool %s\n" % o.version, ""), {}),
        ("s3dframes", ["--version"], (0, "s3dframes %s\n" % o.version, ""), {}),
        ("s3dtool", ["--help"], HELP, {}),
        ("s3dtool", ["-h"], HELP, {}),
        ("s3dtool", ["/?"], HELP, {}),
        ("s3dtool", ["one.png", "--help"], HELP, {}),
        ("s3dframes", ["--help"], HELP, {}),
        ("s3dframes", ["/?"], HELP, {}),
        ("s3dpair", ["--version"], (0, "s3dpair %s\n" % o.version, ""), {}),
        ("s3dpair", ["--help"], HELP, {}),
        ("s3dpair", ["/?"], HELP, {}),
        # After -- "/?" is a picture's name like any other.
        ("s3dtool", ["one.png", "--", "/?"],
         refused("s3dtool", "/?: only one picture can be given (the first was one.png)"), {}),
        ("s3dframes", frames + ["--", "/?"], (1, "", None), {"out/present.png": False}),
        ("s3dpair", ["--out", "o.png", "--", "/?"], (3, "", "s3dpair: /?: no such file\n"), {"o.png": False}),
        ("s3dtool", ["--version", "extra.png"], refused("s3dtool", "--version: takes no other argument"), {}),
        ("s3dtool", ["extra.png", "--version"], refused("s3dtool", "--version: takes no other argument"), {}),
        ("s3dtool", ["--bogus"], refused("s3dtool", "--bogus: unknown option (a picture whose name begins "
                                                   "with - goes after --)"), {}),
        ("s3dframes", ["pic.png", "--bogus", "1"] + frames,
         refused("s3dframes", "--bogus: unknown option (a picture whose name begins with - goes after --)"), {}),
        ("s3dtool", ["-dash.png"], refused("s3dtool", DASH), {}),
        ("s3dframes", ["-dash.png"] + frames, refused("s3dframes", DASH), {"out": False}),
        ("s3dtool", ["one.png", "two.png"],
         refused("s3dtool", "two.png: only one picture can be given (the first was one.png)"), {}),
        ("s3dtool", ["one.png", "--", "-two.png"],
         refused("s3dtool", "-two.png: only one picture can be given (the first was one.png)"), {}),
        ("s3dtool", [""], refused("s3dtool", "PICTURE: the picture name is empty"), {}),
        ("s3dtool", ["--flip-report"], refused("s3dtool", "--flip-report: 1 required FILE missing"), {}),
        ("s3dtool", ["--flip-report", ""], refused("s3dtool", "--flip-report: the file name is empty"), {}),
        ("s3dtool", ["--flip-report", "a.json", "--flip-report", "b.json"],
         refused("s3dtool", "--flip-report: At Most 1 required but received 2"), {}),
        ("s3dframes", [], refused("s3dframes", "--effect is required"), {}),
        ("s3dframes", ["pic.png", "--effect", "no-s3d"], refused("s3dframes", "--out is required"), {}),
        ("s3dframes", ["--effect", "no-s3d", "--out", "out"], refused("s3dframes", "PICTURE is required"), {}),
        ("s3dframes", ["pic.png", "--effect", "sideways", "--out", "out"],
         refused("s3dframes", "--effect: sideways is not one of no-s3d, aqua-contur, dynamic-vscan, "
                              "one-pix-vscan, vscan-line"), {}),
        ("s3dframes", ["pic.png", "--calls", "0x10", "--effect", "no-s3d", "--out", "out"],
         refused("s3dframes", "--calls: 0x10 is not a whole number from 0 to 100000"), {}),
        ("s3dframes", ["pic.png", "--shift-a", "2147483648"] + frames,
         refused("s3dframes", "--shift-a: 2147483648 is not a whole number from -2147483648 to 2147483647"), {}),
        ("s3dframes", ["pic.png", "--seed", "-1"] + frames,
         refused("s3dframes", "--seed: -1 is not a whole number from 0 to 4294967295"), {}),
        ("s3dframes", ["pic.png", "--desktop", "100"] + frames,
         refused("s3dframes", "--desktop: 100 is not WIDTHxHEIGHT with sides from 1 to 65535"), {}),
        ("s3dframes", ["pic.png"] + frames[:-1], refused("s3dframes", "--out: 1 required DIR missing"), {}),
        ("s3dframes", ["pic.png", "other.png"] + frames,
         refused("s3dframes", "other.png: only one picture can be given (the first was pic.png)"), {}),
        ("s3dframes", ["pic.png", "--flip-report", ""] + frames,
         refused("s3dframes", "--flip-report: the file name is empty"), {}),
        ("s3dframes", ["pic.png", "--out", ""] + frames[:-2],
         refused("s3dframes", "--out: the folder name is empty"), {}),
        ("s3dpair", ["--bogus", "--out", "o.png", "a.mpo"], refused("s3dpair", "--bogus: unknown option (a picture "
                                                                   "whose name begins with - goes after --)"), {}),
        ("s3dpair", ["-dash.png", "--out", "o.png"], refused("s3dpair", DASH), {"o.png": False}),
        ("s3dpair", ["a.png", "b.png", "c.png", "--out", "o.png"],
         refused("s3dpair", "c.png: at most 2 pictures can be given"), {"o.png": False}),
        ("s3dpair", ["a.mpo"], refused("s3dpair", "--out is required"), {}),
        ("s3dpair", ["--out", "o.png"], refused("s3dpair", "PICTURE is required"), {}),
        ("s3dpair", ["a.mpo", "--out", ""], refused("s3dpair", "--out: the output name is empty"), {}),
        ("s3dpair", ["a.png", "--layout", "sideways", "--out", "o.png"],
         refused("s3dpair", "--layout: sideways is not one of mpo, jps, sbs, sbs-half, tb, tb-half"), {}),
        # Two views named with a leading -, after --, are paired.
        ("s3dpair", ["--out", "o.png", "--", "-dash.png", "-dash.png"],
         (0, "s3dpair: wrote o.png, 16 x 256\n", ""), {"o.png": True}),
        # The options of today's set-ups and of unattended runs.
        ("s3dtool", ["--frame-rate", "0"],
         refused("s3dtool", "--frame-rate: 0 is not a whole number from 1 to 1000 nor display"), {}),
        ("s3dtool", ["--frame-rate", "1001"],
         refused("s3dtool", "--frame-rate: 1001 is not a whole number from 1 to 1000 nor display"), {}),
        ("s3dtool", ["--frame-rate", "Display"],
         refused("s3dtool", "--frame-rate: Display is not a whole number from 1 to 1000 nor display"), {}),
        ("s3dtool", ["--effect", "sideways"],
         refused("s3dtool", "--effect: sideways is not one of no-s3d, aqua-contur, dynamic-vscan, "
                            "one-pix-vscan, vscan-line"), {}),
        ("s3dtool", ["--shift-b", "2147483648"],
         refused("s3dtool", "--shift-b: 2147483648 is not a whole number from -2147483648 to 2147483647"), {}),
        ("s3dtool", ["--seconds", "0"],
         refused("s3dtool", "--seconds: 0 is not a number of seconds above 0 and at most 86400"), {}),
        ("s3dtool", ["--seconds", "1e3"],
         refused("s3dtool", "--seconds: 1e3 is not a number of seconds above 0 and at most 86400"), {}),
        ("s3dtool", ["--seconds", "-5"],
         refused("s3dtool", "--seconds: -5 is not a number of seconds above 0 and at most 86400"), {}),
        ("s3dtool", ["--fail-on", "late,,swap", "--flip-report", "r.json"],
         refused("s3dtool", "--fail-on: late,,swap is not a list of late, swap and cadence"), {}),
        ("s3dtool", ["--fail-on", "late"], refused("s3dtool", "--fail-on: needs --flip-report FILE"), {}),
        # Unattended (--seconds): the start-up failure's message is said, not boxed.
        ("s3dtool", ["--frame-rate", "display", "--effect", "vscan-line", "--shift-a", "-3", "--shift-b", "4",
                     "--seconds", "2.5"], (1, "", NO_DISPLAY + "s3dtool: Can not open source window\n"), {}),
        ("s3dtool", ["--frame-rate", "144", "--effect", "no-s3d"], (1, "", NO_DISPLAY), {}),
        # s3dframes' simulated display and its frame rate.
        ("s3dframes", ["pic.png", "--refresh", "0"] + frames,
         refused("s3dframes", "--refresh: 0 is not a whole number from 1 to 1000"), {}),
        ("s3dframes", ["pic.png", "--refresh", "59.94"] + frames,
         refused("s3dframes", "--refresh: 59.94 is not a whole number from 1 to 1000"), {}),
        ("s3dframes", ["pic.png", "--refresh", "1001"] + frames,
         refused("s3dframes", "--refresh: 1001 is not a whole number from 1 to 1000"), {}),
        ("s3dframes", ["pic.png", "--frame-rate", "0"] + frames,
         refused("s3dframes", "--frame-rate: 0 is not a whole number from 1 to 1000 nor display"), {}),
        ("s3dframes", ["pic.png", "--frame-rate", "refresh"] + frames,
         refused("s3dframes", "--frame-rate: refresh is not a whole number from 1 to 1000 nor display"), {}),
        ("s3dframes", ["pic.png", "--frame-rate"] + frames,
         refused("s3dframes", "--frame-rate: --effect is not a whole number from 1 to 1000 nor display"), {}),
        ("s3dframes", frames + ["--refresh", "144", "--frame-rate", "display", "--", "-dash.png"], (0, "", ""),
         {"out/present.png": True}),
        # Past the options: s3dtool goes on to the display it has not got.
        ("s3dtool", ["--", "-dash.png"], (1, "", NO_DISPLAY), {}),
        # A picture named with a leading -, after --, is shown.
        ("s3dframes", frames + ["--", "-dash.png"], (0, "", ""), {"out/present.png": True}),
        # A picture the program refuses: no frames, and an earlier run's
        # output stays as it was; the reason on standard error.
        ("s3dframes", ["fake.png"] + frames, (1, "", None), {"out/present.png": False, "out/frame-000.png": True}),
        ("s3dframes", ["missing.png"] + frames, (1, "", None), {"out/present.png": False}),
    ]

    failures = []
    for name, args, expected, files in table:
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(o.picture, os.path.join(folder, "-dash.png"))
            with open(os.path.join(folder, "fake.png"), "w") as f:
                f.write("not a picture\n")
            if "out/frame-000.png" in files:
                os.mkdir(os.path.join(folder, "out"))
                with open(os.path.join(folder, "out", "frame-000.png"), "w") as f:
                    f.write("an earlier run's\n")
            got = run(programs[name], args, folder)
            what = "%s %r: got exit %d, out %r, err %r" % ((name, args) + got)
            if expected is HELP:
                if got[0] != 0 or not got[1].startswith(USAGE[name] + "\n") or "--help" not in got[1] or got[2]:
                    failures.append(what)
            elif expected[2] is None:
                # The reason is the program's own; the usage is not shown.
                if got[:2] != expected[:2] or "no frames written" not in got[2] or "usage:" in got[2]:
                    failures.append(what + "; expected exit %d" % expected[0])
            elif got != expected:
                failures.append(what + "; expected %r" % (expected,))
            if got[0] == 2 and os.path.exists(os.path.join(folder, "out")):
                failures.append("%s %r: refused, but made the output folder" % (name, args))
            for path, present in files.items():
                if os.path.exists(os.path.join(folder, path)) != present:
                    failures.append("%s %r: %s %s" % (name, args, path, "missing" if present else "written"))

    for line in failures:
        print("FAIL " + line)
    print("%d command lines checked, %d failed" % (len(table), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

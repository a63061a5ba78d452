"""The eye patterns in TESTGFX/ through s3dframes ("S3D 1 PIX VScan", with
a raster that is all transparent): the even half-frame is what the left eye
sees, the odd one what the right eye sees, and each must show exactly what
the README's "Checking a display" says.

    patterns_test.py --s3dframes PROGRAM --testgfx FOLDER
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

DARK, BLACK = (24, 24, 24), (0, 0, 0)
AMBER, BLUE = (250, 210, 60), (90, 200, 255)
WHITE, YELLOW = (235, 235, 235), (240, 200, 40)
STEPS = (-16, -8, -4, -2, -1, 0, 1, 2, 4, 8, 16)  # the ruler's bands, top to bottom
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def half_frames(s3dframes, picture, d, effect=("--effect", "one-pix-vscan")):
    raster = os.path.join(d, "clear-raster.png")
    Image.new("RGB", (16, 16), (255, 0, 255)).save(raster)
    out = os.path.join(d, os.path.basename(picture) + "-frames")
    done = subprocess.run([s3dframes, picture, *effect, "--raster", raster, "--out", out],
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError("s3dframes %s: %s" % (picture, done.stderr))
    return [Image.open(os.path.join(out, "frame-%03d.png" % i)).convert("RGB") for i in (0, 1)]


def eye_columns(frame, parity, what):
    """The pixels of one eye's columns; the other eye's columns must be
    black (the effect clears each half-frame)."""
    w, h = frame.size
    p = frame.load()
    others = sum(1 for y in range(h) for x in range(1 - parity, w, 2) if p[x, y] != BLACK)
    check(others == 0, "%s: %d pixels drawn in the other eye's columns" % (what, others))
    return {(x, y): p[x, y] for y in range(h) for x in range(parity, w, 2)}


def eye_identification(frames):
    for parity, (eye, colour, other, box, half) in enumerate((
            ("left", AMBER, BLUE, (120, 150, 338, 449), lambda x: x < 400),
            ("right", BLUE, AMBER, (461, 150, 697, 449), lambda x: x >= 400))):
        seen = eye_columns(frames[parity], parity, "eye identification, %s eye" % eye)
        lit = [xy for xy, c in seen.items() if c == colour]
        check(set(seen.values()) <= {DARK, colour}, "eye identification, %s eye: colours %s" % (eye, set(seen.values())))
        check(not any(c == other for c in seen.values()), "eye identification: the %s eye sees the other letter" % eye)
        check(lit and all(half(x) for x, _ in lit), "eye identification: the %s eye's letter is not in its half" % eye)
        xs, ys = [x for x, _ in lit], [y for _, y in lit]
        # The first and last lit column and row of the eye's own columns.
        found = (min(xs), min(ys), max(xs), max(ys)) if lit else None
        check(found == box, "eye identification, %s eye: letter at %s, wanted %s" % (eye, found, box))
    left = {xy for xy, c in eye_columns(frames[0], 0, "eye identification").items() if c == AMBER}
    # The L: a stem and a foot, no more.
    check(len(left) == 30 * 300 + 80 * 60, "eye identification: the L has %d pixels" % len(left))


def crosstalk(frames):
    levels = (255, 192, 128, 64)
    for parity, (eye, bars_at, dark_at) in enumerate((("left", (40, 280), (320, 560)),
                                                      ("right", (320, 560), (40, 280)))):
        seen = eye_columns(frames[parity], parity, "crosstalk, %s eye" % eye)
        wrong = []
        for (x, y), c in seen.items():
            want = DARK
            if bars_at[0] <= y < bars_at[1]:
                for i, level in enumerate(levels):
                    if 50 + 185 * i <= x < 190 + 185 * i:
                        want = (level, level, level)
            if c != want:
                wrong.append((x, y, c, want))
        check(not wrong, "crosstalk, %s eye: %d pixels wrong, first %s" % (eye, len(wrong), wrong[:3]))
        check(all(seen[(x, y)] == DARK for y in range(dark_at[0], dark_at[1]) for x in range(parity, 800, 2)),
              "crosstalk: the %s eye sees something of the other eye's bars" % eye)


def parallax_ruler(frames):
    seen = [eye_columns(frames[p], p, "parallax ruler") for p in (0, 1)]
    for band, d in enumerate(STEPS):
        y = 14 + 52 * band + 22  # the middle of the band
        marks = []
        for parity in (0, 1):
            row = [(x, c) for (x, yy), c in seen[parity].items() if yy == y]
            yellow = sorted(x for x, c in row if c == YELLOW)
            white = sorted(x for x, c in row if c == WHITE)
            check(len(yellow) == 2 and len(white) == 2,
                  "parallax ruler band %+d, eye %d: reference %s, mark %s" % (d, parity, yellow, white))
            marks.append((yellow[0] if yellow else 0, white[0] if white else 0))
        # Against the reference, which both eyes see at the same place
        # (give or take the interleave's one column), the right eye's mark
        # stands 2d columns further right than the left eye's: d steps.
        parallax = (marks[1][1] - marks[1][0]) - (marks[0][1] - marks[0][0])
        check(parallax == 2 * d, "parallax ruler band %+d: %d screen columns of parallax" % (d, parallax))
        check(marks[1][0] - marks[0][0] == 1, "parallax ruler band %+d: reference not in the screen plane" % d)


def keypad_steps(s3dframes, picture, d):
    """Four presses of keypad + in "S3D Dynamic VSCAN" (both shifts 4): the
    even columns move 4 left, the odd ones 4 right, so the mark labelled -4
    is in the screen plane (the eyes one column apart, as at 0 before) and
    the reference bars 8 columns behind it."""
    frames = half_frames(s3dframes, picture, d, ("--effect", "dynamic-vscan", "--shift-a", "4", "--shift-b", "4"))
    for d_mark, band in ((-4, STEPS.index(-4)), (0, STEPS.index(0))):
        y = 14 + 52 * band + 22
        marks = []
        for parity in (0, 1):
            p = frames[parity].load()
            marks.append(([x for x in range(parity, 800, 2) if p[x, y] == YELLOW][:1] or [0])[0])
            marks.append(([x for x in range(parity, 800, 2) if p[x, y] == WHITE][:1] or [0])[0])
        check(marks[3] - marks[1] == 2 * (d_mark + 4) + 1,
              "keypad + 4 times: the %+d mark is %d columns apart between the eyes" % (d_mark, marks[3] - marks[1]))
        check(marks[2] - marks[0] == 2 * 4 + 1,
              "keypad + 4 times: the reference is %d columns apart between the eyes" % (marks[2] - marks[0]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--s3dframes", required=True)
    parser.add_argument("--testgfx", required=True)
    args = parser.parse_args()
    d = tempfile.mkdtemp(prefix="s3d-patterns-")
    try:
        for name, judge in (("eye_identification.png", eye_identification), ("crosstalk.png", crosstalk),
                            ("parallax_ruler.png", parallax_ruler)):
            picture = os.path.join(args.testgfx, name)
            size = Image.open(picture).size
            check(size[0] <= 800 and size[1] <= 600, "%s is %dx%d, larger than 800 x 600" % (name, *size))
            judge(half_frames(os.path.abspath(args.s3dframes), picture, d))
        keypad_steps(os.path.abspath(args.s3dframes), os.path.join(args.testgfx, "parallax_ruler.png"), d)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("eye patterns: each half-frame shows what the README says")
    return 0


if __name__ == "__main__":
    sys.exit(main())

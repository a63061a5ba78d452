"""--effect NAME shows what choosing the effect from the menu shows, for
every effect, on a real window (Xvfb). For each effect s3dtool runs twice
with the same sys.ini shifts: once started with --effect NAME, once started
plain with the effect then chosen from the PictureEffect menu. The half-
frames alternate faster than a screenshot can be timed, so each screenshot
of the window's picture area is matched against the set of what the effect
can show, and both half-frames must turn up in each run:

- for the effects that draw the same pixels every time, the two half-
  frames s3dframes renders from the same picture, raster and shifts (its
  last call's, once they repeat); "No S3D" shows the presented picture;
- for "S3D Aqua-Contur", which moves each strip by a random 0 or 1 pixel,
  every pixel of the picture's fully drawn rows must be the picture's pixel
  of its own column or a neighbour's."""

import argparse
import os
import subprocess
import sys
import tempfile

from checks import Expected, observe_alternation, wait_for_picture
from pictures import read_png
from session import Failed, Session, run_main, wait_until

PICTURE_EFFECT = 1
# The table of effects in its order: the menu's items and the names.
EFFECTS = ["no-s3d", "aqua-contur", "dynamic-vscan", "one-pix-vscan", "vscan-line"]
SHIFT_A, SHIFT_B = 2, -3
CALLS = 3


def frames_of(s3dframes, testgfx, name, folder):
    """The picture area's pixels of each kind the effect shows, as rows of
    bytes, from s3dframes."""
    subprocess.run([s3dframes, os.path.join(testgfx, "XXXDEMO.png"), "--effect", name,
                    "--raster", os.path.join(testgfx, "raster.png"), "--shift-a", str(SHIFT_A),
                    "--shift-b", str(SHIFT_B), "--calls", str(CALLS), "--out", folder],
                   check=True, timeout=120)

    def rows(file):
        p = read_png(os.path.join(folder, file))
        return p.width, p.height, b"".join(p.row(y) for y in range(p.height))
    if name == "no-s3d":
        return {"presented picture": rows("present.png")}
    last = 2 * CALLS - 2
    kinds = {"even half-frame": rows("frame-%03d.png" % last), "odd half-frame": rows("frame-%03d.png" % (last + 1))}
    # The half-frames repeat from the call before on: the set is complete.
    if rows("frame-%03d.png" % (last - 2)) != kinds["even half-frame"] or \
            rows("frame-%03d.png" % (last - 1)) != kinds["odd half-frame"]:
        raise Failed("%s: s3dframes' half-frames do not repeat" % name)
    return kinds


def neighbour_mismatches(expected, shot, rows):
    """Pixels of the given rows that are not the picture's pixel of their
    own column or of a neighbour's."""
    wrong = 0
    for y in rows:
        line = shot.row(y)
        for x in range(expected.width):
            got = line[x * 3:x * 3 + 3]
            near = {bytes(expected.picture.at(c, y)) for c in (x - 1, x, x + 1) if 0 <= c < expected.width}
            if got not in near:
                wrong += 1
    return wrong


def watch(s, expected, name, kinds, area):
    """Samples the picture area until each kind has turned up."""
    x, y, width, height = area
    if kinds is None:
        # Aqua-Contur: rows whose every pixel is drawn, none keyed out.
        plain = expected.rows_where(height, raster_magenta=True, plain=True)
        plain += expected.rows_where(height, raster_magenta=False, plain=True)
        rows = plain[::max(1, len(plain) // 12)]
        changed = set()
        for _ in range(8):
            shot = s.screenshot(x, y, width, height)
            wrong = neighbour_mismatches(expected, shot, rows)
            if wrong:
                raise Failed("%s: %d pixels are no neighbour's" % (name, wrong))
            changed.add(b"".join(shot.row(r) for r in range(height)))
        if len(changed) < 2:
            raise Failed("%s: the strips never moved" % name)
        return {"samples": 8, "different": len(changed)}

    def sample():
        shot = s.screenshot(x, y, width, height)
        return (width, height, b"".join(shot.row(r) for r in range(height)))
    return observe_alternation(sample, kinds)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--testgfx", required=True)
    parser.add_argument("--s3dframes", required=True)
    parser.add_argument("--no-gl", action="store_true")
    parser.add_argument("--effects", default=",".join(EFFECTS), help="the names to check, by commas")
    args = parser.parse_args()
    env = {"S3D_NO_GL": "1"} if args.no_gl else {}
    expected = Expected(args.testgfx)

    def run(name, kinds, from_menu):
        with Session(args.app, args.testgfx, env=env) as s:
            with open(os.path.join(s.workdir, "sys.ini"), "wb") as f:
                f.write(b"%d\r\n%d\r\n" % (SHIFT_A, SHIFT_B))
            if from_menu:
                s.start_app()
                window, x, y, width, height, menu = wait_for_picture(s, expected)
                s.choose(window, menu, PICTURE_EFFECT, EFFECTS.index(name))
            else:
                s.start_app(["--effect", name])
                window = s.main_window()
                wait_until(lambda: s.geometry(window)[2] == expected.width and s.geometry(window)[3] > expected.height,
                           20, "the window at the picture's size")
                x, y, width, height = s.geometry(window)
            # The picture area is the window's inside less the menu bar above it.
            area = (x, y + height - expected.height, expected.width, expected.height)
            seen = watch(s, expected, name, kinds, area)
            print("%s, %s: %s" % (name, "from the menu" if from_menu else "--effect", seen))

    def body():
        for name in args.effects.split(","):
            with tempfile.TemporaryDirectory() as folder:
                kinds = None if name == "aqua-contur" else frames_of(args.s3dframes, args.testgfx, name, folder)
            for from_menu in (False, True):
                run(name, kinds, from_menu)

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

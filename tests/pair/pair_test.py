"""s3dpair on stereo fixtures made here with Pillow (pair_fixtures.py):
every input kind and layout checked column by column against the two views
(even columns from the left view, odd from the right; --swap and the
cross-eyed order exchange them), the output's size, every error's exit code
and single line with no file left behind, and end to end: s3dframes on the
result shows the left view alone in the even half-frame and the right view
alone in the odd one.

    pair_test.py --s3dpair PROGRAM [--s3dframes PROGRAM] [--wine] [--version V]

With --wine the program is a Windows .exe run under a private Wine (the
end-to-end part then needs --s3dframes as an .exe too)."""

import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pair_fixtures as fx  # noqa: E402

TOLERANCE = 12  # JPEG and resampling, on smooth ramps of 160 levels
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)
    return ok


class Native:
    def path(self, p):
        return p

    def run(self, program, args, as_nobody=False):
        command = [program] + args
        if as_nobody and os.getuid() == 0:
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
        done = subprocess.run(command, capture_output=True, text=True, timeout=120)
        return done.returncode, done.stdout, done.stderr

    def close(self):
        pass


class UnderWine:
    def __init__(self):
        here = os.path.dirname(os.path.abspath(__file__))
        sys.path.insert(0, os.path.join(here, "..", "win32"))
        sys.path.insert(0, os.path.join(here, "..", "e2e"))
        from session import Session
        from wine import Wine
        self.session = Session("", "").__enter__()
        self.wine = Wine(env=self.session.env, managed=False).__enter__()

    def path(self, p):
        return self.wine.unix_to_windows(p)

    def run(self, program, args, as_nobody=False):
        # s3dpair never ends with 1, and never without a word: exit 1 with
        # nothing said is Wine failing to start it (seen once on a loaded
        # machine), so that run is made once more.
        for attempt in range(2):
            got = self.run_once(program, args)
            if got != (1, "", ""):
                break
        return got

    def run_once(self, program, args):
        out, err = tempfile.TemporaryFile("w+"), tempfile.TemporaryFile("w+")
        process = subprocess.Popen([self.wine.loader, program] + args, env=self.wine.env, stdout=out, stderr=err,
                                   start_new_session=True)
        self.wine.started.append(process)
        code = process.wait(120)
        out.seek(0)
        err.seek(0)
        # Wine's console gives CR LF line ends.
        return code, out.read().replace("\r\n", "\n"), err.read().replace("\r\n", "\n")

    def close(self):
        self.wine.close()
        self.session.__exit__(None, None, None)


def near(a, b):
    return all(abs(p - q) <= TOLERANCE for p, q in zip(a, b))


def check_interleaved(path, even_view, size, what):
    """Every pixel: even columns from `even_view` ("left" or "right"), odd
    from the other, at the place the column and row stand for."""
    picture = Image.open(path).convert("RGB")
    w, h = picture.size
    check((w, h) == size, "%s: size %dx%d, wanted %dx%d" % (what, w, h, size[0], size[1]))
    odd_view = "right" if even_view == "left" else "left"
    pixels = picture.load()
    wrong = []
    for y in range(h):
        fy = (y + 0.5) / h
        for x in range(w):
            which = even_view if x % 2 == 0 else odd_view
            want = fx.expected(which, ((x // 2) + 0.5) / (w // 2), fy)
            if not near(pixels[x, y], want):
                wrong.append((x, y, pixels[x, y], tuple(int(v) for v in want)))
    check(not wrong, "%s: %d pixels not from the %s view in even and the %s in odd columns, first %s"
          % (what, len(wrong), even_view, odd_view, wrong[:3]))
    check(all(pixels[x, y] not in ((0, 0, 0), (255, 0, 255)) for y in range(h) for x in range(w)),
          "%s: pure black or magenta in the output" % what)


def make_fixtures(d):
    left, right = fx.view(240, 180, False), fx.view(240, 180, True)
    fx.save_mpo(os.path.join(d, "pair.mpo"), [left, right])
    fx.write_mpo(os.path.join(d, "three.mpo"), [left, right, fx.view(240, 180, False)])
    fx.write_mpo(os.path.join(d, "own.mpo"), [left, right])
    fx.side_by_side(right, left).save(os.path.join(d, "pair.jps"), "JPEG", quality=95, subsampling=0)
    fx.side_by_side(left, right).save(os.path.join(d, "sbs.png"))
    fx.side_by_side(right, left).save(os.path.join(d, "sbs-cross.png"))
    fx.side_by_side(left, right, half=True).save(os.path.join(d, "sbs-half.png"))
    fx.top_and_bottom(left, right).save(os.path.join(d, "tb.png"))
    fx.top_and_bottom(right, left).save(os.path.join(d, "tb-cross.png"))
    fx.top_and_bottom(left, right, half=True).save(os.path.join(d, "tb-half.png"))
    left.save(os.path.join(d, "left.png"))
    right.resize((120, 90), Image.BILINEAR).save(os.path.join(d, "right-small.jpg"), quality=95)
    big_left, big_right = left.resize((1600, 1200), Image.BILINEAR), right.resize((1600, 1200), Image.BILINEAR)
    fx.save_mpo(os.path.join(d, "big.mpo"), [big_left, big_right])
    fx.view(180, 180, True).save(os.path.join(d, "right-square.png"))
    left.save(os.path.join(d, "plain.jpg"), quality=90)
    shutil.copy(os.path.join(d, "plain.jpg"), os.path.join(d, "plain.mpo"))
    mpo = open(os.path.join(d, "pair.mpo"), "rb").read()
    hostile = {
        "count-0.mpo": {"count": 0},
        "count-1.mpo": {"count": 1},
        "past-end.mpo": {(1, "offset"): len(mpo)},
        "too-long.mpo": {(1, "size"): len(mpo)},
    }
    for name, edits in hostile.items():
        open(os.path.join(d, name), "wb").write(fx.patched(mpo, edits))
    fx.view(241, 180, False).save(os.path.join(d, "odd-width.png"))
    fx.view(240, 181, False).save(os.path.join(d, "odd-height.png"))
    fx.side_by_side(right, left).crop((0, 0, 479, 180)).save(os.path.join(d, "odd.jps"), "JPEG", quality=95)
    fx.huge_png(os.path.join(d, "huge.png"), 16000, 16000)
    open(os.path.join(d, "fake.png"), "w").write("not a picture\n")
    os.makedirs(os.path.join(d, "locked"))
    os.chmod(os.path.join(d, "locked"), 0o555)
    for name in os.listdir(d):
        if os.path.isfile(os.path.join(d, name)):
            os.chmod(os.path.join(d, name), 0o644)


# name, arguments (fixture names), the view in the even columns, output size
CONVERSIONS = [
    ("mpo", ["pair.mpo"], "left", (240, 180)),
    ("mpo --swap", ["pair.mpo", "--swap"], "right", (240, 180)),
    ("mpo as --layout mpo", ["pair.mpo", "--layout", "mpo"], "left", (240, 180)),
    ("mpo of three pictures", ["three.mpo"], "left", (240, 180)),
    ("mpo put together here", ["own.mpo"], "left", (240, 180)),
    ("mpo shrunk to 800 x 600", ["big.mpo"], "left", (800, 600)),
    ("jps", ["pair.jps"], "left", (240, 180)),
    ("jps --swap", ["pair.jps", "--swap"], "right", (240, 180)),
    ("sbs", ["sbs.png", "--layout", "sbs"], "left", (240, 180)),
    ("sbs --cross", ["sbs-cross.png", "--layout", "sbs", "--cross"], "left", (240, 180)),
    ("sbs --swap", ["sbs.png", "--layout", "sbs", "--swap"], "right", (240, 180)),
    ("sbs-half", ["sbs-half.png", "--layout", "sbs-half"], "left", (240, 180)),
    ("tb", ["tb.png", "--layout", "tb"], "left", (240, 180)),
    ("tb --cross", ["tb-cross.png", "--layout", "tb", "--cross"], "left", (240, 180)),
    ("tb-half", ["tb-half.png", "--layout", "tb-half"], "left", (240, 180)),
    ("two files of different sizes", ["left.png", "right-small.jpg"], "left", (240, 180)),
    ("two files --swap", ["left.png", "right-small.jpg", "--swap"], "right", (240, 180)),
    ("two files, the smaller left", ["right-small.jpg", "left.png", "--swap"], "left", (240, 180)),
]

# name, arguments, exit code, words in the message; "OUT" is the output
ERRORS = [
    ("plain JPEG as --layout mpo", ["plain.jpg", "--layout", "mpo"], 5, "plain JPEG"),
    ("plain JPEG named .mpo", ["plain.mpo"], 5, "not an MPO"),
    ("MP index of no pictures", ["count-0.mpo"], 6, "lists 0 pictures"),
    ("MP index of one picture", ["count-1.mpo"], 6, "lists 1 picture"),
    ("MP index past the end", ["past-end.mpo"], 6, "outside the file"),
    ("MP index picture too long", ["too-long.mpo"], 6, "outside the file"),
    ("missing file", ["missing.png", "--layout", "sbs"], 3, "no such file"),
    ("a folder as picture", ["locked", "--layout", "sbs"], 3, "not a file"),
    ("not a picture", ["fake.png", "--layout", "sbs"], 4, "not a BMP, JPEG, TIFF or PNG picture"),
    ("over-large picture", ["huge.png", "--layout", "sbs"], 4, "too large (or empty): 16000 x 16000"),
    ("odd width side by side", ["odd-width.png", "--layout", "sbs"], 7, "width is odd"),
    ("odd height top and bottom", ["odd-height.png", "--layout", "tb"], 7, "height is odd"),
    ("odd width jps", ["odd.jps"], 7, "width is odd"),
    ("no layout for one plain picture", ["sbs.png"], 2, "--layout"),
    ("layout with two files", ["left.png", "right-small.jpg", "--layout", "sbs"], 2, "two files"),
    ("unknown layout", ["sbs.png", "--layout", "diagonal"], 2, "diagonal"),
    ("unknown option", ["sbs.png", "--bogus"], 2, "--bogus"),
    ("three pictures", ["left.png", "left.png", "left.png"], 2, "at most 2 pictures can be given"),
]


USAGE_LINES = ["usage: s3dpair [OPTIONS] --out PNG [--] PICTURE [RIGHT]", "s3dpair --help lists the options"]


def message_ok(code, out, err, want_code, words, what):
    """One line naming what is wrong; a refused command line (exit 2) is
    followed by the usage line and where to read more."""
    lines = err.splitlines()
    check(code == want_code, "%s: exit %s, wanted %d (%r)" % (what, code, want_code, err))
    tail = USAGE_LINES if want_code == 2 else []
    check(len(lines) == 1 + len(tail) and lines[0].startswith("s3dpair: ") and words in lines[0]
          and lines[1:] == tail, "%s: wanted one line with %r, got %r" % (what, words, err))


def run_conversions(runner, program, d):
    for name, args, even, size in CONVERSIONS:
        out = os.path.join(d, "out-%s.png" % name.replace(" ", "_"))
        argv = [runner.path(os.path.join(d, a)) if os.path.exists(os.path.join(d, a)) else a for a in args]
        code, stdout, err = runner.run(program, argv + ["--out", runner.path(out)])
        if not check(code == 0, "%s: exit %s: %s" % (name, code, err)):
            continue
        check("wrote" in stdout, "%s: says nothing of the output: %r" % (name, stdout))
        if "three" in name:
            check("holds 3 pictures; the first two are taken" in err, "%s: no note of the third: %r" % (name, err))
        else:
            check(err == "", "%s: said %r" % (name, err))
        check_interleaved(out, even, size, name)


def run_other_shape(runner, program, d):
    """A square right view beside a 4:3 left one: fitted inside at its own
    shape, centred on dark grey (16, 16, 16), never stretched."""
    out = os.path.join(d, "out-other-shape.png")
    code, _, err = runner.run(program, [runner.path(os.path.join(d, "left.png")),
                                        runner.path(os.path.join(d, "right-square.png")), "--out", runner.path(out)])
    if not check(code == 0, "views of other shapes: exit %s: %s" % (code, err)):
        return
    picture = Image.open(out).convert("RGB")
    pixels = picture.load()
    w, h = picture.size
    check((w, h) == (240, 180), "views of other shapes: size %dx%d" % (w, h))
    # The square view is 180 wide as seen, 90 of the 120 right-view columns,
    # 15 padded on each side.
    wrong = []
    for y in range(h):
        for x in range(1, w, 2):
            k = x // 2
            if k < 15 or k >= 105:
                want = (16, 16, 16)
            else:
                want = fx.expected("right", (k - 15 + 0.5) / 90, (y + 0.5) / h)
            if not near(pixels[x, y], want):
                wrong.append((x, y, pixels[x, y]))
    check(not wrong, "views of other shapes: %d right-view pixels wrong, first %s" % (len(wrong), wrong[:3]))


def run_errors(runner, program, d):
    for name, args, want, words in ERRORS:
        out = os.path.join(d, "kept.png")
        with open(out, "wb") as f:
            f.write(b"old")
        argv = [runner.path(os.path.join(d, a)) if os.path.exists(os.path.join(d, a)) else a for a in args]
        code, _, err = runner.run(program, argv + ["--out", runner.path(out)])
        message_ok(code, "", err, want, words, name)
        check(open(out, "rb").read() == b"old", "%s: the earlier output was touched" % name)
    sound = runner.path(os.path.join(d, "pair.mpo"))
    outputs = [("a missing folder", os.path.join(d, "nowhere", "out.png"), "folder does not exist", False),
               ("a folder as output", os.path.join(d, "locked"), "a folder", False)]
    if runner.__class__ is Native:
        outputs.append(("a folder without write access", os.path.join(d, "locked", "out.png"), "cannot be written",
                        True))
    for name, out, words, as_nobody in outputs:
        code, _, err = runner.run(program, [sound, "--out", runner.path(out)], as_nobody=as_nobody)
        message_ok(code, "", err, 8, words, name)
    check(os.listdir(os.path.join(d, "locked")) == [], "something was left in the locked folder")
    left_over = [n for n in os.listdir(d) if ".tmp-" in n]
    check(not left_over, "temporary files left behind: %s" % left_over)


def run_help_and_version(runner, program, version):
    code, out, err = runner.run(program, ["--help"])
    check(code == 0 and "--layout" in out and "--swap" in out and err == "", "--help: exit %s, %r" % (code, out))
    code, out, _ = runner.run(program, ["--version"])
    check(code == 0 and out.strip() == "s3dpair " + version, "--version: exit %s, %r" % (code, out))
    code, _, err = runner.run(program, [])
    message_ok(code, "", err, 2, "is required", "no arguments")


def run_end_to_end(runner, s3dframes, d):
    """s3dframes shows the converted picture through "S3D 1 PIX VScan", with
    a raster that is all transparent: the even half-frame must hold exactly
    the picture's even columns and black between them, the odd half-frame
    the odd columns."""
    picture_path = os.path.join(d, "out-mpo.png")
    raster = os.path.join(d, "clear-raster.png")
    Image.new("RGB", (16, 16), (255, 0, 255)).save(raster)
    frames = os.path.join(d, "frames")
    code, _, err = runner.run(s3dframes, [runner.path(picture_path), "--effect", "one-pix-vscan", "--raster",
                                          runner.path(raster), "--out", runner.path(frames)])
    if not check(code == 0, "s3dframes: exit %s: %s" % (code, err)):
        return
    picture = Image.open(picture_path).convert("RGB")
    w, h = picture.size
    source = picture.load()
    for index, parity in ((0, 0), (1, 1)):
        frame = Image.open(os.path.join(frames, "frame-%03d.png" % index)).convert("RGB").load()
        wrong = [(x, y) for y in range(h) for x in range(w)
                 if frame[x, y] != (source[x, y] if x % 2 == parity else (0, 0, 0))]
        check(not wrong, "half-frame %d: %d pixels not the %s view alone, first %s"
              % (index, len(wrong), "left" if parity == 0 else "right", wrong[:3]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--s3dpair", required=True)
    parser.add_argument("--s3dframes")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--version", default="")
    args = parser.parse_args()
    d = tempfile.mkdtemp(prefix="s3dpair-test-")
    os.chmod(d, 0o755)  # the unprivileged run reads the fixtures too
    runner = None
    try:
        make_fixtures(d)
        runner = UnderWine() if args.wine else Native()
        program = os.path.abspath(args.s3dpair)
        run_conversions(runner, program, d)
        run_other_shape(runner, program, d)
        run_errors(runner, program, d)
        if args.version:
            run_help_and_version(runner, program, args.version)
        if args.s3dframes:
            run_end_to_end(runner, os.path.abspath(args.s3dframes), d)
    finally:
        if runner:
            runner.close()
        os.chmod(os.path.join(d, "locked"), stat.S_IRWXU)
        shutil.rmtree(d, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("s3dpair: %d conversions and %d errors as they should be" % (len(CONVERSIONS), len(ERRORS)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

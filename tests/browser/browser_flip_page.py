"""The flip report page in a real browser. make_flip_page writes the page of
a made-up session (late flips, eye swaps, pauses); headless Chromium opens
it and takes a screenshot; the screenshot must show the timeline with a red
bar at every late flip, standing on the steady interval and as tall as the
flip was late (two refreshes late twice as tall as one), a violet diamond at
every eye swap, a grey gap at every pause and a tick under each time label,
where the page's SVG places them, and nothing red or grey-gap anywhere else.
The page's marks must be the JSON's events.

Usage: browser_flip_page.py --maker MAKE_FLIP_PAGE --chromium CHROMIUM
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from pictures import read_png  # noqa: E402

WIDTH, HEIGHT = 1000, 1250
FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FAIL: " + what)
    return ok


def run_bounded(command, seconds):
    """Runs a command in a process group of its own; whatever is left of the
    group when it ends or overruns is killed by the group's id."""
    p = subprocess.Popen(command, start_new_session=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out, err = p.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        sys.exit("%s took longer than %d s" % (os.path.basename(command[0]), seconds))
    finally:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return p.returncode, out.decode(errors="replace"), err.decode(errors="replace")


def marks(html):
    late = [(int(f), float(x), float(y1), float(y2)) for f, x, y1, y2 in
            re.findall(r'<line class="late" data-flip="(\d+)" x1="([0-9.]+)" x2="[0-9.]+" y1="([0-9.]+)" '
                       r'y2="([0-9.]+)"', html)]
    swaps = [(int(f), float(x), float(y)) for f, x, y in
             re.findall(r'<path class="swap" data-flip="(\d+)" d="M([0-9.]+),([0-9.]+)', html)]
    gaps = [(int(f), float(x), float(w)) for f, x, w in
            re.findall(r'<rect class="pause" data-flip="(\d+)" x="([0-9.]+)" y="[^"]*" width="([0-9.]+)"', html)]
    frame = re.search(r'<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)" fill="none" '
                      r'stroke="#333333"/>', html)
    ticks = [float(x) for x in re.findall(r'<line class="tick" x1="([0-9.]+)"', html)]
    return late, swaps, gaps, ticks, tuple(float(v) for v in frame.groups()) if frame else None


def is_red(p):
    return p[0] > 150 and p[1] < 110 and p[2] < 110 and p[0] - p[1] > 80


def is_violet(p):
    return p[2] > 150 and 70 < p[0] < 190 and p[1] < 110


def is_gap_grey(p):
    return all(abs(c - 192) <= 8 for c in p)


def is_frame_dark(p):
    return max(p) < 170 and max(p) - min(p) < 24


def find_frame(shot, width):
    """The screen rows of the timeline frame's top and bottom edges (the
    first two runs of long dark grey lines) and the top edge's left end."""
    edges = []
    for y in range(shot.height):
        run = best = start = best_start = 0
        for x in range(shot.width):
            if is_frame_dark(shot.at(x, y)):
                if run == 0:
                    start = x
                run += 1
                if run > best:
                    best, best_start = run, start
            else:
                run = 0
        if best >= 0.9 * width:
            if not edges or y - edges[-1][0] > 3:
                edges.append((y, best_start))
            if len(edges) == 2:
                break
    return edges


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--maker", required=True)
    parser.add_argument("--chromium", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="s3d_browser_") as work:
        page = os.path.join(work, "report.html")
        code, _, err = run_bounded([args.maker, page], 60)
        if code != 0:
            sys.exit("make_flip_page failed: " + err)
        html = open(page, encoding="utf-8").read()
        report = json.load(open(os.path.join(work, "report.json"), encoding="utf-8"))

        late, swaps, gaps, ticks, frame = marks(html)
        check(frame is not None, "the page has a timeline frame")
        check(len(late) > 0 and len(swaps) > 0 and len(gaps) > 0, "the session has late flips, eye swaps and pauses")
        check([f for f, _, _, _ in late] == [e["flip"] for e in report["late"]["events"]], "late marks are the JSON's")
        check(len(ticks) >= 4, "the time axis has labels (%d)" % len(ticks))
        check([f for f, _, _ in swaps] == [e["flip"] for e in report["eye_swaps"]["events"]],
              "eye swap marks are the JSON's")
        check([f for f, _, _ in gaps] == [e["flip"] for e in report["pauses"]["events"]], "pause gaps are the JSON's")
        check(not re.search(r"<script|src=|href=|url\(", html), "the page is self-contained")
        if FAILURES:
            sys.exit(1)

        shot_path = os.path.join(work, "shot.png")
        command = [args.chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--user-data-dir=" + os.path.join(work, "profile"), "--hide-scrollbars",
                   "--force-device-scale-factor=1", "--window-size=%d,%d" % (WIDTH, HEIGHT),
                   "--screenshot=" + shot_path, "file://" + page]
        code, out, err = run_bounded(command, 120)
        if not os.path.exists(shot_path):
            sys.exit("chromium wrote no screenshot (exit %d):\n%s%s" % (code, out, err))
        shot = read_png(shot_path)

        fx, fy, fw, fh = frame
        edges = find_frame(shot, fw)
        if not check(len(edges) == 2, "the screenshot shows the timeline frame"):
            sys.exit(1)
        (top, left), (bottom, _) = edges
        check(abs((bottom - top) - fh) <= 2, "the frame is drawn 1:1 (%d rows for %g)" % (bottom - top, fh))
        dx, dy = left - fx, top - fy  # page position of the SVG's origin, within a pixel
        rows = range(top + 4, bottom - 3)

        def red_share(column, among=rows):
            return sum(is_red(shot.at(column, y)) for y in among) / len(among)

        # Each late flip a red bar from the steady interval up to its own
        # lateness, clear above (but for its figure) and below.
        refreshes = {e["flip"]: e["refreshes"] for e in report["late"]["events"]}
        heights = {}
        for flip, x, y1, y2 in late:
            column = round(dx + x)
            bar = range(round(dy + y2) + 1, round(dy + y1) - 1)
            below = range(round(dy + y1) + 3, bottom - 3)
            above = range(top + 4, round(dy + y2) - 16)
            share = max(red_share(c, bar) for c in range(column - 2, column + 3))
            check(share > 0.9, "late flip %d: a red bar at x=%d, rows %d-%d (%.0f%% red)"
                  % (flip, column, bar.start, bar.stop, 100 * share))
            check(max(red_share(c, below) for c in range(column - 2, column + 3)) < 0.05,
                  "late flip %d: nothing red under the steady interval" % flip)
            if len(above) > 0:
                check(max(red_share(c, above) for c in range(column - 2, column + 3)) < 0.05,
                      "late flip %d: the bar stops at its lateness, not at the top" % flip)
            # The bar's height on screen: the red run up from its foot.
            y = round(dy + y1) - 2
            while y > top and any(is_red(shot.at(c, y)) for c in (column - 1, column, column + 1)):
                y -= 1
            heights.setdefault(refreshes[flip], []).append(round(dy + y1) - 1 - y)
        if check(1 in heights and 2 in heights, "late flips of one and of two refreshes (%s)" % sorted(heights)):
            one, two = min(heights[1]), max(heights[2])
            check(abs(two - 2 * one) <= 3, "two refreshes late stands twice as tall as one (%d and %d rows)" % (one, two))
        for x in ticks:
            column = round(dx + x)
            check(any(is_frame_dark(shot.at(c, y)) for c in range(column - 1, column + 2)
                      for y in range(bottom + 2, bottom + 5)), "a time tick at x=%d" % column)
        for flip, x, y in swaps:
            column, row = round(dx + x), round(dy + y + 8)
            near = [shot.at(c, r) for c in range(column - 2, column + 3) for r in range(row - 2, row + 3)]
            check(any(is_violet(p) for p in near), "eye swap %d: a violet diamond at (%d, %d)" % (flip, column, row))
        upper = range(top + 4, (top + bottom) // 2)
        for flip, x, w in gaps:
            column = round(dx + x + w / 2 - 3)
            share = sum(is_gap_grey(shot.at(column, y)) for y in upper) / len(upper)
            check(share > 0.9, "pause before flip %d: a grey gap at x=%d (%.0f%% grey)" % (flip, column, 100 * share))

        # Nothing red or gap-grey elsewhere in the plot.
        marked = {round(dx + x) + d for _, x, _, _ in late for d in range(-3, 4)}
        in_gap = {c for _, x, w in gaps for c in range(round(dx + x) - 1, round(dx + x + w) + 2)}
        for column in range(round(dx + fx) + 3, round(dx + fx + fw) - 3):
            if column not in marked:
                check(red_share(column) < 0.3, "no late mark at x=%d" % column)
            if column not in in_gap:
                share = sum(is_gap_grey(shot.at(column, y)) for y in upper) / len(upper)
                check(share < 0.5, "no pause gap at x=%d" % column)

        # The histogram under the timeline has bars in the intervals' blue.
        blue = sum(1 for y in range(bottom + 60, shot.height) for x in range(left, left + int(fw))
                   if shot.at(x, y) == (0x1f, 0x5f, 0xbf))
        check(blue > 200, "the histogram shows bars (%d blue pixels)" % blue)

    if FAILURES:
        sys.exit("%d checks failed" % len(FAILURES))
    print("flip report page: %d late flips, %d eye swaps, %d pauses where the report has them"
          % (len(late), len(swaps), len(gaps)))


if __name__ == "__main__":
    main()

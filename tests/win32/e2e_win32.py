"""s3dtool.exe end to end under Wine, on a private X server with openbox,
driven with xdotool and checked on screenshots with the helpers of the
Linux end-to-end tests. Three runs:

1. Direct3D 11 at 96 DPI: the demonstration picture 1:1 below the menu bar
   in a window at the desktop's top-left; "S3D 1 PIX VScan" from the menu,
   the half-frames alternating; minimised for 10 s, the program drawing
   nothing and taking no more processor time than in 10 s visible, then
   alternating again once restored; keypad plus twice and "Save System Status"
   writing 2 CR LF 2 CR LF; "No S3D", then "Load Source Pic" with a typed
   path, the new picture 1:1 below the menu bar; the close
   box ending the program with exit code 0.
2. GDI (S3D_NO_D3D=1) at 192 DPI (Wine's LogPixels): the picture still
   1:1, the half-frames alternating; the same minimised check; Alt+F4
   ending with exit code 0.
3. A picture given as the only argument (a path with a space): shown 1:1
   below the menu bar, the window titled after it.
4. Alone (--missing-picture, a test of its own): an unattended run with
   a picture that is not there ends with exit code 3, no box, no window.

Both runs record a flip report (--flip-report): it must be valid, count the
flips the window showed and those it did not (minimised), and name its
timing sources (GDI: the wait for the vertical blank). Each run prints the
time from launch to the first frame and the flip intervals (median, 99th
percentile) of the effect and of the whole report: measured, not judged;
Xvfb has no vertical blank.

    e2e_win32.py --app s3dtool.exe --testgfx TESTGFX
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
from checks import BLACK, Expected, observe_alternation, wait_for_picture, with_columns  # noqa: E402
from e2e_load_picture import own_picture  # noqa: E402
from e2e_unattended import ARGUMENTS, check_missing_picture_run  # noqa: E402
from pictures import write_png  # noqa: E402
from session import Failed, Session, run_main, wait_until  # noqa: E402
from wine import Wine, WineFailed, end_group, end_on_termination, processes_of  # noqa: E402

PROJECT, PICTURE_EFFECT = 0, 1
LOAD_SOURCE_PIC, SAVE_SYSTEM_STATUS = 0, 1
NO_S3D, ONE_PIX_VSCAN = 0, 3


def program_clock():
    """Now, on the clock of the program's frame log: QueryPerformanceCounter,
    which Wine counts from CLOCK_MONOTONIC_RAW (CLOCK_MONOTONIC is slewed by
    the time service and drifts apart from it)."""
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW)


class WineSession(Session):
    """The end-to-end session with s3dtool.exe started under a private Wine."""

    def __init__(self, app, testgfx, env=None, log_pixels=None):
        super().__init__(app, testgfx, window_manager=True, env=env)
        self.log_pixels = log_pixels
        self.wine = None

    def __enter__(self):
        super().__enter__()
        try:
            self.wine = Wine(env=self.env, log_pixels=self.log_pixels).__enter__()
        except BaseException:
            super().__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, kind, value, trace):
        try:
            if self.wine:
                self.wine.close()
        finally:
            super().__exit__(kind, value, trace)
        return False

    def start_app(self, args=()):
        shutil.copytree(self.testgfx, os.path.join(self.workdir, "TESTGFX"))
        self.flip_log = os.path.join(self.workdir, "flips.log")
        env = dict(self.extra_env, S3D_FLIP_LOG=self.wine.unix_to_windows(self.flip_log))
        log = os.path.join(self.workdir, "s3dtool.log")
        # s3dtool never ends with 1 before its window shows without a word
        # (a start-up failure says why in a box first): ended so, having
        # said and drawn nothing, is Wine failing to start it (seen once in
        # 20 runs on a loaded machine), and it is started once more.
        for attempt in range(2):
            self.app_output = open(log, "w")
            self.launched = program_clock()
            self.app = self.wine.start([self.app_path] + list(args), cwd=self.workdir, env=env,
                                       stdout=self.app_output)
            try:
                # Wine's first program in a new prefix starts its services too.
                self.wait_first_frame(120)
                return
            except Failed:
                self.app_output.flush()
                with open(log, errors="replace") as f:
                    said = f.read().strip()
                if attempt > 0 or self.app.poll() != 1 or said or self.flips():
                    raise
                self.app_output.close()
                print("s3dtool.exe ended with exit code 1 at start, having said and drawn nothing: Wine did not "
                      "start it; once more")

    def screenshot_to(self, path):
        self.run(["import", "-window", "root", path], check=False)

    def visible_windows(self):
        # Wine names its X windows' class after the program.
        return set(self.run(["xdotool", "search", "--onlyvisible", "--class", "s3dtool"],
                            check=False).split())


def flip_figures(session, since):
    """Median and 99th percentile of the intervals between presents after
    `since`, in milliseconds, and how many intervals there were."""
    times = [t for t in session.flips("present") if t >= since]
    gaps = sorted((b - a) * 1000 for a, b in zip(times, times[1:]))
    if len(gaps) < 20:
        raise Failed("only %d flips to measure" % len(gaps))
    return gaps[len(gaps) // 2], gaps[min(len(gaps) - 1, int(len(gaps) * 0.99))], len(gaps)


def half_frames(s, expected, x, y, width, height, menu):
    """A sampler of one picture row on the screen and the two half-frames
    it may show."""
    dark_row = expected.rows_where(height - menu, raster_magenta=True, plain=True)[0]
    picture = expected.picture.row(dark_row)
    kinds = {"even half-frame": with_columns(picture, range(1, width, 2), BLACK),
             "odd half-frame": with_columns(picture, range(0, width, 2), BLACK)}
    return (lambda: s.screenshot(x, y + menu + dark_row, width, 1).row(0)), kinds


def check_one_pix_vscan(s, expected, window, x, y, width, height, menu):
    """Chooses the effect and looks at the half-frames: both must show.
    Gives what was seen and the flip figures."""
    sample, kinds = half_frames(s, expected, x, y, width, height, menu)
    s.choose(window, menu, PICTURE_EFFECT, ONE_PIX_VSCAN)
    started = program_clock()
    seen = observe_alternation(sample, kinds)
    wait_until(lambda: len([t for t in s.flips("present") if t >= started]) >= 200, 30, "200 flips")
    return seen, flip_figures(s, started)


def program_cpu_seconds(s):
    """User plus system processor time so far of the program's processes
    under this Wine prefix (not the Wine server's)."""
    ticks = os.sysconf("SC_CLK_TCK")
    total = 0.0
    for pid in processes_of(s.wine.prefix):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if b"s3dtool.exe" not in f.read():
                    continue
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += (int(fields[11]) + int(fields[12])) / ticks
    return total


def helper(s, args, seconds):
    """Runs s3d_show_window.exe (beside the program) with `args` under the
    session's Wine, bounded by `seconds`; its exit code and what it said."""
    path = os.path.join(os.path.dirname(s.app_path), "s3d_show_window.exe")
    output = os.path.join(s.workdir, "show_window.log")
    with open(output, "w") as out:
        process = s.wine.start([path] + list(args), stdout=out)
        try:
            code = process.wait(seconds)
        except subprocess.TimeoutExpired:
            end_group(process)
            raise Failed("s3d_show_window %s did not end within %d s" % (" ".join(args), seconds))
    with open(output, errors="replace") as f:
        return code, f.read().strip()


def show_window(s, state):
    """Minimises or restores the program's window from another Windows
    process, as the shell does (the window has no minimise box, and Wine
    does not pass on an iconify by the X window manager to such a window).
    Returns once the window has the state and a frame the program was
    drawing as it changed is logged."""
    code, said = helper(s, [state], 40)
    if code != 0:
        raise Failed("s3d_show_window %s: exit code %d: %s" % (state, code, said))


def wait_for_name_field(s, title, seconds=30):
    """Waits, bounded, until the file dialog titled `title` is the active
    window with the keyboard focus in its file name field, so typed keys
    go there; a failure says where the focus was instead."""
    code, said = helper(s, ["name-field", title, str(seconds)], seconds + 30)
    if code != 0:
        raise Failed("timed out waiting for the file dialog's name field to have the keyboard focus: %s"
                     % (said or "exit code %d" % code))


def check_minimised(s, expected, window, x, y, width, height, menu, seconds=10):
    """During the effect: the processor time of `seconds` visible, then of
    `seconds` minimised, which must draw nothing and take no more; then
    restored, the half-frames alternate again. Gives both times."""
    before = program_cpu_seconds(s)
    time.sleep(seconds)
    visible = program_cpu_seconds(s) - before
    show_window(s, "minimize")
    since = program_clock()
    before = program_cpu_seconds(s)
    time.sleep(seconds)
    minimised = program_cpu_seconds(s) - before
    drawn = [t for t in s.flips() if t >= since]
    show_window(s, "restore")
    if drawn:
        raise Failed("%d frames drawn while minimised" % len(drawn))
    # A little slack for the samples' own rounding (1/100 s per process).
    if minimised > visible * 1.1 + 0.1:
        raise Failed("minimised: %.2f s of processor time in %d s, visible %.2f s" % (minimised, seconds, visible))
    sample, kinds = half_frames(s, expected, x, y, width, height, menu)
    observe_alternation(sample, kinds)
    return visible, minimised


def start(s, expected, path):
    # Asked for as a page; the JSON is written beside it.
    s.page = os.path.join(s.workdir, "flips.html")
    s.report = os.path.join(s.workdir, "flips.json")
    s.start_app(["--flip-report", s.wine.unix_to_windows(s.page)])
    first_frame = s.flips()[0] - s.launched
    window, x, y, width, height, menu = wait_for_picture(s, expected)
    paths = s.flip_paths()
    if paths != {path}:
        raise Failed("presented through %s, expected %s" % (paths, path))
    return first_frame, window, x, y, width, height, menu


def check_flip_report(s, name, pauses):
    """After the program ended: the report counts the flips the window
    showed (but for a first one before the window was exposed), names its
    sources, and its summary line is in the output; the page is beside it.
    The menus, dialogs and the wait before the effect the run went through
    (pauses: their kinds) are counted as pauses, and the longest of them is
    not among the intervals. Its figures."""
    with open(s.report) as f:
        r = json.load(f)
    with open(s.page) as f:
        html = f.read()
    if not html.startswith("<!DOCTYPE html>") or '<svg id="timeline"' not in html or "<script" in html:
        raise Failed("%s: flips.html is not the report's page" % name)
    missing = [kind for kind in pauses if r["pauses"]["by_kind"][kind] < 1]
    if missing:
        raise Failed("%s: no pause of kind %s in %r" % (name, missing, r["pauses"]))
    longest = max(e["seconds"] for e in r["pauses"]["events"])
    if r["intervals_ms"]["max"] >= 1000 * longest:
        raise Failed("%s: a pause of %.3f s is in the intervals (max %.3f ms)"
                     % (name, longest, r["intervals_ms"]["max"]))
    shown = s.flips("present")
    if not 0 <= r["flips"] - r["not_shown"] - len(shown) <= 1:
        raise Failed("%s: report counts %d flips, %d not shown, the window showed %d"
                     % (name, r["flips"], r["not_shown"], len(shown)))
    if r["not_shown"] == 0:
        raise Failed("%s: no flip counted as not shown while minimised" % name)
    if r["timing_source"] not in ("refresh counter", "return times"):
        raise Failed("%s: timing source %r" % (name, r["timing_source"]))
    waits = ("D3DKMTWaitForVerticalBlankEvent", "IDXGIOutput::WaitForVBlank", "DwmFlush")
    if name == "gdi" and r["vblank_wait"] not in waits:
        raise Failed("%s: the wait for the vertical blank is %r" % (name, r["vblank_wait"]))
    with open(os.path.join(s.workdir, "s3dtool.log")) as f:
        lines = [line.strip() for line in f if " Details: flips " in line]
    # The verdict leads the line, as the JSON has it.
    if len(lines) != 1 or not lines[0].startswith("%s Details: flips %d in " % (r["verdict"]["text"], r["flips"])):
        raise Failed("%s: summary lines %r" % (name, lines))
    print("%s flip report: %d flips (%d not shown), interval median %.2f ms, p99 %.2f ms, max %.2f ms, "
          "timing from %s (wait: %s), refresh %s Hz (%s); pauses %d (%.2f s: %s)"
          % (name, r["flips"], r["not_shown"], r["intervals_ms"]["median"], r["intervals_ms"]["p99"],
             r["intervals_ms"]["max"], r["timing_source"], r["vblank_wait"], r["refresh"]["hz"],
             r["refresh"]["source"], r["pauses"]["count"], r["pauses"]["seconds"], r["pauses"]["by_kind"]))


def direct3d_run(args, expected):
    with WineSession(args.app, args.testgfx) as s:
        first_frame, window, x, y, width, height, menu = start(s, expected, "d3d11")
        seen, (median, p99, count) = check_one_pix_vscan(s, expected, window, x, y, width, height, menu)
        print("d3d11: first frame %.3f s after launch; S3D 1 PIX VScan %s; flip interval median "
              "%.2f ms, p99 %.2f ms over %d" % (first_frame, seen, median, p99, count))
        visible, minimised = check_minimised(s, expected, window, x, y, width, height, menu)
        print("d3d11: processor time over 10 s: visible %.2f s, minimised %.2f s" % (visible, minimised))

        s.focus(window)
        s.key("KP_Add", "KP_Add")
        settings = os.path.join(s.workdir, "sys.ini")
        s.choose(window, menu, PROJECT, SAVE_SYSTEM_STATUS)
        wait_until(lambda: os.path.exists(settings) and os.path.getsize(settings) > 0, 10, "sys.ini")
        saved = open(settings, "rb").read()
        if saved != b"2\r\n2\r\n":
            raise Failed("sys.ini holds %r" % saved)

        picture = own_picture(300, 200)
        path = os.path.join(s.workdir, "nodot")
        write_png(path, picture)

        def requester():
            out = s.run(["xdotool", "search", "--onlyvisible", "--name", "^LOAD SOURCE-PICTURE$"],
                        check=False)
            return out.split()[0] if out.split() else None

        # The plain picture, so the loaded one shows whole.
        s.choose(window, menu, PICTURE_EFFECT, NO_S3D)
        s.choose(window, menu, PROJECT, LOAD_SOURCE_PIC)
        dialog = wait_until(requester, 20, "the file dialog")
        s.focus(dialog)
        wait_for_name_field(s, "LOAD SOURCE-PICTURE")
        s.key("ctrl+a")
        s.type_text(s.wine.unix_to_windows(path))
        typed = program_clock()
        s.key("Return")
        try:
            wait_until(lambda: requester() is None, 20, "the dialog to take the path")
        except Failed:
            s.screenshot_to(os.path.join(s.workdir, "dialog.png"))
            raise
        wait_until(lambda: s.geometry(window)[2:] == (300, 200 + menu), 20,
                       "the area below the menu bar to take 300 x 200")

        # Where the inside area is now: a window that shrank may have been
        # placed again.
        differ = []

        def shown():
            gx, gy, _, _ = s.geometry(window)
            shot = s.screenshot(gx, gy + menu, 300, 200)
            differ[:] = [(gx, gy), [r for r in range(200) if shot.row(r) != picture.row(r)]]
            return not differ[1]
        def drawn_since_typed():
            return ", ".join("%s %+.2f s" % (cause, t - typed) for t, cause in s.frames() if t >= typed)

        def not_shown(failure, after):
            s.screenshot_to(os.path.join(s.workdir, "loaded.png"))
            (gx, gy), rows = differ
            # Whether the program drew after the path was taken tells a
            # frame it never made from one the screen never showed.
            drawn = drawn_since_typed() or "nothing"
            return Failed("%s%s: inside area at %d,%d (at %d,%d before), %d of 200 rows differ, first %d, last %d "
                          "(loaded.png); drawn since the path was typed: %s"
                          % (failure, after, gx, gy, x, y, len(rows), rows[0], rows[-1], drawn))
        try:
            wait_until(shown, 15, "the new picture 1:1 below the menu bar")
        except Failed as failure:
            # Under Wine, on a loaded machine, the Direct3D presents right
            # after the file dialog went (a repaint, then the present at the
            # new size) were twice in 20 runs never shown: the screen kept
            # the dialog's pixels. Where the program presented after the
            # path was taken, its frame is looked at once the window is
            # drawn again (minimised and restored, which repaints it); a
            # program that drew nothing, or drew the wrong picture, fails.
            if not any(t >= typed for t in s.flips("present")):
                raise not_shown(failure, "")
            print("d3d11: the present after loading was not shown (%s); repainting" % drawn_since_typed())
            show_window(s, "minimize")
            show_window(s, "restore")
            try:
                wait_until(shown, 15, "the new picture 1:1 below the menu bar, repainted")
            except Failed as again:
                raise not_shown(again, " (after %s)" % failure)

        # openbox puts the close box at the right end of the title bar.
        out = s.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"])
        left, right, top, _ = (int(v) for v in out.split("=")[1].split(","))
        gx, gy, gw, _ = s.geometry(window)
        s.click(gx + gw + right - top // 2 - 1, gy - top // 2)
        code = s.wait_exit(30)
        if code != 0:
            raise Failed("close box: exit code %d" % code)
        print("d3d11: sys.ini %r; loaded a typed path; close box: exit code 0" % saved)
        check_flip_report(s, "d3d11", ["menu", "dialog", "no effect"])


def gdi_run(args, expected):
    with WineSession(args.app, args.testgfx, env={"S3D_NO_D3D": "1"}, log_pixels=192) as s:
        first_frame, window, x, y, width, height, menu = start(s, expected, "gdi")
        seen, (median, p99, count) = check_one_pix_vscan(s, expected, window, x, y, width, height, menu)
        print("gdi at 192 DPI: picture 1:1, menu bar %d rows; first frame %.3f s after launch; "
              "S3D 1 PIX VScan %s; flip interval median %.2f ms, p99 %.2f ms over %d"
              % (menu, first_frame, seen, median, p99, count))
        visible, minimised = check_minimised(s, expected, window, x, y, width, height, menu)
        print("gdi: processor time over 10 s: visible %.2f s, minimised %.2f s" % (visible, minimised))
        s.focus(window)
        s.key("alt+F4")
        code = s.wait_exit(30)
        if code != 0:
            raise Failed("Alt+F4: exit code %d" % code)
        print("gdi: Alt+F4: exit code 0")
        check_flip_report(s, "gdi", ["menu", "no effect"])


def argument_run(args):
    """A picture handed over as the only argument, as Explorer does when a
    picture is dropped on the program: shown 1:1 below the menu bar, the
    window titled after it."""
    with WineSession(args.app, args.testgfx) as s:
        path = os.path.join(s.workdir, "given picture")
        write_png(path, own_picture(300, 200))
        expected_dir = os.path.join(s.workdir, "expected")
        os.mkdir(expected_dir)
        shutil.copy(path, os.path.join(expected_dir, "XXXDEMO.png"))
        shutil.copy(os.path.join(args.testgfx, "raster.png"), expected_dir)
        s.start_app([s.wine.unix_to_windows(path)])
        window, _, _, width, height, menu = wait_for_picture(s, Expected(expected_dir))
        title = s.title(window)
        if "given picture" not in title:
            raise Failed("title %r does not name the picture" % title)
        s.focus(window)
        s.key("alt+F4")
        code = s.wait_exit(30)
        if code != 0:
            raise Failed("Alt+F4: exit code %d" % code)
        print("picture argument: %dx%d shown 1:1 below the menu bar; title %s" % (width, height, title))


def missing_picture_run(args):
    """An unattended run as a test rig starts it, with a picture that is
    not there: no box waits for anyone; once its window was up (Wine's own
    start is not the program's) it ends within 10 s with exit code 3, says
    why on standard error and in the report's problems, and leaves no
    window."""
    with WineSession(args.app, args.testgfx) as s:
        shutil.copytree(s.testgfx, os.path.join(s.workdir, "TESTGFX"))
        s.flip_log = os.path.join(s.workdir, "flips.log")
        log = os.path.join(s.workdir, "s3dtool.log")
        s.app_output = open(log, "w")
        s.app = s.wine.start([s.app_path] + ARGUMENTS, cwd=s.workdir,
                             env=dict(s.extra_env, S3D_FLIP_LOG=s.wine.unix_to_windows(s.flip_log)),
                             stdout=s.app_output)
        wait_until(lambda: s.flips() or s.app.poll() is not None, 120, "the program's first frame or its end")
        try:
            took, messages = check_missing_picture_run(s, log, time.monotonic())
        except Failed as failure:
            raise Failed("missing picture: %s" % failure)
        print("missing picture: ended %.1f s after its first frame with exit code 3, no box; problems: %s"
              % (took, messages))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--testgfx", required=True)
    parser.add_argument("--missing-picture", action="store_true", help="only the unattended run (4.)")
    args = parser.parse_args()
    args.app = os.path.abspath(args.app)
    end_on_termination()
    expected = Expected(args.testgfx)

    def body():
        # Three Wine prefixes to make and two 20 s minimised checks: more
        # time than one Linux run.
        signal.alarm(800)
        try:
            if args.missing_picture:
                missing_picture_run(args)
            else:
                direct3d_run(args, expected)
                gdi_run(args, expected)
                argument_run(args)
        except WineFailed as error:
            raise Failed(str(error))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

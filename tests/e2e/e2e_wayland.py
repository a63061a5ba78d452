"""s3dtool on a Wayland compositor (Weston), scale 1 or 2.

native: on a Wayland session s3dtool takes Qt's Wayland platform by itself.
The picture is shown 1:1 (one picture pixel one output pixel) below the
menu bar; "S3D 1 PIX VScan" chosen from the menu alternates the even and
the odd half-frame; keypad plus moves both shifts and "Save System Status"
writes them; the close box ends the program with exit code 0. Its flip
report comes from presentation feedback: every flip counted, presented and
discarded ones adding up, the source named, the mapping exact. Weston's
headless and windowed backends time their frames in software (no vsync
flag, refresh counter 0), so no timing figure is asserted. With --no-gl the
same on the raster path, painted into the window's own buffer.

look: the same 1:1 picture on Weston's headless backend.

xwayland: s3dtool asked for X11 while Weston runs at scale 2. Weston
doubles the X window, so each picture pixel covers 2 x 2 output pixels;
s3dtool cannot know this from X11, says so once on standard error with what
to do, and its report says the mapping is unknown. Asked to close as a
window manager asks (WM_DELETE_WINDOW), it ends with exit code 0."""

import argparse
import json
import os
import sys

from checks import BLACK, Expected, observe_alternation, with_columns
from e2e_load_picture import own_picture
from pictures import write_png
from session import Failed, run_main, wait_until
from weston_session import WestonSession

PICTURE_EFFECT, PROJECT = 1, 0
ONE_PIX_VSCAN, LOAD_SOURCE_PIC, SAVE_SYSTEM_STATUS = 3, 0, 1
REQUESTER_TITLE = "^LOAD SOURCE-PICTURE$"
XWAYLAND_WARNING = "through a Wayland compositor (Xwayland)"


def doubled(row):
    return b"".join(row[i:i + 3] * 2 for i in range(0, len(row), 3))


def find_picture(s, picture, zoom):
    """Where the picture's top-left is on the output, each of its pixels
    zoom x zoom output pixels; None when not there. The area below the
    menu bar is the picture's size: every row of it, the last included,
    must be there, unchanged."""
    shot = s.screenshot()
    first = picture.row(0)
    if zoom == 2:
        first = doubled(first)
    for y in range(shot.height):
        at = shot.row(y).find(first)
        while at >= 0 and at % 3:
            at = shot.row(y).find(first, at + 1)
        if at < 0:
            continue
        x = at // 3
        rows = [picture.row(r) for r in range(picture.height)]
        if zoom == 2:
            rows = [doubled(r) for r in rows for _ in range(2)]
        width = picture.width * zoom
        shown = 0
        while shown < len(rows) and shot.row(y + shown, x, x + width) == rows[shown]:
            shown += 1
        if shown == len(rows):
            return x, y
    return None


def below_menu_bar(s, picture, scale):
    """Where the picture's top-left is on the output, shown 1:1 with the
    menu bar above it: dark text (the "Project" menu's title) in the 19
    units over the picture's left end. None before that: a first frame at
    the window's final size may still show the picture right under the
    title bar, whose text is in its middle, and the menu bar in none."""
    where = find_picture(s, picture, 1)
    if not where:
        return None
    x, y = where
    strip = s.screenshot(x + 5 * scale, y - 16 * scale, 40 * scale, 12 * scale)
    dark = any(sum(strip.at(cx, cy)) < 150 for cy in range(strip.height) for cx in range(strip.width))
    return where if dark else None


def close_box(s, right, y0, y1, scale):
    """The close box: the dark glyph at the right end of the title bar,
    which lies between rows y0 and y1 of the output. It is dark once the
    window is drawn active, which may come a little after it has the
    keyboard: it is looked for until then."""
    return wait_until(lambda: find_close_box(s, right, y0, y1, scale), 10, "a close box above the picture")


def find_close_box(s, right, y0, y1, scale):
    # Left of the window's right edge: a window placed before the shell's
    # panel was up sits at the output's top, and the dark panel then shows
    # just right of its title bar (a click meant for the close box hit it).
    x0, x1 = right - 70 * scale, right
    y0 = max(y0, 0)
    shot = s.screenshot(x0, y0, x1 - x0, y1 - y0)
    dark = []
    for cy in range(shot.height):
        row = [cx for cx in range(shot.width) if sum(shot.at(cx, cy)) < 150]
        if len(row) < shot.width // 2:  # not the compositor's dark panel
            dark += [(cx, cy) for cx in row]
    if not dark:
        return None
    rightmost = max(cx for cx, _ in dark)
    glyph = [(cx, cy) for cx, cy in dark if cx > rightmost - 14 * scale]
    return (x0 + sum(cx for cx, _ in glyph) // len(glyph), y0 + sum(cy for _, cy in glyph) // len(glyph))


def choose(s, x, top, scale, title_index, item_index):
    """Opens a menu with a click on its title (the menu bar's titles sit at
    its left, "Project" then "PictureEffect") and picks an item with the
    arrow keys and Return. The compositor's log says when the drop-down is
    open and when it is gone (what the item opens may cover its place)."""
    menu_y = top - 11 * scale
    title_x = x + (25 if title_index == 0 else 85) * scale
    s.click(title_x, menu_y)
    wait_until(lambda: s.windows.popup_count() > 0, 20, "the drop-down menu")
    s.key(*(["Down"] * (item_index + 1) + ["Return"]))
    wait_until(lambda: s.windows.popup_count() == 0, 20, "the drop-down menu to close")


def laid_out(s, expected, scale):
    """Waits until the program's main window has its final layout, from the
    compositor's log: titled after the picture, the picture's area in units
    with a menu bar (1 to 40 units) above it, and drawn at that size. Before
    that, a first frame may show the picture in a larger window without its
    menu bar, higher up. Gives the window."""
    units = lambda n: -(-n // scale)  # noqa: E731 (a side in whole units, rounded up)

    def final():
        main = s.windows.find("^S3D - ")
        if not main or not main.size or not s.windows.drawn_at_size(main):
            return None
        bar = main.size[1] - units(expected.height)
        return main if main.size[0] == units(expected.width) and 0 < bar <= 40 else None
    try:
        return wait_until(final, 30, "the main window at the picture's size below a menu bar, drawn")
    except Failed:
        raise Failed("the main window never took its layout; windows: %r" % s.windows.toplevels())


def read_report(path):
    with open(path) as f:
        return json.load(f)


def native(args):
    expected = Expected(args.testgfx)
    env = {"S3D_NO_GL": "1"} if args.no_gl else {}
    with WestonSession(args.app, args.testgfx, scale=args.scale, backend="x11", env=env) as s:
        report = os.path.join(s.workdir, "report.json")
        s.start_app(["--flip-report", report])
        s.park_pointer()
        laid_out(s, expected, args.scale)
        where = wait_until(lambda: below_menu_bar(s, expected.picture, args.scale), 30,
                           "the picture 1:1 below the menu bar on the output")
        x, y = where
        print("scale %d: picture 1:1 at %d,%d" % (args.scale, x, y))
        width = expected.width
        row = expected.rows_where(expected.height, raster_magenta=True, plain=True)[0]
        picture = expected.picture.row(row)
        kinds = {"even half-frame": with_columns(picture, range(1, width, 2), BLACK),
                 "odd half-frame": with_columns(picture, range(0, width, 2), BLACK)}
        choose(s, x, y, args.scale, PICTURE_EFFECT, ONE_PIX_VSCAN)
        seen = observe_alternation(lambda: s.screenshot(x, y + row, width, 1).row(0), kinds,
                                   settle_seconds=20)
        print("S3D 1 PIX VScan:", seen)
        # A click into the picture gives the window the keyboard back.
        s.click(x + width // 2, y + expected.height // 2)
        s.key("KP_Add", "KP_Add", "KP_Add")
        settings = os.path.join(s.workdir, "sys.ini")
        choose(s, x, y, args.scale, PROJECT, SAVE_SYSTEM_STATUS)
        wait_until(lambda: os.path.exists(settings), 15, "sys.ini")
        saved = open(settings, "rb").read()
        if saved != b"3\r\n3\r\n":
            raise Failed("sys.ini holds %r" % saved)
        print("sys.ini:", saved)
        # The title bar lies some 25 to 55 units above the picture, the menu bar between.
        s.click(*close_box(s, x + width, y - 55 * args.scale, y - 20 * args.scale, args.scale))
        code = s.wait_exit(20)
        text = s.app_text()
        if code != 0:
            raise Failed("exit code %d: %s" % (code, text))
        if "Wayland" in text or "Xwayland" in text:
            raise Failed("a warning on native Wayland: " + text)
        r = read_report(report)
        feedback = r["feedback"]
        print("report:", {k: r[k] for k in ("flips", "half_frames", "timing_source", "refresh", "pixel_mapping")},
              feedback)
        if r["pixel_mapping"] != "exact":
            raise Failed("pixel mapping %r" % r["pixel_mapping"])
        if not feedback or feedback["source"] != "presentation feedback":
            raise Failed("no presentation feedback in the report: %r" % feedback)
        if r["half_frames"] < 20 or feedback["presented"] < 20:
            raise Failed("too few flips shown: %r" % r)
        # An answer counts only while its flip is among the last 16; on a
        # loaded machine the compositor's answers may come later than that.
        answered = feedback["presented"] + feedback["discarded"]
        if not r["flips"] // 2 <= answered <= r["flips"]:
            raise Failed("%d flips, %d answered" % (r["flips"], answered))
        summary = [line for line in text.splitlines() if " Details: flips " in line]
        wanted = "presentation feedback: presented %d, discarded %d; pixels exact" % (
            feedback["presented"], feedback["discarded"])
        if len(summary) != 1 or not summary[0].endswith(wanted):
            raise Failed("summary line %r, wanted the end %r" % (summary, wanted))


def xwayland(args):
    expected = Expected(args.testgfx)
    with WestonSession(args.app, args.testgfx, scale=args.scale, backend="x11", xwayland=True) as s:
        report = os.path.join(s.workdir, "report.json")
        s.start_app(["--flip-report", report], env={"QT_QPA_PLATFORM": "xcb"})
        s.park_pointer()
        window = wait_until(lambda: s.x_window("^S3D"), 30, "the window on Xwayland")
        x, y, width, height = s.x_geometry(window)
        if width != expected.width or height <= expected.height:
            raise Failed("inside area %dx%d on X11, not the picture's %dx%d below a menu bar" % (
                width, height, expected.width, expected.height))
        # Weston draws the X screen at the output's scale: the area covers
        # scale x scale output pixels per pixel, and the picture is nowhere 1:1.
        wait_until(lambda: s.flips("present"), 20, "the picture presented")
        if find_picture(s, expected.picture, 1):
            raise Failed("the picture 1:1 through Xwayland at scale %d" % args.scale)
        print("scale %d through Xwayland: inside area %dx%d at %d,%d covers %dx%d output pixels" % (
            args.scale, width, height, x, y, width * args.scale, height * args.scale))
        s.x_close(window)
        wait_until(lambda: s.app.poll() is not None or s.x_window_gone(window), 20, "the window to close")
        code = s.wait_exit(20)
        text = s.app_text()
        if code != 0:
            raise Failed("exit code %d: %s" % (code, text))
        warnings = [line for line in text.splitlines() if XWAYLAND_WARNING in line]
        if len(warnings) != 1 or "Use Qt's Wayland platform" not in warnings[0]:
            raise Failed("the Xwayland warning, once with what to do, is not in: " + text)
        r = read_report(report)
        if r["pixel_mapping"] != "unknown":
            raise Failed("pixel mapping %r" % r["pixel_mapping"])
        summary = [line for line in text.splitlines() if " Details: flips " in line]
        if len(summary) != 1 or not summary[0].endswith("; pixels unknown"):
            raise Failed("summary line: %r" % summary)
        print("warned:", warnings[0])
        print("summary:", summary[0])


def dialogs(args):
    """The file dialog and the message box on native Wayland, driven as on
    X11: "Load Source Pic" opens the dialog with the keyboard in it, and
    Escape closes it with the window unchanged; a file that is no picture,
    typed into it, brings up the message box (twice: the file, then the
    picture that could not be made), each closed with Return; a picture
    typed into it is then shown 1:1, the window at its size and titled
    after it, and the keypad keys and "Save System Status" still work.
    Which windows are open, their titles and sizes, and which has the
    keyboard come from the compositor's protocol log."""
    expected = Expected(args.testgfx)
    with WestonSession(args.app, args.testgfx, scale=args.scale, backend="x11", watch_windows=True) as s:
        s.start_app()
        s.park_pointer()
        main = laid_out(s, expected, args.scale)
        x, y = wait_until(lambda: below_menu_bar(s, expected.picture, args.scale), 30,
                          "the picture 1:1 below the menu bar on the output")
        size = main.size
        units = lambda n: -(-n // args.scale)  # noqa: E731 (a side in whole units, rounded up)
        # The menu bar sits above the picture's area, in the same toplevel
        # (laid_out waits for that).
        bar = size[1] - units(expected.height)
        print("scale %d: picture 1:1 at %d,%d in %r" % (args.scale, x, y, main))

        def with_keyboard(title):
            def found():
                window = s.windows.find(title)
                return window if s.windows.has_keyboard(window) else None
            return wait_until(found, 20, "a window titled %r with the keyboard" % title)

        def closed(window):
            wait_until(lambda: window not in s.windows.toplevels(), 20, "%r to close" % window.title)

        def load(path):
            choose(s, x, y, args.scale, PROJECT, LOAD_SOURCE_PIC)
            dialog = with_keyboard(REQUESTER_TITLE)
            s.key("ctrl+a")
            s.type_text(path)
            s.key("Return")
            closed(dialog)

        choose(s, x, y, args.scale, PROJECT, LOAD_SOURCE_PIC)
        dialog = with_keyboard(REQUESTER_TITLE)
        print("file dialog:", dialog)
        s.key("Escape")
        closed(dialog)
        wait_until(lambda: find_picture(s, expected.picture, 1) == (x, y), 20, "the picture back 1:1 where it was")
        if main not in s.windows.toplevels() or main.size != size:
            raise Failed("the window changed after a cancelled dialog: %r" % main)

        broken = os.path.join(s.workdir, "broken")
        with open(broken, "wb") as f:
            f.write(b"no picture at all\n" * 16)
        load(broken)
        for _ in range(2):
            box = with_keyboard("^S3D: Info$")
            s.key("Return")
            closed(box)
        if broken not in s.app_text():
            raise Failed("why the file was refused is not said: " + s.app_text())
        print("message boxes seen and closed; said:", s.app_text().strip().splitlines()[-1])

        picture = own_picture(300, 200)
        path = os.path.join(s.workdir, "nodot")
        write_png(path, picture)
        load(path)
        wait_until(lambda: s.windows.toplevels() and main.size == (units(300), units(200) + bar), 20,
                   "the window to take 300 x 200")
        px, py = wait_until(lambda: below_menu_bar(s, picture, args.scale), 20,
                            "the loaded picture 1:1 below the menu bar on the output")
        s.windows.toplevels()
        if "nodot" not in main.title:
            raise Failed("title %r does not name the picture" % main.title)
        print("loaded through the dialog: 1:1 at %d,%d; title: %s" % (px, py, main.title))
        # Weston gives the keyboard to no window when a dialog goes (and no
        # way for a program to ask for it); a click gives it back. The
        # keypad keys and the menu then work as before the dialogs.
        s.click(px + 150, py + 100)
        wait_until(lambda: s.windows.has_keyboard(main), 20, "the keyboard back in the main window")
        s.key("KP_Add", "KP_Add")
        settings = os.path.join(s.workdir, "sys.ini")
        choose(s, px, py, args.scale, PROJECT, SAVE_SYSTEM_STATUS)
        wait_until(lambda: os.path.exists(settings), 15, "sys.ini")
        saved = open(settings, "rb").read()
        if saved != b"2\r\n2\r\n":
            raise Failed("sys.ini holds %r after two keypad pluses" % saved)
        if s.app.poll() is not None:
            raise Failed("s3dtool ended: " + s.app_text())


def look(args):
    """On the headless backend, which has no seat to drive the program
    with: the picture 1:1 and nothing said about the mapping; the program
    is then ended by its id."""
    expected = Expected(args.testgfx)
    with WestonSession(args.app, args.testgfx, scale=args.scale, backend="headless") as s:
        s.start_app()
        x, y = wait_until(lambda: find_picture(s, expected.picture, 1), 30, "the picture 1:1 on the output")
        print("headless, scale %d: picture 1:1 at %d,%d" % (args.scale, x, y))
        if "Wayland" in s.app_text():
            raise Failed("a warning on native Wayland: " + s.app_text())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--testgfx", required=True)
    parser.add_argument("--mode", choices=("native", "xwayland", "look", "dialogs"), required=True)
    parser.add_argument("--scale", type=int, choices=(1, 2), default=1)
    parser.add_argument("--no-gl", action="store_true")
    args = parser.parse_args()
    return run_main(lambda: {"native": native, "xwayland": xwayland, "look": look, "dialogs": dialogs}[args.mode](args))


if __name__ == "__main__":
    sys.exit(main())

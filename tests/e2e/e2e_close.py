"""The window under a window manager and how it ends: its frame (title bar,
close box, no sizing, no minimise or maximise) sits at the desktop's
top-left, and asking to close it, with Alt+F4 or a click on the close box,
ends s3dtool with exit code 0."""

import sys

from checks import Expected, wait_for_picture
from session import parse_arguments, Failed, Session, run_main, wait_until


def frame_extents(session, window):
    out = session.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"])
    left, right, top, bottom = (int(v) for v in out.split("=")[1].split(","))
    return left, right, top, bottom


def allowed_actions(session, window):
    out = session.run(["xprop", "-id", window, "_NET_WM_ALLOWED_ACTIONS"])
    return {a.strip() for a in out.split("=")[1].split(",")}


def decorations(session, window):
    """The decoration bits the window asks for (Motif hints), None when it
    leaves them to the window manager."""
    out = session.run(["xprop", "-id", window, "_MOTIF_WM_HINTS"])
    if "=" not in out:
        return None
    flags, _, decor = (int(v, 16) for v in out.split("=")[1].split(",")[:3])
    return decor if flags & 2 else None


def close_state(session, window):
    """What a close that did not happen leaves to look at: the window the
    window manager calls active, where the pointer is, and the program's
    last words."""
    active = session.active_window()
    pointer = session.run(["xdotool", "getmouselocation"], check=False).strip()
    with open(session.app_output.name, errors="replace") as f:
        said = " | ".join(f.read().splitlines()[-5:])
    return "window %s, active window %s, pointer %s, s3dtool said: %s" % (
        int(window), active if active is not None else "none", pointer, said or "nothing")


def main():
    args = parse_arguments()
    expected = Expected(args.testgfx)

    def close_with_keys(s, window, geometry, extents):
        s.focus(window)
        s.key("alt+F4")

    def close_with_the_close_box(s, window, geometry, extents):
        # openbox puts the close box at the right end of the title bar.
        x, y, width, _ = geometry
        left, right, top, _ = extents
        s.click(x + width + right - top // 2 - 1, y - top // 2)

    def body():
        for name, close in (("Alt+F4", close_with_keys), ("close box", close_with_the_close_box)):
            with Session(args.app, args.testgfx, window_manager=True) as s:
                s.start_app()
                window, x, y, width, height, menu = wait_for_picture(s, expected)
                extents = frame_extents(s, window)
                left, _, top, _ = extents
                if top <= 0:
                    raise Failed("no title bar")

                # The window manager may place the frame after the picture
                # shows: its place is waited for, bounded.
                def frame_corner():
                    gx, gy, _, _ = s.geometry(window)
                    return gx - left, gy - top
                try:
                    wait_until(lambda: frame_corner() == (0, 0), 10, "the frame at the desktop's top-left")
                except Failed:
                    raise Failed("frame at %d,%d, not the desktop's top-left" % frame_corner())
                x, y, width, height = s.geometry(window)
                actions = allowed_actions(s, window)
                if "_NET_WM_ACTION_CLOSE" not in actions:
                    raise Failed("the window cannot be closed")
                unwanted = actions & {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                      "_NET_WM_ACTION_MAXIMIZE_VERT"}
                if unwanted:
                    raise Failed("the window allows " + ", ".join(sorted(unwanted)))
                decor = decorations(s, window)
                if decor is None or decor & (0x20 | 0x40):
                    raise Failed("minimise or maximise box not ruled out (%r)" % decor)
                close(s, window, (x, y, width, height), extents)
                try:
                    code = s.wait_exit(20)
                except Failed as failure:
                    raise Failed("%s: %s (%s)" % (name, failure, close_state(s, window)))
                if code != 0:
                    raise Failed("%s: exit code %d" % (name, code))
                print("%s: frame %s, exit code 0" % (name, extents))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

"""Photos larger than one shrink fits into the back buffer, as cameras and
phones take them, given to s3dtool on a 1600 x 1200 desktop with a window
manager: the window, frame included, stays on the screen, and the whole
photo shows, fitted into the 1280 x 1024 back buffer with its aspect kept:
the markers at its four corners are at the four corners of the area below
the menu bar."""

import os
import sys

from pictures import Picture, write_png
from session import parse_arguments, Failed, Session, run_main, wait_until

SCREEN = (1600, 1200)
GREY = (128, 128, 128)
# Top-left, top-right, bottom-left, bottom-right: none black or magenta.
CORNERS = ((230, 40, 40), (40, 200, 40), (40, 40, 230), (230, 200, 40))


def marked_photo(width, height, block):
    """Grey, with a block of each corner's colour at that corner."""
    def row(left, right):
        return bytes(left) * block + bytes(GREY) * (width - 2 * block) + bytes(right) * block
    top, middle, bottom = row(CORNERS[0], CORNERS[1]), bytes(GREY) * width, row(CORNERS[2], CORNERS[3])
    rgb = top * block + middle * (height - 2 * block) + bottom * block
    return Picture(width, height, rgb)


def frame_extents(session, window):
    line = session.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"])
    values = line.partition("=")[2].split(",")
    return [int(v) for v in values] if len(values) == 4 else [0, 0, 0, 0]


def check_photo(args, width, height, fitted):
    with Session(args.app, args.testgfx, window_manager=True, env=args.app_env) as s:
        name = "photo-%dx%d.png" % (width, height)
        path = os.path.join(s.workdir, name)
        write_png(path, marked_photo(width, height, block=width // 20))
        s.start_app([path])
        window = s.main_window()
        wait_until(lambda: name in s.title(window), 60, "the window titled after the photo")

        def corners_shown():
            x, y, w, h = s.geometry(window)
            if x < 0 or y < 0 or x + w > SCREEN[0] or y + h > SCREEN[1]:
                return None  # not all of it on the screen
            shot = s.screenshot()
            menu = next((m for m in range(80) if shot.at(x + 3, y + m) == CORNERS[0]), None)
            if menu is None:
                return None
            inset = 3
            seen = [shot.at(x + inset, y + menu + inset), shot.at(x + w - 1 - inset, y + menu + inset),
                    shot.at(x + inset, y + h - 1 - inset), shot.at(x + w - 1 - inset, y + h - 1 - inset)]
            return (x, y, w, h, menu) if seen == list(CORNERS) else None

        try:
            x, y, w, h, menu = wait_until(corners_shown, 30, "the photo's four corner markers in the window")
        except Failed:
            x, y, w, h = s.geometry(window)
            raise Failed("window %s: inside area %dx%d at %d,%d on a %dx%d screen; the corners do not show"
                         % (s.title(window), w, h, x, y, SCREEN[0], SCREEN[1]))
        left, right, top, bottom = frame_extents(s, window)
        if x - left < 0 or y - top < 0 or x + w + right > SCREEN[0] or y + h + bottom > SCREEN[1]:
            raise Failed("the window, frame included, leaves the screen: inside %dx%d at %d,%d, frame %s"
                         % (w, h, x, y, (left, right, top, bottom)))
        if (w, h - menu) != fitted:
            raise Failed("the photo shows at %dx%d, not fitted whole to %dx%d" % (w, h - menu, fitted[0], fitted[1]))
        print("%dx%d: shown whole at %dx%d below a %d-row menu bar, window at %d,%d; title %s"
              % (width, height, w, h - menu, menu, x, y, s.title(window)))


def main():
    args = parse_arguments()

    def body():
        check_photo(args, 4000, 3000, (1280, 960))
        check_photo(args, 8000, 1000, (1280, 160))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

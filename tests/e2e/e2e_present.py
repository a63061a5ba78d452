"""Start-up: the demonstration picture is shown 1:1 at the top-left of the
area below the menu bar, unshrunk (every pixel of the file, each one-pixel
stripe in its column, the last row included), in a window at the desktop's
top-left whose area below the menu bar is the picture's size. Reports the
time from launch to the first presented frame (measured, not judged)."""

import sys

from checks import Expected, wait_for_picture
from session import parse_arguments, Failed, Session, run_main


def main():
    args = parse_arguments()
    expected = Expected(args.testgfx)

    def body():
        if (expected.width, expected.height) != expected.file_size:
            raise Failed("the demonstration picture %dx%d is shrunk to %dx%d: its one-pixel stripes "
                         "cannot reach the screen as in the file" % (expected.file_size + (expected.width, expected.height)))
        with Session(args.app, args.testgfx, env=args.app_env) as s:
            s.start_app()
            first_frame = s.flips()[0] - s.launched
            window, x, y, width, height, menu = wait_for_picture(s, expected)
            if (x, y) != (0, 0):
                raise Failed("window at %d,%d, not the desktop's top-left" % (x, y))
            if menu == 0:
                raise Failed("no menu bar above the picture")
            paths = s.flip_paths()
            want = {"raster"} if args.no_gl else {"gl"}
            if paths != want:
                raise Failed("presented through %s, expected %s" % (paths, want))
            shot = s.screenshot()
            # Nothing of the picture beyond the window's right edge.
            if shot.row(y + menu + 40, x + width, x + width + 20) != bytes(60):
                raise Failed("pixels right of the window are not the black desktop")
            print("path %s; window %dx%d, menu bar %d rows; first frame %.3f s after launch"
                  % (sorted(paths)[0], width, height, menu, first_frame))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

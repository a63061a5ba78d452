"""Effects and shifts, driven through the menu and the numeric keypad:
after "S3D 1 PIX VScan" the screen alternates between the even and the odd
half-frame; after "S3D VScanLine (use +/-)" the raster copies stand at
x - shift (even x) and x + shift (odd x), and KP_Add / KP_Subtract move
them while the main keyboard's minus does not; "Save System Status" writes
the shifts to sys.ini."""

import os
import sys

from checks import BLACK, Expected, observe_alternation, wait_for_picture, with_columns
from session import parse_arguments, Failed, Session, run_main, wait_until

PICTURE_EFFECT, PROJECT = 1, 0
ONE_PIX_VSCAN, VSCAN_LINE = 3, 4
SAVE_SYSTEM_STATUS = 1


def main():
    args = parse_arguments()
    expected = Expected(args.testgfx)

    def body():
        with Session(args.app, args.testgfx, env=args.app_env) as s:
            s.start_app()
            window, x, y, width, height, menu = wait_for_picture(s, expected)
            rows = height - menu

            def sample(row):
                return lambda: s.screenshot(x, y + menu + row, width, 1).row(0)

            # One column of each parity per half-frame, the other black here
            # (the raster copy beside each strip is transparent in this row).
            dark_row = expected.rows_where(rows, raster_magenta=True, plain=True)[0]
            picture = expected.picture.row(dark_row)
            even = with_columns(picture, range(1, width, 2), BLACK)
            odd = with_columns(picture, range(0, width, 2), BLACK)
            s.choose(window, menu, PICTURE_EFFECT, ONE_PIX_VSCAN)
            seen = observe_alternation(sample(dark_row), {"even half-frame": even, "odd half-frame": odd})
            print("S3D 1 PIX VScan:", seen)

            stripe_row = expected.rows_where(rows, raster_magenta=False, plain=True)[0]
            stripe = expected.raster.at(0, stripe_row)
            picture = expected.picture.row(stripe_row)

            def scan_line(shift):
                first, second = expected.scan_line_columns(shift)
                return {"even half-frame, shift %d" % shift: with_columns(picture, first, stripe),
                        "odd half-frame, shift %d" % shift: with_columns(picture, second, stripe)}

            s.choose(window, menu, PICTURE_EFFECT, VSCAN_LINE)
            print("S3D VScanLine, shift 0:", observe_alternation(sample(stripe_row), scan_line(0)))
            s.focus(window)
            # A click into the picture must not take the keys away.
            s.click(x + width // 2, y + menu + (height - menu) // 2)
            s.key("KP_Add", "KP_Add", "KP_Add")
            print("after KP_Add x3:", observe_alternation(sample(stripe_row), scan_line(3)))
            s.key(*["KP_Subtract"] * 5)
            print("after KP_Subtract x5:", observe_alternation(sample(stripe_row), scan_line(-2)))
            # The main keyboard's minus is no shortcut: the columns stay.
            before = len(s.flips("present"))
            s.key("minus", "minus")
            wait_until(lambda: len(s.flips("present")) >= before + 20, 10, "frames after the keys")
            print("after minus x2:", observe_alternation(sample(stripe_row), scan_line(-2), settle_seconds=1))

            settings = os.path.join(s.workdir, "sys.ini")
            s.choose(window, menu, PROJECT, SAVE_SYSTEM_STATUS)
            wait_until(lambda: os.path.exists(settings), 10, "sys.ini")
            saved = open(settings, "rb").read()
            if saved != b"-2\r\n-2\r\n":
                raise Failed("sys.ini holds %r" % saved)
            print("sys.ini:", saved)

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

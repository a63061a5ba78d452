"""The window's area below its menu bar is the fitted picture's size in
physical pixels at every usual scale factor, under a window manager (which
applies the size hints), and shows the whole picture 1:1, its last row
included. Exactly that size at scale 1 and 2; at a scale that is no whole
number, Qt's units may not say the size, and the area may then be one pixel
larger (black), never smaller."""

import sys

from checks import Expected, wait_for_picture
from session import parse_arguments, Failed, Session, run_main

FACTORS = ("1", "1.25", "1.5", "1.75", "2")


def main():
    args = parse_arguments()
    expected = Expected(args.testgfx)

    def body():
        for factor in FACTORS:
            env = dict(args.app_env, QT_SCALE_FACTOR=factor)
            with Session(args.app, args.testgfx, window_manager=True, env=env) as s:
                s.start_app()
                try:
                    spare = 0 if float(factor).is_integer() else 1
                    _, _, _, width, height, menu = wait_for_picture(s, expected, spare)
                except Failed as failure:
                    window = s.main_window()
                    raise Failed("at scale %s: %s (inside area %s, picture %dx%d)" % (
                        factor, failure, s.geometry(window)[2:] if window else None,
                        expected.width, expected.height))
                print("scale %s: area below the menu bar %dx%d, menu bar %d rows, picture %dx%d"
                      % (factor, width, height - menu, menu, expected.width, expected.height))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

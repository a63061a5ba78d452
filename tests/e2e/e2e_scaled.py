"""The window's inside area is exactly the fitted picture's size in physical
pixels at every usual scale factor, under a window manager (which applies
the size hints), and shows the picture 1:1 below its menu bar."""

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
                    _, _, _, width, height, menu = wait_for_picture(s, expected)
                except Failed as failure:
                    window = s.main_window()
                    raise Failed("at scale %s: %s (inside area %s, picture %dx%d)" % (
                        factor, failure, s.geometry(window)[2:] if window else None,
                        expected.width, expected.height))
                print("scale %s: inside area %dx%d, menu bar %d rows" % (factor, width, height, menu))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

"""What the real window tells a user, driven from the keyboard under a
window manager: F10, and Alt pressed and let go alone, open the menu bar's
first menu as in every desktop program (Escape closes it); after keypad +
the title shows both shifts."""

import sys

from session import parse_arguments, Failed, Session, run_main, wait_until


def main():
    args = parse_arguments()

    def body():
        with Session(args.app, args.testgfx, window_manager=True, env=args.app_env) as s:
            s.start_app()
            window = s.main_window()
            title = s.title(window)
            if " - shifts " in title:
                raise Failed("the title %r shows shifts before any key moved them" % title)
            shown = len(s.visible_windows())
            for keys in (["F10"], ["alt"]):
                s.focus(window)
                s.key(*keys)
                wait_until(lambda: len(s.visible_windows()) > shown, 10, "a menu opened by %s" % keys[0])
                s.key("Escape")
                wait_until(lambda: len(s.visible_windows()) == shown, 10, "the menu closed by Escape")
            s.focus(window)
            s.key("KP_Add")
            # No sys.ini in the folder: both shifts start at 0.
            wait_until(lambda: s.title(window) == title + " - shifts 1, 1", 10,
                       "the title with the shifts after keypad + (it is %r)" % s.title(window))
            print("F10 and Alt open the menu; after keypad +: %s" % s.title(window))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

"""Loading another picture: "Load Source Pic" opens the file dialog, the
path of a picture (named without a dot) is typed into it, and the window
takes that picture's size and shows it 1:1 below the menu bar. Cancelling
the dialog changes nothing."""

import os
import sys

from checks import Expected, wait_for_picture
from pictures import Picture, write_png
from session import parse_arguments, Failed, Session, run_main, wait_until

PROJECT, LOAD_SOURCE_PIC = 0, 0


def own_picture(width, height):
    """Neither black nor magenta anywhere, so every pixel is drawn."""
    rgb = bytearray()
    for y in range(height):
        for x in range(width):
            rgb += bytes((x * 5 % 256, 40 + y % 200, 30 + (x * y) % 200))
    return Picture(width, height, bytes(rgb))


def main():
    args = parse_arguments()
    expected = Expected(args.testgfx)

    def body():
        with Session(args.app, args.testgfx) as s:
            s.start_app()
            window, x, y, width, height, menu = wait_for_picture(s, expected)

            def requester():
                out = s.run(["xdotool", "search", "--onlyvisible", "--name", "^LOAD SOURCE-PICTURE$"],
                            check=False)
                return out.split()[0] if out.split() else None

            # Cancelled: the window keeps its picture and size.
            s.choose(window, menu, PROJECT, LOAD_SOURCE_PIC)
            dialog = wait_until(requester, 10, "the file dialog")
            s.focus(dialog)
            s.key("Escape")
            wait_until(lambda: requester() is None, 10, "the dialog to close")
            if s.geometry(window)[2:] != (width, height):
                raise Failed("the window changed after a cancelled dialog")

            picture = own_picture(300, 200)
            path = os.path.join(s.workdir, "nodot")
            write_png(path, picture)
            s.choose(window, menu, PROJECT, LOAD_SOURCE_PIC)
            dialog = wait_until(requester, 10, "the file dialog")
            # Qt gives its name field the focus before it shows the dialog
            # (QFileDialog::setVisible), so typed keys reach that field once
            # the dialog's window has the X keyboard focus.
            s.focus(dialog)
            s.key("ctrl+a")
            s.type_text(path)
            s.key("Return")
            wait_until(lambda: requester() is None, 10, "the dialog to take the path")
            wait_until(lambda: s.geometry(window)[2:] == (300, 200 + menu), 20,
                       "the area below the menu bar to take 300 x 200")

            def shown():
                shot = s.screenshot(x, y + menu, 300, 200)
                return all(shot.row(r) == picture.row(r) for r in range(200))
            wait_until(shown, 15, "the new picture 1:1 below the menu bar")
            title = s.title(window)
            if "nodot" not in title:
                raise Failed("title %r does not name the picture" % title)
            print("loaded through the dialog; title:", title)

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

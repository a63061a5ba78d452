"""A picture handed over as the only argument, as a file manager does
("Open with", a file dropped on the program): s3dtool starts as always,
then shows that picture 1:1 below the menu bar, the window at its size and
titled after it. The path holds a space and no dot (pictures are known by
their content)."""

import os
import shutil
import sys

from checks import Expected, wait_for_picture
from e2e_load_picture import own_picture
from pictures import write_png
from session import parse_arguments, Failed, Session, run_main


def main():
    args = parse_arguments()

    def body():
        with Session(args.app, args.testgfx, env=args.app_env) as s:
            path = os.path.join(s.workdir, "given picture")
            write_png(path, own_picture(300, 200))
            # What the window must show, read the way the checks read TESTGFX.
            expected_dir = os.path.join(s.workdir, "expected")
            os.mkdir(expected_dir)
            shutil.copy(path, os.path.join(expected_dir, "XXXDEMO.png"))
            shutil.copy(os.path.join(args.testgfx, "raster.png"), expected_dir)
            expected = Expected(expected_dir)
            if (expected.width, expected.height) != (300, 200):
                raise Failed("the test picture would be fitted: %dx%d" % (expected.width, expected.height))

            s.start_app([path])
            window, _, _, width, height, menu = wait_for_picture(s, expected)
            title = s.title(window)
            if "given picture" not in title:
                raise Failed("title %r does not name the picture" % title)
            print("shown from the argument: %dx%d below a %d-row menu bar; title: %s"
                  % (width, height - menu, menu, title))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

"""The build tree's s3dtool started in a folder of the user's own, one
without TESTGFX, on a machine with no package installed (as the README's
recipes run it from a photo folder): it shows the demonstration picture 1:1
from the source tree, with no "Can not find" and no "Can not create gfx",
and leaves the folder as it was."""

import os
import sys

from checks import Expected, wait_for_picture
from session import parse_arguments, Failed, Session, Skipped, run_main

INSTALLED = "/usr/share/s3dtool/TESTGFX"


def main():
    args = parse_arguments()

    def body():
        if os.path.isdir(INSTALLED):
            # The installed copy would be found first, and the build tree's
            # own way to its pictures would go untried.
            raise Skipped("%s is there (the package is installed)" % INSTALLED)
        with Session(args.app, args.testgfx, env=args.app_env) as s:
            s.start_app(testgfx_here=False)
            window, _, _, width, height, menu = wait_for_picture(s, Expected(args.testgfx))
            title = s.title(window)
            if not title.startswith("S3D - XXXDEMO.png - "):
                raise Failed("title %r does not name the demonstration picture" % title)
            with open(os.path.join(s.workdir, "s3dtool.log")) as f:
                said = f.read()
            if "Can not" in said:
                raise Failed("s3dtool said: %s" % said)
            left = sorted(set(os.listdir(s.workdir)) - {"s3dtool.log", "flips.log"})
            if left:
                raise Failed("the folder it was started in gained %s" % left)
            print("from an empty folder: %s, %dx%d below a %d-row menu bar" % (title, width, height - menu, menu))

    return run_main(body)


if __name__ == "__main__":
    sys.exit(main())

"""What the end-to-end tests expect to see, worked out from the pictures in
TESTGFX: the fitted demonstration picture, where the menu bar ends, and
which columns carry raster copies in each half-frame of an effect."""

import os
import time

from pictures import fitted_size, read_png, zoomed
from session import Failed

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)


class Expected:
    def __init__(self, testgfx):
        demo = read_png(os.path.join(testgfx, "XXXDEMO.png"))
        self.file_size = (demo.width, demo.height)
        self.width, self.height = fitted_size(demo.width, demo.height)
        self.picture = zoomed(demo, self.width, self.height)
        raster = read_png(os.path.join(testgfx, "raster.png"))
        # The raster is drawn one pixel wide and as tall as the picture.
        self.raster = zoomed(raster, 1, self.height)

    def menu_bar_height(self, shot, left, top, most=80):
        """Rows from the window's top to where the picture starts: the first
        offset at which the picture's first rows appear unchanged."""
        for m in range(most):
            if all(shot.row(top + m + r, left, left + self.width) == self.picture.row(r)
                   for r in range(6)):
                return m
        raise Failed("the picture's first rows are nowhere below the window's top")

    def mismatched_rows(self, shot, left, top, rows):
        return [r for r in range(rows)
                if shot.row(top + r, left, left + self.width) != self.picture.row(r)]

    def rows_where(self, rows, raster_magenta, plain):
        """Screen rows whose raster texel is (or is not) magenta and whose
        picture row holds no black and no magenta (so every pixel of it is
        drawn and none is keyed out)."""
        found = []
        for y in range(rows):
            if (self.raster.at(0, y) == MAGENTA) != raster_magenta:
                continue
            row = [self.picture.at(x, y) for x in range(self.width)]
            if plain and any(p in (BLACK, MAGENTA) for p in row):
                continue
            if not raster_magenta and any(p == self.raster.at(0, y) for p in row):
                continue
            found.append(y)
        return found

    def scan_line_columns(self, shift):
        """The columns that carry raster copies in the two half-frames of
        the scan-line effect: x - shift for every even x, then x + shift for
        every odd x, x running to the picture's width, clipped."""
        last = self.width
        even = {x - shift for x in range(0, last + 1, 2)}
        odd = {x + shift for x in range(1, last + 1, 2)}
        inside = set(range(self.width))
        return even & inside, odd & inside


def wait_for_picture(session, expected, spare=0):
    """Waits until the window's area below its menu bar has the picture's
    size (or up to `spare` rows more) and shows the whole picture 1:1, its
    last row included; gives (window, x, y, width, height, menu bar),
    height being the window's inside area (the menu bar's rows and the
    picture's)."""
    from session import wait_until
    window = session.main_window()
    wait_until(lambda: expected.width <= session.geometry(window)[2] <= expected.width + spare
               and session.geometry(window)[3] > expected.height, 20,
               "the window to take the picture's width, and its height below a menu bar")
    x, y, width, height = session.geometry(window)

    def shown():
        shot = session.screenshot()
        try:
            menu = expected.menu_bar_height(shot, x, y)
        except Failed:
            return None
        return None if expected.mismatched_rows(shot, x, y + menu, expected.height) else menu

    try:
        # The window system repaints after the last resize on its own time.
        menu = wait_until(shown, 15, "the picture below the menu bar")
    except Failed:
        shot = session.screenshot()
        menu = expected.menu_bar_height(shot, x, y)
        wrong = expected.mismatched_rows(shot, x, y + menu, expected.height)
        raise Failed("%d of the picture's %d rows differ on screen, first %d, last %d (window %dx%d, menu bar %d)"
                     % (len(wrong), expected.height, wrong[0], wrong[-1], width, height, menu))
    if not expected.height <= height - menu <= expected.height + spare:
        raise Failed("the area below the menu bar is %d rows, the picture %d" % (height - menu, expected.height))
    return window, x, y, width, height, menu


def with_columns(row, columns, colour):
    """A picture row (bytes) with the given columns painted in a colour."""
    out = bytearray(row)
    for c in columns:
        out[c * 3:c * 3 + 3] = bytes(colour)
    return bytes(out)


def describe_row(got, kinds):
    """How a sampled row differs from each expected one, by pixel: enough
    to tell a late effect from the wrong one or a black window."""
    if got is None:
        return "none"
    pixels = lambda row: [tuple(row[i:i + 3]) for i in range(0, len(row), 3)]  # noqa: E731
    seen = pixels(got)
    parts = ["%d pixels, %d black" % (len(seen), seen.count(BLACK))]
    for name, row in kinds.items():
        wanted = pixels(row)
        differ = [x for x, (a, b) in enumerate(zip(seen, wanted)) if a != b]
        if len(seen) != len(wanted):
            parts.append("%s: %d pixels long" % (name, len(wanted)))
        elif differ:
            parts.append("%s: %d differ, first at x %d (%s, not %s)" % (
                name, len(differ), differ[0], seen[differ[0]], wanted[differ[0]]))
    return "; ".join(parts)


def observe_alternation(sample, kinds, settle_seconds=10, seconds=60):
    """Samples a row of the screen until it shows one of the expected
    kinds, then keeps sampling until each kind has turned up (and 8 samples
    at least), within `seconds`: every later sample must be one of them.
    Gives how often each was seen. A busy machine takes fewer samples a
    second, so the bound is on time, not on their number."""
    from session import wait_until
    last = []

    def settled():
        last[:] = [sample()]
        return last[0] in kinds.values()
    try:
        wait_until(settled, settle_seconds, "the expected half-frames")
    except Failed as failure:
        raise Failed("%s; the row last seen: %s" % (failure, describe_row(last[0] if last else None, kinds)))
    seen = {name: 0 for name in kinds}
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        got = sample()
        names = [name for name, row in kinds.items() if row == got]
        if not names:
            raise Failed("a frame that is none of: " + ", ".join(kinds))
        seen[names[0]] += 1
        if all(seen.values()) and sum(seen.values()) >= 8:
            break
    missing = [name for name, count in seen.items() if count == 0]
    if missing:
        raise Failed("never seen: " + ", ".join(missing))
    return seen

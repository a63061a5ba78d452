"""The compositor's own view of its clients' windows, read from the protocol
log that Weston streams to `weston-debug proto` when run with --debug: which
top-level windows and drop-down menus are open, the windows' titles and
sizes in units, and which has the keyboard. What X11's window list gives the X11 tests, Wayland gives no
client; the compositor's log is read instead, as it grows."""

import re

LINE = re.compile(r"client (0x[0-9a-f]+) (rq|ev) (\w+)@(\d+)\.(\w+)\((.*)\)\s*$")
NEW_ID = re.compile(r"new id (\w+)@(\d+)")
OBJECT = re.compile(r"(\w+)@(\d+)")
STRING = re.compile(r'^"(.*)"$')


class Toplevel:
    def __init__(self, client, surface):
        self.client, self.surface = client, surface
        self.title = ""
        self.size = None  # (width, height) in units, once fixed by min = max size
        self._min = self._max = None
        self.sized_at = 0  # buffers attached to the surface when the size was last set

    def __repr__(self):
        return "Toplevel(%r, %r)" % (self.title, self.size)


class ToplevelLog:
    def __init__(self, path):
        self.path, self.offset, self.rest = path, 0, ""
        self.xdg_surfaces = {}  # (client, xdg_surface id) -> wl_surface id
        self.open = {}  # (client, xdg_toplevel id) -> Toplevel
        self.popups = set()  # (client, xdg_popup id) of open drop-down menus
        self.parents = {}  # (client, wl_surface id) of a subsurface -> its parent's id
        self.focus = None  # (client, wl_surface id) with the keyboard
        self.attached = {}  # (client, wl_surface id) -> buffers attached so far
        self.pointer_entered = 0  # how often the pointer has entered a client's surface
        self.shell_ready = False  # the desktop shell has said its panel and background are up

    def _read(self):
        try:
            with open(self.path, errors="replace") as f:
                f.seek(self.offset)
                text = f.read()
                self.offset = f.tell()
        except FileNotFoundError:
            return
        lines = (self.rest + text).split("\n")
        self.rest = lines.pop()
        for line in lines:
            self._take(line)

    def _take(self, line):
        m = LINE.search(line)
        if not m:
            return
        client, kind, interface, number, message, args = m.groups()
        key = (client, int(number))
        if interface == "xdg_wm_base" and message == "get_xdg_surface":
            objects = OBJECT.findall(args)
            self.xdg_surfaces[(client, int(objects[0][1]))] = int(objects[1][1])
        elif interface == "wl_subcompositor" and message == "get_subsurface":
            objects = OBJECT.findall(args)
            self.parents[(client, int(objects[1][1]))] = int(objects[2][1])
        elif interface == "xdg_surface" and message == "get_toplevel":
            made = NEW_ID.search(args)
            self.open[(client, int(made.group(2)))] = Toplevel(client, self.xdg_surfaces.get(key))
        elif interface == "wl_surface" and kind == "rq" and message == "attach":
            self.attached[key] = self.attached.get(key, 0) + 1
        elif interface == "xdg_surface" and message == "get_popup":
            made = NEW_ID.search(args)
            self.popups.add((client, int(made.group(2))))
        elif interface == "xdg_popup" and message == "destroy":
            self.popups.discard(key)
        elif interface == "xdg_toplevel" and key in self.open:
            t = self.open[key]
            if message == "destroy":
                del self.open[key]
            elif message == "set_title":
                s = STRING.match(args)
                t.title = s.group(1) if s else args
            elif message in ("set_min_size", "set_max_size"):
                size = tuple(int(v) for v in args.split(","))
                if message == "set_min_size":
                    t._min = size
                else:
                    t._max = size
                t.size = t._min if t._min == t._max else None
                t.sized_at = self.attached.get((client, t.surface), 0)
        elif interface == "weston_desktop_shell" and message == "desktop_ready":
            self.shell_ready = True
        elif interface == "wl_pointer" and kind == "ev" and message == "enter":
            self.pointer_entered += 1
        elif interface == "wl_keyboard" and kind == "ev" and message in ("enter", "leave"):
            surface = OBJECT.search(args)
            if message == "enter" and surface:
                self.focus = (client, int(surface.group(2)))
            elif surface and self.focus == (client, int(surface.group(2))):
                self.focus = None

    def toplevels(self):
        """The open top-level windows, oldest first."""
        self._read()
        return list(self.open.values())

    def popup_count(self):
        """How many drop-down menus are open."""
        self._read()
        return len(self.popups)

    def desktop_ready(self):
        """True once the desktop shell has told the compositor it is ready."""
        self._read()
        return self.shell_ready

    def pointer_entries(self):
        """How often the compositor has told a client that the pointer
        entered one of its surfaces."""
        self._read()
        return self.pointer_entered

    def drawn_at_size(self, window):
        """True once a buffer has been attached to the window's surface
        since its size was last set: what the output shows is laid out at
        that size."""
        self._read()
        return self.attached.get((window.client, window.surface), 0) > window.sized_at

    def find(self, title):
        """The newest open window whose title matches (a regular
        expression), or None."""
        found = [t for t in self.toplevels() if re.search(title, t.title)]
        return found[-1] if found else None

    def has_keyboard(self, window):
        """True when the window, or a surface inside it (an OpenGL area is
        one), has the keyboard."""
        self._read()
        if window is None or self.focus is None:
            return False
        client, surface = self.focus
        for _ in range(8):
            if (client, surface) == (window.client, window.surface):
                return True
            if (client, surface) not in self.parents:
                return False
            surface = self.parents[(client, surface)]
        return False

"""One end-to-end session on Wayland: a private Weston compositor (pixman
renderer, its own XDG_RUNTIME_DIR and socket) and s3dtool in a temporary
folder that holds a copy of TESTGFX. Screenshots come from
weston-screenshooter, which Weston offers only with --debug.

Two backends: `headless` (no input at all) for what only needs looking at,
and `x11` (Weston's output is a window on a private Xvfb) where the program
is driven: xdotool types and clicks into Weston's window, and Weston hands
that to its Wayland clients as a seat's keyboard and pointer. With
`xwayland` Weston also runs an X server for X11 clients; with
`watch_windows` (always on the x11 backend) weston-debug streams Weston's
protocol log, from which `windows` (wayland_toplevels.py) tells the open
windows, which has the keyboard and where the pointer entered. A compositor that
fails to start is tried again; every process started here is ended here,
by its own id; every wait is bounded."""

import ctypes
import ctypes.util
import glob
import os
import re
import shutil
import subprocess
import tempfile

from pictures import read_ppm
from wayland_toplevels import ToplevelLog
from session import Failed, end_process, start_xvfb, wait_until



class _ClientMessage(ctypes.Structure):
    # XClientMessageEvent, padded to the size of an XEvent (24 longs).
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def send_delete_window(display_name, window):
    """Sends WM_PROTOCOLS/WM_DELETE_WINDOW to an X window's client through
    libX11; False when the display cannot be opened or the send fails."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_ClientMessage)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        return False
    try:
        event = _ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        # No event mask: the event goes to the client that made the window.
        sent = x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XSync(display, 0)
        return sent != 0
    finally:
        x11.XCloseDisplay(display)


class WestonSession:
    def __init__(self, app, testgfx, scale=1, backend="headless", xwayland=False, env=None,
                 size=(1024, 768), watch_windows=False):
        self.app_path, self.testgfx, self.scale = app, testgfx, scale
        self.backend, self.xwayland, self.extra_env, self.size = backend, xwayland, env or {}, size
        # Clicks wait on the protocol log, so a driven compositor is watched.
        self.watch_windows = watch_windows or backend == "x11"
        self.xvfb = self.weston = self.app = self.watcher = None
        self.windows = None
        self.workdir = tempfile.mkdtemp(prefix="s3d-wayland-")
        self.runtime = os.path.join(self.workdir, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.shots = os.path.join(self.workdir, "shots")
        os.mkdir(self.shots)
        self.keep = False
        self.x_display = None  # Xwayland's display, when asked for

    # ---- life cycle -----------------------------------------------------

    def __enter__(self):
        try:
            if self.backend == "x11":
                self._start_xvfb()
            failures = []
            for attempt in range(3):
                failure = self._start_weston(attempt)
                if not failure:
                    break
                failures.append(failure)
            else:
                raise Failed("weston did not start, 3 times: %s (see weston-*.log)" % "; ".join(failures))
            if self.watch_windows:
                self._start_watcher()
        except BaseException:
            self.keep = True
            self._stop()
            raise
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None:
            self.keep = True
        self._stop()
        if self.keep:
            print("kept for inspection:", self.workdir)
        else:
            shutil.rmtree(self.workdir, ignore_errors=True)
        return False

    def _stop(self):
        for process in (self.app, self.watcher, self.weston, self.xvfb):
            end_process(process)

    def _base_env(self):
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        for name in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "WAYLAND_DISPLAY", "DISPLAY", "S3D_NO_GL",
                     "WAYLAND_SOCKET"):
            env.pop(name, None)
        return env

    def _start_xvfb(self):
        width, height = self.size[0] * self.scale + 64, self.size[1] * self.scale + 64
        self.xvfb, self.input_display = start_xvfb("%dx%dx24" % (width, height))

    def _start_weston(self, attempt):
        """Starts Weston; None once it is ready, else why it is not (it is
        then ended)."""
        self.socket = "s3d-wayland-%d-%d" % (os.getpid(), attempt)
        self.weston_log = os.path.join(self.workdir, "weston-%d.log" % attempt)
        command = ["weston", "--backend=%s-backend.so" % self.backend, "--use-pixman",
                   "--scale=%d" % self.scale, "--width=%d" % self.size[0], "--height=%d" % self.size[1],
                   "--socket=" + self.socket, "--debug", "--idle-time=0", "--log=" + self.weston_log]
        if self.xwayland:
            command.append("--xwayland")
        env = self._base_env()
        if self.backend == "x11":
            env["DISPLAY"] = self.input_display
        self.weston = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        # Ready once its socket is there (clients' requests wait for its
        # loop) and, with Xwayland, once its log names the X display.
        def ready():
            if self.weston.poll() is not None:
                return "ended with exit code %d" % self.weston.returncode
            if not os.path.exists(os.path.join(self.runtime, self.socket)):
                return None
            if self.xwayland and not self._xwayland_display():
                return None
            return "ready"
        try:
            state = wait_until(ready, 20, "weston")
        except Failed:
            state = ("no Xwayland display in its log after 20 s"
                     if os.path.exists(os.path.join(self.runtime, self.socket)) else "no socket after 20 s")
        if state == "ready":
            self.x_display = self._xwayland_display()
            return None
        end_process(self.weston)
        self.weston = None
        return state

    def _start_watcher(self):
        """Streams Weston's protocol log into a file, read by self.windows."""
        path = os.path.join(self.workdir, "protocol.log")
        self.watcher = subprocess.Popen(["weston-debug", "-o", path, "proto"], env=self.wayland_env(),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.windows = ToplevelLog(path)
        # The watcher's own first requests are logged once it listens.
        wait_until(lambda: (os.path.exists(path) and os.path.getsize(path) > 0) or self.watcher.poll() is not None,
                   10, "weston-debug")
        if self.watcher.poll() is not None:
            raise Failed("weston-debug ended at start")

    def _xwayland_display(self):
        try:
            with open(self.weston_log) as f:
                found = re.search(r"xserver listening on display (:\d+)", f.read())
        except FileNotFoundError:
            return None
        return found.group(1) if found else None

    def wayland_env(self):
        """What a client of this compositor runs with: the Wayland socket, and
        Xwayland's display when there is one."""
        env = dict(self._base_env(), WAYLAND_DISPLAY=self.socket)
        if self.x_display:
            env["DISPLAY"] = self.x_display
        return env

    def start_app(self, args=(), env=None):
        if self.backend == "x11":
            wait_until(self.shell_ready, 30, "the desktop shell's panel and background")
        shutil.copytree(self.testgfx, os.path.join(self.workdir, "TESTGFX"))
        self.app_log = os.path.join(self.workdir, "s3dtool.log")
        self.app_output = open(self.app_log, "w")
        self.flip_log = os.path.join(self.workdir, "flips.log")
        run_env = dict(self.wayland_env(), S3D_FLIP_LOG=self.flip_log, **self.extra_env)
        run_env.update(env or {})
        self.app = subprocess.Popen([self.app_path] + list(args), cwd=self.workdir, env=run_env,
                                    stdout=self.app_output, stderr=subprocess.STDOUT)
        wait_until(lambda: self.flips() or self.app.poll() is not None, 30, "the first frame")
        if self.app.poll() is not None:
            raise Failed("s3dtool ended at start: " + self.app_text())

    def shell_ready(self):
        """True once the desktop shell has its panel and background up, as a
        user's session has before any program starts: a window opened
        earlier is placed at the output's top, under where the panel then
        comes, and its title bar gets no clicks. The protocol log tells
        when the shell says so; a shell that said it before the log was
        listened to is seen on screen (a dark band at the top, the
        background below)."""
        if self.windows.desktop_ready():
            return True
        shot = self.screenshot()
        top, bottom = 4 * self.scale, shot.height - 4 * self.scale
        xs = range(shot.width // 4, shot.width * 3 // 4, 16)  # clear of the launcher and the clock
        return all(sum(shot.at(x, top)) < 250 for x in xs) and all(sum(shot.at(x, bottom)) > 250 for x in xs)

    def app_text(self):
        self.app_output.flush()
        with open(self.app_log) as f:
            return f.read()

    def wait_exit(self, seconds):
        try:
            return self.app.wait(seconds)
        except subprocess.TimeoutExpired:
            raise Failed("s3dtool did not end")

    def flips(self, cause=None):
        try:
            with open(self.flip_log) as f:
                lines = [line.split() for line in f if line.strip()]
        except FileNotFoundError:
            return []
        return [float(t) for t, _, c in lines if cause in (None, c)]

    # ---- looking ----------------------------------------------------------

    def screenshot(self, x=0, y=0, width=None, height=None):
        """The output in its physical pixels, or a part of it."""
        for old in glob.glob(os.path.join(self.shots, "*.png")):
            os.remove(old)
        result = subprocess.run(["weston-screenshooter"], cwd=self.shots, env=self.wayland_env(),
                                capture_output=True, timeout=30)
        made = glob.glob(os.path.join(self.shots, "*.png"))
        if result.returncode != 0 or len(made) != 1:
            raise Failed("weston-screenshooter: " + result.stderr.decode(errors="replace"))
        command = ["convert-im6.q16", made[0], "-depth", "8"]
        if width is not None:
            command += ["-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage"]
        converted = subprocess.run(command + ["ppm:-"], capture_output=True, timeout=30)
        if converted.returncode != 0:
            raise Failed("convert-im6.q16: " + converted.stderr.decode(errors="replace"))
        return read_ppm(converted.stdout)

    def x_window(self, name):
        """A visible window on Xwayland whose title matches, or None."""
        env = dict(self._base_env(), DISPLAY=self.x_display)
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env,
                                capture_output=True, timeout=30)
        ids = result.stdout.decode().split()
        return ids[0] if ids else None

    def x_geometry(self, window):
        """(x, y, width, height) of an Xwayland window's inside area, in X's units."""
        env = dict(self._base_env(), DISPLAY=self.x_display)
        out = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, timeout=30)
        values = {}
        for line in out.stdout.decode().splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def x_close(self, window):
        """Asks an Xwayland window to close as a window manager's close box
        does: a WM_DELETE_WINDOW message to its client. A pointer click on
        the box Weston draws is not reliably delivered at scale 2."""
        if not send_delete_window(self.x_display, int(window)):
            raise Failed("could not send WM_DELETE_WINDOW to window " + window)

    def x_window_gone(self, window):
        env = dict(self._base_env(), DISPLAY=self.x_display)
        result = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, timeout=30)
        return result.returncode != 0 or b"IsViewable" not in result.stdout

    # ---- driving (x11 backend) ------------------------------------------------

    def _xdotool(self, *args):
        env = dict(self._base_env(), DISPLAY=self.input_display)
        result = subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, timeout=30)
        if result.returncode != 0:
            raise Failed("xdotool: " + result.stderr.decode(errors="replace"))
        return result.stdout.decode()

    # Weston's output window is the only window on its Xvfb, at the corner,
    # one of its pixels one of the output's.

    def key(self, *keys):
        self._xdotool("key", "--delay", "60", *keys)

    def type_text(self, text):
        """Types text with the keys of Xvfb's US layout, which Weston reads
        as its own; characters beyond it would arrive as other ones."""
        self._xdotool("type", "--delay", "20", text)

    # Weston's X11 backend takes the pointer's place from where it enters
    # the output window and follows it from there by how far it moves; a
    # move it misses (as at start) shifts every later point. So each click
    # enters the window afresh, from outside it, and is made once the
    # compositor has told the client under the pointer that it entered
    # (the protocol log says so). Between clicks the pointer rests inside,
    # as without a window manager the keyboard goes to the window under the
    # pointer.

    def click(self, x, y):
        """A click at a point of the output, in its physical pixels; the
        pointer then goes to the output's far corner, out of the pictures."""
        right, bottom = self.size[0] * self.scale, self.size[1] * self.scale
        self._xdotool("mousemove", "--sync", str(right + 32), str(bottom + 32))
        entered = self.windows.pointer_entries()
        self._xdotool("mousemove", "--sync", str(x), str(y))
        wait_until(lambda: self.windows.pointer_entries() > entered, 10,
                   "the compositor to bring the pointer into a window at %d,%d" % (x, y))
        self._xdotool("click", "1")
        self.park_pointer()

    def park_pointer(self):
        right, bottom = self.size[0] * self.scale, self.size[1] * self.scale
        self._xdotool("mousemove", "--sync", str(right + 32), str(bottom + 32))
        self._xdotool("mousemove", "--sync", str(right - 1), str(bottom - 1))

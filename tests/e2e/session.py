"""One end-to-end session: a private X server (Xvfb on a free display, found
with -displayfd), optionally the openbox window manager, and s3dtool running
in a temporary folder that holds a copy of TESTGFX. The program is driven
with xdotool as a person would drive it and looked at through screenshots
(ImageMagick's import). Every process started here is ended here, by its own
id; every wait is bounded."""

import argparse
import glob
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from pictures import read_ppm


class Failed(Exception):
    pass


# How often a server (Xvfb, openbox) is started before its failure to start
# fails the test: on a busy machine one may lose a race at start now and then.
SERVER_ATTEMPTS = 3


def end_process(process):
    """Ends a child we started: asked first, then killed; each wait bounded."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(5)


def start_xvfb(screen):
    """Starts Xvfb with one screen of `screen` (WxHxD) on a display it picks
    itself; gives the process and that display. A server that never reports
    its display is ended before the failure is raised."""
    read_end, write_end = os.pipe()
    process = None
    try:
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        write_end = None
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                raise Failed("Xvfb did not report a display")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failed("Xvfb ended before reporting a display")
            number += chunk
        return process, ":" + number.decode().strip()
    except BaseException:
        end_process(process)
        raise
    finally:
        os.close(read_end)
        if write_end is not None:
            os.close(write_end)


def with_retries(start, end, what):
    """Calls start() until it succeeds, at most SERVER_ATTEMPTS times; after
    a failed attempt end() stops what that attempt left running."""
    for attempt in range(1, SERVER_ATTEMPTS + 1):
        try:
            return start()
        except Failed as failure:
            end()
            if attempt == SERVER_ATTEMPTS:
                raise Failed("%s, %d times: %s" % (what, attempt, failure))
            print("%s (attempt %d): %s; starting it again" % (what, attempt, failure))


def _waits_by_thread(pids):
    """{thread's schedstat path: nanoseconds it has been ready to run but
    waiting for a processor} for the threads of these processes."""
    found = {}
    for pid in pids:
        for task in glob.glob("/proc/%d/task/*/schedstat" % pid):
            try:
                with open(task) as f:
                    found[task] = int(f.read().split()[1])
            except (OSError, IndexError, ValueError):
                continue  # a thread that ended meanwhile
    return found


def waiting_seconds(pids):
    """How long the threads of these processes have so far been ready to run
    but waiting for a processor (the scheduler's run-queue time, summed)."""
    return sum(_waits_by_thread(pids).values()) / 1e9


class WaitingWatch:
    """How long processes' threads waited for a processor from now on,
    followed while they run (a process's figures vanish with it). Between
    two samples the longest wait of any one thread counts, at most the time
    between them: threads that wait side by side make one wait of the
    program, not their sum. Sample often (every wait_until step)."""

    def __init__(self, pids):
        self.pids = pids
        self.last = _waits_by_thread(pids)
        self.at = time.monotonic()
        self.waited = 0.0

    def sample(self):
        now, waits = time.monotonic(), _waits_by_thread(self.pids)
        longest = max([(v - self.last.get(task, 0)) / 1e9 for task, v in waits.items()], default=0.0)
        self.waited += min(max(longest, 0.0), now - self.at)
        self.last.update(waits)
        self.at = now

    def seconds(self):
        self.sample()
        return self.waited


# What the running wait_until waits for, so a test stopped by its time
# limit says where it was.
_waiting_for = []


def wait_until(condition, seconds, what):
    """Calls condition() until it gives something true, which is returned;
    after `seconds` fails naming `what`."""
    deadline = time.monotonic() + seconds
    _waiting_for.append(what)
    try:
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failed("timed out waiting for " + what)
            time.sleep(0.05)
    finally:
        _waiting_for.pop()


class Session:
    def __init__(self, app, testgfx, window_manager=False, env=None, screen="1600x1200x24"):
        self.app_path, self.testgfx = app, testgfx
        self.window_manager, self.extra_env, self.screen = window_manager, env or {}, screen
        self.xvfb = self.wm = self.app = None
        self.workdir = tempfile.mkdtemp(prefix="s3d-e2e-")
        self.keep = False

    # ---- life cycle -----------------------------------------------------

    def __enter__(self):
        try:
            self._start_x()
            if self.window_manager:
                self._start_wm()
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None:
            self.keep = True
        for process in (self.app, self.wm, self.xvfb):
            end_process(process)
        if self.keep:
            print("kept for inspection:", self.workdir)
        else:
            shutil.rmtree(self.workdir, ignore_errors=True)
        return False

    def _start_x(self):
        def end():
            end_process(self.xvfb)
            self.xvfb = None
        self.display = with_retries(self._start_xvfb_once, end, "Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=self.display)
        for name in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "WAYLAND_DISPLAY", "S3D_NO_GL"):
            self.env.pop(name, None)

    def _start_xvfb_once(self):
        self.xvfb, display = start_xvfb(self.screen)
        return display

    def _start_wm(self):
        self.wm_output = open(os.path.join(self.workdir, "openbox.log"), "w")

        def start():
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=self.wm_output, stderr=subprocess.STDOUT)
            def running():
                if self.wm.poll() is not None:
                    raise Failed("openbox ended at start (see openbox.log)")
                return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(["xprop", "-root"])
            wait_until(running, 40, "openbox")

        def end():
            end_process(self.wm)
            self.wm = None
        with_retries(start, end, "openbox did not start")

    def start_app(self, args=(), testgfx_here=True):
        """Starts s3dtool in the work folder, with a copy of TESTGFX there
        unless told not to (a user's own folder has none)."""
        if testgfx_here:
            shutil.copytree(self.testgfx, os.path.join(self.workdir, "TESTGFX"))
        self.flip_log = os.path.join(self.workdir, "flips.log")
        env = dict(self.env, S3D_FLIP_LOG=self.flip_log, **self.extra_env)
        self.app_output = open(os.path.join(self.workdir, "s3dtool.log"), "w")
        self.launched = time.monotonic()
        self.app = subprocess.Popen([self.app_path] + list(args), cwd=self.workdir, env=env,
                                    stdout=self.app_output, stderr=subprocess.STDOUT)
        self.wait_first_frame(30)

    def launch(self, args, log):
        """Starts s3dtool with its standard error in `log`, as a test rig
        does, without waiting for a frame (a run may end before its first)."""
        if not os.path.isdir(os.path.join(self.workdir, "TESTGFX")):
            shutil.copytree(self.testgfx, os.path.join(self.workdir, "TESTGFX"))
        self.app_output = open(log, "w")
        self.app = subprocess.Popen([self.app_path] + list(args), cwd=self.workdir,
                                    env=dict(self.env, **self.extra_env), stdout=subprocess.DEVNULL,
                                    stderr=self.app_output)
        return self.app

    def wait_first_frame(self, seconds):
        """Waits until the program has drawn a frame into its window and the
        window shows; a failure says which of the two is missing."""
        try:
            # A program that ended will show nothing: no use waiting on.
            wait_until(lambda: (self.flips() and self.main_window()) or self.app.poll() is not None, seconds,
                       "the first frame")
            if self.app.poll() is not None:
                raise Failed("the program ended")
        except Failed:
            ended = self.app.poll()
            raise Failed("timed out waiting for the first frame: %d frames logged, window titled S3D %s, "
                         "program %s, its windows %s" % (
                             len(self.flips()), "shown" if self.main_window() else "not shown",
                             "running" if ended is None else "ended with exit code %d" % ended,
                             sorted(self.visible_windows()) or "none"))

    def wait_exit(self, seconds):
        """Waits for the program to end once asked to close: first for its
        window to go, then for the process, each within `seconds`, so a
        failure says which of the two did not happen."""
        window_gone = lambda: self.app.poll() is not None or not self.visible_windows()  # noqa: E731
        try:
            wait_until(window_gone, seconds, "the window to close")
        except Failed:
            raise Failed("s3dtool did not end: its window is still shown")
        try:
            return self.app.wait(seconds)
        except subprocess.TimeoutExpired:
            raise Failed("s3dtool did not end: its window closed, but the process lives on")

    # ---- looking ----------------------------------------------------------

    def run(self, command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, timeout=30)
        if check and result.returncode != 0:
            raise Failed(" ".join(command) + ": " + result.stderr.decode(errors="replace"))
        return result.stdout.decode(errors="replace")

    def frames(self):
        """(time, cause) of each frame drawn to the window so far, from the
        program's frame log: the time in CLOCK_MONOTONIC seconds, the cause
        "present" for a flip, "repaint" when the window system asked."""
        try:
            with open(self.flip_log) as f:
                lines = [line.split() for line in f if line.strip()]
        except FileNotFoundError:
            return []
        return [(float(t), c) for t, _, c in lines]

    def flips(self, cause=None):
        """Times of the frames drawn so far: all, or those of one cause."""
        return [t for t, c in self.frames() if cause in (None, c)]

    def flip_paths(self):
        with open(self.flip_log) as f:
            return {line.split()[1] for line in f if line.strip()}

    def main_window(self):
        """The program's window (its title starts with "S3D"), or None."""
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", "^S3D[- ]"], check=False)
        ids = out.split()
        return ids[0] if ids else None

    def geometry(self, window):
        """(x, y, width, height) of a window's inside area on the screen."""
        values = {}
        for line in self.run(["xwininfo", "-id", window]).splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def title(self, window):
        return self.run(["xdotool", "getwindowname", window]).strip()

    def screenshot(self, x=0, y=0, width=None, height=None):
        command = ["import", "-window", "root", "-depth", "8"]
        if width is not None:
            command += ["-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage"]
        result = subprocess.run(command + ["ppm:-"], env=self.env, capture_output=True, timeout=30)
        if result.returncode != 0:
            raise Failed("import: " + result.stderr.decode(errors="replace"))
        return read_ppm(result.stdout)

    def visible_windows(self):
        return set(self.run(["xdotool", "search", "--onlyvisible", "--class", "s3dtool"],
                            check=False).split())

    # ---- driving ----------------------------------------------------------

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "60"] + list(keys))

    def type_text(self, text):
        self.run(["xdotool", "type", "--delay", "20", text])

    def click(self, x, y):
        self.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])

    def focus(self, window):
        """Gives the window the keyboard and waits until it has it, so keys
        sent next go to it; under a window manager, also until the manager
        calls it the active window, as its key bindings (Alt+F4) act on
        that one."""
        def focused():
            self.run(["xdotool", "windowfocus", window], check=False)
            return self.run(["xdotool", "getwindowfocus"], check=False).strip() == window
        wait_until(focused, 10, "the keyboard focus on window " + window)
        if self.wm is not None:
            wait_until(lambda: self.active_window() == int(window), 10,
                       "the window manager to call window %s active" % window)

    def active_window(self):
        """The window the window manager calls active (_NET_ACTIVE_WINDOW),
        as a number; None when it names none."""
        out = self.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False)
        return int(out.split("#")[1].split(",")[0], 16) if "#" in out else None

    def menu_title_centres(self, window, menu_height):
        """x of each menu title's middle, found from the dark text pixels in
        the menu bar; titles are apart by more than a letter's gap."""
        x0, y0, width, _ = self.geometry(window)
        strip = self.screenshot(x0, y0, width, menu_height)
        dark = [any(sum(strip.at(x, y)) < 300 for y in range(menu_height)) for x in range(width)]
        centres, start, gap = [], None, 0
        for x, d in enumerate(dark + [False] * 12):
            if d:
                start = x if start is None else start
                end, gap = x, 0
            elif start is not None:
                gap += 1
                if gap > 10:
                    centres.append(x0 + (start + end) // 2)
                    start = None
        return centres

    def choose(self, window, menu_height, title_index, item_index):
        """Opens a drop-down menu with a click on its title and picks an item
        with the arrow keys and Return."""
        centres = self.menu_title_centres(window, menu_height)
        if len(centres) <= title_index:
            raise Failed("menu titles found: %d" % len(centres))
        before = self.visible_windows()
        _, y0, _, _ = self.geometry(window)
        self.click(centres[title_index], y0 + menu_height // 2)
        popup = wait_until(lambda: self.visible_windows() - before, 10, "the drop-down menu")
        self.key(*(["Down"] * (item_index + 1) + ["Return"]))
        wait_until(lambda: not (self.visible_windows() & popup), 10, "the menu to close")


def parse_arguments():
    """The arguments every end-to-end script takes; `app_env` is what the
    chosen presentation path needs in s3dtool's environment."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--testgfx", required=True)
    parser.add_argument("--no-gl", action="store_true", help="the raster path (S3D_NO_GL=1)")
    args = parser.parse_args()
    args.app_env = {"S3D_NO_GL": "1"} if args.no_gl else {}
    return args


class Skipped(Exception):
    """What the test cannot judge on this machine now, and why."""


SKIPPED = 77  # the exit code ctest is told means skipped (SKIP_RETURN_CODE)


def run_main(body):
    """Runs a test body with a hard time limit; exit code 0 when it passes,
    SKIPPED when it could not judge."""
    def too_long(signum, frame):
        raise Failed("the test took too long" + (", waiting for " + _waiting_for[-1] if _waiting_for else ""))
    signal.signal(signal.SIGALRM, too_long)
    signal.alarm(240)
    try:
        body()
    except Failed as failure:
        print("FAILED:", failure)
        return 1
    except Skipped as why:
        print("SKIPPED:", why)
        return SKIPPED
    finally:
        signal.alarm(0)
    print("passed")
    return 0

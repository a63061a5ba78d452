"""A private Wine for one test run: a prefix in a temporary folder made once,
its own wineserver started here, no debug output, and no Mono or Gecko
installer (mscoree and mshtml are switched off, and so is winemenubuilder,
which would write desktop entries into the home folder). Every wait is
bounded.

Wine's helper processes (services.exe, winedevice.exe, plugplay.exe,
explorer.exe, ...) put themselves into sessions of their own, so ending the
process groups we started does not reach them. At the end the prefix's
server is told to end everything (wineserver -k); then every process still
carrying this prefix in its environment is ended by its id. A run that was
killed before it could do so is cleaned up by the next one: each prefix
names the test process that owns it, and prefixes whose owner is gone are
swept at start."""

import glob
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

PREFIX_PATTERN = "s3d-wine-"
OWNER_FILE = "s3d-owner"


class WineFailed(Exception):
    pass


def _find(*names):
    for name in names:
        path = shutil.which(name) or (os.path.join("/usr/lib/wine", name)
                                      if os.path.exists(os.path.join("/usr/lib/wine", name)) else None)
        if path:
            return path
    raise WineFailed("none of %s found (tools/dev.sh deps installs Wine)" % ", ".join(names))


def end_group(process, grace=5):
    """Ends a process started with start_new_session=True and everything it
    started in its group, by the group's id: politely first, then for good."""
    if process is None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except (ProcessLookupError, PermissionError):
            break
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            continue
        # The leader is gone; others of its group may linger.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        break
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        pass


def processes_of(prefix):
    """Ids of the processes whose environment names this Wine prefix."""
    wanted = b"WINEPREFIX=" + os.fsencode(prefix)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                environ = f.read()
        except OSError:
            continue  # gone meanwhile, or not ours to read
        if wanted in environ.split(b"\0"):
            found.append(int(entry))
    return found


def _alive(pid):
    """True while the process exists and is not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def kill_leftovers(prefix, seconds=10):
    """Kills by id every process of the prefix and waits (bounded) until
    none is left; the ids that would not go."""
    deadline = time.monotonic() + seconds
    while True:
        left = [pid for pid in processes_of(prefix) if _alive(pid)]
        if not left or time.monotonic() > deadline:
            return left
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        time.sleep(0.1)


def _owner_alive(prefix):
    try:
        with open(os.path.join(prefix, OWNER_FILE)) as f:
            pid, start = f.read().split()
        return _start_time(int(pid)) == start
    except (OSError, ValueError):
        # No owner written yet: a run that is just starting, or a folder
        # that is not ours to judge.
        return True


def _start_time(pid):
    """The process's start time since boot, so a reused id is not taken for
    the owner."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[19]
    except (OSError, IndexError):
        return None


def sweep_abandoned(folder=None):
    """Ends the processes of and removes our prefixes whose test process
    is gone (a run killed before it could clean up)."""
    for prefix in glob.glob(os.path.join(folder or tempfile.gettempdir(), PREFIX_PATTERN + "*")):
        if os.path.isdir(prefix) and not _owner_alive(prefix):
            kill_leftovers(prefix)
            shutil.rmtree(prefix, ignore_errors=True)


class Wine:
    def __init__(self, env=None, log_pixels=None, managed=True):
        self.loader = _find("wine64", "wine")
        self.server_program = _find("wineserver64", "wineserver")
        sweep_abandoned()
        self.prefix = tempfile.mkdtemp(prefix=PREFIX_PATTERN)
        with open(os.path.join(self.prefix, OWNER_FILE), "w") as f:
            f.write("%d %s\n" % (os.getpid(), _start_time(os.getpid())))
        self.env = dict(env or os.environ)
        self.env.update(WINEPREFIX=self.prefix, WINEDEBUG=os.environ.get("S3D_WINEDEBUG", "-all"), WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=")
        self.log_pixels = log_pixels
        self.managed = managed
        self.server = None
        self.started = []
        self.leftovers = []

    def __enter__(self):
        try:
            # Persistent and in the foreground: it lives until it is told
            # to end.
            self.server = subprocess.Popen([self.server_program, "-f", "-p"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)
            self.call(["wineboot", "--init"], 240, "making the Wine prefix")
            if self.log_pixels:
                self.call(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                           "/t", "REG_DWORD", "/d", str(self.log_pixels), "/f"], 60, "setting the DPI")
            if not self.managed:
                # With no window manager on the X server: Wine would wait
                # two seconds for one whenever a window it hands over is
                # hidden or destroyed.
                self.call(["reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                           "/t", "REG_SZ", "/d", "N", "/f"], 60, "leaving the windows unmanaged")
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, value, trace):
        self.close()
        return False

    def close(self):
        """Ends every process of this prefix and removes it. Safe to call
        more than once. Ctrl-C, SIGTERM and the test's alarm are held back
        meanwhile (every step is bounded), so the prefix is never left half
        cleaned."""
        held, arrived = _hold_signals()
        try:
            for process in self.started:
                end_group(process)
            self.started = []
            try:
                subprocess.run([self.server_program, "-k"], env=self.env, timeout=15,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            except (subprocess.TimeoutExpired, OSError):
                pass
            if self.server is not None:
                try:
                    self.server.wait(15)
                except subprocess.TimeoutExpired:
                    end_group(self.server)
                self.server = None
            self.leftovers = kill_leftovers(self.prefix)
            shutil.rmtree(self.prefix, ignore_errors=True)
        finally:
            for number, handler in held.items():
                signal.signal(number, signal.SIG_DFL if handler is None else handler)
        if self.leftovers:
            print("Wine: processes that would not end:", " ".join(map(str, self.leftovers)))
        for number in arrived:
            signal.raise_signal(number)  # to the handler it was meant for

    def start(self, command, cwd=None, env=None, stdout=None):
        """Starts a Windows program (a path to an .exe or a built-in like
        "reg") under this prefix; the caller waits for it."""
        process = subprocess.Popen([self.loader] + list(command), cwd=cwd,
                                   env=dict(self.env, **(env or {})), stdout=stdout,
                                   stderr=subprocess.STDOUT if stdout else None,
                                   start_new_session=True)
        self.started.append(process)
        return process

    def call(self, command, seconds, what, cwd=None, env=None):
        """Runs a program to its end within `seconds`; its exit code."""
        process = self.start(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL)
        try:
            return process.wait(seconds)
        except subprocess.TimeoutExpired:
            end_group(process)
            raise WineFailed("timed out " + what)

    def unix_to_windows(self, path):
        """The path as the program sees it: drive Z: is the Unix root."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")


def _hold_signals():
    """Holds back the signals that would cut a clean-up short: their
    handlers before, to put back, and the list the held ones arrive in."""
    arrived = []
    if threading.current_thread() is not threading.main_thread():
        return {}, arrived

    def hold(number, frame):
        if number not in arrived:
            arrived.append(number)
    return {number: signal.signal(number, hold)
            for number in (signal.SIGINT, signal.SIGTERM, signal.SIGALRM)}, arrived


def end_on_termination():
    """Turns SIGTERM (a time limit of ctest, a kill) into an exception, so
    the with-blocks end their Wine and X server before the script goes."""
    def terminated(signum, frame):
        raise SystemExit("terminated by signal %d" % signum)
    signal.signal(signal.SIGTERM, terminated)

"""A private Wine for one test run: a prefix in a temporary folder made once,
its own wineserver started here (so it can be ended by its own id), no debug
output, and no Mono or Gecko installer (mscoree and mshtml are switched off,
and so is winemenubuilder, which would write desktop entries into the home
folder). Every program is started in a process group of its own and ended
by that group's id; every wait is bounded."""

import os
import shutil
import signal
import subprocess
import tempfile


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
    started, by the group's id: politely first, then for good."""
    if process is None or process.poll() is not None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(grace)
            return
        except subprocess.TimeoutExpired:
            continue


class Wine:
    def __init__(self, env=None, log_pixels=None):
        self.loader = _find("wine64", "wine")
        self.server_program = _find("wineserver64", "wineserver")
        self.prefix = tempfile.mkdtemp(prefix="s3d-wine-")
        self.env = dict(env or os.environ)
        self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEARCH="win64",
                        WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=")
        self.log_pixels = log_pixels
        self.server = None
        self.started = []

    def __enter__(self):
        try:
            # Persistent and in the foreground: it lives until we end it.
            self.server = subprocess.Popen([self.server_program, "-f", "-p"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)
            self.call(["wineboot", "--init"], 240, "making the Wine prefix")
            if self.log_pixels:
                self.call(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                           "/t", "REG_DWORD", "/d", str(self.log_pixels), "/f"], 60, "setting the DPI")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, kind, value, trace):
        for process in self.started:
            end_group(process)
        end_group(self.server)
        shutil.rmtree(self.prefix, ignore_errors=True)
        return False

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


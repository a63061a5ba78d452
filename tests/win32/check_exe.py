"""Checks what a user's Windows gets: s3dtool.exe is a 64-bit GUI program
that needs no DLL beyond those every Windows has, and carries its manifest
(common controls 6, per-monitor DPI awareness, UTF-8 as its code page).
Exit code 0 when it does; else each finding on a line.

    check_exe.py s3dtool.exe
"""

import re
import subprocess
import sys

# DLLs of every Windows from 10 on (names compared without case).
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "d3d11.dll", "dwmapi.dll", "dxgi.dll", "gdi32.dll",
    "kernel32.dll", "msvcrt.dll", "ole32.dll", "shell32.dll", "user32.dll", "winmm.dll",
}

# What the manifest must say, as it is stored in the program (plain text).
MANIFEST = {
    "common controls 6": rb'name="Microsoft.Windows.Common-Controls"\s+version="6\.0\.0\.0"',
    "per-monitor DPI awareness": rb"<dpiAwareness[^>]*>\s*PerMonitorV2",
    "UTF-8 code page": rb"<activeCodePage[^>]*>\s*UTF-8\s*<",
}


def findings(exe):
    headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], capture_output=True, text=True)
    if headers.returncode != 0:
        return ["objdump cannot read it: " + headers.stderr.strip()]
    text = headers.stdout
    found = []
    if not re.search(r"^Magic\s+020b\s+\(PE32\+\)", text, re.M):
        found.append("not a PE32+ (64-bit) program")
    if not re.search(r"^Subsystem\s+00000002\s+\(Windows GUI\)", text, re.M):
        found.append("not a GUI program")
    dlls = re.findall(r"DLL Name:\s*(\S+)", text)
    if not dlls:
        found.append("no imports found (objdump's output changed?)")
    found += ["needs %s, which not every Windows has" % dll for dll in dlls if dll.lower() not in SYSTEM_DLLS]
    with open(exe, "rb") as f:
        data = f.read()
    found += ["its manifest lacks " + what for what, pattern in MANIFEST.items() if not re.search(pattern, data)]
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    found = findings(sys.argv[1])
    for line in found:
        print("check_exe: " + line, file=sys.stderr)
    if not found:
        print("check_exe: %s is a 64-bit GUI program with its manifest, needing only system DLLs" % sys.argv[1])
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()

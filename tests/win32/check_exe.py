"""Checks what a user's Windows gets: s3dtool.exe is a 64-bit GUI program
that needs no DLL beyond those every Windows has, imports no function newer
than the oldest Windows it runs on (OLDEST; newer ones it looks up at run
time), and carries its manifest (common controls 6, per-monitor DPI
awareness, UTF-8 as its code page, long paths).
With --version, it must also carry its icon (16, 32, 48 and 256 pixels)
and version information naming that version; --resources-only checks only
those, for s3dframes.exe, a console program.
Exit code 0 when it does; else each finding on a line.

    check_exe.py [--version X.Y.Z [--resources-only]] s3dtool.exe
"""

import os
import re
import struct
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
    "long path awareness": rb"<longPathAware[^>]*>\s*true\s*<",
}

# Windows versions in order; the program runs on OLDEST and later.
VERSIONS = ["XP", "Vista", "7", "8", "8.1", "10 1507", "10 1607", "10 1703", "10 1809", "10 1903"]
OLDEST = "10 1507"

# Every function the program may import, by DLL, with the first Windows
# that has it (64-bit Windows began with XP). A function newer than OLDEST
# must be looked up at run time (GetProcAddress) instead.
_XP = "XP"
IMPORTS = {
    "comctl32.dll": {"InitCommonControlsEx": _XP},
    "comdlg32.dll": {"GetOpenFileNameW": _XP, "GetOpenFileNameA": _XP, "CommDlgExtendedError": _XP},
    "d3d11.dll": {"D3D11CreateDevice": "7"},
    "dxgi.dll": {"CreateDXGIFactory": "Vista", "CreateDXGIFactory1": "7", "CreateDXGIFactory2": "8.1"},
    "dwmapi.dll": {"DwmFlush": "Vista", "DwmIsCompositionEnabled": "Vista", "DwmGetCompositionTimingInfo": "Vista"},
    "gdi32.dll": dict({n: _XP for n in (
        "BitBlt CreateCompatibleDC CreateDCA CreateDCW CreateDIBSection CreateSolidBrush DeleteDC DeleteObject ExcludeClipRect "
        "GdiFlush GetDeviceCaps GetStockObject RestoreDC SaveDC SelectObject SetDIBitsToDevice "
        "StretchDIBits").split()}, **{n: "Vista" for n in (
            "D3DKMTOpenAdapterFromHdc D3DKMTCloseAdapter D3DKMTWaitForVerticalBlankEvent "
            "D3DKMTGetScanLine").split()}),
    "kernel32.dll": dict({n: _XP for n in (
        "AddVectoredExceptionHandler AttachConsole CloseHandle CreateEventA CreateEventW CreateFileA "
        "CreateFileMappingA CreateFileW CreateHardLinkW CreateProcessW CreateSemaphoreA CreateThread "
        "DeleteCriticalSection DeleteFileA DeleteFileW DuplicateHandle EnterCriticalSection ExitProcess "
        "FileTimeToSystemTime FindClose FindFirstFileA FindFirstFileW FindFirstVolumeW FindNextFileA "
        "FindNextFileW FindNextVolumeW FindVolumeClose FlushFileBuffers FormatMessageA FormatMessageW "
        "FreeLibrary GetCommandLineW GetCurrentDirectoryA GetCurrentDirectoryW GetCurrentProcess "
        "GetCurrentProcessId GetCurrentThread GetCurrentThreadId GetDiskFreeSpaceExW GetEnvironmentVariableA "
        "GetEnvironmentVariableW GetExitCodeProcess GetFileAttributesA GetFileAttributesW "
        "GetFileInformationByHandle GetFileSizeEx GetFileType GetFullPathNameW GetHandleInformation "
        "GetLastError GetModuleFileNameW GetModuleHandleA GetModuleHandleW GetNativeSystemInfo GetProcAddress "
        "GetProcessAffinityMask GetProcessTimes GetStartupInfoA GetStartupInfoW GetStdHandle "
        "GetSystemTimeAdjustment GetSystemTimeAsFileTime GetTempPathW GetThreadContext GetThreadPriority "
        "GetThreadTimes GetVolumeInformationW GlobalMemoryStatusEx InitializeCriticalSection "
        "IsDBCSLeadByteEx IsDebuggerPresent LeaveCriticalSection LoadLibraryA LoadLibraryW LocalFree "
        "MapViewOfFile MoveFileExA MoveFileExW MultiByteToWideChar OpenProcess OutputDebugStringA "
        "QueryPerformanceCounter QueryPerformanceFrequency RaiseException ReadFile ReleaseSemaphore "
        "RemoveDirectoryW RemoveVectoredExceptionHandler ResetEvent ResumeThread RtlCaptureContext "
        "RtlLookupFunctionEntry RtlUnwindEx RtlVirtualUnwind SetConsoleCtrlHandler SetCurrentDirectoryA "
        "SetCurrentDirectoryW SetEndOfFile SetEvent SetFileAttributesW SetFilePointer SetFilePointerEx "
        "SetLastError SetProcessAffinityMask SetStdHandle SetSystemTime SetThreadContext SetThreadPriority "
        "SetUnhandledExceptionFilter SetWaitableTimer Sleep SuspendThread TerminateProcess TlsAlloc "
        "TlsFree TlsGetValue TlsSetValue TryEnterCriticalSection UnmapViewOfFile VirtualAlloc VirtualFree "
        "VirtualProtect VirtualQuery WaitForMultipleObjects WaitForSingleObject WideCharToMultiByte "
        "WriteConsoleW WriteFile __C_specific_handler").split()}, **{
            "CreateWaitableTimerExW": "Vista", "GetTickCount64": "Vista",
            "InitializeConditionVariable": "Vista", "SleepConditionVariableCS": "Vista",
            "WakeAllConditionVariable": "Vista", "WakeConditionVariable": "Vista",
            "GetSystemTimePreciseAsFileTime": "8"}),
    "user32.dll": dict({n: _XP for n in (
        "AdjustWindowRectEx AppendMenuA AppendMenuW BeginPaint CheckMenuItem ClientToScreen CreateAcceleratorTableA "
        "CreateAcceleratorTableW CreateMenu CreatePopupMenu CreateWindowExA CreateWindowExW DefWindowProcA "
        "DefWindowProcW DestroyAcceleratorTable DestroyMenu DestroyWindow DispatchMessageA DispatchMessageW "
        "DrawMenuBar EndPaint EnumDisplayMonitors EnumDisplaySettingsA EnumDisplaySettingsW FillRect "
        "GetActiveWindow GetAncestor GetClientRect GetDC GetMonitorInfoA GetMonitorInfoW GetSystemMetrics "
        "GetWindowPlacement GetWindowRect InvalidateRect IsIconic IsWindow IsWindowVisible IsZoomed "
        "LoadCursorA LoadCursorW LoadIconA LoadIconW LoadImageA LoadImageW MessageBoxA MessageBoxW "
        "MonitorFromWindow MsgWaitForMultipleObjectsEx PeekMessageA PeekMessageW PostMessageA PostMessageW "
        "PostQuitMessage RedrawWindow RegisterClassExA RegisterClassExW ReleaseDC SendMessageA SendMessageW "
        "SetMenu SetWindowPos SetWindowTextA SetWindowTextW ShowWindow TranslateAcceleratorA "
        "TranslateAcceleratorW TranslateMessage UpdateWindow ValidateRect").split()}, **{
            "GetDpiForWindow": "10 1607", "AdjustWindowRectExForDpi": "10 1607",
            "GetSystemMetricsForDpi": "10 1607", "EnableNonClientDpiScaling": "10 1607",
            "SetProcessDpiAwarenessContext": "10 1703", "GetDpiForSystem": "10 1607"}),
    "winmm.dll": {"timeBeginPeriod": _XP, "timeEndPeriod": _XP},
    "ole32.dll": {"CoInitializeEx": _XP, "CoUninitialize": _XP, "CoCreateInstance": _XP, "CoTaskMemFree": _XP},
    "advapi32.dll": {},
    "shell32.dll": {"CommandLineToArgvW": _XP},
}
# The C runtime every Windows carries: everything the cross compiler's
# runtime imports from it is there from XP on.
MSVCRT_SINCE = _XP


def imported_functions(objdump_text):
    """(dll in lower case, function) for every function imported by name."""
    found = []
    dll = None
    for line in objdump_text.splitlines():
        named = re.match(r"\s*DLL Name:\s*(\S+)", line)
        if named:
            dll = named.group(1).lower()
            continue
        entry = re.match(r"^\s+[0-9a-fA-F]+\s+\d+\s+([A-Za-z_][\w@?$]*)\s*$", line)
        if dll and entry:
            found.append((dll, entry.group(1)))
        elif not line.strip():
            dll = None
    return found


def import_findings(functions, oldest=OLDEST):
    """What the oldest Windows would refuse to load: each function newer
    than it, and each the table does not know (add it with its version)."""
    found = []
    limit = VERSIONS.index(oldest)
    for dll, name in functions:
        if dll == "msvcrt.dll":
            since = MSVCRT_SINCE
        else:
            since = IMPORTS.get(dll, {}).get(name)
        if since is None:
            found.append("imports %s from %s, which the import table does not list: add it with the "
                         "first Windows that has it" % (name, dll))
        elif VERSIONS.index(since) > limit:
            found.append("imports %s from %s, which Windows has from %s on, not %s: look it up at run "
                         "time" % (name, dll, since, oldest))
    return found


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
    found += import_findings(imported_functions(text))
    with open(exe, "rb") as f:
        data = f.read()
    found += ["its manifest lacks " + what for what, pattern in MANIFEST.items() if not re.search(pattern, data)]
    return found


RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


def resources(data):
    """{type: {name: bytes}} of a PE file's resources (first language of
    each), read from the resource directory; {} when it has none."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return {}
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rva, size = struct.unpack_from("<II", data, directories + 2 * 8)
    if rva == 0 or size == 0:
        return {}
    table = []
    for i in range(sections):
        at = optional + optional_size + 40 * i
        vsize, vaddr, raw_size, raw_at = struct.unpack_from("<IIII", data, at + 8)
        table.append((vaddr, max(vsize, raw_size), raw_at))

    def offset(address):
        for vaddr, length, raw_at in table:
            if vaddr <= address < vaddr + length:
                return raw_at + address - vaddr
        raise ValueError("address %#x in no section" % address)

    root = offset(rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", data, root + directory)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, root + directory + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, to_names in entries(0):
        for name, to_languages in entries(to_names & 0x7FFFFFFF):
            _, leaf = next(entries(to_languages & 0x7FFFFFFF))
            data_rva, length = struct.unpack_from("<II", data, root + leaf)
            found.setdefault(kind, {})[name] = data[offset(data_rva):offset(data_rva) + length]
    return found


def icon_findings(res):
    """The icon Explorer and the window show: group 1 with the sizes a
    desktop asks for, each image present."""
    groups, images = res.get(RT_GROUP_ICON, {}), res.get(RT_ICON, {})
    if 1 not in groups:
        return ["no icon (icon group 1)"]
    group = groups[1]
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    found, sizes = [], set()
    for i in range(count):
        width, _, _, _, _, bits, length, image = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        sizes.add(width or 256)
        if image not in images or len(images[image]) != length:
            found.append("icon image %d of the group is missing or cut short" % image)
        elif bits != 32:
            found.append("icon image %d has %d bits a pixel, not 32" % (image, bits))
    if kind != 1:
        found.append("icon group 1 is not an icon")
    found += ["no %d-pixel icon" % side for side in (16, 32, 48, 256) if side not in sizes]
    return found


def version_block(buf, at=0):
    """One block of version information: (key, value bytes, children) and
    where it ends. Each is a length, a value length, a type (1: text, whose
    length counts UTF-16 units), the key in UTF-16, then value and children,
    each on a 4-byte boundary."""
    length, value_length, kind = struct.unpack_from("<HHH", buf, at)
    end = at + 6
    while buf[end:end + 2] != b"\0\0":
        end += 2
    key = buf[at + 6:end].decode("utf-16-le")
    pos = (end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = buf[pos:pos + value_bytes]
    pos = (pos + value_bytes + 3) & ~3
    children = []
    while pos < at + length:
        child, next_at = version_block(buf, pos)
        children.append(child)
        pos = (next_at + 3) & ~3
    return (key, value, children), at + length


def version_findings(res, version, name):
    """The Details tab: fixed file and product versions and the strings."""
    info = res.get(RT_VERSION, {}).get(1)
    if info is None:
        return ["no version information"]
    (key, fixed, children), _ = version_block(info)
    found = []
    parts = [int(p) for p in version.split(".")] + [0]
    wanted = ((parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]) * 2
    if key != "VS_VERSION_INFO" or len(fixed) < 52 or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        found.append("no fixed version information")
    elif struct.unpack_from("<4I", fixed, 8) != wanted:
        found.append("the fixed file or product version is not %s" % version)
    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, entries in tables:
                for entry_key, value, _ in entries:
                    strings[entry_key] = value.decode("utf-16-le").rstrip("\0")
    expected = {"FileVersion": version, "ProductVersion": version, "ProductName": "s3dtool",
                "OriginalFilename": name}
    for entry_key, value in expected.items():
        if strings.get(entry_key) != value:
            found.append("version information says %s %r, not %r" % (entry_key, strings.get(entry_key), value))
    if not strings.get("FileDescription"):
        found.append("version information lacks a FileDescription")
    return found


def main():
    args, version, resources_only = sys.argv[1:], None, False
    if "--resources-only" in args:
        args.remove("--resources-only")
        resources_only = True
    if len(args) == 3 and args[0] == "--version":
        version, args = args[1], args[2:]
    if len(args) != 1 or (resources_only and version is None):
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    exe = args[0]
    found = [] if resources_only else findings(exe)
    if version is not None:
        with open(exe, "rb") as f:
            res = resources(f.read())
        found += icon_findings(res) + version_findings(res, version, os.path.basename(exe))
    for line in found:
        print("check_exe: " + line, file=sys.stderr)
    if not found:
        what = "its icon and version %s" % version if resources_only else \
            "a 64-bit GUI program with its manifest, needing only system DLLs and functions of Windows " + \
            OLDEST + \
            (", with its icon and version %s" % version if version else "")
        print("check_exe: %s: %s" % (exe, what))
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()

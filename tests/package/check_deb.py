"""Checks the Debian package as a user's system would get it: its control
fields, every file a user expects (programs, pictures, desktop entry, icon,
manual pages, copyright and changelog) with owner and mode, the desktop
entry (desktop-file-validate, Exec, MimeType, Icon), the manual pages (man
without warnings), the installed programs' --version, the menu launcher
(the user's folder, the TESTGFX link, the picture argument), the installed
s3dtool started in an empty folder showing the installed pictures, and lintian
with no errors. Exit code 0 when all hold; else each finding on a line.

    check_deb.py PACKAGE.deb --version X.Y.Z
"""

import argparse
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
LAUNCHER = "usr/libexec/s3dtool/s3dtool-menu"
EXECUTABLES = ("usr/bin/s3dtool", "usr/bin/s3dframes", "usr/bin/s3dpair", LAUNCHER)
EXPECTED_FILES = EXECUTABLES + (
    "usr/share/s3dtool/TESTGFX/XXXDEMO.png",
    "usr/share/s3dtool/TESTGFX/raster.png",
    "usr/share/s3dtool/TESTGFX/eye_identification.png",
    "usr/share/s3dtool/TESTGFX/crosstalk.png",
    "usr/share/s3dtool/TESTGFX/parallax_ruler.png",
    "usr/share/applications/s3dtool.desktop",
    "usr/share/man/man1/s3dtool.1.gz",
    "usr/share/man/man1/s3dframes.1.gz",
    "usr/share/man/man1/s3dpair.1.gz",
    "usr/share/doc/s3dtool/copyright",
    "usr/share/doc/s3dtool/changelog.gz",
) + tuple("usr/share/icons/hicolor/%dx%d/apps/s3dtool.png" % (n, n) for n in ICON_SIZES)
# Libraries the programs link: dpkg-shlibdeps must have found each; the
# Wayland platform plugin is loaded at run time and listed by hand.
EXPECTED_DEPENDS = ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libpng16-16",
                    "libjpeg62-turbo", "libtiff6", "qt6-wayland")
PICTURE_TYPES = ("image/png", "image/jpeg", "image/tiff", "image/bmp")


def run(command, **kw):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **kw)


def control_findings(deb, version):
    found = []
    fields = {}
    for name in ("Package", "Version", "Architecture", "Depends", "Maintainer", "Description", "Installed-Size"):
        fields[name] = run(["dpkg-deb", "-f", deb, name]).stdout.strip()
    if fields["Package"] != "s3dtool":
        found.append("Package is %r" % fields["Package"])
    if fields["Version"] != version:
        found.append("Version is %r, not %r" % (fields["Version"], version))
    names = {re.split(r"[\s(]", alt.strip())[0] for dep in fields["Depends"].split(",") for alt in dep.split("|")}
    found += ["Depends lacks " + name for name in EXPECTED_DEPENDS if name not in names]
    for name in ("Maintainer", "Description", "Installed-Size"):
        if not fields[name]:
            found.append("no " + name)
    return found


def contents_findings(deb):
    """Every expected file, owned by root, with the mode a user needs."""
    listing = run(["dpkg-deb", "-c", deb]).stdout.splitlines()
    entries = {}
    for line in listing:
        parts = line.split(None, 5)
        if len(parts) == 6:
            entries[parts[5].split(" -> ")[0].lstrip(".").lstrip("/")] = (parts[0], parts[1])
    found = []
    for path in EXPECTED_FILES:
        if path not in entries:
            found.append("missing " + path)
            continue
        mode, owner = entries[path]
        wanted = "-rwxr-xr-x" if path in EXECUTABLES else "-rw-r--r--"
        if mode != wanted:
            found.append("%s has mode %s, not %s" % (path, mode, wanted))
    found += ["%s is owned by %s" % (p, o) for p, (_, o) in entries.items() if o != "root/root"]
    return found


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def desktop_findings(root):
    path = os.path.join(root, "usr/share/applications/s3dtool.desktop")
    if not os.path.isfile(path):
        return ["no desktop entry"]
    found = []
    checked = run(["desktop-file-validate", path])
    if checked.returncode != 0 or checked.stdout.strip():
        found.append("desktop-file-validate: " + (checked.stdout + checked.stderr).strip())
    with open(path) as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    exec_words = entry.get("Exec", "").split()
    if not exec_words or exec_words[0] != "/" + LAUNCHER or exec_words[1:] != ["%f"]:
        found.append("Exec is %r, not the launcher with %%f" % entry.get("Exec"))
    types = entry.get("MimeType", "").rstrip(";").split(";")
    found += ["MimeType lacks " + t for t in PICTURE_TYPES if t not in types]
    if entry.get("Icon") != "s3dtool":
        found.append("Icon is %r" % entry.get("Icon"))
    for n in ICON_SIZES:
        icon = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/s3dtool.png" % (n, n))
        if os.path.isfile(icon) and png_size(icon) != (n, n):
            found.append("the %dx%d icon is %r" % (n, n, png_size(icon)))
    return found


def document_findings(root, version):
    found = []
    for name, needed in (("s3dtool", ("--flip-report", "--version", "sys.ini", "EXIT STATUS", "ENVIRONMENT",
                                      "S3D_NO_GL", "XDG_DATA_HOME", "PICTURE")),
                         ("s3dframes", ("--effect", "--out", "--version", "EXIT STATUS", "ENVIRONMENT")),
                         ("s3dpair", ("--layout", "--swap", "--cross", "--out", "--version", "EXIT STATUS",
                                      "pure black", "800 x 600"))):
        page = os.path.join(root, "usr/share/man/man1/%s.1.gz" % name)
        if not os.path.isfile(page):
            continue
        with gzip.open(page, "rt") as f:
            text = f.read().replace("\\-", "-")
        if not re.search(r'^\.TH \S+ 1 .*"%s %s"' % (re.escape("s3dtool"), re.escape(version)), text, re.M):
            found.append("%s.1 does not name version %s" % (name, version))
        found += ["%s.1 does not mention %s" % (name, word) for word in needed if word not in text]
        shown = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
                    env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
        if shown.returncode != 0 or shown.stderr.strip():
            found.append("man %s.1: %s" % (name, shown.stderr.strip() or "exit %d" % shown.returncode))
    changelog = os.path.join(root, "usr/share/doc/s3dtool/changelog.gz")
    if os.path.isfile(changelog):
        with gzip.open(changelog, "rt") as f:
            first = f.readline()
        if not first.startswith("s3dtool (%s) " % version):
            found.append("the changelog starts %r" % first)
    for name in ("XXXDEMO.png", "raster.png", "eye_identification.png", "crosstalk.png", "parallax_ruler.png"):
        installed = os.path.join(root, "usr/share/s3dtool/TESTGFX", name)
        with open(os.path.join(SOURCE, "TESTGFX", name), "rb") as a, open(installed, "rb") as b:
            if a.read() != b.read():
                found.append("the installed %s is not the repository's" % name)
    return found


def program_findings(root, version):
    """The installed programs run and print the package's version."""
    found = []
    for name in ("s3dtool", "s3dframes", "s3dpair"):
        done = run([os.path.join(root, "usr/bin", name), "--version"])
        if (done.returncode, done.stdout) != (0, "%s %s\n" % (name, version)):
            found.append("%s --version: exit %d, %r %r" % (name, done.returncode, done.stdout, done.stderr))
    return found


# Started on a private X server in the folder given: prints the main
# window's title once it names a picture (or the last title after ten
# seconds), then ends s3dtool.
SHOW_TITLE = r"""
"$1" & app=$!
title=
for i in $(seq 50); do
  sleep 0.2
  title=$(xwininfo -root -tree | grep -o '"S3D - [^"]*"' | head -n 1)
  [ -n "$title" ] && break
done
echo "title: $title"
kill $app
wait $app
"""


def started_elsewhere_findings(root, scratch):
    """The installed s3dtool typed in a terminal in an empty folder (a home
    folder without TESTGFX): it shows the installed demonstration picture,
    with no box, and leaves the folder empty."""
    empty = os.path.join(scratch, "empty")
    os.makedirs(empty)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    done = run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "sh", "-c", SHOW_TITLE, "show-title",
                os.path.join(root, "usr/bin/s3dtool")], cwd=empty, env=env)
    found = []
    if '"S3D - XXXDEMO.png - ' not in done.stdout:
        found.append("s3dtool started in an empty folder did not show the installed picture: %r %r" %
                     (done.stdout.strip(), done.stderr.strip()))
    if os.listdir(empty):
        found.append("s3dtool started in an empty folder wrote %s there" % os.listdir(empty))
    return found


def launcher_findings(root, version, scratch):
    """The launcher, once with the installed s3dtool and once in a copy of
    the tree whose s3dtool only reports where and how it was started."""
    found = []
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    env = {k: v for k, v in os.environ.items() if k != "XDG_DATA_HOME"}
    env["HOME"] = home
    done = run([os.path.join(root, LAUNCHER), "--version"], env=env, cwd=home)
    folder = os.path.join(home, ".local/share/s3dtool")
    link = os.path.join(folder, "TESTGFX")
    if (done.returncode, done.stdout) != (0, "s3dtool %s\n" % version):
        found.append("launcher --version: exit %d, %r %r" % (done.returncode, done.stdout, done.stderr))
    if not os.path.islink(link) or os.path.realpath(link) != os.path.realpath(
            os.path.join(root, "usr/share/s3dtool/TESTGFX")):
        found.append("the launcher did not link %s to the installed pictures" % link)

    # A tree whose s3dtool prints its current directory and arguments.
    fake = os.path.join(scratch, "fake")
    os.makedirs(os.path.join(fake, "usr/bin"))
    os.makedirs(os.path.join(fake, "usr/share/s3dtool/TESTGFX"))
    os.makedirs(os.path.join(fake, os.path.dirname(LAUNCHER)))
    shutil.copy(os.path.join(root, LAUNCHER), os.path.join(fake, LAUNCHER))
    with open(os.path.join(fake, "usr/bin/s3dtool"), "w") as f:
        f.write('#!/bin/sh\npwd\nfor a in "$@"; do echo "[$a]"; done\n')
    os.chmod(os.path.join(fake, "usr/bin/s3dtool"), 0o755)
    own = os.path.join(scratch, "own")
    os.makedirs(os.path.join(own, "s3dtool/TESTGFX"))
    started_in = os.path.join(scratch, "files")
    os.makedirs(started_in)
    cases = [
        # (XDG_DATA_HOME, arguments, folder it must run in, arguments s3dtool must get)
        (None, [], os.path.join(home, ".local/share/s3dtool"), []),
        (os.path.join(scratch, "xdg"), [], os.path.join(scratch, "xdg/s3dtool"), []),
        (None, ["/pictures/a b.png"], os.path.join(home, ".local/share/s3dtool"), ["/pictures/a b.png"]),
        (None, ["rel pic.jpg"], os.path.join(home, ".local/share/s3dtool"),
         [os.path.join(started_in, "rel pic.jpg")]),
        (own, [], os.path.join(own, "s3dtool"), []),
    ]
    shutil.rmtree(folder)
    for xdg, args, where, passed in cases:
        case_env = dict(env)
        if xdg:
            case_env["XDG_DATA_HOME"] = xdg
        done = run([os.path.join(fake, LAUNCHER)] + args, env=case_env, cwd=started_in)
        expected = "\n".join([os.path.realpath(where)] + ["[%s]" % a for a in passed]) + "\n"
        lines = done.stdout.splitlines()
        got = "\n".join([os.path.realpath(lines[0])] + lines[1:]) + "\n" if lines else ""
        if done.returncode != 0 or got != expected:
            found.append("launcher %r (XDG_DATA_HOME=%s): exit %d, %r, wanted %r %s" %
                         (args, xdg, done.returncode, got, expected, done.stderr.strip()))
        testgfx = os.path.join(where, "TESTGFX")
        if where.startswith(own):
            if os.path.islink(testgfx):
                found.append("the launcher replaced the user's own TESTGFX folder")
        elif os.path.realpath(testgfx) != os.path.realpath(os.path.join(fake, "usr/share/s3dtool/TESTGFX")):
            found.append("no TESTGFX link in %s" % where)
    return found


def lintian_findings(deb):
    done = run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", deb])
    print(done.stdout.strip() or "lintian: nothing to report")
    if done.returncode != 0 or re.search(r"^E: ", done.stdout, re.M):
        return ["lintian: exit %d %s" % (done.returncode, done.stderr.strip())]
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("deb")
    parser.add_argument("--version", required=True)
    o = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="s3d-deb-")
    try:
        root = os.path.join(scratch, "root")
        extracted = run(["dpkg-deb", "-x", o.deb, root])
        if extracted.returncode != 0:
            print("check_deb: cannot unpack: " + extracted.stderr.strip(), file=sys.stderr)
            return 1
        found = (control_findings(o.deb, o.version) + contents_findings(o.deb) + desktop_findings(root) +
                 document_findings(root, o.version) + program_findings(root, o.version) +
                 started_elsewhere_findings(root, scratch) +
                 launcher_findings(root, o.version, scratch) + lintian_findings(o.deb))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for line in found:
        print("check_deb: " + line, file=sys.stderr)
    if not found:
        print("check_deb: %s holds what a user needs; lintian reports no errors" % o.deb)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

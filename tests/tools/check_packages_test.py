#!/usr/bin/env python3
"""The package check: what a new machine gets from a list, and that a list
short of a used package fails naming it, on small fixtures and on this
machine's own dpkg data and build tree.

    check_packages_test.py --source DIR [--tree BUILD_DIR]"""

import argparse
import os
import shutil
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True
ARGS = None


def load_guard(source):
    sys.path.insert(0, os.path.join(source, "tools"))
    import check_packages
    return check_packages


def package(depends="", priority="optional", provides=""):
    guard = GUARD
    return {"priority": priority, "depends": guard.parse_relations(depends),
            "provides": [g[0] for g in guard.parse_relations(provides)]}


def fixture():
    """A small archive shaped like the real one where the fault was: the Qt
    development package only recommends its OpenGL part."""
    return {
        "libc6": package(priority="required"),
        "coreutils": package("libc6", priority="required"),
        "libqt6core6": package("libc6"),
        "libqt6opengl6": package("libqt6core6"),
        "qt6-base-dev": package("libqt6core6 (= 6.4.2), libgl-dev"),
        "libqt6opengl6-dev": package("qt6-base-dev (= 6.4.2), libqt6opengl6 (= 6.4.2)"),
        "libgl-dev": package("libgl1 (= 1.6.0)"),
        "libgl1": package("libglx0"),
        "libglx0": package("libglx-mesa0 | libglx-vendor"),
        "libglx-mesa0": package("libgl1-mesa-dri", provides="libglx-vendor"),
        "libglx-nvidia0": package(provides="libglx-vendor"),
        "libgl1-mesa-dri": package(),
        "xvfb": package("xserver-common, libc6"),
        "xserver-common": package("x11-xkb-utils"),
        "x11-xkb-utils": package(),
        "xauth": package(),
        "mawk": package(priority="important", provides="awk"),
        "script-runner": package("awk"),
    }


class FreshMachine(unittest.TestCase):
    def test_what_a_list_brings(self):
        packages = fixture()
        cases = [
            # listed, expected among what a new machine has, expected not there
            (["qt6-base-dev"], {"qt6-base-dev", "libqt6core6", "libgl1", "libglx0"}, {"libqt6opengl6-dev"}),
            (["libqt6opengl6-dev"], {"qt6-base-dev", "libqt6opengl6"}, set()),
            # Priority required and important come without asking, with their own depends.
            ([], {"libc6", "coreutils", "mawk"}, {"qt6-base-dev"}),
            # Alternatives: the first is taken when none is there...
            (["libglx0"], {"libglx-mesa0", "libgl1-mesa-dri"}, {"libglx-nvidia0"}),
            # ...and one already listed satisfies the relation by itself.
            (["libglx-nvidia0", "libglx0"], {"libglx-nvidia0"}, {"libglx-mesa0", "libgl1-mesa-dri"}),
            # A virtual package is satisfied through what provides it.
            (["script-runner"], {"mawk"}, set()),
            # Only depends are followed: xvfb's recommended xauth is not there.
            (["xvfb"], {"xserver-common", "x11-xkb-utils"}, {"xauth"}),
        ]
        for listed, there, absent in cases:
            with self.subTest(listed=listed):
                have = self.guard.fresh_machine(listed, packages)
                self.assertLessEqual(there, have)
                self.assertFalse(absent & have, absent & have)

    def test_a_short_list_fails_naming_the_package_and_file(self):
        packages = fixture()
        config = "/usr/lib/x86_64-linux-gnu/cmake/Qt6OpenGL/Qt6OpenGLConfig.cmake"
        used = {"libqt6opengl6-dev": [config + ": find_package(Qt6OpenGL)"],
                "qt6-base-dev": ["/usr/include/x86_64-linux-gnu/qt6/QtCore/QObject: core.o"],
                "coreutils": ["/usr/bin/cp: seed_corpus.sh"]}
        short = self.guard.check_list("run", ["qt6-base-dev"], used, packages)
        self.assertEqual(len(short), 1, short)
        self.assertIn("libqt6opengl6-dev", short[0])
        self.assertIn(config, short[0])
        self.assertEqual(self.guard.check_list("run", ["qt6-base-dev", "libqt6opengl6-dev"], used, packages), [])
        # A listed name the machine does not know is a fault of the list too.
        self.assertTrue(self.guard.check_list("run", ["qt6-base-dev", "libqt6opengl6-dev", "no-such-pkg"],
                                              used, packages))

    def test_relations_parse_as_dpkg_writes_them(self):
        self.assertEqual(self.guard.parse_relations(
            "libc6 (>= 2.34), python3:any, libglx-mesa0 | libglx-vendor, , dpkg (>= 1.17.14)"),
            [["libc6"], ["python3"], ["libglx-mesa0", "libglx-vendor"], ["dpkg"]])

    def test_usr_merge_aliases(self):
        self.assertIn("/usr/lib/x86_64-linux-gnu/libc.so.6",
                      self.guard.usr_aliases("/lib/x86_64-linux-gnu/libc.so.6"))
        self.assertIn("/bin/sh", self.guard.usr_aliases("/usr/bin/sh"))


def has_dpkg_package(name):
    if not shutil.which("dpkg-query"):
        return False
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", name], capture_output=True, text=True)
    return result.stdout.endswith(" installed")


def dev_sh_packages(command):
    out = subprocess.run(["bash", os.path.join(ARGS.source, "tools", "dev.sh"), "packages", command],
                         capture_output=True, text=True, check=True).stdout
    return out.split()


@unittest.skipUnless(has_dpkg_package("libqt6opengl6-dev"), "needs dpkg and libqt6opengl6-dev installed")
class ThisMachine(unittest.TestCase):
    """The same fault on the real lists of tools/dev.sh and this machine's
    package data: the OpenGL configuration file find_package reads."""

    def test_real_lists_without_the_opengl_package(self):
        config = "/usr/lib/x86_64-linux-gnu/cmake/Qt6OpenGL/Qt6OpenGLConfig.cmake"
        owner = self.guard.owners([config])
        self.assertEqual(owner, {config: "libqt6opengl6-dev"})
        used = {"libqt6opengl6-dev": [config]}
        packages = self.guard.installed_packages()
        for command in ("run", "test"):
            listed = dev_sh_packages(command)
            self.assertIn("libqt6opengl6-dev", listed)
            short = [p for p in listed if p != "libqt6opengl6-dev"]
            with self.subTest(command=command):
                report = self.guard.check_list(command, short, used, packages)
                self.assertEqual(len(report), 1, report)
                self.assertIn("libqt6opengl6-dev", report[0])
                self.assertEqual(self.guard.check_list(command, listed, used, packages), [])

    def test_guard_on_the_build_tree(self):
        tree = ARGS.tree
        if not tree or self.guard.read_cache(tree).get("S3D_WITH_QT") != "ON":
            self.skipTest("needs a build tree with the Qt window")
        short = [p for p in dev_sh_packages("run") if p != "libqt6opengl6-dev"]
        result = subprocess.run(
            [sys.executable, os.path.join(ARGS.source, "tools", "check_packages.py"),
             "--source", ARGS.source, "--tree", tree, "--list", "run=" + " ".join(short)],
            capture_output=True, text=True)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        faults = result.stderr.splitlines()
        self.assertTrue(any("package libqt6opengl6-dev is used" in line for line in faults), faults)
        # Only that package is short: the rest of the run list covers the build.
        self.assertTrue(all("libqt6opengl6-dev" in line for line in faults), faults)

    @unittest.skipUnless(os.access("/usr/lib/wine/wine64", os.X_OK), "needs Wine")
    def test_programs_of_the_windows_tests_need_their_packages(self):
        """The Wine harness starts Wine's loader by its full path; the guard
        must follow a path as well as a name, and the test list must hold
        what it belongs to."""
        tree = ARGS.tree
        if not tree:
            self.skipTest("needs a build tree")
        listed = dev_sh_packages("test")
        self.assertIn("wine64", listed)
        # wine depends on wine64, so both must go for it to be missing.
        for program, package, dropped in (("/usr/lib/wine/wine64", "wine64", {"wine", "wine64"}),
                                          ("xdotool", "xdotool", {"xdotool"})):
            with self.subTest(program=program):
                short = [p for p in listed if p not in dropped]
                result = subprocess.run(
                    [sys.executable, os.path.join(ARGS.source, "tools", "check_packages.py"),
                     "--source", ARGS.source, "--tree", tree, "--list", "test=" + " ".join(short),
                     "--programs", "test=" + program], capture_output=True, text=True)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn("package %s is used but not in the list" % package, result.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--tree")
    ARGS, rest = parser.parse_known_args()
    GUARD = load_guard(ARGS.source)
    FreshMachine.guard = GUARD
    ThisMachine.guard = GUARD
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)

#!/usr/bin/env python3
"""Checks that tools/dev.sh's package lists hold every Debian package the
build and the tests used, so that a new machine gets them too.

    tools/check_packages.py --source DIR --tree BUILD_DIR [--tree ...]
        --list run="PKG ..." --list test="PKG ..." [--programs test="NAME ..."]
        [--record-window]

What was used is read from the build trees: the compilers' dependency data
(ninja -t deps), the CMake package files configure read, the libraries each
link took, the shared libraries every built program loads (ldd), the
compilers' own helpers and runtimes (-###), the programs the test scripts
start (found in them) and those named with --programs. With --record-window
s3dtool is started for a moment on a private Xvfb and the libraries it then
has mapped (Qt's platform plugin, the GL driver) count too.

Each used file is mapped to its package (dpkg -S). What a new machine would
have after `apt-get install --no-install-recommends` of a list is the list,
the packages of priority required and important, and everything those depend
on (Depends and Pre-Depends, recursively). A used package outside that is
reported with the file that needed it.

Things used by the build of the program itself count for "run"; things used
by tests/, bench/ and fuzz/, and by trees other than the first, count for
"test" only. Each list is checked against what its command used."""

import argparse
import ast
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

BASE_PRIORITIES = ("required", "important")
TEST_DIRS = ("tests", "bench", "fuzz")


# ---- the pure core: what a new machine has, and what it lacks ----

def parse_relations(text):
    """'a (>= 1) | b:any, c' -> [['a', 'b'], ['c']]"""
    groups = []
    for group in text.split(","):
        names = []
        for alternative in group.split("|"):
            name = alternative.strip().split(" ", 1)[0].split("(", 1)[0]
            name = name.split(":", 1)[0]
            if name:
                names.append(name)
        if names:
            groups.append(names)
    return groups


def fresh_machine(listed, packages):
    """The packages a new machine has after installing `listed` without
    recommends. `packages` maps a name to {"priority": str, "depends":
    [[alternative, ...], ...], "provides": [name, ...]} for every package
    known. Of alternatives, one already there satisfies the relation; else
    the first one that is a known package or is provided by one is taken."""
    providers = {}
    for name, record in packages.items():
        for virtual in record.get("provides", ()):
            providers.setdefault(virtual, []).append(name)

    # Everything queued counts as there: apt installs the whole set at once,
    # so a listed package satisfies an alternative whatever the order.
    todo = list(listed)
    todo += [n for n, r in packages.items() if r.get("priority") in BASE_PRIORITIES]
    have = set(todo)

    def satisfied(name):
        return name in have or any(p in have for p in providers.get(name, ()))

    def choose(name):
        if name in packages:
            return name
        candidates = sorted(providers.get(name, ()))
        return candidates[0] if candidates else None

    while todo:
        name = todo.pop()
        for group in packages.get(name, {}).get("depends", ()):
            if any(satisfied(alternative) for alternative in group):
                continue
            for alternative in group:
                chosen = choose(alternative)
                if chosen:
                    have.add(chosen)
                    todo.append(chosen)
                    break
    return have


def missing_packages(used, have):
    """used: {package: [file, ...]} -> sorted [(package, first file)] of
    the used packages a new machine would not have."""
    return sorted((p, sorted(files)[0]) for p, files in used.items() if p not in have)


def check_list(name, listed, used, packages):
    """The report lines for one command's list: [] when nothing is missing."""
    have = fresh_machine(listed, packages)
    unknown = [p for p in listed if p not in packages]
    lines = ["%s: listed package %s is not installed here" % (name, p) for p in unknown]
    for package, needed_by in missing_packages(used, have):
        lines.append("%s: package %s is used but not in the list (needed by %s)"
                     % (name, package, needed_by))
    return lines


# ---- the machine's own data ----

def installed_packages():
    """Every installed package with its priority, dependencies and provides."""
    fmt = "${Package}\\t${Status}\\t${Priority}\\t${Pre-Depends}, ${Depends}\\t${Provides}\\n"
    out = subprocess.run(["dpkg-query", "-W", "-f=" + fmt], capture_output=True,
                         text=True, check=True).stdout
    packages = {}
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) != 5 or not fields[1].endswith(" installed"):
            continue
        name, _, priority, depends, provides = fields
        record = packages.setdefault(name, {"priority": priority, "depends": [], "provides": []})
        record["depends"] += parse_relations(depends)
        record["provides"] += [g[0] for g in parse_relations(provides)]
    return packages


def usr_aliases(path):
    """The other names a file has on a /usr-merged system."""
    names = [path]
    for top in ("/lib", "/lib64", "/bin", "/sbin"):
        if path.startswith(top + "/"):
            names.append("/usr" + path)
        if path.startswith("/usr" + top + "/"):
            names.append(path[len("/usr"):])
    real = os.path.realpath(path)
    if real != path:
        names += usr_aliases(real) if real not in names else []
    return names


def owners(paths):
    """{path: package} for every path dpkg knows, under any of its names."""
    result = {}
    pending = sorted(set(paths))
    for attempt in range(4):  # the path itself, then /usr-merge and symlink names
        if not pending:
            break
        queries = {}
        for path in pending:
            names = usr_aliases(path)
            if attempt < len(names):
                queries.setdefault(names[attempt], []).append(path)
        if not queries:
            break
        found = dpkg_search(list(queries))
        for name, package in found.items():
            for path in queries[name]:
                result.setdefault(path, package)
        pending = [p for p in pending if p not in result]
    return result


def dpkg_search(paths):
    found = {}
    for start in range(0, len(paths), 500):
        chunk = paths[start:start + 500]
        out = subprocess.run(["dpkg-query", "-S"] + chunk, capture_output=True, text=True).stdout
        wanted = set(chunk)
        for line in out.splitlines():
            if line.startswith("diversion "):
                continue
            package, _, path = line.partition(": ")
            if path in wanted:
                found[path] = package.split(",")[0].strip().split(":")[0]
    return found


# ---- what the build trees and scripts used ----

class Used:
    def __init__(self):
        self.files = {"run": {}, "test": {}}  # file -> what needed it

    def add(self, command, path, why):
        self.files[command].setdefault(path, why)
        if command == "run":
            self.files["test"].setdefault(path, why)


def outside(path, roots):
    return os.path.isabs(path) and not any(path == r or path.startswith(r + "/") for r in roots)


def read_cache(tree):
    cache = {}
    with open(os.path.join(tree, "CMakeCache.txt"), errors="replace") as f:
        for line in f:
            m = re.match(r"^([A-Za-z0-9_.+-]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if m:
                cache[m.group(1)] = m.group(2)
    return cache


def command_of(tree_index, target_path):
    """run for the program's own part of the first tree, test otherwise."""
    if tree_index == 0 and not target_path.startswith(tuple(d + "/" for d in TEST_DIRS)):
        return "run"
    return "test"


def test_only_packages(source):
    """Names find_package'd only by the CMake files of tests/, bench/, fuzz/."""
    where = {}
    for folder, _, files in os.walk(source):
        if "CMakeLists.txt" not in files or os.path.relpath(folder, source).startswith("build"):
            continue
        rel = os.path.relpath(folder, source)
        is_test = rel.split(os.sep)[0] in TEST_DIRS
        with open(os.path.join(folder, "CMakeLists.txt")) as f:
            for name in re.findall(r"find_package\(\s*([A-Za-z0-9_]+)", f.read()):
                where.setdefault(name, set()).add(is_test)
    return {name for name, kinds in where.items() if kinds == {True}}


def collect_tree(used, tree, index, roots, test_only):
    cache = read_cache(tree)
    label = os.path.basename(tree.rstrip("/"))
    command = "run" if index == 0 else "test"
    for key in ("CMAKE_COMMAND", "CMAKE_MAKE_PROGRAM", "CMAKE_CXX_COMPILER", "CMAKE_C_COMPILER",
                "CMAKE_AR", "CMAKE_LINKER", "PKG_CONFIG_EXECUTABLE"):
        if os.path.isabs(cache.get(key, "")):
            used.add(command, cache[key], "%s (%s/CMakeCache.txt)" % (key, label))
    if os.path.isabs(cache.get("CMAKE_CTEST_COMMAND", "")):
        used.add("test", cache["CMAKE_CTEST_COMMAND"], "ctest (%s)" % label)
    # find_package's configuration files.
    for key, value in cache.items():
        if not key.endswith("_DIR") or not os.path.isdir(value) or not outside(value, roots):
            continue
        configs = [f for f in sorted(os.listdir(value))
                   if f.endswith("Config.cmake") or f.endswith("-config.cmake")]
        package = key[:-len("_DIR")]
        for config in configs[:1]:
            which = "test" if package in test_only else command
            used.add(which, os.path.join(value, config), "find_package(%s) in %s" % (package, label))

    ninja = cache.get("CMAKE_MAKE_PROGRAM") or "ninja"
    # Every header the compilers read.
    out = subprocess.run([ninja, "-C", tree, "-t", "deps"], capture_output=True, text=True,
                         check=True).stdout
    target = ""
    for line in out.splitlines():
        if not line.startswith(" "):
            target = line.split(":", 1)[0]
            continue
        path = line.strip()
        if outside(path, roots):
            used.add(command_of(index, target), path, "%s/%s" % (label, target))

    # The configure step's inputs, the libraries each link took, and the
    # programs that were linked.
    programs = []
    cxx_flags = set()
    with open(os.path.join(tree, "build.ninja"), errors="replace") as f:
        text = f.read().replace("$\n", "")
    for m in re.finditer(r"^build ([^:\n]+): (\S+)([^\n]*)$", text, re.M):
        outputs, rule, rest = m.group(1).strip(), m.group(2), m.group(3)
        implicit = rest.split("||")[0].split("|")[1:] if "|" in rest else []
        deps = " ".join(implicit).split()
        if rule == "RERUN_CMAKE":
            # Which find_package read these is not told here; the program's
            # own configuration files count for run through the *_DIR above.
            for path in deps:
                if outside(path, roots):
                    used.add("test", path, "configure of %s" % label)
        elif "_LINKER__" in rule:
            for path in deps:
                if outside(path, roots):
                    used.add(command_of(index, outputs), path, "link of %s/%s" % (label, outputs))
            if "EXECUTABLE" in rule:
                programs.append(outputs)
    for flags in re.findall(r"^  (?:FLAGS|LINK_FLAGS) = (.*)$", text, re.M):
        cxx_flags.update(t for t in flags.split() if t.startswith("-fsanitize"))

    for program in programs:
        path = os.path.join(tree, program)
        if not os.path.isfile(path):
            continue
        for lib in ldd(path):
            if outside(lib, roots):
                used.add(command_of(index, program), lib, "%s/%s loads it" % (label, program))

    # The compiler's helpers (cc1plus, as, ld) and runtimes (crt files,
    # sanitizer and fuzzer libraries) the tree's flags bring in.
    compiler = cache.get("CMAKE_CXX_COMPILER")
    if compiler:
        for path in compiler_files(compiler, sorted(cxx_flags)):
            if outside(path, roots):
                used.add(command, path, "%s %s (%s)" % (os.path.basename(compiler),
                                                       " ".join(sorted(cxx_flags)), label))
    return cache


def ldd(path):
    out = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
    return re.findall(r"(/\S+) \(0x", out)


def compiler_files(compiler, flags):
    files = set()
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "probe.cpp")
        obj = os.path.join(tmp, "probe.o")
        for name in (source, obj):
            open(name, "w").close()
        for args in (["-c", source], [obj]):
            result = subprocess.run([compiler, "-###"] + flags + args + ["-o", os.path.join(tmp, "out")],
                                    capture_output=True, text=True)
            for token in re.findall(r'"?(/[^"\s]+)"?', result.stderr):
                if token.startswith(tmp) or not os.path.isfile(token):
                    continue
                files.add(os.path.normpath(token))
    return sorted(files)


def scanned_programs(source):
    """Programs the test and benchmark scripts start: the first word of each
    list literal in their Python, and every find_program() of their CMake
    files. -> {name: (file, required)}"""
    found = {}
    for top in TEST_DIRS:
        for folder, _, files in os.walk(os.path.join(source, top)):
            for name in sorted(files):
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, source)
                if name.endswith(".py"):
                    with open(path) as f:
                        tree = ast.parse(f.read(), path)
                    for node in ast.walk(tree):
                        if (isinstance(node, ast.List) and node.elts and isinstance(node.elts[0], ast.Constant)
                                and isinstance(node.elts[0].value, str)
                                and re.fullmatch(r"[A-Za-z][A-Za-z0-9_.+-]*", node.elts[0].value)):
                            found.setdefault(node.elts[0].value, (rel, False))
                elif name == "CMakeLists.txt":
                    with open(path) as f:
                        for program in re.findall(r"find_program\(\s*\S+\s+([A-Za-z0-9_.+-]+)", f.read()):
                            found[program] = (rel, True)
    return found


def program_path(name):
    """Where a program is, preferring the copy a package installed: a
    private interpreter early on PATH (pyenv) is not what a new machine runs.
    A name may be a full path, for programs found off PATH."""
    if os.path.isabs(name):
        return name if os.path.isfile(name) and os.access(name, os.X_OK) else None
    path = shutil.which(name)
    if path and os.path.realpath(path).startswith(("/usr/", "/bin/", "/sbin/", "/lib")):
        return path
    for folder in ("/usr/bin", "/usr/sbin", "/bin", "/sbin"):
        candidate = os.path.join(folder, name)
        if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    return path


def record_window(app, testgfx, seconds=20):
    """The files s3dtool has mapped once its window is up on a private Xvfb."""
    xvfb = shutil.which("Xvfb")
    if not xvfb or not os.path.isfile(app):
        return [], "no Xvfb or no s3dtool"
    read_end, write_end = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with tempfile.TemporaryDirectory() as work:
        app_process = None
        try:
            display = os.read(read_end, 16).decode().strip()
            if not display:
                return [], "Xvfb did not start"
            os.symlink(testgfx, os.path.join(work, "TESTGFX"))
            env = dict(os.environ, DISPLAY=":" + display)
            env.pop("QT_QPA_PLATFORM", None)
            app_process = subprocess.Popen([app], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + seconds
            mapped = set()
            while time.monotonic() < deadline and app_process.poll() is None:
                try:
                    with open("/proc/%d/maps" % app_process.pid) as f:
                        mapped = {line.split()[-1] for line in f if "/" in line.split()[-1]}
                except OSError:
                    break
                # Qt loads its platform plugin and the GL driver while the
                # window comes up; give it a moment more after the plugin.
                if any("/platforms/libq" in m for m in mapped):
                    time.sleep(2)
                    with open("/proc/%d/maps" % app_process.pid) as f:
                        mapped = {line.split()[-1] for line in f if "/" in line.split()[-1]}
                    break
                time.sleep(0.3)
            return sorted(mapped), None
        finally:
            os.close(read_end)
            for process in (app_process, server):
                if process and process.poll() is None:
                    process.terminate()
                    try:
                        process.wait(10)
                    except subprocess.TimeoutExpired:
                        process.kill()
                        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--tree", action="append", default=[])
    parser.add_argument("--list", action="append", default=[], help="COMMAND=\"PKG ...\"")
    parser.add_argument("--programs", action="append", default=[], help="COMMAND=\"NAME ...\"")
    parser.add_argument("--record-window", action="store_true")
    args = parser.parse_args()

    started = time.monotonic()
    source = os.path.realpath(args.source)
    lists = {k: v.split() for k, v in (item.split("=", 1) for item in args.list)}
    trees = [os.path.realpath(t) for t in args.tree if os.path.isfile(os.path.join(t, "build.ninja"))]
    if not trees:
        print("check-packages: no build tree to check; build first", file=sys.stderr)
        return 2
    roots = [source] + trees
    used = Used()
    test_only = test_only_packages(source)
    problems = []
    for tree in trees:  # a tree may have been configured from another checkout
        home = read_cache(tree).get("CMAKE_HOME_DIRECTORY")
        if home:
            roots.append(os.path.realpath(home))
    for index, tree in enumerate(trees):
        collect_tree(used, tree, index, roots, test_only)

    declared = [(c, n, "tools/dev.sh") for item in args.programs
                for c, names in [item.split("=", 1)] for n in names.split()]
    for name, (where, required) in scanned_programs(source).items():
        if shutil.which(name):
            declared.append(("test", name, where))
        elif required:
            problems.append("test: program %s (%s) is not installed" % (name, where))
    for command, name, where in declared:
        path = program_path(name)
        if path:
            used.add(command, path, "program %s (%s)" % (name, where))
        else:
            problems.append("%s: program %s (%s) is not installed" % (command, name, where))

    if args.record_window:
        app = os.path.join(trees[0], "s3dtool")
        mapped, failure = record_window(app, os.path.join(source, "TESTGFX"))
        if failure:
            problems.append("run: could not watch s3dtool start: " + failure)
        for path in mapped:
            # Shared memory and deleted files show up too; only real files count.
            if outside(path, roots) and os.path.isfile(path) and not path.startswith(("/dev/", "/tmp/")):
                used.add("run", path, "s3dtool maps it on a display")

    all_files = set(used.files["test"])
    owner = owners(all_files)
    packages = installed_packages()
    for command in ("run", "test"):
        if command not in lists:
            continue
        by_package = {}
        for path, why in used.files[command].items():
            package = owner.get(path)
            if package:
                by_package.setdefault(package, []).append("%s: %s" % (path, why))
            elif not path.startswith(("/proc/", "/sys/", "/var/cache/", "/root/", "/home/")):
                problems.append("%s: %s (%s) belongs to no Debian package" % (command, path, why))
        problems += check_list(command, lists[command], by_package, packages)

    if problems:
        for line in sorted(set(problems)):
            print("check-packages: " + line, file=sys.stderr)
        return 1
    counts = {c: len({owner[p] for p in used.files[c] if p in owner}) for c in ("run", "test")}
    print("check-packages: %d used files in %d packages (run %d, test %d) from %s are all in the lists"
          " of %s (%.1f s)" % (len(all_files), len(set(owner.values())), counts["run"], counts["test"],
                               ", ".join(os.path.basename(t) for t in trees), " and ".join(sorted(lists)),
                               time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Checks that every repository path the docs name exists.

Looks at README.md, docs/*.md and platform/README.md: the code spans, code
blocks and link targets. A word there is taken for a path when it holds a
slash (`platform/core/files.cpp`, `tests/win32/`) or is a file name of the
source (`present_gl.cpp`). A path must exist from the repository's top, from
the folder of the document, or as the end of some path in the tree (the
platform notes say `core/files_posix.cpp`); a bare file name must exist
somewhere; a pattern (`platform/core/*_posix.cpp`) must match something.
A part in capitals that names nothing (DIR, NAME) is a placeholder. What builds and runs make (build*/, dist/) and the machine's own paths are
not the repository's and are left alone.

With --program NAME=PATH (once per program), the synopses of NAME must
also match what `PATH --help` lists: in README.md, docs/ and
platform/README.md a synopsis is a code-block line that starts with NAME
(or a path ending in it: build/NAME) and holds a `[` (with the lines a trailing backslash joins to it, and the
further-indented lines after it that begin with `[`); in the
manual page packaging/man/NAME.1 it is the SYNOPSIS section. Together the
synopses of one document name every long option --help lists (-h/--help
and --version may stand on lines of their own or be left out) and none it
does not.

    check_docs.py --source REPO [--program NAME=PATH ...]

Fails naming each missing path with the document and line that name it,
and each synopsis with the options it lacks or --help does not know."""

import argparse
import fnmatch
import os
import re
import subprocess
import sys

DOCUMENTS = ("README.md", "platform/README.md")
DOC_FOLDERS = ("docs",)
SOURCE_ENDINGS = (".cpp", ".h", ".inc", ".py", ".cmake", ".md", ".sh", ".rc", ".manifest", ".txt")
# Made by building, testing or running, never part of the repository.
NOT_IN_THE_REPOSITORY = re.compile(r"^(build[^/]*|dist)(/|$)")
WORD = re.compile(r"^[A-Za-z0-9_.*/+-]+$")


def documents(source):
    found = [d for d in DOCUMENTS if os.path.isfile(os.path.join(source, d))]
    for folder in DOC_FOLDERS:
        for name in sorted(os.listdir(os.path.join(source, folder))):
            if name.endswith(".md"):
                found.append(folder + "/" + name)
    return found


def repository_files(source):
    """Every file and folder of the tree, relative, without build trees."""
    paths = set()
    for folder, dirs, files in os.walk(source):
        rel = os.path.relpath(folder, source)
        dirs[:] = sorted(d for d in dirs if d != ".git" and not NOT_IN_THE_REPOSITORY.match(
            d if rel == "." else rel + "/" + d))
        for name in dirs + files:
            paths.add(name if rel == "." else rel + "/" + name)
    return paths


def spans(text):
    """(line number, text) of each code span, code block line and link
    target of a Markdown text."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced or line.startswith("    ") and not line.lstrip().startswith(("-", "|", "*")):
            yield number, line
            continue
        for span in re.findall(r"`([^`]+)`", line):
            yield number, span
        for target in re.findall(r"\]\(([^)\s#]+)", line):
            yield number, target


def path_words(span):
    """The words of a span that name a file or folder of the repository."""
    for word in span.split():
        word = word.strip("\"'()[],;:").rstrip(".")
        if not word or "://" in word or word.startswith(("/", "~", "-")):
            continue
        if "=" in word:
            word = word.split("=", 1)[1]
        if not WORD.match(word) or not re.search(r"[A-Za-z]", word) or re.match(r"\.(?!\./)", word):
            continue
        if "/" in word or word.endswith(SOURCE_ENDINGS):
            yield word


def exists(word, document, paths, names):
    word = word.rstrip("/")
    if NOT_IN_THE_REPOSITORY.match(word):
        return True
    # A part in capitals that names nothing is a placeholder: DIR/present.png,
    # platform/core/NAME_posix.cpp.
    if any(re.match(r"[A-Z]{3,}(_|$)", part) and not any(n.startswith(part) for n in names)
           for part in word.split("/")):
        return True
    here = os.path.dirname(document)
    tried = [word, os.path.normpath(os.path.join(here, word)).replace(os.sep, "/")]
    if "*" in word:
        return any(fnmatch.fnmatchcase(p, t) or fnmatch.fnmatchcase(p, "*/" + word) for p in paths for t in tried)
    if "/" not in word:
        return word in names
    return any(t in paths for t in tried) or any(p.endswith("/" + word) for p in paths)


LONG_OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")
# Options a synopsis may leave to lines of their own.
STANDALONE = {"--help", "--version"}


def help_options(path):
    """The long options `path --help` lists under "Options:"."""
    out = subprocess.run([path, "--help"], capture_output=True, text=True, timeout=60).stdout
    found, listing = set(), False
    for line in out.splitlines():
        if line.strip().endswith(":") and not line.startswith(" "):
            listing = line.strip() == "Options:"
            continue
        head = re.match(r"^\s+((?:-\w,)?--[a-z][a-z0-9-]*)", line)
        if listing and head:
            found.add(head.group(1).split(",")[-1])
    return found


def markdown_synopses(text, name):
    """(line number, text) of each synopsis of `name` in a Markdown text."""
    lines = text.splitlines()
    fenced = False
    number = 0
    while number < len(lines):
        line = lines[number]
        number += 1
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if not (fenced or line.startswith("    ")):
            continue
        words = line.split()
        if not words or words[0].rsplit("/", 1)[-1] != name or "[" not in line:
            continue
        start, joined = number, line
        indent = len(line) - len(line.lstrip())
        # Joined: lines after a trailing backslash, and lines indented
        # further that go on with options.
        while number < len(lines) and (
                joined.rstrip().endswith("\\") or
                lines[number].lstrip().startswith("[") and
                len(lines[number]) - len(lines[number].lstrip()) > indent):
            joined = joined.rstrip().rstrip("\\") + " " + lines[number]
            number += 1
        yield start, joined


def man_synopsis(text):
    """(line number, text) of a manual page's SYNOPSIS section, the font
    changes gone and \\- read as -."""
    found, start, inside = [], 0, False
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith(".SH"):
            inside = line.split(None, 1)[1:] == ["SYNOPSIS"]
            start = number if inside else start
            continue
        if inside:
            found.append(re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-"))
    return start, " ".join(found)


def synopsis_faults(place, synopses, listed):
    """What the synopses of one document say otherwise than --help."""
    named = set()
    for _, text in synopses:
        named |= set(LONG_OPTION.findall(text))
    faults = []
    lacking = sorted(listed - named - STANDALONE)
    unknown = sorted(named - listed)
    if lacking:
        faults.append("%s: the synopsis lacks %s" % (place, ", ".join(lacking)))
    if unknown:
        faults.append("%s: the synopsis names %s, which --help does not list" % (place, ", ".join(unknown)))
    return faults


def check_synopses(source, programs):
    faults = []
    for name, path in programs:
        listed = help_options(path)
        if not listed:
            faults.append("%s --help lists no options" % path)
            continue
        for document in documents(source):
            with open(os.path.join(source, document), encoding="utf-8") as f:
                synopses = list(markdown_synopses(f.read(), name))
            if synopses:
                faults += synopsis_faults("%s:%d" % (document, synopses[0][0]), synopses, listed)
        man = "packaging/man/%s.1" % name
        if os.path.isfile(os.path.join(source, man)):
            with open(os.path.join(source, man), encoding="utf-8") as f:
                start, text = man_synopsis(f.read())
            if not text:
                faults.append("%s: no SYNOPSIS section" % man)
            else:
                faults += synopsis_faults("%s:%d" % (man, start), [(start, text)], listed)
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--program", action="append", default=[], metavar="NAME=PATH",
                        help="check NAME's synopses against PATH --help")
    args = parser.parse_args()
    programs = [tuple(p.split("=", 1)) for p in args.program]
    synopsis_faults_found = check_synopses(args.source, programs)
    paths = repository_files(args.source)
    names = {p.rsplit("/", 1)[-1] for p in paths}
    missing, checked = [], 0
    for document in documents(args.source):
        with open(os.path.join(args.source, document), encoding="utf-8") as f:
            text = f.read()
        for number, span in spans(text):
            for word in path_words(span):
                checked += 1
                if not exists(word, document, paths, names):
                    missing.append("%s:%d: %s does not exist" % (document, number, word))
    if missing:
        print("The docs name paths the repository does not have:")
        print("\n".join(missing))
    if synopsis_faults_found:
        print("The synopses differ from the programs' --help:")
        print("\n".join(synopsis_faults_found))
    if missing or synopsis_faults_found:
        return 1
    print("all %d paths the docs name exist" % checked +
          ("; the synopses of %s match their --help" % ", ".join(n for n, _ in programs) if programs else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())

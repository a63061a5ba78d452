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

    check_docs.py --source REPO

Fails naming each missing path with the document and line that name it."""

import argparse
import fnmatch
import os
import re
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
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
        return 1
    print("all %d paths the docs name exist" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())

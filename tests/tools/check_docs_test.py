#!/usr/bin/env python3
"""The docs check on small trees of its own: which words of a document it
takes for paths, and which of those it finds missing.

    check_docs_test.py --source DIR"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
ARGS = None

# The files of every fixture tree.
TREE = ("app/main.cpp", "platform/core/files_posix.cpp", "platform/qt/present_gl.cpp",
        "platform/README.md", "docs/notes.md", "tests/e2e/session.py", "TESTGFX/raster.png")


# What a stand-in program `tool` prints for --help, in the shared command
# line's layout.
TOOL_HELP = """usage: tool [OPTIONS] [--] PICTURE
Does things.

Positionals:
  PICTURE               a picture

Options:
  -h,--help             print this help and exit
  --version             print the version and exit
  -o,--out FILE         where to write
  --frame-rate N|display
                        how often, with --help-like words in the text
  --swap                exchange the views
"""


def check(documents, help_text=None):
    """Runs the check on a fixture tree holding these documents
    {path: text}, with a program `tool` printing `help_text` for --help
    when given; gives (exit code, output)."""
    with tempfile.TemporaryDirectory() as root:
        for path in TREE:
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            open(os.path.join(root, path), "w").close()
        for path, text in documents.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        command = [sys.executable, os.path.join(ARGS.source, "tools", "check_docs.py"), "--source", root]
        if help_text is not None:
            tool = os.path.join(root, "tool-program")
            with open(tool, "w") as f:
                f.write("#!%s\nprint(%r, end='')\n" % (sys.executable, help_text))
            os.chmod(tool, 0o755)
            command += ["--program", "tool=" + tool]
        result = subprocess.run(command, capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


class DocsCheck(unittest.TestCase):
    def test_paths_that_exist_pass(self):
        cases = [
            ("a code span from the top", "See `app/main.cpp`.\n"),
            ("a folder", "Look in `platform/qt/`.\n"),
            ("the end of a path", "The notes say `core/files_posix.cpp`.\n"),
            ("a bare source name", "Presents with `present_gl.cpp`.\n"),
            ("a pattern that matches", "The `platform/core/*_posix.cpp` files.\n"),
            ("a link beside the document", "[notes](docs/notes.md)\n"),
            ("a command in a code block", "Run:\n\n    python3 tests/e2e/session.py --app build/s3dtool\n"),
            ("a setting's value", "`S3D_FLIP_LOG=TESTGFX/raster.png`\n"),
            ("what builds make", "`build/s3dtool`, `build-windows/tests/win32/*.exe`, `dist/x.zip`\n"),
            ("placeholders and the machine's paths", "`DIR/frame-000.png`, `/usr/bin/cmake`, `~/.cache`\n"),
            ("words that are no paths", "`1/61` s, `https://example.org/a.cpp`, `sys.ini`, `--flip-report`\n"),
        ]
        for name, text in cases:
            with self.subTest(name):
                code, out = check({"README.md": text})
                self.assertEqual(code, 0, out)

    def test_missing_paths_are_named_with_their_place(self):
        cases = [
            # document, text, what the failure must say
            ("README.md", "See `app/gone.cpp`.\n", "README.md:1: app/gone.cpp does not exist"),
            ("README.md", "one\n\nIn `tests/win32/` too.\n", "README.md:3: tests/win32/ does not exist"),
            ("README.md", "`renamed_test.cpp`\n", "README.md:1: renamed_test.cpp does not exist"),
            ("README.md", "`platform/core/*_win32.cpp`\n", "README.md:1: platform/core/*_win32.cpp does not exist"),
            ("docs/notes.md", "[top](../MISSING.md)\n", "docs/notes.md:1: ../MISSING.md does not exist"),
            ("platform/README.md", "`shared/desktop.cpp`\n", "platform/README.md:1: shared/desktop.cpp does not exist"),
            ("README.md", "    tools/dev.sh check\n", "README.md:1: tools/dev.sh does not exist"),
        ]
        for document, text, said in cases:
            with self.subTest(said):
                code, out = check({document: text})
                self.assertEqual(code, 1, out)
                self.assertIn(said, out)


class SynopsisCheck(unittest.TestCase):
    def test_synopses_that_name_every_option_pass(self):
        cases = [
            ("one line", {"README.md": "    tool [--out FILE] [--frame-rate N|display] [--swap] PICTURE\n"
                                       "    tool --help\n"}),
            ("continued lines", {"README.md": "    tool [--out FILE] \\\n        [--frame-rate N] [--swap]\n"}),
            ("indented further", {"README.md": "    tool [--out FILE]\n         [--frame-rate N] [--swap]\n"}),
            ("a manual page", {"packaging/man/tool.1": ".TH TOOL 1\n.SH SYNOPSIS\n.B tool\n"
                                                      "[\\fB\\-\\-out\\fR \\fIFILE\\fR]\n"
                                                      "[\\fB\\-\\-frame\\-rate\\fR \\fIN\\fR]\n"
                                                      "[\\fB\\-\\-swap\\fR]\n.SH DESCRIPTION\n"
                                                      "\\-\\-other is not in the synopsis.\n"}),
            ("an example is no synopsis", {"README.md": "    tool --swap picture.png\n"}),
        ]
        for name, documents in cases:
            with self.subTest(name):
                code, out = check(documents, TOOL_HELP)
                self.assertEqual(code, 0, out)

    def test_synopses_that_drift_are_named_with_their_place(self):
        cases = [
            ("an option left out", {"README.md": "text\n\n    tool [--out FILE] [--swap] PICTURE\n"},
             "README.md:3: the synopsis lacks --frame-rate"),
            ("an option --help does not list",
             {"docs/notes.md": "```\ntool [--out FILE] [--frame-rate N] [--swap] [--swop]\n```\n"},
             "docs/notes.md:2: the synopsis names --swop, which --help does not list"),
            ("a manual page's synopsis",
             {"packaging/man/tool.1": ".TH TOOL 1\n.SH SYNOPSIS\n.B tool\n[\\fB\\-\\-out\\fR]\n"
                                     ".SH OPTIONS\n\\-\\-swap \\-\\-frame\\-rate\n"},
             "packaging/man/tool.1:2: the synopsis lacks --frame-rate, --swap"),
            ("a synopsis of the built program", {"README.md": "    build/tool [--out FILE] [--swap] PICTURE\n"},
             "README.md:1: the synopsis lacks --frame-rate"),
            ("a manual page without one", {"packaging/man/tool.1": ".TH TOOL 1\n.SH NAME\ntool\n"},
             "packaging/man/tool.1: no SYNOPSIS section"),
        ]
        for name, documents, said in cases:
            with self.subTest(name):
                code, out = check(documents, TOOL_HELP)
                self.assertEqual(code, 1, out)
                self.assertIn(said, out)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)

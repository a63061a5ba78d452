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


def check(documents):
    """Runs the check on a fixture tree holding these documents
    {path: text}; gives (exit code, output)."""
    with tempfile.TemporaryDirectory() as root:
        for path in TREE:
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            open(os.path.join(root, path), "w").close()
        for path, text in documents.items():
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        result = subprocess.run([sys.executable, os.path.join(ARGS.source, "tools", "check_docs.py"),
                                 "--source", root], capture_output=True, text=True)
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



if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)

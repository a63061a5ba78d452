#!/usr/bin/env python3
"""The import check of check_exe.py on made-up objdump listings: a function
newer than the oldest Windows the program runs on, or one the table does
not know, is a finding; the functions of that Windows are not."""

import os
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_exe  # noqa: E402


def listing(imports):
    """objdump -p's import part for {dll: [functions]}."""
    lines = ["The Import Tables (interpreted .idata section contents)"]
    for dll, names in imports.items():
        lines += ["\tDLL Name: %s" % dll, "\tvma:  Hint/Ord Member-Name Bound-To"]
        lines += ["\t2cd%03x\t  %3d  %s" % (i, i, name) for i, name in enumerate(names)]
        lines.append("")
    return "\n".join(lines)


class ImportCheck(unittest.TestCase):
    def test_table_of_imports(self):
        cases = [
            # (imports, oldest, the functions named in findings)
            ({"USER32.dll": ["CreateWindowExW", "AdjustWindowRectEx"], "KERNEL32.dll": ["GetTickCount64"]},
             "10 1507", []),
            ({"USER32.dll": ["CreateWindowExW", "GetDpiForWindow", "AdjustWindowRectExForDpi"]},
             "10 1507", ["GetDpiForWindow", "AdjustWindowRectExForDpi"]),
            ({"USER32.dll": ["SetProcessDpiAwarenessContext"]}, "10 1607", ["SetProcessDpiAwarenessContext"]),
            ({"USER32.dll": ["GetDpiForWindow"]}, "10 1607", []),
            ({"KERNEL32.dll": ["GetSystemTimePreciseAsFileTime"]}, "7", ["GetSystemTimePreciseAsFileTime"]),
            ({"KERNEL32.dll": ["SomethingNobodyListed"]}, "10 1507", ["SomethingNobodyListed"]),
            ({"msvcrt.dll": ["_wfopen", "fprintf"]}, "10 1507", []),
        ]
        for imports, oldest, flagged in cases:
            functions = check_exe.imported_functions(listing(imports))
            self.assertEqual(sorted(f for _, f in functions), sorted(sum(imports.values(), [])), imports)
            findings = check_exe.import_findings(functions, oldest)
            named = [f for _, f in functions if any(" %s " % f in line for line in findings)]
            self.assertEqual(named, flagged, (imports, oldest, findings))
            self.assertEqual(len(findings), len(flagged), findings)

    def test_every_listed_version_is_known(self):
        for dll, functions in check_exe.IMPORTS.items():
            for name, since in functions.items():
                self.assertIn(since, check_exe.VERSIONS, "%s %s" % (dll, name))


if __name__ == "__main__":
    unittest.main()

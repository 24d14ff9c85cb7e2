"""The type stubs: they say what the module has (mypy's stubtest against the module as built),
and a type checker sees the API through them: a program using it checks clean under --strict,
and each misuse marked in typed/misuse.py is an error on its line."""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

import clausemill

HERE = pathlib.Path(__file__).resolve().parent
PACKAGE_FOLDER = pathlib.Path(clausemill.__file__).resolve().parents[1]


class Stubs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cache = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.cache.cleanup()

    def mypy(self, module, *arguments):
        environment = dict(os.environ, MYPYPATH=str(PACKAGE_FOLDER),
                           MYPY_CACHE_DIR=self.cache.name)
        return subprocess.run([sys.executable, "-m", module, *arguments], cwd=HERE,
                              capture_output=True, text=True, check=False, env=environment)

    def test_stubs_say_what_the_module_has(self):
        result = self.mypy("mypy.stubtest", "clausemill",
                           "--allowlist", str(HERE / "stubtest_allowlist.txt"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_checker_sees_the_api(self):
        result = self.mypy("mypy", "--strict", "typed/use.py", "typed/misuse.py")
        marked = [number for number, line in
                  enumerate((HERE / "typed/misuse.py").read_text().splitlines(), 1)
                  if line.endswith("# error")]
        errors = re.findall(r"^(typed/\w+\.py):(\d+): error", result.stdout, re.M)
        self.assertEqual(sorted({(path, int(line)) for path, line in errors}),
                         [("typed/misuse.py", number) for number in marked], result.stdout)


if __name__ == "__main__":
    unittest.main()

"""The Dask example (examples/dask/folder_sentences.py) on a local cluster of two worker processes
gives what one process gives, called as a function and run as a program given the cluster's
scheduler address, as it would be given a real cluster's."""

import importlib.util
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

import clausemill
from dask.distributed import Client, LocalCluster

SOURCE = pathlib.Path(__file__).resolve().parents[2]
EXAMPLE = SOURCE / "examples" / "dask" / "folder_sentences.py"
CASES = pathlib.Path(__file__).parent / "cases"


def load_example():
    spec = importlib.util.spec_from_file_location("folder_sentences", EXAMPLE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class DaskExample(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.example = load_example()
        cls.folder = tempfile.TemporaryDirectory()
        folder = pathlib.Path(cls.folder.name)
        for path in CASES.glob("*.txt"):
            shutil.copy(path, folder)
        # Books of some size, two of them alike (still two tasks), and a file the example skips.
        book = clausemill.SAMPLE_TEXT * 200
        (folder / "book_a.txt").write_text(book)
        (folder / "book_b.txt").write_text(book)
        (folder / "book_lf.txt").write_text(book.replace("\r\n", "\n"))
        (folder / "notes.md").write_text("Not a text file. It is left out.")
        # The workers' scratch space goes with the test's folder.
        cls.scratch = tempfile.TemporaryDirectory()
        cls.cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                   host="127.0.0.1", dashboard_address=None,
                                   local_directory=cls.scratch.name)
        cls.client = Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()
        cls.folder.cleanup()
        cls.scratch.cleanup()

    def test_cluster_gives_what_one_process_gives(self):
        self.assertEqual(len(self.client.scheduler_info()["workers"]), 2)
        expected = self.example.local_sentences(self.folder.name)
        self.assertEqual(len(expected), len(list(CASES.glob("*.txt"))) + 3)
        self.assertNotIn("notes.md", expected)
        self.assertEqual(len(expected["book_a.txt"]),
                         len(clausemill.sentences(clausemill.SAMPLE_TEXT)) * 200)
        # One task in flight keeps the bounded submission path busy; the default bound too.
        for in_flight in (1, None):
            with self.subTest(in_flight=in_flight):
                got = self.example.cluster_sentences(self.folder.name, self.client, in_flight)
                self.assertEqual(got, expected)

    def test_program_on_a_scheduler_address(self):
        result = subprocess.run(
            [sys.executable, str(EXAMPLE), self.folder.name,
             "--scheduler", self.cluster.scheduler_address],
            capture_output=True, text=True, check=False, env=os.environ, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = self.example.local_sentences(self.folder.name)
        self.assertEqual(result.stdout.splitlines(),
                         [f"{name}\t{len(sentences)}" for name, sentences in expected.items()])


if __name__ == "__main__":
    unittest.main()

"""The Dask example (examples/dask/folder_sentences.py) on a local cluster of two worker processes
gives what one process gives, called as a function and run as a program given the cluster's
scheduler address, as it would be given a real cluster's: without Dask's warning of large data
in its tasks, with Dask's progress bar when asked; and a folder that is none is refused."""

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
        # Books of some size (one over a MiB, which sent in a task would draw Dask's warning), two
        # of them alike (still two tasks), and a file the example skips.
        book = clausemill.SAMPLE_TEXT * 600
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
                         len(clausemill.sentences(clausemill.SAMPLE_TEXT)) * 600)
        self.assertEqual(self.example.cluster_sentences(self.folder.name, self.client, False),
                         expected)

    def run_program(self, *arguments):
        return subprocess.run([sys.executable, str(EXAMPLE), *map(str, arguments)],
                              capture_output=True, text=True, check=False, env=os.environ,
                              timeout=120)

    def test_program_on_a_scheduler_address(self):
        self.assertGreater((pathlib.Path(self.folder.name) / "book_a.txt").stat().st_size, 1 << 20)
        expected = self.example.local_sentences(self.folder.name)
        lines = [f"{name}\t{len(sentences)}" for name, sentences in expected.items()]
        for name, options in (("quiet", []), ("progress_bar", ["--progress"])):
            with self.subTest(name):
                result = self.run_program(self.folder.name, "--scheduler",
                                          self.cluster.scheduler_address, *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.splitlines(), lines)
                self.assertNotIn("Large object", result.stderr)
                self.assertEqual("% Completed" in result.stderr, bool(options), result.stderr)

    def test_no_folder_refused(self):
        a_file = pathlib.Path(self.folder.name) / "book_a.txt"
        missing = pathlib.Path(self.folder.name) / "no such folder"
        for name, folder, message in (("missing", missing, "no such folder"),
                                      ("a_file", a_file, "not a folder")):
            with self.subTest(name):
                result = self.run_program(folder)
                self.assertEqual(result.returncode, 2)
                self.assertIn(f"{message}: {folder}", result.stderr)
                self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()

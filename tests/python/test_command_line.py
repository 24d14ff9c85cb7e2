"""The module and clausemill-report agree on the shared cases: records and JSON Lines, the report,
the statistics, the sentences and the sorted abbreviation list.

CLAUSEMILL_REPORT names the program (CTest sets it)."""

import json
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

import clausemill

CASES = pathlib.Path(__file__).parent / "cases"
CUSTOM_LIST = CASES / "abbreviations_custom.txt"


def shared_cases(folder):
    """The case files, and the sample text written out as a file of its own."""
    sample = pathlib.Path(folder) / "sample.txt"
    sample.write_bytes(clausemill.SAMPLE_TEXT.encode())
    return [sample] + [path for path in sorted(CASES.glob("*.txt")) if path != CUSTOM_LIST]


class CommandLineAgreement(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = os.environ.get("CLAUSEMILL_REPORT")
        if not cls.program:
            raise RuntimeError("CLAUSEMILL_REPORT must name clausemill-report")
        # A folder of its own, without Abbrev1.txt, so the program uses the built-in entries.
        cls.folder = tempfile.TemporaryDirectory()
        cls.cases = shared_cases(cls.folder.name)
        # Each case with the built-in entries and with a list file.
        cls.lists = [(None, None),
                     (CUSTOM_LIST, clausemill.AbbreviationList.from_file(CUSTOM_LIST))]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def run_program(self, *arguments):
        result = subprocess.run([self.program, *map(str, arguments)], cwd=self.folder.name,
                                stdin=subprocess.DEVNULL, capture_output=True, check=False)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return result.stdout.decode()

    def each_case(self):
        """(subtest label, path, the program's options, the module's abbreviations) for every
        case with every list."""
        for path in self.cases:
            for list_file, abbreviations in self.lists:
                options = ["--abbreviations", list_file] if list_file else []
                label = {"case": path.name, "abbreviations": list_file and list_file.name}
                yield label, path, options, abbreviations

    def test_records_are_the_json_lines(self):
        for label, path, options, abbreviations in self.each_case():
            with self.subTest(**label):
                lines = self.run_program("--format=jsonl", *options, path).splitlines()
                expected = [json.loads(line) for line in lines]
                words = clausemill.scan(path.read_bytes(), abbreviations)
                records = [word._asdict() for word in words]
                self.assertEqual(records, expected)

    def test_report_is_the_uncoloured_report(self):
        for label, path, options, abbreviations in self.each_case():
            with self.subTest(**label):
                self.assertEqual(clausemill.report(path.read_bytes(), abbreviations),
                                 self.run_program("--color=never", *options, path))

    def test_stats_are_the_statistics(self):
        for label, path, options, abbreviations in self.each_case():
            with self.subTest(**label):
                lines = self.run_program("--format=stats", *options, path).splitlines()
                told = dict(line.split(": ", 1) for line in lines)
                result = clausemill.stats(path.read_bytes(), abbreviations)
                self.assertEqual(told.pop("abbreviation_source"),
                                 "built-in" if abbreviations is None else str(CUSTOM_LIST))
                self.assertEqual(told.pop("words_per_sentence_mean"),
                                 "%.2f" % result["words_per_sentence_mean"])
                self.assertEqual(float(told.pop("words_per_sentence_median")),
                                 result["words_per_sentence_median"])
                self.assertEqual({key: int(value) for key, value in told.items()},
                                 {key: result[key] for key in told})

    def test_sentences_are_the_sentence_lines(self):
        # The sentence lines show each line break as a space and every character by the display
        # rule; the cases compared here hold no character the rule changes but TAB.
        for label, path, options, abbreviations in self.each_case():
            with self.subTest(**label):
                if path.name in ("controls.txt", "cp1252.txt"):
                    continue
                sentences = clausemill.sentences(path.read_bytes(), abbreviations)
                as_lines = [re.sub("\r\n|\r|\n", " ", sentence) for sentence in sentences]
                told = self.run_program("--format=sentences", *options, path).splitlines()
                self.assertEqual(as_lines, told)

    def test_abbreviation_list_sorted_alike(self):
        listed = self.run_program("--list-abbreviations", "--abbreviations",
                                  CUSTOM_LIST).splitlines()
        self.assertEqual(list(clausemill.AbbreviationList.from_file(CUSTOM_LIST)), listed)
        built_in = self.run_program("--list-abbreviations", "--builtin-abbreviations").splitlines()
        built_in_list = clausemill.AbbreviationList(clausemill.DEFAULT_ABBREVIATIONS)
        self.assertEqual(list(built_in_list), built_in)


if __name__ == "__main__":
    unittest.main()

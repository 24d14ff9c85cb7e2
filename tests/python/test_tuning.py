"""Tuning the abbreviation list: suggest_abbreviations and compare agree with clausemill-report
--suggest-abbreviations and --compare on the fixture texts, and the program's errors and exit
codes are as documented.

CLAUSEMILL_REPORT names the program (CTest sets it)."""

import os
import pathlib
import subprocess
import tempfile
import unittest

import clausemill

DATA = pathlib.Path(__file__).parent.parent / "data" / "tuning"
FIXTURES = ["drying_rig", "parish_minutes"]


def suggestions_tsv(suggestions):
    lines = ["entry\tscore\tcount\tnext_lower_or_digit\twithout_period\tends_removed\texample"]
    for s in suggestions:
        lines.append("\t".join([s.entry, "%.4f" % s.score, str(s.count), str(s.next_lower_or_digit),
                                str(s.without_period), str(s.ends_removed),
                                s.example.replace("\\", "\\\\")]))
    return "\n".join(lines) + "\n"


def comparison_text(comparison):
    def score(prefix, keys, end_score):
        return ["%s: %d" % (keys[0], end_score.gold), "%s: %d" % (keys[1], end_score.found),
                "%s: %d" % (keys[2], end_score.agreed),
                "%sprecision: %.4f" % (prefix, end_score.precision),
                "%srecall: %.4f" % (prefix, end_score.recall), "%sf1: %.4f" % (prefix, end_score.f1)]
    lines = score("", ["gold_sentence_ends", "found_sentence_ends", "agreed"], comparison.sentences)
    if comparison.paragraphs:
        lines += score("paragraph_", ["gold_paragraph_ends", "found_paragraph_ends",
                                      "paragraph_agreed"], comparison.paragraphs)
    if comparison.disagreements:
        lines.append("")
        lines += ["%s\t%d\t%s" % tuple(d) for d in comparison.disagreements]
    return "\n".join(lines) + "\n"


class Tuning(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = os.environ.get("CLAUSEMILL_REPORT")
        if not cls.program:
            raise RuntimeError("CLAUSEMILL_REPORT must name clausemill-report")
        cls.folder = tempfile.TemporaryDirectory()  # no Abbrev1.txt: the built-in entries
        cls.short_list = pathlib.Path(cls.folder.name) / "short.txt"
        cls.short_list.write_text("Fig.\nProf.\nMrs.\n")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def run_program(self, *arguments, stdin=None):
        return subprocess.run([self.program, *map(str, arguments)], cwd=self.folder.name,
                              input=stdin, capture_output=True)

    def lists(self):
        return [([], None),
                (["--abbreviations", self.short_list],
                 clausemill.AbbreviationList.from_file(self.short_list))]

    def test_python_equals_the_command_line(self):
        for name in FIXTURES:
            text_path, gold_path = DATA / (name + ".txt"), DATA / (name + ".gold")
            text = text_path.read_bytes().decode()
            gold = gold_path.read_bytes().decode()
            for options, abbreviations in self.lists():
                with self.subTest(name=name, options=options):
                    run = self.run_program(*options, "--suggest-abbreviations", text_path)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.stdout.decode(), suggestions_tsv(
                        clausemill.suggest_abbreviations(text, abbreviations)))
                    run = self.run_program(*options, "--suggest-abbreviations", "--min-count", 1,
                                           text_path)
                    self.assertEqual(run.stdout.decode(), suggestions_tsv(
                        clausemill.suggest_abbreviations(text, abbreviations, min_count=1)))
                    run = self.run_program(*options, "--compare", gold_path, text_path)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.stdout.decode(), comparison_text(
                        clausemill.compare(text, gold, abbreviations)))

    def test_read_while_tallied_as_read_first(self):
        # A file is tallied piece by piece while the rest is read; standard input is read first.
        big = pathlib.Path(self.folder.name) / "big.txt"
        big.write_bytes(b"\r\n".join([(DATA / (name + ".txt")).read_bytes() for name in FIXTURES] * 3000))
        from_file = self.run_program("--suggest-abbreviations", big)
        from_pipe = self.run_program("--suggest-abbreviations", stdin=big.read_bytes())
        self.assertEqual(from_file.returncode, 0, from_file.stderr)
        self.assertEqual(from_file.stdout, from_pipe.stdout)
        best = from_file.stdout.decode().splitlines()[1].split("\t")
        self.assertEqual((best[0], best[2]), ("e.g", "9000"))
        # The same for the comparison, whose offsets count the lone LF of the file as one.
        gold = pathlib.Path(self.folder.name) / "big.gold"
        gold.write_bytes(b"\n".join([(DATA / (name + ".gold")).read_bytes() for name in FIXTURES] * 3000))
        from_file = self.run_program("--compare", gold, big)
        from_pipe = self.run_program("--compare", gold, "-", stdin=big.read_bytes())
        self.assertEqual(from_file.returncode, 0, from_file.stderr)
        self.assertEqual(from_file.stdout, from_pipe.stdout)
        text = big.read_bytes().decode()
        for line in from_file.stdout.decode().split("\n\n")[1].splitlines()[:50]:
            kind, offset, context = line.split("\t")
            self.assertEqual(text[int(offset) - 1], context[context.index("\u2038") - 1])

    def test_offsets_index_the_text_as_given(self):
        text = "\u00c9t\u00e9: see Fig. 3.\nDone. Then e.g this.\r\nEnd"
        gold = ["\u00c9t\u00e9: see Fig. 3.", "Done.", "Then e.g this.", "End"]
        comparison = clausemill.compare(text, gold)
        self.assertEqual([(d.kind, d.offset) for d in comparison.disagreements],
                         [("extra", 13), ("extra", 30)])
        for d in comparison.disagreements:
            self.assertEqual(text[d.offset - 1], ".")
        path = pathlib.Path(self.folder.name) / "lines.txt"
        path.write_bytes(text.encode())
        gold_path = pathlib.Path(self.folder.name) / "lines.gold"
        gold_path.write_text("\n".join(gold))
        run = self.run_program("--compare", gold_path, path)
        self.assertEqual(run.stdout.decode(), comparison_text(comparison))
        # bytes are decoded as a file is
        self.assertEqual(clausemill.compare(text.encode("cp1252"), gold), comparison)

    def test_empty_text_and_text_without_an_end(self):
        perfect = clausemill.EndScore(0, 0, 0, 1.0, 1.0, 1.0)
        self.assertEqual(clausemill.compare("", ""), clausemill.Comparison(perfect, None, []))
        self.assertEqual(clausemill.compare("no end here", ["no end here"]).sentences,
                         clausemill.EndScore(1, 1, 1, 1.0, 1.0, 1.0))
        self.assertEqual(clausemill.suggest_abbreviations(""), [])
        empty = pathlib.Path(self.folder.name) / "empty.txt"
        empty.write_bytes(b"")
        run = self.run_program("--compare", empty, empty)
        self.assertEqual(run.stdout.decode(), "gold_sentence_ends: 0\nfound_sentence_ends: 0\n"
                         "agreed: 0\nprecision: 1.0000\nrecall: 1.0000\nf1: 1.0000\n")
        run = self.run_program("--suggest-abbreviations", empty)
        self.assertEqual(run.stdout.decode().count("\n"), 1)  # the header alone

    def test_errors(self):
        text_path = DATA / "drying_rig.txt"
        other = DATA / "parish_minutes.gold"
        run = self.run_program("--compare", other, text_path)
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"are not the same text once white space is left out: they first differ at "
                      b"line 1, column 1 of ", run.stderr)
        run = self.run_program("--compare", "missing.gold", text_path)
        self.assertEqual((run.returncode, run.stdout), (1, b""))
        self.assertIn(b"Cannot open file missing.gold", run.stderr)
        run = self.run_program("--suggest-abbreviations", "--min-count", "0", text_path)
        self.assertEqual(run.returncode, 2)
        # GOLD from standard input
        run = self.run_program("--compare", "-", text_path,
                               stdin=(DATA / "drying_rig.gold").read_bytes())
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(run.stdout.startswith(b"gold_sentence_ends: 29\n"))
        with self.assertRaisesRegex(ValueError, "the gold sentences and the text are not the same"):
            clausemill.compare("One.", "Two.")
        with self.assertRaises(ValueError):
            clausemill.suggest_abbreviations("x", min_count=0)
        with self.assertRaises(TypeError):
            clausemill.suggest_abbreviations(3)

    def test_adding_a_suggestion_removes_its_ends(self):
        text = (DATA / "drying_rig.txt").read_text(encoding="utf-8")
        before = sum(word.eos for word in clausemill.scan(text))
        for s in clausemill.suggest_abbreviations(text, min_count=1):
            entries = list(clausemill.DEFAULT_ABBREVIATIONS) + [s.entry]
            after = sum(word.eos for word in clausemill.scan(text, entries))
            self.assertEqual(before - after, s.ends_removed, s.entry)


if __name__ == "__main__":
    unittest.main()

"""clausemill.sentences, report, stats and decode."""

import doctest
import unittest

import clausemill

# (name, text, sentences)
SENTENCE_CASES = [
    ("two_sentences_trailing_space_dropped", "Mr. Smith left. He came back!  \r\n",
     ["Mr. Smith left.", "He came back!"]),
    ("last_words_without_ender", "One. no ender", ["One.", "no ender"]),
    ("closing_quote_kept", 'He said "Stop."  Then left.', ['He said "Stop."', "Then left."]),
    ("line_breaks_inside_kept_as_given", "One\ntwo. Three\r\nfour.\n\n",
     ["One\ntwo.", "Three\r\nfour."]),
    ("lone_cr_trimmed", "Done.\r", ["Done."]),
    ("empty", "", []),
    ("only_delimiters", " ... \n", []),
]

REPORT = (
    "Paragraph number 1\n"
    "     Sentence number 1\n"
    "               Hi  \n"
    "               there  . \n"
    "     Sentence number 2\n"
    "               Bye  \n"
)


class Sentences(unittest.TestCase):
    def test_cases(self):
        for name, text, expected in SENTENCE_CASES:
            with self.subTest(name):
                self.assertEqual(clausemill.sentences(text), expected)

    def test_abbreviations_keep_sentences_whole(self):
        text = "We met Prof. Smith. He left."
        self.assertEqual(clausemill.sentences(text), ["We met Prof.", "Smith.", "He left."])
        self.assertEqual(clausemill.sentences(text, ["Prof."]), ["We met Prof. Smith.", "He left."])

    def test_bytes_give_slices_of_the_decoded_text(self):
        self.assertEqual(clausemill.sentences(b"Caf\xe9 ok. Next\n"), ["Caf\u00e9 ok.", "Next"])


class Report(unittest.TestCase):
    def test_report_text(self):
        self.assertEqual(clausemill.report("Hi there. Bye"), REPORT)

    def test_lone_line_breaks_report_as_crlf(self):
        self.assertEqual(clausemill.report("Hi there.\nBye"), clausemill.report("Hi there.\r\nBye"))

    def test_controls_shown_as_symbols(self):
        self.assertIn("Bell  \u2407, \n", clausemill.report("Bell\x07, x"))

    def test_lone_surrogate_is_one_replacement(self):
        # was a fault: its three bytes showed as three
        self.assertIn("               a  \ufffd\n", clausemill.report("a\ud800b."))


class Stats(unittest.TestCase):
    def test_counts(self):
        self.assertEqual(clausemill.stats("Hi there. Bye"), {
            "paragraphs": 1, "sentences": 2, "words": 3, "characters": 13,
            "words_per_sentence_mean": 1.5, "words_per_sentence_median": 1.5,
            "words_per_sentence_longest": 2, "abbreviation_source": "built-in",
            "abbreviation_entries": 27, "sentence_lengths": {2: 1, 1: 1}})

    def test_characters_are_those_of_the_text_given(self):
        for text in ("A.\nB.\n\nC \U0001F600", "A.\r\nB.\r\n\r\nC \U0001F600"):
            with self.subTest(text):
                self.assertEqual(clausemill.stats(text)["characters"], len(text))

    def test_list_given(self):
        result = clausemill.stats("Prof. X left.", ["Prof."])
        self.assertEqual((result["sentences"], result["abbreviation_source"],
                          result["abbreviation_entries"]), (1, None, 1))

    def test_empty_text(self):
        result = clausemill.stats("")
        self.assertEqual((result["words"], result["sentences"],
                          result["words_per_sentence_median"]), (0, 0, 0.0))


class Decode(unittest.TestCase):
    def test_decoded_as_a_file_is(self):
        for name, data, text in (
                ("utf8_kept", "caf\u00e9".encode(), "caf\u00e9"),
                ("byte_order_mark_dropped", b"\xef\xbb\xbfHi", "Hi"),
                ("utf16_with_mark", b"\xff\xfeH\x00i\x00", "Hi"),
                ("otherwise_windows_1252", b"caf\xe9 \x80", "caf\u00e9 \u20ac"),
                ("unassigned_1252_bytes", b"\x81\x8d\x8f\x90\x9d", "\x81\x8d\x8f\x90\x9d"),
                ("ends_at_nul", b"Hi\x00there", "Hi"),
                ("line_breaks_as_given", b"a\nb\rc\r\n", "a\nb\rc\r\n")):
            with self.subTest(name):
                self.assertEqual(clausemill.decode(data), text)

    def test_str_refused(self):
        with self.assertRaises(TypeError):
            clausemill.decode("text")


class Documentation(unittest.TestCase):
    def test_examples_in_the_documentation_hold(self):
        failed, attempted = doctest.testmod(clausemill, extraglobs={"clausemill": clausemill})
        self.assertGreater(attempted, 0)
        self.assertEqual(failed, 0)


if __name__ == "__main__":
    unittest.main()

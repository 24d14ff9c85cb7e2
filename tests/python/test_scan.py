"""clausemill.scan: the words of a text as records, offsets as indices of the text given."""

import pathlib
import unittest

import clausemill

CASES = pathlib.Path(__file__).parent / "cases"

# (name, text, records) with records as
# (paragraph, sentence, word, delimiters, start, end, eos, eop).
SCAN_CASES = [
    ("abbreviation_repaired", "Mr. Smith left.", [
        (1, 1, "Mr.", " ", 0, 4, False, False),
        (1, 1, "Smith", " ", 4, 10, False, False),
        (1, 1, "left", ".", 10, 15, True, False)]),
    ("e_g_rebuilt_from_e", "Use e.g. this.", [
        (1, 1, "Use", " ", 0, 4, False, False),
        (1, 1, "e.g.", " ", 4, 9, False, False),
        (1, 1, "this", ".", 9, 14, True, False)]),
    # was a fault: an entry ending on the text's last character was refused
    ("u_s_at_text_end", "I live in the U.S.", [
        (1, 1, "I", " ", 0, 2, False, False),
        (1, 1, "live", " ", 2, 7, False, False),
        (1, 1, "in", " ", 7, 10, False, False),
        (1, 1, "the", " ", 10, 14, False, False),
        (1, 1, "U.S.", "", 14, 18, False, False)]),
    # was a fault: a blank line after "the U.S." merged two paragraphs
    ("paragraph_after_abbreviation", "We saw the U.S.\r\n\r\nThen home.", [
        (1, 1, "We", " ", 0, 3, False, False),
        (1, 1, "saw", " ", 3, 7, False, False),
        (1, 1, "the", " ", 7, 11, False, False),
        (1, 1, "U.S.", "", 11, 19, True, True),
        (2, 1, "Then", " ", 19, 24, False, False),
        (2, 1, "home", ".", 24, 29, True, False)]),
    # was a fault: the built-in "Feb" lacked its period
    ("feb_with_period", "Feb. 3 came.", [
        (1, 1, "Feb.", " ", 0, 5, False, False),
        (1, 1, "3", " ", 5, 7, False, False),
        (1, 1, "came", ".", 7, 12, True, False)]),
    ("entries_match_with_case", "mr. x", [
        (1, 1, "mr", ". ", 0, 4, True, False),
        (1, 2, "x", "", 4, 5, False, False)]),
    ("unknown_abbreviation_ends_sentence", "Prof. Smith", [
        (1, 1, "Prof", ". ", 0, 6, True, False),
        (1, 2, "Smith", "", 6, 11, False, False)]),
    ("question_and_exclamation", "Why? Now! Ok.", [
        (1, 1, "Why", "? ", 0, 5, True, False),
        (1, 2, "Now", "! ", 5, 10, True, False),
        (1, 3, "Ok", ".", 10, 13, True, False)]),
    ("crlf_blank_line_ends_paragraph", "One.\r\n\r\nTwo", [
        (1, 1, "One", ".", 0, 8, True, True),
        (2, 1, "Two", "", 8, 11, False, False)]),
    ("lone_lf_is_one_index", "One.\nTwo.", [
        (1, 1, "One", ".", 0, 5, True, False),
        (1, 2, "Two", ".", 5, 9, True, False)]),
    ("lf_blank_line_ends_paragraph", "One.\n\nTwo", [
        (1, 1, "One", ".", 0, 6, True, True),
        (2, 1, "Two", "", 6, 9, False, False)]),
    ("cr_blank_line_ends_paragraph", "One.\r\rTwo", [
        (1, 1, "One", ".", 0, 6, True, True),
        (2, 1, "Two", "", 6, 9, False, False)]),
    ("lf_cr_is_two_line_breaks", "One.\n\rTwo", [
        (1, 1, "One", ".", 0, 6, True, True),
        (2, 1, "Two", "", 6, 9, False, False)]),
    ("blank_line_without_sentence_end_goes_on", "no period\n\nstill one.", [
        (1, 1, "no", " ", 0, 3, False, False),
        (1, 1, "period", "", 3, 11, False, False),
        (1, 1, "still", " ", 11, 17, False, False),
        (1, 1, "one", ".", 17, 21, True, False)]),
    ("astral_character_is_one_index", "A \U0001F600 b.", [
        (1, 1, "A", " \U0001F600 ", 0, 4, False, False),
        (1, 1, "b", ".", 4, 6, True, False)]),
    ("leading_delimiters_skipped", '  "Hi," she said.', [
        (1, 1, "Hi", ',\" ', 3, 8, False, False),
        (1, 1, "she", " ", 8, 12, False, False),
        (1, 1, "said", ".", 12, 17, True, False)]),
    ("lone_surrogate_kept", "a\ud800b.", [
        (1, 1, "a", "\ud800", 0, 2, False, False),
        (1, 1, "b", ".", 2, 4, True, False)]),
    ("nul_in_str_is_a_delimiter", "a\x00b", [
        (1, 1, "a", "\x00", 0, 2, False, False),
        (1, 1, "b", "", 2, 3, False, False)]),
    ("empty", "", []),
    ("only_delimiters", "... !\r\n", []),
]

# (name, data, records): bytes are decoded as a text file is; offsets index decode(data).
BYTES_CASES = [
    ("utf8_byte_order_mark_dropped", b"\xef\xbb\xbfHi.", [(1, 1, "Hi", ".", 0, 3, True, False)]),
    ("utf16_le", b"\xff\xfe" + "Hi \u00e9.".encode("utf-16-le"),
     [(1, 1, "Hi", " \u00e9.", 0, 5, True, False)]),
    ("utf16_be", b"\xfe\xff" + "Hi \u00e9.".encode("utf-16-be"),
     [(1, 1, "Hi", " \u00e9.", 0, 5, True, False)]),
    ("windows_1252", b"caf\xe9 \x93ok\x94.",
     [(1, 1, "caf", "\u00e9 \u201c", 0, 6, False, False),
      (1, 1, "ok", "\u201d.", 6, 10, True, False)]),
    ("text_ends_at_nul", b"Hi.\x00 more", [(1, 1, "Hi", ".", 0, 3, True, False)]),
    ("lone_lf_in_bytes", b"A.\nB", [(1, 1, "A", ".", 0, 3, True, False),
                                     (1, 2, "B", "", 3, 4, False, False)]),
]


def texts_to_hold():
    """Texts of every kind the shared cases and the sample text give, in each line-break form."""
    texts = [clausemill.SAMPLE_TEXT]
    for path in sorted(CASES.glob("*.txt")):
        texts.append(clausemill.decode(path.read_bytes()))
    forms = []
    for text in texts:
        lf = text.replace("\r\n", "\n").replace("\r", "\n")
        forms += [text, lf, lf.replace("\n", "\r"), lf.replace("\n", "\r\n"),
                  lf.replace("\n", "\n\r")]
    return forms


class ScanTable(unittest.TestCase):
    def test_cases(self):
        for name, text, expected in SCAN_CASES:
            with self.subTest(name):
                self.assertEqual([tuple(word) for word in clausemill.scan(text)], expected)

    def test_bytes_cases(self):
        for name, data, expected in BYTES_CASES:
            with self.subTest(name):
                self.assertEqual([tuple(word) for word in clausemill.scan(data)], expected)

    def test_bytes_like_objects(self):
        data = b"Mr. Smith left."
        expected = clausemill.scan(data)
        for kind in (bytearray, memoryview):
            with self.subTest(kind.__name__):
                self.assertEqual(clausemill.scan(kind(data)), expected)

    def test_other_types_refused(self):
        for value in (3, None, ["text"]):
            with self.subTest(repr(value)), self.assertRaises(TypeError):
                clausemill.scan(value)


class ScanRecords(unittest.TestCase):
    def test_fields_are_named_as_json_lines(self):
        word = clausemill.scan("Hi.")[0]
        self.assertEqual(clausemill.Word._fields, ("paragraph", "sentence", "word", "delimiters",
                                                   "start", "end", "eos", "eop"))
        self.assertEqual(word._asdict(), {"paragraph": 1, "sentence": 1, "word": "Hi",
                                          "delimiters": ".", "start": 0, "end": 3, "eos": True,
                                          "eop": False})
        self.assertEqual((word.word, word.end, word.eos), ("Hi", 3, True))
        self.assertIsInstance(word, clausemill.Word)

    def test_offsets_index_the_text_given(self):
        # Every record's word reads so in the text at start, its run runs to end (line breaks
        # left out of delimiters), and the records tile the text from the first word to its end.
        for text in texts_to_hold():
            words = clausemill.scan(text)
            with self.subTest(text=text[:40]):
                if not words:
                    continue
                for word, following in zip(words, words[1:]):
                    self.assertEqual(word.end, following.start)
                self.assertEqual(words[-1].end, len(text))
                for word in words:
                    after = word.start + len(word.word)
                    self.assertEqual(text[word.start:after], word.word)
                    run = text[after:word.end]
                    self.assertEqual(run.replace("\r", "").replace("\n", ""), word.delimiters)

    def test_line_break_forms_parse_alike(self):
        # A lone LF or CR is the CR LF the parse needs: the same words, sentences and paragraphs.
        def parse(text):
            return [(w.paragraph, w.sentence, w.word, w.delimiters, w.eos, w.eop)
                    for w in clausemill.scan(text)]
        lf = clausemill.SAMPLE_TEXT.replace("\r\n", "\n")
        self.assertIn("\n\n", lf)
        expected = parse(clausemill.SAMPLE_TEXT)
        for name, text in (("lf", lf), ("cr", lf.replace("\n", "\r"))):
            with self.subTest(name):
                self.assertEqual(parse(text), expected)

    def test_sample_text_has_every_part(self):
        words = clausemill.scan(clausemill.SAMPLE_TEXT)
        self.assertEqual(words[-1].paragraph, 8)
        self.assertIn("e.g.", [w.word for w in words])


if __name__ == "__main__":
    unittest.main()

"""clausemill.AbbreviationList and DEFAULT_ABBREVIATIONS: the list the abbreviation step reads."""

import os
import pathlib
import pickle
import tempfile
import unittest

import clausemill

# (name, entries as given, entries as sorted)
SORT_CASES = [
    ("letters_without_case", ["b.", "A.", "c."], ["A.", "b.", "c."]),
    ("punctuation_digits_letters_then_others", ["z", "1", ".", "\u00e9"],
     [".", "1", "z", "\u00e9"]),
    ("text_before_longer_texts_it_begins", ["Mrs.", "Mr.", "Mr"], ["Mr", "Mr.", "Mrs."]),
    ("equal_entries_end_in_the_window_order", ["Etc.", "etc."], ["etc.", "Etc."]),
    ("duplicates_kept", ["U.S.", "U.S."], ["U.S.", "U.S."]),
    ("empty_list", [], []),
]

# (name, file bytes, entries in the file's order)
FILE_CASES = [
    ("every_line_end", b"Prof.\r\na.m.\rA.D.\nDr.", ["Prof.", "a.m.", "A.D.", "Dr."]),
    ("last_line_end_adds_no_entry", b"Prof.\n", ["Prof."]),
    ("lf_cr_is_two_line_ends", b"Prof.\n\rDr.", ["Prof.", "", "Dr."]),
    ("nul_ends_the_text", b"Prof.\nDr.\x00Jr.\n", ["Prof.", "Dr."]),
    ("byte_order_mark_dropped", b"\xef\xbb\xbfProf.\n", ["Prof."]),
    ("windows_1252_decoded", b"caf\xe9.\n", ["caf\u00e9."]),
]


def sorted_entries(entries):
    return list(clausemill.AbbreviationList(entries))


class Defaults(unittest.TestCase):
    def test_built_in_entries(self):
        defaults = clausemill.DEFAULT_ABBREVIATIONS
        self.assertEqual(len(defaults), 27)
        self.assertEqual(defaults[:4], ("Mr.", "Mrs.", "vs.", "e.g."))
        self.assertTrue(all(entry.endswith(".") for entry in defaults))
        self.assertIn("Feb.", defaults)  # was a fault: "Feb" without its period

    def test_none_means_the_built_in_entries(self):
        text = "Mr. Smith met Dr. Brown in the U.S. on Feb. 3 etc. and left."
        built_in = clausemill.AbbreviationList(clausemill.DEFAULT_ABBREVIATIONS)
        self.assertEqual(clausemill.scan(text), clausemill.scan(text, built_in))


class Sorting(unittest.TestCase):
    def test_cases(self):
        for name, given, expected in SORT_CASES:
            with self.subTest(name):
                self.assertEqual(sorted_entries(given), expected)

    def test_any_iterable(self):
        self.assertEqual(sorted_entries(entry for entry in ("b.", "a.")), ["a.", "b."])

    def test_one_text_is_no_list(self):
        for value in ("Mr.", b"Mr.", pathlib.Path("Abbrev1.txt")):
            with self.subTest(repr(value)), self.assertRaises(TypeError):
                clausemill.AbbreviationList(value)

    def test_entries_must_be_str(self):
        with self.assertRaises(TypeError):
            clausemill.AbbreviationList(["Mr.", 3])


class FromFile(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def write(self, data):
        path = pathlib.Path(self.folder.name) / "list.txt"
        path.write_bytes(data)
        return path

    def test_cases(self):
        for name, data, given in FILE_CASES:
            with self.subTest(name):
                path = self.write(data)
                loaded = clausemill.AbbreviationList.from_file(path)
                self.assertEqual(loaded, clausemill.AbbreviationList(given))
                self.assertEqual(loaded.source, str(path))

    def test_path_as_str(self):
        path = self.write(b"Prof.\n")
        self.assertEqual(list(clausemill.AbbreviationList.from_file(str(path))), ["Prof."])

    def test_any_name_the_file_system_has(self):
        # A name that is not UTF-8: Python gives it as bytes or as str with surrogates.
        folder = os.fsencode(self.folder.name)
        path = folder + b"/list\xff.txt"
        with open(path, "wb") as file:
            file.write(b"Prof.\n")
        for given in (path, os.fsdecode(path)):
            with self.subTest(repr(given)):
                loaded = clausemill.AbbreviationList.from_file(given)
                self.assertEqual((list(loaded), loaded.source), (["Prof."], os.fsdecode(path)))
                self.assertEqual(pickle.loads(pickle.dumps(loaded)).source, os.fsdecode(path))

    def test_reason_told_where_known(self):
        path = self.write(b"a" * (17 << 20))
        with self.assertRaises(clausemill.FileOpenError) as raised:
            clausemill.AbbreviationList.from_file(path)
        self.assertEqual(str(raised.exception),
                         f"Cannot open file {path}: larger than the 16 MiB an abbreviation file "
                         "may hold")

    def test_unreadable_files_raise_oserror(self):
        for name, path in (("missing", pathlib.Path(self.folder.name) / "missing.txt"),
                           ("folder", pathlib.Path(self.folder.name))):
            with self.subTest(name):
                with self.assertRaises(clausemill.FileOpenError) as raised:
                    clausemill.AbbreviationList.from_file(path)
                self.assertIsInstance(raised.exception, OSError)
                self.assertIn(str(path), str(raised.exception))


class Container(unittest.TestCase):
    def setUp(self):
        self.list = clausemill.AbbreviationList(["Prof.", "a.m.", "A.D."])

    def test_sequence(self):
        self.assertEqual(len(self.list), 3)
        self.assertEqual((self.list[0], self.list[-1]), ("A.D.", "Prof."))
        with self.assertRaises(IndexError):
            self.list[3]

    def test_membership_has_case(self):
        self.assertIn("a.m.", self.list)
        self.assertNotIn("A.M.", self.list)
        self.assertNotIn(3, self.list)

    def test_equality_and_repr(self):
        self.assertEqual(self.list, clausemill.AbbreviationList(["A.D.", "Prof.", "a.m."]))
        self.assertNotEqual(self.list, clausemill.AbbreviationList(["A.D."]))
        self.assertEqual(repr(self.list), "AbbreviationList(['A.D.', 'a.m.', 'Prof.'])")
        self.assertIsNone(self.list.source)

    def test_pickle_keeps_order_and_source(self):
        for entries in (["Etc.", "etc.", "b."], ["etc.", "Etc."]):
            with self.subTest(entries):
                original = clausemill.AbbreviationList(entries)
                copy = pickle.loads(pickle.dumps(original))
                self.assertEqual(list(copy), list(original))
                self.assertEqual(copy.source, original.source)


class InTheParse(unittest.TestCase):
    def test_list_or_iterable(self):
        text = "Prof. Smith met Dr. Brown."
        for name, abbreviations in (("list", clausemill.AbbreviationList(["Prof."])),
                                    ("iterable", ["Prof."])):
            with self.subTest(name):
                words = [w.word for w in clausemill.scan(text, abbreviations)]
                # "Dr." is no entry here, so "Dr" ends a sentence.
                self.assertEqual(words, ["Prof.", "Smith", "met", "Dr", "Brown"])

    def test_empty_list_repairs_nothing(self):
        words = clausemill.scan("Mr. Smith.", [])
        self.assertEqual([(w.word, w.sentence) for w in words], [("Mr", 1), ("Smith", 2)])


if __name__ == "__main__":
    unittest.main()

"""The calls for much text agree with scan and sentences on the shared cases: iter_scan gives
scan's records, scan_columns their fields, sentence_spans the bounds of the sentences, pipe what
a loop gives; a path gives what its file's bytes give; a walk in small pieces and windows gives
what one piece gives; and a book parsed in pieces gives what the command line gives."""

import itertools
import os
import pathlib
import subprocess
import tempfile
import unittest

import clausemill
from test_scan import CASES, texts_to_hold

CALLS = ("scan", "scan_columns", "sentences", "sentence_spans", "report", "stats")

# (name, abbreviations): the built-in entries, a file's, and entries with non-ASCII characters,
# spaces and a line break in them, which leave a text fewer places to be cut.
LISTS = [
    ("built_in", None),
    ("custom_file", clausemill.AbbreviationList.from_file(CASES / "abbreviations_custom.txt")),
    ("odd_entries", clausemill.AbbreviationList(["caf\u00e9.", "e. g.", "One.\r\nTwo.", "Mr."])),
]


def case_texts():
    """The shared texts in every line-break form, and the case files' own bytes."""
    return texts_to_hold() + [path.read_bytes() for path in sorted(CASES.glob("*.txt"))]


def plain(result):
    """A call's result in a form == compares: Columns as a dict of lists."""
    if isinstance(result, clausemill.Columns):
        return {name: list(column) for name, column in result.items()}
    return result


def call(name, text, abbreviations=None):
    return plain(getattr(clausemill, name)(text, abbreviations))


class WalkSizes:
    """Small windows and pieces for the time of a with block, and threads for every text."""

    def __init__(self, window_units, piece_bytes, threads_from=0):
        self.sizes = (window_units, piece_bytes, threads_from)

    def __enter__(self):
        clausemill._clausemill._set_walk_sizes(*self.sizes)

    def __exit__(self, *exception):
        clausemill._clausemill._set_walk_sizes(1 << 20, 1 << 20, 4 << 20)


class Agreement(unittest.TestCase):
    def test_iter_scan_gives_the_records_of_scan(self):
        for text in case_texts():
            for name, abbreviations in LISTS:
                expected = clausemill.scan(text, abbreviations)
                for batch in (1, 3, 4096):
                    with self.subTest(text=text[:30], abbreviations=name, batch=batch):
                        self.assertEqual(list(clausemill.iter_scan(text, abbreviations, batch)),
                                         expected)

    def test_columns_hold_the_fields_of_the_records(self):
        for text in case_texts():
            for name, abbreviations in LISTS:
                with self.subTest(text=text[:30], abbreviations=name):
                    columns = clausemill.scan_columns(text, abbreviations)
                    words = clausemill.scan(text, abbreviations)
                    source = text if isinstance(text, str) else clausemill.decode(text)
                    self.assertEqual(columns.text, source)
                    self.assertEqual(list(columns), list(clausemill.Word._fields) + ["word_end"])
                    for field in clausemill.Word._fields:
                        if field != "word":
                            self.assertEqual(list(columns[field]),
                                             [getattr(word, field) for word in words], field)
                    # A word reads so in the text, but for a line break inside an entry, which
                    # the record holds as CR LF and the slice as the text has it.
                    self.assertEqual(columns["word"], [source[w.start:end] for w, end in
                                                       zip(words, columns["word_end"])])
                    for word, sliced in zip(words, columns["word"]):
                        if not {"\r", "\n"} & set(word.word):
                            self.assertEqual(sliced, word.word)

    def test_entry_across_a_lone_line_break(self):
        # The parse reads the LF as CR LF, which the entry holds; the column slices the text.
        columns = clausemill.scan_columns("x One.\nTwo. y", ["One.\r\nTwo."])
        self.assertEqual(columns["word"], ["x", "One.\nTwo.", "y"])
        self.assertEqual((list(columns["word_end"]), list(columns["end"])), ([1, 11, 13], [2, 12, 13]))

    def test_spans_slice_to_the_sentences(self):
        for text in case_texts():
            for name, abbreviations in LISTS:
                with self.subTest(text=text[:30], abbreviations=name):
                    source = text if isinstance(text, str) else clausemill.decode(text)
                    spans = clausemill.sentence_spans(text, abbreviations)
                    self.assertEqual([source[start:end] for start, end in spans],
                                     clausemill.sentences(text, abbreviations))

    def test_pipe_gives_what_a_loop_gives(self):
        texts = case_texts()
        for name in CALLS:
            expected = [call(name, text) for text in texts]
            for threads in (1, 4):
                with self.subTest(what=name, threads=threads):
                    got = clausemill.pipe(iter(texts), what=name, threads=threads)
                    self.assertEqual([plain(result) for result in got], expected)
        custom = LISTS[1][1]
        self.assertEqual(list(clausemill.pipe(texts, custom, threads=3)),
                         [clausemill.sentences(text, custom) for text in texts])

    def test_pipe_keeps_the_order_of_many_texts_of_mixed_lengths(self):
        # Long texts among short ones finish after texts that came later, and there are more
        # texts than the pipe holds in flight, so its room is used again and again.
        texts = [f"Text {k} of {'many ' * (k * 7919 % 2000)}words. Mr. X ends {k}." +
                 ("\r\n\r\nA paragraph more." if k % 3 == 0 else "") for k in range(700)]
        expected = [clausemill.sentences(text) for text in texts]
        for threads in (2, 4, 7):
            with self.subTest(threads=threads):
                self.assertEqual(list(clausemill.pipe(iter(texts), threads=threads)), expected)

    def test_pipe_takes_texts_as_room_frees_up(self):
        taken = []

        def endless():
            while True:
                taken.append(len(taken))
                yield f"Text number {len(taken)}. It ends." + " More." * (len(taken) % 50)

        for threads in (1, 2):
            with self.subTest(threads=threads):
                taken.clear()
                results = clausemill.pipe(endless(), what="stats", threads=threads)
                self.assertEqual([stats["sentences"] for stats in itertools.islice(results, 200)],
                                 [2 + k % 50 for k in range(1, 201)])
                # A few dozen ahead at most: an endless iterable is never drained.
                self.assertLess(len(taken), 200 + 100)


class Paths(unittest.TestCase):
    class NamedPath:
        """An os.PathLike that is no pathlib.Path."""

        def __init__(self, path):
            self.path = path

        def __fspath__(self):
            return os.fsencode(self.path)

    def test_a_path_gives_what_the_files_bytes_give(self):
        for path in sorted(CASES.glob("*.txt")):
            data = path.read_bytes()
            for name in CALLS:
                with self.subTest(case=path.name, call=name):
                    expected = call(name, data)
                    self.assertEqual(call(name, path), expected)
                    self.assertEqual(call(name, self.NamedPath(path)), expected)
            with self.subTest(case=path.name, call="iter_scan"):
                self.assertEqual(list(clausemill.iter_scan(path)), clausemill.scan(data))
            with self.subTest(case=path.name, call="suggest_abbreviations"):
                self.assertEqual(clausemill.suggest_abbreviations(path, min_count=1),
                                 clausemill.suggest_abbreviations(data, min_count=1))
        self.assertEqual(list(clausemill.pipe(sorted(CASES.glob("*.txt")), threads=2)),
                         [clausemill.sentences(p.read_bytes()) for p in sorted(CASES.glob("*.txt"))])

    def test_files_that_cannot_be_read(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, path in (("missing", pathlib.Path(folder) / "none.txt"),
                               ("folder", pathlib.Path(folder))):
                for call_name in CALLS + ("iter_scan",):
                    with self.subTest(name, call=call_name):
                        with self.assertRaises(clausemill.FileOpenError) as raised:
                            getattr(clausemill, call_name)(path)
                        self.assertIn(f"Cannot open file {path}", str(raised.exception))


class Pieces(unittest.TestCase):
    def test_small_windows_and_pieces_give_what_one_piece_gives(self):
        texts = case_texts()
        for name, abbreviations in LISTS:
            expected = {text_index: [call(c, text, abbreviations) for c in CALLS]
                        for text_index, text in enumerate(texts)}
            for sizes in ((1, 1), (2, 5), (7, 64), (7, 64, 1 << 30)):
                with WalkSizes(*sizes):
                    for text_index, text in enumerate(texts):
                        with self.subTest(text=text[:30], abbreviations=name, sizes=sizes):
                            self.assertEqual([call(c, text, abbreviations) for c in CALLS],
                                             expected[text_index])

    def test_a_book_in_pieces_gives_what_the_command_line_gives(self):
        # Some MiB of every kind of line break and of characters of every width, so windows and
        # pieces of the default sizes end everywhere.
        parts = [clausemill.SAMPLE_TEXT, clausemill.SAMPLE_TEXT.replace("\r\n", "\n"),
                 "Caf\u00e9 \u20ac 3.\rDone \U0001F600!\n\n" * 40]
        book = "".join(parts) * 500
        self.assertGreater(len(book.encode()), 3 << 20)
        program = os.environ["CLAUSEMILL_REPORT"]
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "book.txt"
            path.write_bytes(book.encode())
            for name, options in (("report", ["--color=never"]), ("stats", ["--format=stats"])):
                with self.subTest(name):
                    told = subprocess.run([program, *options, str(path)], cwd=folder,
                                          capture_output=True, check=True).stdout.decode()
                    if name == "report":
                        self.assertEqual(clausemill.report(book), told)
                        self.assertEqual(clausemill.report(path), told)
                    else:
                        self.assertEqual(told.splitlines()[2],
                                         f"words: {clausemill.stats(book)['words']}")


class DataFrames(unittest.TestCase):
    def test_columns_lend_their_memory_to_numpy(self):
        import numpy
        columns = clausemill.scan_columns(clausemill.SAMPLE_TEXT)
        for name, dtype in (("start", numpy.int64), ("eos", numpy.bool_)):
            with self.subTest(name):
                first = numpy.asarray(columns[name])
                again = numpy.asarray(columns[name])
                self.assertEqual(first.dtype, dtype)
                self.assertFalse(first.flags.owndata)
                self.assertFalse(first.flags.writeable)
                self.assertEqual(first.ctypes.data, again.ctypes.data)  # the same memory
                self.assertEqual(first.tolist(), list(columns[name]))

    def test_a_data_frame_of_the_columns(self):
        import pandas
        text = clausemill.SAMPLE_TEXT
        frame = pandas.DataFrame(dict(clausemill.scan_columns(text)))
        words = clausemill.scan(text)
        self.assertEqual(len(frame), len(words))
        self.assertEqual(frame[list(clausemill.Word._fields)].to_records(index=False).tolist(),
                         [tuple(word) for word in words])
        per_paragraph = frame.groupby("paragraph")["eos"].sum()
        self.assertEqual(per_paragraph.sum(), sum(word.eos for word in words))


if __name__ == "__main__":
    unittest.main()

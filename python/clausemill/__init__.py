"""Splits English text into paragraphs, sentences, words and the delimiters after each word, as
the Clausemill window and clausemill-report do. Known abbreviations ("Mr.", "e.g.", "U.S.") do
not end a sentence.

A text is a str; bytes, decoded as a text file is (UTF-8 with or without a byte-order mark,
UTF-16 with one, otherwise Windows-1252; the text ends at a NUL byte); or an os.PathLike such
as a pathlib.Path, the file read and decoded so (FileOpenError, an OSError, when it cannot be
read). A str is parsed whole, every character kept. Line breaks may be CR LF, LF or CR: the
parse reads each as CR LF, and a blank line after a sentence's end ends the paragraph. Offsets
are indices of the str given (for bytes and files, of the str they decode to: decode(data)),
a line break counting as the characters it is there.

abbreviations is None for the built-in entries (DEFAULT_ABBREVIATIONS), an AbbreviationList, or
an iterable of str entries. The module never reads Abbrev1.txt by itself, as the programs do at
start-up; AbbreviationList.from_file("Abbrev1.txt") does.

    >>> import clausemill
    >>> clausemill.sentences("Mr. Smith went to the U.S. last week. He liked it!")
    ['Mr. Smith went to the U.S. last week.', 'He liked it!']
    >>> clausemill.scan("Hi, Dr. Who.")[1]
    clausemill.Word(paragraph=1, sentence=1, word='Dr.', delimiters=' ', start=4, end=8, eos=False, eop=False)

For much text: iter_scan gives the records lazily, scan_columns as typed arrays for NumPy and
pandas, sentence_spans the sentences' bounds, and pipe one call on many texts on threads.

The calls parse without holding the GIL, so threads parse texts side by side, and Ctrl-C stops
a long call within some tens of milliseconds. A text is read a piece at a time, so the parse
holds a piece of it, never a copy of the whole str.
"""

import collections.abc
import itertools
import os
from collections import namedtuple

from clausemill import _clausemill
from clausemill._clausemill import (DEFAULT_ABBREVIATIONS, SAMPLE_TEXT, AbbreviationList, Column,
                                    FileOpenError, Word, __version__)

__all__ = ["scan", "iter_scan", "scan_columns", "sentences", "sentence_spans", "pipe", "report",
           "stats", "decode", "suggest_abbreviations", "compare", "Word", "Columns", "Column",
           "Suggestion", "Comparison", "EndScore", "Disagreement", "AbbreviationList",
           "DEFAULT_ABBREVIATIONS", "SAMPLE_TEXT", "FileOpenError", "__version__"]


Suggestion = namedtuple("Suggestion", "entry score count next_lower_or_digit without_period "
                                      "ends_removed example")
Suggestion.__doc__ = """An entry the abbreviation list lacks for a text, with its evidence: the
columns of clausemill-report --suggest-abbreviations."""

EndScore = namedtuple("EndScore", "gold found agreed precision recall f1")
EndScore.__doc__ = """Ends in the gold, found by the parse, agreed; and the three ratios."""

Disagreement = namedtuple("Disagreement", "kind offset context")
Disagreement.__doc__ = """A sentence end only one side has: kind "missed" (the gold has it) or
"extra"; offset, the index in the text just after the end's last character; context, about 30
characters each side with "\u2038" at the place."""

Comparison = namedtuple("Comparison", "sentences paragraphs disagreements")
Comparison.__doc__ = """A parse scored against a gold segmentation: sentences an EndScore,
paragraphs an EndScore when the gold has blank lines between paragraphs (else None), and the
disagreements about sentence ends in the text's order."""


def scan(text, abbreviations=None):
    """The words of text as a list of Word records, in order.

    A Word holds the fields of clausemill-report --format=jsonl: paragraph and sentence (the
    numbers from 1, the sentence's within its paragraph), word (as the abbreviation step leaves
    it: "Mr.", "e.g."), delimiters (what follows the word up to the next one, line breaks left
    out), start and end (the word's first index and the index just past its delimiters, line
    breaks included), eos and eop (whether the word ends its sentence, its paragraph).
    Delimiters before the first word belong to no word. Word._asdict() gives a dict.

        >>> [(w.word, w.delimiters, w.eos) for w in clausemill.scan("Hi.\\nIt is e.g. me")]
        [('Hi', '.', True), ('It', ' ', False), ('is', ' ', False), ('e.g.', ' ', False), ('me', '', False)]
    """
    return _clausemill.scan(text, abbreviations)


def iter_scan(text, abbreviations=None, batch=4096):
    """The Word records scan gives, one at a time as they are asked for.

    The records are made batch at a time, so memory holds a batch and the piece of the text it
    lies in, whatever the text's length (bytes and files are decoded whole first: how they
    decode depends on all of their bytes).

        >>> words = clausemill.iter_scan("Hi, Dr. Who. Bye.")
        >>> next(words)
        clausemill.Word(paragraph=1, sentence=1, word='Hi', delimiters=', ', start=0, end=4, eos=False, eop=False)
        >>> [word.word for word in words]
        ['Dr.', 'Who', 'Bye']
    """
    return itertools.chain.from_iterable(_clausemill._WordBatches(text, abbreviations, batch))


class Columns(collections.abc.Mapping):
    """The records of a parse as columns: a read-only mapping of a Word field's name to its
    column, and "word_end".

    "paragraph", "sentence", "start", "end" and "word_end" are Columns of int64, "eos" and "eop"
    Columns of bool: typed arrays that lend their memory to numpy.asarray and memoryview without
    a copy. "word" and "delimiters" are lists of str, sliced from text each time they are asked
    for: a word is text[start:word_end], its delimiters text[word_end:end] without CR and LF.
    text is the str the offsets index. pandas.DataFrame(dict(columns)) makes a table of them.

        >>> columns = clausemill.scan_columns("Mr. Smith left. He came back.")
        >>> list(columns["start"]), list(columns["eos"])
        ([0, 4, 10, 16, 19, 24], [False, False, True, False, False, True])
        >>> columns["word"]
        ['Mr.', 'Smith', 'left', 'He', 'came', 'back']
        >>> memoryview(columns["end"]).format, len(columns["end"])
        ('q', 6)
        >>> import numpy  # doctest: +SKIP
        >>> numpy.asarray(columns["sentence"])  # doctest: +SKIP
        array([1, 1, 1, 2, 2, 2])
    """

    __slots__ = ("text", "_columns")
    _NAMES = ("paragraph", "sentence", "word", "delimiters", "start", "end", "eos", "eop",
              "word_end")

    def __init__(self, text, columns):
        self.text = text
        self._columns = columns

    def __getitem__(self, name):
        if name == "word":
            return _clausemill._slices(self.text, self._columns["start"],
                                       self._columns["word_end"], False)
        if name == "delimiters":
            return _clausemill._slices(self.text, self._columns["word_end"],
                                       self._columns["end"], True)
        return self._columns[name]

    def __iter__(self):
        return iter(self._NAMES)

    def __len__(self):
        return len(self._NAMES)

    def __repr__(self):
        return f"<clausemill.Columns of {len(self._columns['start'])} records>"


def scan_columns(text, abbreviations=None):
    """The records scan gives, as Columns: one typed array a field, made without a Python
    object per word."""
    return Columns(*_clausemill._scan_columns(text, abbreviations))


def sentences(text, abbreviations=None):
    """The sentences of text as a list of str.

    Each runs from its first word to the end of the delimiters after its last word, without the
    whitespace at its end; otherwise it is the text's own slice, line breaks included. Words at
    the end of the text without a sentence ender after them make a sentence too.
    """
    return _clausemill.sentences(text, abbreviations)


def sentence_spans(text, abbreviations=None):
    """The sentences' bounds as a list of (start, end), indices of text such that
    text[start:end] are the very strings sentences(text) gives.

        >>> text = "Mr. Smith left.  He came back!\\n"
        >>> clausemill.sentence_spans(text)
        [(0, 15), (17, 30)]
        >>> [text[start:end] for start, end in clausemill.sentence_spans(text)]
        ['Mr. Smith left.', 'He came back!']
    """
    return _clausemill.sentence_spans(text, abbreviations)


def pipe(texts, abbreviations=None, what="sentences", threads=None):
    """The result of one call on each of many texts, in the order the texts come, as an
    iterator; the texts are parsed on threads of their own.

    texts is any iterable of texts (str, bytes, os.PathLike), taken as room frees up, a few a
    thread ahead of the result handed out: a generator over a folder of any size works. what
    names the call: "sentences", "sentence_spans", "scan", "scan_columns", "report" or "stats".
    threads is how many threads parse (None: the cores this process may use; 1: the calling
    thread itself). A text that cannot be parsed (of another type, a file that cannot be read)
    raises when its turn comes, after the results before it, and ends the iterator.

        >>> list(clausemill.pipe(["One. Two.", "Three!"]))
        [['One.', 'Two.'], ['Three!']]
        >>> [stats["words"] for stats in clausemill.pipe(["a b c.", "d"], what="stats")]
        [3, 1]
    """
    results = itertools.chain.from_iterable(_clausemill._Pipe(texts, abbreviations, what, threads))
    if what == "scan_columns":
        return itertools.starmap(Columns, results)
    return results


def report(text, abbreviations=None):
    """The numbered report as clausemill-report --color=never writes it, lines ended by "\\n".

    Control and other invisible characters of the text are shown as visible symbols in it.
    """
    return _clausemill.report(text, abbreviations)


def stats(text, abbreviations=None):
    """What the parse comes to, as a dict with the keys of clausemill-report --format=stats.

    paragraphs, sentences, words, characters (of the text given), words_per_sentence_mean,
    words_per_sentence_median, words_per_sentence_longest, abbreviation_source ("built-in",
    the file an AbbreviationList was read from, or None for entries given),
    abbreviation_entries; and sentence_lengths: {length in words: how many sentences}.
    """
    return _clausemill.stats(text, abbreviations)


def _utf8(text):
    """UTF-8 of a text given as str, bytes decoded as a text file is, or a path read so."""
    return _clausemill._text(text).encode("utf-8", "surrogatepass")


def suggest_abbreviations(text, abbreviations=None, min_count=2):
    """The entries the abbreviation list lacks for text, best first, as Suggestion tuples.

    A candidate is a word followed by a period, or a word with inner periods ("e.g"), whose
    period the list takes as a sentence end, written as a list file holds it ("approx.",
    "Fig."), and proposed when it occurs at least min_count times and adding it removes a
    sentence end. The fields are the columns of clausemill-report --suggest-abbreviations:
    score (higher: more likely an abbreviation), count, next_lower_or_digit (how often the next
    word begins in lower case or with a digit), without_period (its letters as a word of their
    own), ends_removed (the sentence ends of this text adding it removes) and example.
    """
    return [Suggestion(*row)
            for row in _clausemill._suggest_abbreviations(_utf8(text), abbreviations, min_count)]


def compare(text, gold_sentences, abbreviations=None):
    """The parse of text scored against a gold segmentation, as a Comparison.

    gold_sentences is the same text with one sentence a line (a blank line between paragraphs,
    optional), as a str, bytes or a path, or an iterable of the sentences as str. Both must be the same
    text once white space is left out, else ValueError names the first place they differ. A
    gold end agrees with a parse end that lies after the same character, or inside the
    delimiters after the parse's word; the end of the text ends the last sentence on both
    sides. The figures are those of clausemill-report --compare.
    """
    if isinstance(gold_sentences, (str, bytes, bytearray, memoryview, os.PathLike)):
        gold = _utf8(gold_sentences)
    else:
        gold = "\n".join(gold_sentences).encode("utf-8", "surrogatepass")
    sentences, paragraphs, disagreements = _clausemill._compare(_utf8(text), gold, abbreviations)
    return Comparison(EndScore(*sentences), EndScore(*paragraphs) if paragraphs else None,
                      [Disagreement(*row) for row in disagreements])


def decode(data):
    """The str that bytes stand for, decoded as a text file is; offsets of a parse of bytes
    index it. Line breaks stay as they are.

        >>> clausemill.decode(b"caf\\xe9")
        'café'
    """
    return _clausemill.decode(data)

"""Splits English text into paragraphs, sentences, words and the delimiters after each word, as
the Clausemill window and clausemill-report do. Known abbreviations ("Mr.", "e.g.", "U.S.") do
not end a sentence.

A text is a str, or bytes decoded as a text file is (UTF-8 with or without a byte-order mark,
UTF-16 with one, otherwise Windows-1252; the text ends at a NUL byte). A str is parsed whole,
every character kept. Line breaks may be CR LF, LF or CR: the parse reads each as CR LF, and a
blank line after a sentence's end ends the paragraph. Offsets are indices of the str given (for
bytes, of decode(data)), a line break counting as the characters it is there.

abbreviations is None for the built-in entries (DEFAULT_ABBREVIATIONS), an AbbreviationList, or
an iterable of str entries. The module never reads Abbrev1.txt by itself, as the programs do at
start-up; AbbreviationList.from_file("Abbrev1.txt") does.

    >>> import clausemill
    >>> clausemill.sentences("Mr. Smith went to the U.S. last week. He liked it!")
    ['Mr. Smith went to the U.S. last week.', 'He liked it!']
    >>> clausemill.scan("Hi, Dr. Who.")[1]
    clausemill.Word(paragraph=1, sentence=1, word='Dr.', delimiters=' ', start=4, end=8, eos=False, eop=False)

The calls parse without holding the GIL, so threads parse texts side by side.
"""

from clausemill import _clausemill
from clausemill._clausemill import (DEFAULT_ABBREVIATIONS, SAMPLE_TEXT, AbbreviationList,
                                    FileOpenError, Word, __version__)

__all__ = ["scan", "sentences", "report", "stats", "decode", "Word", "AbbreviationList",
           "DEFAULT_ABBREVIATIONS", "SAMPLE_TEXT", "FileOpenError", "__version__"]


def scan(text, abbreviations=None):
    """The words of text as a list of Word records, in order.

    A Word holds the fields of clausemill-report --format=jsonl: paragraph and sentence (the
    numbers from 1, the sentence's within its paragraph), word (as the abbreviation step leaves
    it: "Mr.", "e.g."), delimiters (what follows the word up to the next one, line breaks left
    out), start and end (the word's first index and the index just past its delimiters, line
    breaks included), eos and eop (whether the word ends its sentence, its paragraph).
    Delimiters before the first word belong to no word. Word._asdict() gives a dict.
    """
    return _clausemill.scan(text, abbreviations)


def sentences(text, abbreviations=None):
    """The sentences of text as a list of str.

    Each runs from its first word to the end of the delimiters after its last word, without the
    whitespace at its end; otherwise it is the text's own slice, line breaks included. Words at
    the end of the text without a sentence ender after them make a sentence too.
    """
    return _clausemill.sentences(text, abbreviations)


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


def decode(data):
    """The str that bytes stand for, decoded as a text file is; offsets of a parse of bytes
    index it. Line breaks stay as they are."""
    return _clausemill.decode(data)

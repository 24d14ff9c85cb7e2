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

from collections import namedtuple

from clausemill import _clausemill
from clausemill._clausemill import (DEFAULT_ABBREVIATIONS, SAMPLE_TEXT, AbbreviationList,
                                    FileOpenError, Word, __version__)

__all__ = ["scan", "sentences", "report", "stats", "decode", "suggest_abbreviations", "compare",
           "Word", "Suggestion", "Comparison", "EndScore", "Disagreement", "AbbreviationList",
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


def _utf8(text):
    """UTF-8 of a text given as str, or bytes decoded as a text file is."""
    if not isinstance(text, str):
        if not isinstance(text, (bytes, bytearray, memoryview)):
            raise TypeError("text must be str or bytes, not " + type(text).__name__)
        text = _clausemill.decode(text)
    return text.encode("utf-8", "surrogatepass")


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
    optional), as a str or bytes, or an iterable of the sentences as str. Both must be the same
    text once white space is left out, else ValueError names the first place they differ. A
    gold end agrees with a parse end that lies after the same character, or inside the
    delimiters after the parse's word; the end of the text ends the last sentence on both
    sides. The figures are those of clausemill-report --compare.
    """
    if isinstance(gold_sentences, (str, bytes, bytearray, memoryview)):
        gold = _utf8(gold_sentences)
    else:
        gold = "\n".join(gold_sentences).encode("utf-8", "surrogatepass")
    sentences, paragraphs, disagreements = _clausemill._compare(_utf8(text), gold, abbreviations)
    return Comparison(EndScore(*sentences), EndScore(*paragraphs) if paragraphs else None,
                      [Disagreement(*row) for row in disagreements])


def decode(data):
    """The str that bytes stand for, decoded as a text file is; offsets of a parse of bytes
    index it. Line breaks stay as they are."""
    return _clausemill.decode(data)

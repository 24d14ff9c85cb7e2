"""A program that uses the module as its documentation shows: mypy --strict finds nothing."""

import pathlib
from collections.abc import Iterator

import clausemill


def words_per_sentence(paths: list[pathlib.Path]) -> Iterator[float]:
    for stats in clausemill.pipe(paths, what="stats", threads=2):
        mean = stats["words_per_sentence_mean"]
        assert isinstance(mean, float)
        yield mean


def main() -> None:
    text = "Mr. Smith left. He came back!"
    words: list[clausemill.Word] = clausemill.scan(text, ["Mr."])
    first: str = words[0].word
    ends: list[int] = [word.end for word in clausemill.iter_scan(text, batch=2)]
    columns = clausemill.scan_columns(pathlib.Path("note.txt"))
    starts: clausemill.Column = columns["start"]
    sliced: list[str] = columns["word"]
    spans: list[tuple[int, int]] = clausemill.sentence_spans(b"One. Two.")
    sentences: list[list[str]] = list(clausemill.pipe(["One.", b"Two."]))
    tables = [len(c["eos"]) for c in clausemill.pipe([text], what="scan_columns")]
    entries = clausemill.AbbreviationList.from_file("Abbrev1.txt")
    known: bool = "Mr." in entries and len(entries) > 0
    report: str = clausemill.report(text, entries)
    try:
        clausemill.sentences(pathlib.Path("missing.txt"))
    except clausemill.FileOpenError as error:
        print(error.filename, first, ends, starts.tolist(), sliced, spans, sentences, tables,
              known, report, list(words_per_sentence([])))


if __name__ == "__main__":
    main()

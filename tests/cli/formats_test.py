#!/usr/bin/python3
"""clausemill-report's formats on the same small files, read back by real parsers.

Each file is written in its encoding and run through every format. JSON Lines is parsed with
Python's json and its offsets are checked by slicing the file as Python decodes it
(open(path, encoding=..., newline="").read()[start:end]); TSV must carry the same values;
the HTML page is parsed by html5lib in strict mode and its lines and colours must be the
terminal report's; the RTF is read back by a small reader of the subset it uses, with the
same check; sentences and statistics are recomputed here from the JSON records.

Usage: formats_test.py PATH_TO_CLAUSEMILL_REPORT
"""

import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import unittest

import html5lib

PROGRAM = None

# The display rule (report/display_rule.h), written out again here from its table.
def shown(c, tab_kept):
    o = ord(c)
    if o < 0x20:
        return c if (c == "\t" and tab_kept) else chr(0x2400 + o)
    if o < 0x7F:
        return c
    if o == 0x7F:
        return "\u2421"
    if o in (0x2028, 0x2029):
        return "\u2424"
    if (0x80 <= o <= 0x9F or o in (0x034F, 0x061C) or 0x200B <= o <= 0x200F
            or 0x202A <= o <= 0x202E or 0x2066 <= o <= 0x206F or o == 0xFEFF
            or 0xFFF9 <= o <= 0xFFFC or 0xFDD0 <= o <= 0xFDEF or (o & 0xFFFE) == 0xFFFE):
        return "\ufffd"
    return c


def shown_text(text, tab_kept):
    return "".join(shown(c, tab_kept) for c in text)


HOSTILE = "\u202e\u2066\u2069\u2028\u2029\u200b\ufeff\u034f\x1b\x07"
HOSTILE_TEXT = ("Bidi\u202eevil\u2066x\u2069. Sep\u2028line\u2029para. Zero\u200bwidth"
                "\ufeff cgj\u034f end.\tTab\x1b[31m esc\x07 here.\n")

# name, bytes of the file, the encoding Python reads it with
CASES = [
    ("crlf", b"Mr. Smith went to the U.S. last week.\r\nHe liked it!\r\n", "utf-8"),
    ("lf", b"One two.\n\nThree e.g. four.\nFive", "utf-8"),
    ("cr", b"One.\r\rTwo\rthree.", "utf-8"),
    ("lf_cr_is_two_breaks", b"a\r\n\n\rb. c\n\r", "utf-8"),
    ("utf8_with_bom", "\ufeffHello. World, caf\u00e9.".encode("utf-8"), "utf-8-sig"),
    ("utf16le_surrogate_pair",
     "Caf\u00e9 \U0001F600 ok.\nNext \u00e9t\u00e9 \U0001D11E!\n".encode("utf-16-le"), "utf-16"),
    ("utf16be_surrogate_pair", "A \U0001F600 b.\r\n\r\nC.".encode("utf-16-be"), "utf-16"),
    ("windows_1252", b"Caf\xe9 \x93quoted\x94 \x80 5. Done \x85\n", "cp1252"),
    ("abbreviation_spans_words", b"See e.g. this. And i.e. that, Mr. Plum.", "utf-8"),
    ("ends_in_an_abbreviation", b"We went to the U.S.", "utf-8"),
    ("empty", b"", "utf-8"),
    ("only_delimiters", b"  ...\n\n", "utf-8"),
    ("markup_and_braces", b"A <b>&amp;</b> {x} \\par \"q\" 'a'. B.", "utf-8"),
    ("hostile_utf8", HOSTILE_TEXT.encode("utf-8"), "utf-8"),
    ("hostile_utf16", HOSTILE_TEXT.encode("utf-16-le"), "utf-16"),
]
BOMS = {"utf16le_surrogate_pair": b"\xff\xfe", "utf16be_surrogate_pair": b"\xfe\xff",
        "hostile_utf16": b"\xff\xfe"}

FIELDS = ["paragraph", "sentence", "word", "delimiters", "start", "end", "eos", "eop"]


def run(args, cwd):
    result = subprocess.run([PROGRAM] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                            capture_output=True)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (args, result.returncode, result.stderr))
    if result.stderr:
        raise AssertionError("%s wrote to standard error: %r" % (args, result.stderr))
    return result.stdout


def report_looks(output):
    """The coloured terminal report as lines of (character, (sgr colour, bold))."""
    lines, line, look = [], [], (0, False)
    text = output.decode("utf-8")
    k = 0
    while k < len(text):
        c = text[k]
        if c == "\x1b":
            end = text.index("m", k)
            assert text[k + 1] == "[", "not an SGR sequence"
            for code in text[k + 2:end].split(";"):
                if code in ("", "0"):
                    look = (0, False)
                elif code == "1":
                    look = (look[0], True)
                else:
                    look = (int(code), look[1])
            k = end + 1
            continue
        if c == "\n":
            lines.append(line)
            line = []
        else:
            line.append((c, look))
        k += 1
    assert not line, "the report does not end in a line break"
    return lines


def html_looks(root):
    """The <pre> of the page as lines of (character, (sgr colour, bold))."""
    body = root.find("body")
    pres = body.findall("pre")
    assert len(pres) == 1 and pres[0].get("class") == "report"
    pieces = []
    green, blue, red_bold = (32, False), (34, False), (31, True)

    def walk(element, look):
        if element.text:
            pieces.append((element.text, look))
        for child in element:
            if child.tag == "span":
                assert child.get("class") == "paragraph"
                walk(child, blue)
            elif child.tag == "b":
                walk(child, red_bold)
            else:
                raise AssertionError("unexpected element " + child.tag)
            if child.tail:
                pieces.append((child.tail, look))

    walk(pres[0], green)
    lines, line = [], []
    for text, look in pieces:
        for c in text:
            if c == "\n":
                lines.append(line)
                line = []
            else:
                line.append((c, look))
    assert not line, "the last line has no line break"
    return lines


RTF_COLOURS = "{\\colortbl;\\red0\\green0\\blue255;\\red0\\green128\\blue0;\\red255\\green0\\blue0;}"


def rtf_looks(data):
    """Reads the RTF subset the rendering writes: groups, control words, \\uN? escapes."""
    text = data.decode("ascii")  # only ASCII is written
    assert text.startswith("{\\rtf1\\ansi") and RTF_COLOURS in text
    sgr = {1: 34, 2: 32, 3: 31}
    lines, line = [], []
    stack, colour, bold = [], 0, False
    skipped = 0  # depth inside a destination group (font table, colours, info)
    title = []
    k, pending_high = 0, None
    while k < len(text):
        c = text[k]
        if c == "{":
            stack.append((colour, bold, skipped))
            if text.startswith(("{\\fonttbl", "{\\colortbl", "{\\info"), k):
                skipped += 1
            k += 1
        elif c == "}":
            colour, bold, skipped = stack.pop()
            k += 1
        elif c == "\\":
            m = re.compile(r"\\([a-z]+)(-?\d+)? ?|\\([\\{}])").match(text, k)
            assert m, "bad control at %d" % k
            k = m.end()
            if m.group(3):
                ch = m.group(3)
            else:
                word, number = m.group(1), m.group(2)
                if word == "u":
                    unit = int(number) & 0xFFFF
                    assert text[k] == "?", "no fallback character"
                    k += 1
                    if 0xD800 <= unit <= 0xDBFF:
                        pending_high = unit
                        continue
                    if 0xDC00 <= unit <= 0xDFFF:
                        assert pending_high is not None
                        unit = 0x10000 + ((pending_high - 0xD800) << 10) + (unit - 0xDC00)
                        pending_high = None
                    ch = chr(unit)
                elif word == "par":
                    if not skipped:
                        lines.append(line)
                        line = []
                    continue
                elif word == "cf":
                    colour = int(number)
                    continue
                elif word == "b":
                    bold = number != "0"
                    continue
                elif word == "plain":
                    colour, bold = 0, False
                    continue
                else:
                    continue
            if skipped:
                title.append(ch)
            else:
                line.append((ch, (sgr.get(colour, 0), bold)))
        elif c in "\r\n":
            k += 1
        else:
            if skipped:
                title.append(c)
            else:
                line.append((c, (sgr.get(colour, 0), bold)))
            k += 1
    assert not stack and not line
    return lines, "".join(title)


def tsv_unescape(field):
    out, k = [], 0
    while k < len(field):
        c = field[k]
        if c != "\\":
            out.append(c)
            k += 1
            continue
        e = field[k + 1]
        if e in "\\tnr":
            out.append({"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}[e])
            k += 2
        elif e == "u":
            out.append(chr(int(field[k + 2:k + 6], 16)))
            k += 6
        elif e == "U":
            out.append(chr(int(field[k + 2:k + 10], 16)))
            k += 10
        else:
            raise AssertionError("unknown escape in %r" % field)
    return "".join(out)


class Formats(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()  # no Abbrev1.txt: the built-in list
        self.addCleanup(self.folder.cleanup)

    def write(self, name, data):
        path = os.path.join(self.folder.name, name + ".txt")
        with open(path, "wb") as f:
            f.write(BOMS.get(name, b"") + data)
        return path

    def each_case(self):
        for name, data, encoding in CASES:
            path = self.write(name, data)
            with open(path, encoding=encoding, newline="") as f:
                decoded = f.read()
            with self.subTest(case=name):
                yield name, path, decoded

    def records(self, path):
        out = run(["--format=jsonl", path], self.folder.name)
        lines = out.decode("utf-8").split("\n")
        self.assertEqual(lines[-1], "")
        records = []
        for line in lines[:-1]:
            record = json.loads(line)
            self.assertEqual(list(record), FIELDS)
            # Nothing a terminal acts on or hides is written raw.
            for c in HOSTILE + "\x7f\x9b":
                self.assertNotIn(c, line)
            records.append(record)
        return records

    def test_jsonl_offsets_slice_the_decoded_file(self):
        for name, path, decoded in self.each_case():
            records = self.records(path)
            if not records:
                self.assertNotRegex(decoded, "[A-Za-z0-9_]")
                continue
            self.assertEqual(records[-1]["end"], len(decoded))  # the last run goes to the end
            for k, r in enumerate(records):
                piece = decoded[r["start"]:r["end"]]
                self.assertTrue(piece.startswith(r["word"]), (piece, r))
                run_text = piece[len(r["word"]):]
                self.assertEqual(r["delimiters"], re.sub("[\r\n]", "", run_text))
                if k > 0:
                    self.assertEqual(r["start"], records[k - 1]["end"])
                self.assertTrue(r["eos"] or not r["eop"])
            # Only delimiters come before the first word.
            self.assertNotRegex(decoded[:records[0]["start"]], "[A-Za-z0-9_]")

    def test_jsonl_numbers_and_abbreviations(self):
        path = self.write("abbreviations", b"See e.g. this. Mr. Plum went.\r\n\r\nTo the U.S.")
        got = [(r["paragraph"], r["sentence"], r["word"], r["eos"], r["eop"])
               for r in self.records(path)]
        self.assertEqual(got, [
            (1, 1, "See", False, False), (1, 1, "e.g.", False, False),
            (1, 1, "this", True, False), (1, 2, "Mr.", False, False),
            (1, 2, "Plum", False, False), (1, 2, "went", True, True),
            (2, 1, "To", False, False), (2, 1, "the", False, False),
            (2, 1, "U.S.", False, False)])

    def test_tsv_carries_the_jsonl_values(self):
        for name, path, decoded in self.each_case():
            records = self.records(path)
            lines = run(["--format=tsv", path], self.folder.name).decode("utf-8").split("\n")
            self.assertEqual(lines[0], "\t".join(FIELDS))
            self.assertEqual(lines[-1], "")
            rows = [line.split("\t") for line in lines[1:-1]]
            self.assertEqual(len(rows), len(records))
            for row, r in zip(rows, records):
                for c in HOSTILE + "\x7f":
                    self.assertNotIn(c, "\t".join(row))
                self.assertEqual(len(row), 8)
                self.assertEqual(
                    [int(row[0]), int(row[1]), tsv_unescape(row[2]), tsv_unescape(row[3]),
                     int(row[4]), int(row[5]), row[6] == "1", row[7] == "1"],
                    [r[f] for f in FIELDS])
                self.assertIn(row[6], ("0", "1"))

    def test_sentences_are_the_records_sentences(self):
        for name, path, decoded in self.each_case():
            records = self.records(path)
            expected = []
            for k, r in enumerate(records):
                if k == 0 or records[k - 1]["eos"]:
                    first = r["start"]
                if r["eos"] or k + 1 == len(records):
                    text = re.sub("\r\n|\r|\n", " ", decoded[first:r["end"]])
                    expected.append(shown_text(text.rstrip(" \t\n\v\f\r"), True) + "\n")
            out = run(["--format=sentences", path], self.folder.name).decode("utf-8")
            self.assertEqual(out, "".join(expected))

    def test_stats_count_what_the_records_hold(self):
        for name, path, decoded in self.each_case():
            records = self.records(path)
            sentences = {}
            for r in records:
                sentences[(r["paragraph"], r["sentence"])] = \
                    sentences.get((r["paragraph"], r["sentence"]), 0) + 1
            lengths = list(sentences.values())
            median = statistics.median(lengths) if lengths else 0
            expected = [
                ("paragraphs", str(len({r["paragraph"] for r in records}))),
                ("sentences", str(len(sentences))),
                ("words", str(len(records))),
                ("characters", str(len(decoded))),
                ("words_per_sentence_mean",
                 "%.2f" % (len(records) / len(lengths) if lengths else 0)),
                ("words_per_sentence_median",
                 str(int(median)) if median == int(median) else repr(median)),
                ("words_per_sentence_longest", str(max(lengths, default=0))),
                ("abbreviation_source", "built-in"),
                ("abbreviation_entries", "27"),
            ]
            out = run(["--format=stats", path], self.folder.name).decode("utf-8")
            self.assertEqual(out, "".join("%s: %s\n" % kv for kv in expected))

    def test_html_is_the_report_as_the_window_shows_it(self):
        parser = html5lib.HTMLParser(strict=True,
                                     tree=html5lib.treebuilders.getTreeBuilder("etree"),
                                     namespaceHTMLElements=False)
        for name, path, decoded in self.each_case():
            data = run(["--format=html", path], self.folder.name)
            self.assertTrue(data.startswith(b"<!DOCTYPE html>\n"))
            root = parser.parse(data)  # strict: any parse error raises
            self.assertIsNone(root.find(".//script"))
            for element in root.iter():
                self.assertFalse([a for a in element.attrib if a.startswith("on")])
                self.assertNotIn("src", element.attrib)
                self.assertNotIn("href", element.attrib)
            title = root.find("head/title").text
            self.assertEqual(title, path + " - Clausemill report")
            report = report_looks(run(["--format=report", "--color=always", path],
                                      self.folder.name))
            # The window shows TAB as its symbol too.
            expected = [[("\u2409" if c == "\t" else c, look) for c, look in line]
                        for line in report]
            self.assertEqual(html_looks(root), expected)
            for c in HOSTILE:
                self.assertNotIn(c, data.decode("utf-8"))

    def test_html_title_names_a_hostile_input_safely(self):
        path = self.write("we<ird>&\"name\x1b]0;x\x07", b"Text.")
        parser = html5lib.HTMLParser(strict=True,
                                     tree=html5lib.treebuilders.getTreeBuilder("etree"),
                                     namespaceHTMLElements=False)
        data = run(["--format=html", path], self.folder.name)
        root = parser.parse(data)
        self.assertEqual(root.find("head/title").text,
                         shown_text(path, False) + " - Clausemill report")
        self.assertNotIn(b"\x1b", data)

    def test_rtf_is_the_report_with_its_colours(self):
        for name, path, decoded in self.each_case():
            data = run(["--format=rtf", path], self.folder.name)
            self.assertTrue(all(b < 0x80 for b in data))
            lines, title = rtf_looks(data)
            self.assertIn(shown_text(path, False) + " - Clausemill report", title)
            report = report_looks(run(["--format=report", "--color=always", path],
                                      self.folder.name))
            expected = [[("\u2409" if c == "\t" else c, look) for c, look in line]
                        for line in report]
            self.assertEqual(lines, expected)

    def test_no_mode_lets_hostile_characters_through(self):
        for name in ("hostile_utf8", "hostile_utf16"):
            data = dict((n, (d, e)) for n, d, e in CASES)[name]
            path = self.write(name, data[0])
            for fmt in ("report", "jsonl", "tsv", "sentences", "html", "rtf", "stats"):
                for colour in ("--color=always", "--color=never", "--color=auto", "--color"):
                    with self.subTest(case=name, format=fmt, colour=colour):
                        out = run(["--format=" + fmt, colour, path], self.folder.name)
                        text = out.decode("utf-8")
                        # Only the report, coloured, writes escape sequences: its own SGR.
                        if fmt == "report" and colour in ("--color=always", "--color"):
                            self.assertRegex(text, "\x1b\\[3[124](;1)?m")
                            text = re.sub("\x1b\\[[0-9;]*m", "", text)
                        for c in HOSTILE + "\x7f\x9b":
                            self.assertNotIn(c, text)
                        self.assertFalse(re.search("[\x00-\x08\x0b-\x1f]", text))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: formats_test.py PATH_TO_CLAUSEMILL_REPORT")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)

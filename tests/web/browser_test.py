"""The page in a real browser, held against clausemill-report: Debian's chromium headless,
driven by chromedriver through Selenium. One browser serves every test; the page is served
from 127.0.0.1 as a user would serve it, and once opened from its folder on disk.

CTest sets CLAUSEMILL_PAGE (the built page's folder), CLAUSEMILL_REPORT, CLAUSEMILL_CHROMIUM,
CLAUSEMILL_CHROMEDRIVER and CLAUSEMILL_WORK (a folder for downloads and screenshots)."""

import functools
import http.server
import json
import os
import pathlib
import re
import shutil
import subprocess
import threading
import time
import unittest
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

PAGE = pathlib.Path(os.environ["CLAUSEMILL_PAGE"])
REPORT = os.environ["CLAUSEMILL_REPORT"]
WORK = pathlib.Path(os.environ["CLAUSEMILL_WORK"])
SOURCE = pathlib.Path(__file__).resolve().parents[2]
CASES = SOURCE / "tests/python/cases"
CUSTOM_LIST = CASES / "abbreviations_custom.txt"
CORPUS = SOURCE / "bench/data/sotu_1MiB.txt"
TUNING = SOURCE / "tests/data/tuning"
FORMATS = ["report", "jsonl", "tsv", "sentences", "html", "rtf", "stats"]
SUFFIXES = [".report.txt", ".jsonl", ".tsv", ".sentences.txt", ".html", ".rtf", ".stats.txt"]

BLUE, GREEN, RED = "rgb(0, 0, 255)", "rgb(0, 128, 0)", "rgb(255, 0, 0)"
SGR_COLOURS = {"34": BLUE, "32": GREEN}

driver = None
server = None
address = None


def setUpModule():
    global driver, server, address
    shutil.rmtree(WORK, ignore_errors=True)
    (WORK / "downloads").mkdir(parents=True)
    handler = functools.partial(QuietHandler, directory=str(PAGE))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    address = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ["CLAUSEMILL_CHROMIUM"]
    for flag in ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1200,800",
                 f"--user-data-dir={WORK / 'profile'}"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {
        "download.default_directory": str(WORK / "downloads"),
        "download.prompt_for_download": False,
    })
    driver = webdriver.Chrome(service=Service(os.environ["CLAUSEMILL_CHROMEDRIVER"]),
                              options=options)


def tearDownModule():
    driver.quit()
    server.shutdown()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


def cli(*arguments, cwd=None):
    result = subprocess.run([REPORT, *map(str, arguments)], cwd=cwd or WORK,
                            stdin=subprocess.DEVNULL, capture_output=True, check=True)
    return result.stdout


def cli_lines(*arguments, cwd=None):
    """The report's lines as clausemill-report --color=always writes them: (text, colour,
    the red bold part or None) each."""
    lines = []
    for raw in cli("--color=always", *arguments, cwd=cwd).decode().split("\n")[:-1]:
        colour = SGR_COLOURS[re.match(r"\x1b\[(\d+)m", raw).group(1)]
        red = re.search(r"\x1b\[31;1m(.*?)\x1b\[0m$", raw)
        lines.append((re.sub(r"\x1b\[[0-9;]*m", "", raw), colour, red.group(1) if red else None))
    return lines


def wait(seconds):
    """Waits up to seconds, looking every 50 ms: most waits end within a frame or two."""
    return WebDriverWait(driver, seconds, poll_frequency=0.05)


def open_page(fragment=""):
    driver.get("about:blank")
    driver.get(address + fragment)
    wait(20).until(
        lambda d: d.execute_script("return document.documentElement.dataset.ready === 'true'"))


def page_lines():
    """The report's line elements: (line number, text, colour, red part, red weight)."""
    return driver.execute_script("""
        return [...document.querySelectorAll('#report > div')].map(line => {
            const bold = line.querySelector('b');
            return [Number(line.dataset.line), line.textContent, getComputedStyle(line).color,
                    bold ? bold.textContent : null, bold ? getComputedStyle(bold).color : null,
                    bold ? getComputedStyle(bold).fontWeight : null];
        });""")


def parse_and_read():
    driver.find_element(By.ID, "parse").click()
    return page_lines()


def load_text_file(path):
    driver.execute_script("document.getElementById('input-label').textContent = ''")
    driver.find_element(By.ID, "text-file").send_keys(str(path))
    wait(10).until(
        lambda d: d.find_element(By.ID, "input-label").text == "Input text: " + path.name)


def load_abbreviation_file(path):
    driver.execute_script("document.getElementById('status').textContent = ''")
    driver.find_element(By.ID, "abbreviation-file").send_keys(str(path))
    wait(10).until(
        lambda d: d.find_element(By.ID, "status").text.startswith("Abbreviation list: " + path.name))


def set_input(text):
    """The input's text as a user's paste leaves it."""
    area = driver.find_element(By.ID, "input")
    driver.execute_script("""
        const area = arguments[0];
        area.value = arguments[1];
        area.dispatchEvent(new Event('input', {bubbles: true}));""", area, text)


def input_selection():
    return driver.execute_script("""
        const area = document.getElementById('input');
        return [area.selectionStart, area.selectionEnd];""")


def input_as_file(name):
    """The input's text as a file, as the page holds it (each line break a LF)."""
    path = WORK / name
    path.write_bytes(driver.execute_script("return document.getElementById('input').value")
                     .encode())
    return path


class ReportAssertions:
    def assert_report(self, lines, expected, label):
        self.assertEqual([line[0] for line in lines], list(range(len(expected))), label)
        self.assertEqual([line[1] for line in lines], [text for text, _, _ in expected], label)
        for (_, text, colour, red, red_colour, weight), (_, want_colour, want_red) in zip(lines, expected):
            self.assertEqual(colour, want_colour, f"{label}: {text!r}")
            self.assertEqual(red, want_red, f"{label}: {text!r}")
            if red is not None:
                self.assertEqual((red_colour, weight), (RED, "700"), f"{label}: {text!r}")


class ReportAsTheCommandLineWritesIt(ReportAssertions, unittest.TestCase):

    def test_every_case_through_the_file_picker_with_each_list(self):
        open_page()
        for list_file in (None, CUSTOM_LIST):
            if list_file:
                load_abbreviation_file(list_file)
            for path in sorted(CASES.glob("*.txt")):
                if path == CUSTOM_LIST:
                    continue
                with self.subTest(case=path.name, abbreviations=list_file and list_file.name):
                    load_text_file(path)
                    options = ["--abbreviations", list_file] if list_file else ["--builtin-abbreviations"]
                    self.assert_report(parse_and_read(), cli_lines(*options, path), path.name)

    def test_sample_and_a_typed_text(self):
        open_page()
        # The report stays empty until Parse text, as the window's does.
        self.assertEqual(driver.find_element(By.ID, "report").text, "")
        sample = input_as_file("sample.txt")
        self.assertIn(b"GetNextWord", sample.read_bytes())
        self.assert_report(parse_and_read(), cli_lines("--builtin-abbreviations", sample), "sample")
        area = driver.find_element(By.ID, "input")
        area.send_keys(Keys.CONTROL, "a")
        area.send_keys(Keys.DELETE)
        area.send_keys("Dr. Who met Mr. Smith\u2026 in the U.S.", Keys.ENTER, Keys.ENTER,
                       "Tab\there?  Yes!")
        typed = input_as_file("typed.txt")
        self.assertEqual(typed.read_bytes().count(b"\n"), 2)
        self.assert_report(parse_and_read(), cli_lines("--builtin-abbreviations", typed), "typed")

    def test_parses_as_you_type_after_a_pause(self):
        open_page()
        parse_and_read()
        area = driver.find_element(By.ID, "input")
        area.send_keys(Keys.CONTROL, "a")
        area.send_keys("Live text. Parsed.")
        self.assertIn("Report out of date", driver.find_element(By.ID, "status").text)
        wait(5).until(lambda d: len(page_lines()) == 7)
        self.assertEqual([line[1].strip() for line in page_lines()][2:5],
                         ["Live", "text  .", "Sentence number 2"])
        driver.find_element(By.ID, "live").click()
        area.send_keys(" More.")
        time.sleep(0.8)
        self.assertEqual(len(page_lines()), 7)

    def test_parse_as_you_type_follows_loads_and_judges_a_first_text_by_its_size(self):
        # As the window judges it: no parse has shown the rate yet, so 2,000,000 characters are
        # taken to need 100 ms and wait for Parse text.
        open_page()
        status = driver.find_element(By.ID, "status")
        set_input(("Seven words make a sentence right here. " * 50000)[:2_000_000])
        time.sleep(0.8)
        self.assertEqual(page_lines(), [])
        self.assertTrue(status.text.startswith(
            "Parse as you type waits for Parse text: this text takes about 100 ms to parse"), status.text)
        # A text file or a list loaded is followed as an edit is.
        small = WORK / "small.txt"
        small.write_bytes(b"Loaded text. Followed.")
        load_text_file(small)
        wait(5).until(lambda d: status.text.startswith("small.txt: "))
        self.assert_report(page_lines(), cli_lines("--builtin-abbreviations", small), "loaded")
        entries = WORK / "text_entry.txt"
        entries.write_bytes(b"text.\n")
        load_abbreviation_file(entries)
        wait(5).until(lambda d: status.text.startswith("small.txt: 1 paragraph, 1 sentence, 3 words"))
        self.assert_report(page_lines(), cli_lines("--abbreviations", entries, small), "list loaded")


class ShareLink(unittest.TestCase):
    def test_a_link_opens_its_text_and_list_parsed(self):
        text = "Prof. Smith met Dr. Brown at 9 a.m. today.\r\n\r\nThen Etc. came \U0001F600 too."
        entries = CUSTOM_LIST.read_bytes().decode()
        open_page("#text=" + urllib.parse.quote(text) + "&abbreviations=" + urllib.parse.quote(entries))
        shared = WORK / "shared.txt"
        shared.write_bytes(text.encode())
        expected = cli_lines("--abbreviations", CUSTOM_LIST, shared)
        self.assertEqual([line[1] for line in page_lines()], [line[0] for line in expected])
        self.assertEqual(driver.execute_script("return document.getElementById('input').value"),
                         text.replace("\r\n", "\n"))

    def test_the_copied_link_shows_the_same_report(self):
        open_page()
        load_abbreviation_file(CUSTOM_LIST)
        set_input("See Prof. X.\nAnd a.m. here & there: 100% #1 = yes? Etc.")
        before = [line[1] for line in parse_and_read()]
        driver.find_element(By.ID, "copy-link").click()
        wait(5).until(lambda d: "#text=" in d.current_url)
        link = driver.current_url
        self.assertIn("&abbreviations=", link)
        driver.get("about:blank")
        driver.get(link)
        wait(20).until(lambda d: len(page_lines()) > 2)
        self.assertEqual([line[1] for line in page_lines()], before)

    def test_a_malformed_link_keeps_the_sample(self):
        open_page("#text=%E0%A4%A")
        self.assertIn("not percent-encoded", driver.find_element(By.ID, "message").text)
        self.assertEqual(driver.find_element(By.ID, "input-label").text, "Sample input text")


class ReportLinksToItsSource(unittest.TestCase):
    TEXT = "Hi \U0001F600 there, Dr. Who.\n\nNext one! And \u00e9t\u00e9 two."

    def setUp(self):
        open_page()
        set_input(self.TEXT)
        parse_and_read()
        path = WORK / "source.txt"
        path.write_bytes(self.TEXT.encode())
        self.records = [json.loads(line) for line in cli("--format=jsonl", path).splitlines()]

    def units(self, code_points):
        return len(self.TEXT[:code_points].encode("utf-16-le")) // 2

    def click_line(self, number):
        element = driver.find_element(By.ID, f"line-{number}")
        element.click()
        return element

    def test_click_selects_the_word_sentence_and_paragraph(self):
        # Word lines: the word and its delimiters, without the line breaks that close them.
        word_lines = [n for n, text, *_ in page_lines() if text.startswith(" " * 15)]
        self.assertEqual(len(word_lines), len(self.records))
        for line, record in zip(word_lines, self.records):
            self.click_line(line)
            piece = self.TEXT[record["start"]:record["end"]].rstrip("\r\n")
            start = self.units(record["start"])
            self.assertEqual(input_selection(), [start, start + len(piece.encode("utf-16-le")) // 2])
        # The first paragraph heading: the first paragraph; the second sentence heading of
        # paragraph 2: "And été two."
        self.click_line(0)
        self.assertEqual(input_selection(), [0, self.units(self.TEXT.index("\n"))])
        heading = next(n for n, text, *_ in page_lines() if text == "     Sentence number 2")
        self.click_line(heading)
        self.assertEqual(input_selection(), [self.units(self.TEXT.index("And")), self.units(len(self.TEXT))])

    def test_keys_walk_the_lines_and_follow_in_the_input(self):
        view = driver.find_element(By.ID, "report-view")
        view.click()
        view.send_keys(Keys.HOME)
        view.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
        self.assertEqual(view.get_attribute("aria-activedescendant"), "line-2")
        start = self.units(self.records[0]["start"])
        self.assertEqual(input_selection()[0], start)
        self.assertEqual(driver.switch_to.active_element, view)
        view.send_keys(Keys.END)
        count = len(page_lines())
        self.assertEqual(view.get_attribute("aria-activedescendant"), f"line-{count - 1}")

    def test_hover_tells_what_the_scanner_did(self):
        line = next(n for n, text, *_ in page_lines() if text.strip() == "Dr.")
        ActionChains(driver).move_to_element(driver.find_element(By.ID, f"line-{line}")).perform()
        tip = driver.find_element(By.ID, "explanation")
        wait(3).until(lambda d: tip.is_displayed())
        self.assertIn("became the abbreviation \u201cDr.\u201d", tip.text)
        self.assertIn("does not end the sentence", tip.text)
        ActionChains(driver).move_to_element(driver.find_element(By.ID, "line-0")).perform()
        wait(3).until(lambda d: not tip.is_displayed())

    def test_editing_undoes_the_link(self):
        self.click_line(2)
        before = input_selection()
        driver.find_element(By.ID, "live").click()  # no parse behind the test's back
        driver.find_element(By.ID, "input").send_keys(Keys.END, " more")
        self.click_line(3)
        self.assertNotEqual(input_selection(), before)
        self.assertEqual(input_selection()[0], input_selection()[1])


class SourcesOfALongText(unittest.TestCase):
    def test_every_word_line_selects_its_source_exactly_far_into_the_text(self):
        # About 150 KB with characters of one to four bytes (two UTF-16 units for the emoji)
        # and line breaks on both sides of many 4 KiB boundaries of the parsed text, where the
        # offsets' index keeps its counts.
        piece = "Hi \U0001F600 there, Dr. Who.\n\nNext one! And \u00e9t\u00e9 two \u20ac5.\nMore "
        text = "".join(piece + "x" * (k % 7) + ". " for k in range(2500))
        path = WORK / "long_source.txt"
        path.write_bytes(text.encode())
        records = [json.loads(line) for line in cli("--format=jsonl", path).splitlines()]
        open_page()
        load_text_file(path)
        parse_and_read()
        units = lambda code_points: len(text[:code_points].encode("utf-16-le")) // 2
        expected = []
        for record in records:
            piece = text[record["start"]:record["end"]].rstrip("\r\n")
            expected.append([units(record["start"]), units(record["start"]) + len(piece.encode("utf-16-le")) // 2])
        found = driver.execute_script("""
            const count = state.view.source.lineCount;
            const words = [];
            state.core.lines(0, count).forEach((line, k) => { if (line.kind === 2) words.push(k); });
            return [words, words.map(k => Array.from(state.core.source(k)))];""")
        self.assertEqual(len(found[0]), len(records))
        # The first that differs, if any (a diff of the whole lists would take minutes).
        wrong = next(((k, got, want) for k, (got, want) in enumerate(zip(found[1], expected))
                      if got != want), None)
        self.assertIsNone(wrong, "(word, page's source, expected)")
        # The last word lines through what a click does: the input's own selection.
        for line, want in list(zip(*found))[-3:]:
            driver.execute_script("selectSource(arguments[0], true)", line)
            self.assertEqual(input_selection(), want)


class SavedFormats(unittest.TestCase):
    def test_every_format_is_the_command_lines_bytes(self):
        folder = WORK / "save"
        folder.mkdir()
        case = folder / "letter.txt"
        shutil.copy(CASES / "mixed_breaks.txt", case)
        with case.open("ab") as f:
            f.write((CASES / "utf8_bom.txt").read_bytes()[3:])
        shutil.copy(CUSTOM_LIST, folder / CUSTOM_LIST.name)
        open_page()
        load_abbreviation_file(folder / CUSTOM_LIST.name)
        load_text_file(case)
        parse_and_read()
        downloads = WORK / "downloads"
        for index, (name, suffix) in enumerate(zip(FORMATS, SUFFIXES)):
            with self.subTest(format=name):
                driver.execute_script("document.getElementById('save-format').value = arguments[0]", str(index))
                driver.find_element(By.ID, "save").click()
                saved = downloads / ("letter" + suffix)
                wait(10).until(lambda d: saved.exists() and saved.stat().st_size > 0)
                time.sleep(0.2)
                self.assertEqual(saved.read_bytes(),
                                 cli(f"--format={name}", "--abbreviations", CUSTOM_LIST.name,
                                     case.name, cwd=folder))

    def test_the_save_list_is_the_format_table(self):
        # clausemill-report's own list of formats (held to the core's table by the format
        # table's test) against the page's save list, read from the module, and this file's.
        _, _, told = cli_run("--format=none")
        names = re.findall(r"(?:use |, | or )([a-z]+)", told.splitlines()[0])
        self.assertEqual(FORMATS, names)
        open_page()
        listed = driver.execute_script("""
            return [...document.querySelectorAll('#save-format option')]
                .map(option => [Number(option.value), option.textContent]);""")
        self.assertEqual([value for value, _ in listed], list(range(len(names))))
        self.assertEqual([label.split(":")[0] for _, label in listed], names)
        saved = driver.execute_script("return formats.map(format => [format.ending, format.type])")
        self.assertEqual([ending for ending, _ in saved], SUFFIXES)
        self.assertNotIn("application/octet-stream", [kind for _, kind in saved])


class Statistics(unittest.TestCase):
    def test_counts_and_chart_are_the_stats_format(self):
        open_page()
        load_text_file(CORPUS)
        parse_and_read()
        driver.find_element(By.ID, "show-statistics").click()
        told = dict(line.split(": ", 1) for line in
                    cli("--builtin-abbreviations", "--format=stats", CORPUS).decode().splitlines())
        shown = driver.execute_script("""
            return [...document.querySelectorAll('#statistics-counts dd')].map(e => e.textContent);""")
        self.assertEqual([value.replace(",", "") for value in shown],
                         [told[key] for key in ("paragraphs", "sentences", "words", "characters",
                                                "words_per_sentence_mean",
                                                "words_per_sentence_median",
                                                "words_per_sentence_longest",
                                                "abbreviation_source", "abbreviation_entries")])
        records = [json.loads(line) for line in cli("--builtin-abbreviations", "--format=jsonl",
                                                     CORPUS).splitlines()]
        lengths = {}
        for record in records:
            key = (record["paragraph"], record["sentence"])
            lengths[key] = lengths.get(key, 0) + 1
        bars = driver.execute_script("return document.querySelectorAll('#chart rect.bar').length")
        self.assertEqual(bars, len(set(lengths.values())))
        driver.find_element(By.CSS_SELECTOR, "#statistics form button").click()


class Counts(unittest.TestCase):
    def test_one_is_in_the_singular_and_digits_are_grouped(self):
        open_page()
        driver.find_element(By.ID, "live").click()  # each count read as its command left it
        status = driver.find_element(By.ID, "status")
        for text, counts in [("Hello.", "1 paragraph, 1 sentence, 1 word"),
                             ("Hello. There.", "1 paragraph, 2 sentences, 2 words"),
                             ("Word. " * 1000, "1 paragraph, 1,000 sentences, 1,000 words")]:
            with self.subTest(counts=counts):
                set_input(text)
                parse_and_read()
                self.assertIn(f": {counts}, parsed in ", status.text)
        for entries, told in [(1, "1 entry"), (1200, "1,200 entries")]:
            with self.subTest(entries=entries):
                path = WORK / f"list_of_{entries}.txt"
                path.write_text("".join(f"E{k}.\n" for k in range(entries)))
                load_abbreviation_file(path)
                self.assertEqual(status.text, f"Abbreviation list: {path.name}, {told}. Report out of date")
                driver.find_element(By.ID, "show-abbreviations").click()
                self.assertTrue(driver.find_element(By.ID, "abbreviations-origin").text
                                .startswith(f"{told} from {path.name}"))
                driver.find_element(By.CSS_SELECTOR, "#abbreviations form button").click()
        # One suggestion, and one disagreement with a gold that ends a sentence after it.
        set_input("See Dr. Who. Then Xy. came, and Xy. went. Bye.")
        driver.find_element(By.ID, "show-abbreviations").click()
        driver.find_element(By.ID, "abbreviations-builtin").click()
        driver.find_element(By.ID, "suggest").click()
        self.assertTrue(driver.find_element(By.ID, "suggestions-summary").text
                        .startswith("1 entry the list lacks for this text. Tick it to add it;"))
        driver.find_element(By.CSS_SELECTOR, "#suggestions form button").click()
        driver.find_element(By.CSS_SELECTOR, "#abbreviations form button").click()
        gold = WORK / "one_disagreement.gold"
        gold.write_text("See Dr. Who.\nThen Xy. came, and Xy.\nwent.\nBye.\n")
        choose_gold(gold)
        wait_for_comparison(gold)
        self.assertEqual(driver.find_element(By.ID, "comparison-summary").text,
                         "1 disagreement; choose it to see it in the input:")
        driver.find_element(By.CSS_SELECTOR, "#comparison form button").click()


class LongReports(unittest.TestCase):
    def test_only_lines_in_sight_exist_and_they_are_the_reports(self):
        # Three copies of the corpus: over half a million lines, more than a browser lays out
        # at their full height, so the scroll range is mapped onto the lines.
        book = WORK / "book.txt"
        book.write_bytes(CORPUS.read_bytes() * 3)
        expected = cli("--color=never", "--builtin-abbreviations", book).decode().split("\n")[:-1]
        open_page()
        load_text_file(book)
        parse_and_read()
        view = driver.find_element(By.ID, "report-view")
        for fraction in (0.0, 0.37, 0.5, 0.999, 1.0):
            with self.subTest(fraction=fraction):
                driver.execute_script("""
                    const view = arguments[0];
                    view.scrollTop = (view.scrollHeight - view.clientHeight) * arguments[1];""",
                    view, fraction)
                time.sleep(0.15)
                lines = page_lines()
                self.assertLessEqual(len(lines), 300)
                first = lines[0][0]
                self.assertEqual([line[0] for line in lines], list(range(first, first + len(lines))))
                self.assertEqual([line[1] for line in lines], expected[first:first + len(lines)])
                # The lines in sight are among them, where the view shows them.
                shown = driver.execute_script("""
                    const view = arguments[0].getBoundingClientRect();
                    const at = document.elementFromPoint(view.left + 20, view.top + view.height / 2);
                    return at && at.closest('[data-line]') ? Number(at.closest('[data-line]').dataset.line) : -1;""",
                    view)
                self.assertGreaterEqual(shown, first)
                if fraction == 1.0:
                    self.assertEqual(lines[-1][0], len(expected) - 1)

    def test_find_walks_the_matches_of_the_whole_report(self):
        open_page()
        load_text_file(CORPUS)
        lines = [line[1] for line in parse_and_read()]
        report = cli("--color=never", "--builtin-abbreviations", CORPUS).decode().split("\n")[:-1]
        matching = [n for n, line in enumerate(report) if "freedom" in line.lower()]
        find = driver.find_element(By.ID, "find")
        find.send_keys("FREEDOM")
        wait(5).until(
            lambda d: d.find_element(By.ID, "report-view").get_attribute("aria-activedescendant")
            == f"line-{matching[0]}")
        for expected in matching[1:4]:
            find.send_keys(Keys.ENTER)
            self.assertEqual(driver.find_element(By.ID, "report-view")
                             .get_attribute("aria-activedescendant"), f"line-{expected}")
        current = driver.find_elements(By.CSS_SELECTOR, "#report mark.current")
        self.assertEqual([mark.text.lower() for mark in current], ["freedom"])
        find.send_keys(Keys.SHIFT, Keys.ENTER)
        self.assertEqual(driver.find_element(By.ID, "report-view")
                         .get_attribute("aria-activedescendant"), f"line-{matching[2]}")
        driver.find_element(By.ID, "match-case").click()
        wait(5).until(
            lambda d: "not in the report" in d.find_element(By.ID, "status").text)
        self.assertTrue(lines)


class Refusals(unittest.TestCase):
    def test_a_text_beyond_the_input_is_refused(self):
        huge = WORK / "huge.txt"
        with huge.open("wb") as f:
            f.truncate(70 * 1024 * 1024)
        open_page()
        driver.find_element(By.ID, "text-file").send_keys(str(huge))
        wait(5).until(
            lambda d: d.find_element(By.ID, "message").text == "Text exceeds memo capacity")
        self.assertEqual(driver.find_element(By.ID, "input-label").text, "Sample input text")


def cli_run(*arguments, cwd=None):
    """clausemill-report's exit status, output and messages, for a run that may fail."""
    result = subprocess.run([REPORT, *map(str, arguments)], cwd=cwd or WORK,
                            stdin=subprocess.DEVNULL, capture_output=True)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def suggestion_rows_shown():
    return driver.execute_script("""
        return [...document.querySelectorAll('#suggestion-table tbody tr')]
            .map(row => [...row.cells].map(cell => cell.textContent));""")


def suggestion_rows(tsv):
    """The rows of --suggest-abbreviations' output, each field as written ('\\\\' as '\\')."""
    return [[field.replace("\\\\", "\\") for field in row.split("\t")]
            for row in tsv.split("\n")[1:-1]]


def comparison_shown():
    """The comparison's figures by key and its disagreements as (kind, offset, context)."""
    return driver.execute_script("""
        const figures = {};
        for (const cell of document.querySelectorAll('#comparison-figures td[data-key]'))
            figures[cell.dataset.key] = cell.textContent;
        const listed = [...document.querySelectorAll('#disagreements > [role=option]')]
            .map(option => [...option.children].map(part => part.textContent));
        return [figures, listed];""")


def choose_gold(path):
    driver.execute_script("document.getElementById('comparison-title').textContent = ''")
    driver.find_element(By.ID, "gold-file").send_keys(str(path))


def wait_for_comparison(path):
    wait(10).until(
        lambda d: d.find_element(By.ID, "comparison-title").text == "Compared with " + path.name)


class TuningTools(ReportAssertions, unittest.TestCase):
    """Suggest from the text and Compare with gold, against clausemill-report's --suggest-
    abbreviations and --compare on the tuning fixtures."""

    def test_suggestions_are_the_command_lines_and_ticked_ones_change_the_report(self):
        text = TUNING / "drying_rig.txt"
        open_page()
        load_text_file(text)
        parse_and_read()
        driver.find_element(By.ID, "show-abbreviations").click()
        driver.find_element(By.ID, "suggest").click()

        def expected(min_count):
            tsv = cli("--builtin-abbreviations", "--suggest-abbreviations", "--min-count",
                      min_count, text).decode()
            return suggestion_rows(tsv), tsv

        rows, tsv = expected(2)
        self.assertGreaterEqual(len(rows), 5)
        self.assertEqual(suggestion_rows_shown(), rows)
        field = driver.find_element(By.ID, "suggest-min-count")
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("3")
        fewer, _ = expected(3)
        self.assertNotEqual(fewer, rows)
        wait(5).until(lambda d: suggestion_rows_shown() == fewer)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("2")
        wait(5).until(lambda d: suggestion_rows_shown() == rows)
        # Saved, the suggestions are the command line's bytes.
        saved = WORK / "downloads/drying_rig.suggestions.tsv"
        driver.find_element(By.ID, "suggestions-save").click()
        wait(10).until(lambda d: saved.exists() and saved.stat().st_size > 0)
        time.sleep(0.2)
        self.assertEqual(saved.read_bytes().decode(), tsv)

        # Two ticked, the first and the third, join the list; the text is parsed again with it.
        ticked = [rows[0][0], rows[2][0]]
        for entry in ticked:
            driver.find_element(By.CSS_SELECTOR, f"#suggestion-table input[value='{entry}']").click()
        self.assertEqual(driver.find_element(By.ID, "suggestions-add").text, "Add ticked (2)")
        driver.find_element(By.ID, "suggestions-add").click()
        self.assertFalse(driver.find_element(By.ID, "abbreviations").is_displayed())
        tuned = WORK / "tuned.txt"
        tuned.write_bytes(cli("--builtin-abbreviations", "--list-abbreviations") +
                          "".join(entry + "\n" for entry in ticked).encode())
        self.assert_report(page_lines(), cli_lines("--abbreviations", tuned, text), "tuned")

        def counts(*options):
            """Paragraphs and sentences of the command line's report that hold a word."""
            lines = cli("--color=never", *options, text).decode().split("\n")[:-1] + ["", ""]
            word = " " * 15
            return (sum(line.startswith("Paragraph") and lines[n + 2].startswith(word)
                        for n, line in enumerate(lines)),
                    sum(line.startswith("     Sentence") and lines[n + 1].startswith(word)
                        for n, line in enumerate(lines)))

        after, before = counts("--abbreviations", tuned), counts("--builtin-abbreviations")
        self.assertLess(after[1], before[1])
        status = driver.find_element(By.ID, "status").text
        self.assertIn(f"drying_rig.txt: {after[0]} paragraphs, {after[1]} sentences, ", status)
        self.assertIn(f"(before the suggested entries: {before[0]} paragraphs, {before[1]} sentences)",
                      status)
        # A copied link carries the list with them.
        link = urllib.parse.urlsplit(driver.execute_script("return linkOfInput()")).fragment
        shared = dict(part.split("=", 1) for part in link.split("&"))
        self.assertEqual(sorted(urllib.parse.unquote(shared["abbreviations"]).split("\n")[:-1]),
                         sorted(tuned.read_bytes().decode().split("\n")[:-1]))
        # The list in use holds them, and the next look no longer suggests them.
        driver.find_element(By.ID, "show-abbreviations").click()
        listed = driver.execute_script("""
            return [...document.querySelectorAll('#abbreviations-entries li')].map(e => e.textContent);""")
        self.assertEqual(listed, cli("--abbreviations", tuned, "--list-abbreviations").decode().split("\n")[:-1])
        driver.find_element(By.ID, "suggest").click()
        self.assertEqual(suggestion_rows_shown(), suggestion_rows(
            cli("--abbreviations", tuned, "--suggest-abbreviations", text).decode()))
        driver.find_element(By.CSS_SELECTOR, "#suggestions form button").click()
        driver.find_element(By.CSS_SELECTOR, "#abbreviations form button").click()

    def test_comparison_is_the_command_lines_and_a_misaligned_gold_is_told(self):
        folder = WORK / "gold"
        folder.mkdir()
        for name in ("drying_rig.txt", "drying_rig.gold", "parish_minutes.gold"):
            shutil.copy(TUNING / name, folder / name)
        text, gold = folder / "drying_rig.txt", folder / "drying_rig.gold"
        open_page()
        load_text_file(text)
        choose_gold(gold)
        wait_for_comparison(gold)
        output = cli("--builtin-abbreviations", "--compare", gold.name, text.name, cwd=folder).decode()
        figures, listed = comparison_shown()
        told, lines = output.split("\n\n")
        self.assertEqual(figures, dict(line.split(": ") for line in told.split("\n")))
        self.assertIn("paragraph_f1", figures)
        self.assertEqual(listed, [line.split("\t") for line in lines.split("\n")[:-1]])
        self.assertGreater(len(listed), 5)
        saved = WORK / "downloads/drying_rig.comparison.txt"
        driver.find_element(By.ID, "comparison-save").click()
        wait(10).until(lambda d: saved.exists() and saved.stat().st_size > 0)
        time.sleep(0.2)
        self.assertEqual(saved.read_bytes().decode(), output)

        # A gold of another text: the command line's message, and no figures.
        choose_gold(folder / "parish_minutes.gold")
        wait(5).until(lambda d: d.find_element(By.ID, "message").text != "")
        status, _, message = cli_run("--builtin-abbreviations", "--compare", "parish_minutes.gold",
                                     text.name, cwd=folder)
        self.assertEqual(status, 1)
        self.assertEqual(driver.find_element(By.ID, "message").text,
                         message.removeprefix("clausemill-report: ").rstrip("\n"))
        self.assertFalse(driver.find_element(By.ID, "comparison").is_displayed())

    def test_a_disagreement_chosen_selects_its_place(self):
        # Line breaks of two units in the file and one in the input, characters of one and two
        # UTF-16 units: the offsets are the command line's, the selections the input's.
        text = ("Caf\u00e9 notes \U0001F600\r\nBy Prof. Marwick, approx. 3 pages. Then tea."
                "\r\n\r\nFig. 2 shows it! The end")
        gold = ("Caf\u00e9 notes \U0001F600\nBy Prof. Marwick, approx. 3 pages.\nThen tea.\n\n"
                "Fig. 2 shows it!\nThe end\n")
        folder = WORK / "places"
        folder.mkdir()
        (folder / "notes.txt").write_bytes(text.encode())
        (folder / "notes.gold").write_bytes(gold.encode())
        open_page()
        load_text_file(folder / "notes.txt")
        choose_gold(folder / "notes.gold")
        wait_for_comparison(folder / "notes.gold")
        output = cli("--builtin-abbreviations", "--compare", "notes.gold", "notes.txt", cwd=folder).decode()
        listed = [line.split("\t") for line in output.split("\n\n")[1].split("\n")[:-1]]
        self.assertEqual(comparison_shown()[1], listed)
        self.assertEqual({kind for kind, *_ in listed}, {"missed", "extra"})
        shown = text.replace("\r\n", "\n")

        def units(code_points):
            return len(text[:code_points].replace("\r\n", "\n").encode("utf-16-le")) // 2

        def place(offset):
            start = offset
            while start > 0 and text[start - 1] not in " \t\r\n\v\f":
                start -= 1
            return [units(start), units(offset)]

        self.assertEqual(driver.execute_script("return document.getElementById('input').value"), shown)
        options = driver.find_elements(By.CSS_SELECTOR, "#disagreements > [role=option]")
        for option, (_, offset, _) in zip(options, listed):
            option.click()
            self.assertEqual(input_selection(), place(int(offset)), option.text)
            self.assertEqual(driver.switch_to.active_element.get_attribute("id"), "input")
        # The keys walk the list; the input's selection follows while the list keeps the focus.
        disagreements = driver.find_element(By.ID, "disagreements")
        disagreements.send_keys(Keys.HOME)
        self.assertEqual(disagreements.get_attribute("aria-activedescendant"), "disagreement-0")
        self.assertEqual(input_selection(), place(int(listed[0][1])))
        disagreements.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(input_selection(), place(int(listed[1][1])))
        self.assertEqual(driver.switch_to.active_element, disagreements)
        # Once the input is edited the places no longer point into it.
        driver.find_element(By.ID, "live").click()
        driver.find_element(By.ID, "input").send_keys(Keys.HOME, "So. ")
        options[0].click()
        self.assertIn("changed since", driver.find_element(By.ID, "comparison-summary").text)
        driver.find_element(By.ID, "comparison-again").click()
        wait(5).until(lambda d: d.find_element(By.ID, "message").text != "")
        self.assertIn("are not the same text", driver.find_element(By.ID, "message").text)


class LooksAndAccess(unittest.TestCase):
    def contrast_failures(self):
        """Every visible text whose colour reaches less than 4.5:1 on its background."""
        return driver.execute_script("""
            const luminance = (rgb) => {
                const [r, g, b] = rgb.match(/[\\d.]+/g).slice(0, 3).map(Number).map(c => {
                    c /= 255;
                    return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
                });
                return 0.2126 * r + 0.7152 * g + 0.0722 * b;
            };
            const background = (element) => {
                for (let e = element; e; e = e.parentElement) {
                    const colour = getComputedStyle(e).backgroundColor;
                    if (!/rgba\\(.*, 0\\)$/.test(colour) && colour !== 'transparent') return colour;
                }
                return 'rgb(255, 255, 255)';
            };
            const failures = [];
            const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node; node = walker.nextNode()) {
                const element = node.parentElement;
                if (!node.textContent.trim() || !element.checkVisibility()) continue;
                const fore = getComputedStyle(element).color, back = background(element);
                const [a, b] = [luminance(fore), luminance(back)];
                const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
                if (ratio < 4.5) failures.push([node.textContent.slice(0, 20), fore, back, ratio.toFixed(2)]);
            }
            return failures;""")

    def test_light_and_dark_reach_the_contrast_and_are_pictured(self):
        open_page()
        parse_and_read()
        driver.find_element(By.ID, "line-4").click()
        try:
            # In the light scheme only the design's red on white stays below 4.5:1 (4.0:1).
            failures = self.contrast_failures()
            self.assertTrue(failures)
            self.assertEqual({(fore, back) for _, fore, back, _ in failures},
                             {(RED, "rgb(255, 255, 255)")})
            driver.save_screenshot(str(WORK / "page-light.png"))
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
            self.assertEqual(self.contrast_failures(), [])
            driver.save_screenshot(str(WORK / "page-dark.png"))
        finally:
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_every_control_is_named_and_reached_by_tab(self):
        open_page()
        parse_and_read()
        unnamed = driver.execute_script("""
            return [...document.querySelectorAll('button, input, select, textarea, [tabindex]')]
                .filter(e => e.type !== 'file' && !e.closest('dialog'))
                .filter(e => !(e.getAttribute('aria-label') || e.labels && e.labels.length ||
                               e.getAttribute('aria-labelledby') || e.textContent.trim()))
                .map(e => e.outerHTML.slice(0, 60));""")
        self.assertEqual(unnamed, [])
        reached = set()
        driver.execute_script("document.activeElement.blur()")
        for _ in range(30):
            ActionChains(driver).send_keys(Keys.TAB).perform()
            reached.add(driver.switch_to.active_element.get_attribute("id"))
        self.assertLessEqual({"input", "parse", "load", "load-abbreviations", "report-view",
                              "find", "find-next", "match-case", "save-format", "save",
                              "show-statistics", "show-abbreviations", "copy-link", "live",
                              "credit"}, reached)

    def assert_view_readable_and_reached(self, view, controls, picture):
        """The texts of view, and the page's behind it, reach 4.5:1 in both schemes (in light
        all but the design's red), with a picture of each; every control of view is named and
        reached by Tab from the first."""
        try:
            self.assertEqual({(fore, back) for _, fore, back, _ in self.contrast_failures()},
                             {(RED, "rgb(255, 255, 255)")})
            driver.save_screenshot(str(WORK / f"{picture}-light.png"))
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
            self.assertEqual(self.contrast_failures(), [])
            driver.save_screenshot(str(WORK / f"{picture}-dark.png"))
        finally:
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        unnamed = driver.execute_script("""
            return [...document.querySelectorAll(`#${arguments[0]} :is(button, input, select, [tabindex])`)]
                .filter(e => !(e.getAttribute('aria-label') || e.labels && e.labels.length ||
                               e.getAttribute('aria-labelledby') || e.textContent.trim()))
                .map(e => e.outerHTML.slice(0, 60));""", view)
        self.assertEqual(unnamed, [])
        driver.execute_script("document.getElementById(arguments[0]).focus()", controls[0])
        reached = set()
        for _ in range(len(controls) + 4):
            reached.add(driver.execute_script(
                "const e = document.activeElement; return e.id || e.value || e.textContent"))
            ActionChains(driver).send_keys(Keys.TAB).perform()
        self.assertLessEqual(set(controls), reached)

    def test_the_tuning_views_are_readable_reached_and_pictured(self):
        open_page()
        load_text_file(TUNING / "drying_rig.txt")
        parse_and_read()
        driver.find_element(By.ID, "show-abbreviations").click()
        driver.find_element(By.ID, "suggest").click()
        boxes = driver.find_elements(By.CSS_SELECTOR, "#suggestion-table input")
        boxes[1].click()
        self.assert_view_readable_and_reached(
            "suggestions", ["suggest-min-count", "suggestions-add", "suggestions-save", "Cancel"] +
            [box.get_attribute("value") for box in boxes], "suggestions")
        driver.find_element(By.CSS_SELECTOR, "#suggestions form button").click()
        driver.find_element(By.CSS_SELECTOR, "#abbreviations form button").click()
        choose_gold(TUNING / "drying_rig.gold")
        wait_for_comparison(TUNING / "drying_rig.gold")
        # A disagreement chosen: its place is selected in the input, which has the focus.
        driver.find_elements(By.CSS_SELECTOR, "#disagreements > [role=option]")[2].click()
        self.assert_view_readable_and_reached(
            "comparison", ["disagreements", "comparison-again", "comparison-save", "Close"],
            "comparison")
        driver.find_element(By.CSS_SELECTOR, "#comparison form button").click()

    def test_opens_from_its_folder_on_disk(self):
        driver.get("about:blank")
        driver.get((PAGE / "index.html").as_uri())
        wait(20).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready === 'true'"))
        sample = input_as_file("sample-on-disk.txt")
        self.assertEqual([line[1] for line in parse_and_read()],
                         [line[0] for line in cli_lines("--builtin-abbreviations", sample)])


if __name__ == "__main__":
    unittest.main()

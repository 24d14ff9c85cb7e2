"""The module under misuse and at the edges of a process: lists made without their state, Ctrl-C
during a long call, what a call leaves on the caller's str, and pipe's errors in their turn."""

import _thread
import os
import pathlib
import pickle
import resource
import subprocess
import sys
import threading
import time
import unittest

import clausemill

# Objects of the list type that hold no list: made by __new__ alone, as a pickle that names the
# class without its state makes them.
FORGED_LISTS = [
    ("new_alone", lambda: clausemill.AbbreviationList.__new__(clausemill.AbbreviationList)),
    ("pickle_without_state",
     lambda: pickle.loads(b"ccopyreg\n__newobj__\n(cclausemill\nAbbreviationList\ntR.")),
    ("subclass_new_alone", lambda: type("Sub", (clausemill.AbbreviationList,), {}).__new__(
        type("Sub", (clausemill.AbbreviationList,), {}))),
]

USES = [
    ("len", len),
    ("contains", lambda entries: "Mr." in entries),
    ("index", lambda entries: entries[0]),
    ("iterate", list),
    ("repr", repr),
    ("source", lambda entries: entries.source),
    ("equal", lambda entries: entries == clausemill.AbbreviationList(["Mr."])),
    ("equal_reversed", lambda entries: clausemill.AbbreviationList(["Mr."]) == entries),
    ("pickle", pickle.dumps),
    ("scan_with_it", lambda entries: clausemill.scan("Mr. X left.", entries)),
    ("pipe_with_it", lambda entries: list(clausemill.pipe(["Mr. X."], entries))),
]


class ForgedLists(unittest.TestCase):
    def test_every_use_raises(self):
        for name, forge in FORGED_LISTS:
            for use_name, use in USES:
                with self.subTest(name, use=use_name):
                    with self.assertRaisesRegex(TypeError, "holds no list"):
                        use(forge())

    def test_an_empty_list_is_a_list(self):
        # was a fault: a list made without entries had no entry filter, and a parse with it
        # crashed at the first word before a period
        empty = clausemill.AbbreviationList()
        self.assertEqual(len(empty), 0)
        self.assertEqual([w.word for w in clausemill.scan("Mr. X. e.g. y", empty)],
                         ["Mr", "X", "e", "g", "y"])


# A text on which every call takes long (a sentence every three characters), so that a timer's
# Ctrl-C finds each of them still at work.
LONG_TEXT = "e. " * 20_000_000
INTERRUPT_AFTER = 0.05
# The module polls every 20 ms and between batches of some thousand records; the rest is room
# for a loaded machine, and for the unoptimised sanitizer build, where a batch takes far longer.
ACTED_ON_WITHIN = 2.0 if "ASAN_OPTIONS" in os.environ else 0.5


def endless_texts():
    while True:
        yield LONG_TEXT[:30_000]


LONG_CALLS = [
    ("scan", lambda: clausemill.scan(LONG_TEXT)),
    ("iter_scan", lambda: list(clausemill.iter_scan(LONG_TEXT))),
    ("scan_columns", lambda: clausemill.scan_columns(LONG_TEXT)),
    ("sentences", lambda: clausemill.sentences(LONG_TEXT)),
    ("sentence_spans", lambda: clausemill.sentence_spans(LONG_TEXT)),
    ("report", lambda: clausemill.report(LONG_TEXT)),
    ("stats", lambda: clausemill.stats(LONG_TEXT)),
    ("pipe_on_threads", lambda: list(clausemill.pipe(endless_texts(), what="stats", threads=2))),
    ("pipe_on_this_thread", lambda: list(clausemill.pipe([LONG_TEXT] * 4, threads=1))),
]


class CtrlC(unittest.TestCase):
    def interrupted_after(self, call):
        """Seconds from the start of call until KeyboardInterrupt ends it; Ctrl-C comes from a
        timer thread as the terminal's would."""
        timer = threading.Timer(INTERRUPT_AFTER, _thread.interrupt_main)
        start = time.monotonic()
        timer.start()
        try:
            call()
        except KeyboardInterrupt:
            return time.monotonic() - start
        finally:
            timer.join()
        try:
            time.sleep(5)  # take the interrupt here, so it does not end the test run
        except KeyboardInterrupt:
            pass
        self.fail("the call ended before Ctrl-C came")

    def test_ctrl_c_ends_every_long_call(self):
        for name, call in LONG_CALLS:
            with self.subTest(name):
                self.assertLess(self.interrupted_after(call), INTERRUPT_AFTER + ACTED_ON_WITHIN)
        # The module works on after it.
        self.assertEqual(clausemill.sentences("One. Two."), ["One.", "Two."])


class CallerStr(unittest.TestCase):
    def test_no_utf8_copy_stays_on_the_str(self):
        # A str's cached UTF-8 counts in its size; the parse reads the characters themselves.
        for text in ("caf\u00e9 ok. " * 1000, "\u20ac ok.\n" * 1000, "\U0001F600 ok. " * 1000,
                     "a\ud800b. " * 1000):
            size = sys.getsizeof(text)
            for name in ("scan", "scan_columns", "sentences", "sentence_spans", "report", "stats"):
                with self.subTest(text=text[:10], call=name):
                    getattr(clausemill, name)(text)
                    self.assertEqual(sys.getsizeof(text), size)
            list(clausemill.iter_scan(text))
            list(clausemill.pipe([text]))
            self.assertEqual(sys.getsizeof(text), size)

    def test_lists_of_entries_leave_no_copy_either(self):
        entry = "caf\u00e9."
        size = sys.getsizeof(entry)
        clausemill.scan("Un caf\u00e9. Oui", [entry])
        self.assertEqual(sys.getsizeof(entry), size)


def thread_count():
    return len(os.listdir("/proc/self/task"))


def thread_count_after_exits(expected, within=2.0):
    """The process's thread count once it is expected, or after within seconds: a thread
    joined can still be listed for a moment while the system takes it down."""
    until = time.monotonic() + within
    while thread_count() != expected and time.monotonic() < until:
        time.sleep(0.001)
    return thread_count()


class PipeErrors(unittest.TestCase):
    def test_an_error_comes_in_its_turn_and_ends_the_pipe(self):
        def failing():
            yield "One."
            raise LookupError("the texts' own error")

        cases = [
            ("text_of_another_type", ["One.", 3, "Two."], TypeError),
            ("file_that_cannot_be_read", ["One.", pathlib.Path("/no/such/file.txt"), "Two."],
             clausemill.FileOpenError),
            ("error_of_the_iterable", failing(), LookupError),
        ]
        before = thread_count()
        for name, texts, error in cases:
            for threads in (1, 3):
                with self.subTest(name, threads=threads):
                    results = clausemill.pipe(list(texts) if name != "error_of_the_iterable"
                                              else failing(), threads=threads)
                    self.assertEqual(next(results), ["One."])
                    with self.assertRaises(error):
                        next(results)
                    # The error ended the pipe's threads, though the iterator is still held.
                    self.assertEqual(thread_count_after_exits(before), before)
                    self.assertEqual(list(results), [])

    def test_arguments_refused(self):
        for name, call, error in (
                ("one_text", lambda: clausemill.pipe("One. Two."), TypeError),
                ("not_iterable", lambda: clausemill.pipe(3), TypeError),
                ("unknown_call", lambda: clausemill.pipe([], what="words"), ValueError),
                ("no_threads", lambda: clausemill.pipe([], threads=0), ValueError),
                ("threads_not_a_number", lambda: clausemill.pipe([], threads="4"), TypeError),
                ("batch_of_none", lambda: clausemill.iter_scan("x", batch=0), ValueError)):
            with self.subTest(name), self.assertRaises(error):
                call()

    def test_a_pipe_left_early_stops_its_threads(self):
        before = thread_count()
        results = clausemill.pipe(endless_texts(), threads=4)
        next(results)
        self.assertEqual(thread_count(), before + 4)
        del results
        self.assertEqual(thread_count_after_exits(before), before)

        def first_long_one():
            for sentences in clausemill.pipe(endless_texts(), threads=4):
                if len(sentences) > 1:
                    break
            return sentences

        for _ in range(3):
            self.assertTrue(first_long_one())
            self.assertEqual(thread_count_after_exits(before), before)


# The columns of a long text as a hash, in a child that may start no thread (a process limit,
# as an unprivileged user, since the limit does not hold for root).
COLUMNS_SCRIPT = """
import hashlib, clausemill
clausemill._clausemill._set_walk_sizes(1 << 16, 1 << 16, 0)
columns = clausemill.scan_columns("Mr. Smith left. He came back.\\r\\n\\r\\nAt 3 p.m. he did. " * 20000)
digest = hashlib.sha256()
for name in ("paragraph", "sentence", "start", "end", "eos", "eop", "word_end"):
    digest.update(bytes(memoryview(columns[name])))
print(digest.hexdigest())
"""


def as_unprivileged_user():
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)


def without_threads():
    if os.geteuid() == 0:
        as_unprivileged_user()
    resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))


class ProcessLimit(unittest.TestCase):
    def test_columns_made_without_threads_are_the_same(self):
        # was a fault: a thread the system would not start ended scan_columns with an error
        def run(limit):
            return subprocess.run([sys.executable, "-c", COLUMNS_SCRIPT], capture_output=True,
                                  text=True, preexec_fn=limit, env=os.environ)
        free = run(None)
        self.assertEqual(free.returncode, 0, free.stderr)
        if os.geteuid() == 0:
            reached = subprocess.run([sys.executable, "-c", "import clausemill"], capture_output=True,
                                     preexec_fn=as_unprivileged_user, env=os.environ)
            if reached.returncode != 0:
                self.skipTest("the user the limit runs as (65534) may not import the module from "
                              "here (a build under a folder only root may enter)")
        limited = run(without_threads)
        self.assertEqual(limited.returncode, 0, limited.stderr)
        self.assertEqual(limited.stdout, free.stdout)


if __name__ == "__main__":
    unittest.main()

"""The Python module against a pure-Python split of the same corpus (bench/data/sotu_1MiB.txt
repeated): the same records, and the same sentences, made by the same rules in plain Python
with the re module. Checks first that both give the same records on the corpus, then times
each on 1 and 10 copies, and the module on threads (it parses without the GIL). Then the calls
for much text side by side with what each must beat, on 10 copies: scan_columns against scan
and a re.findall word split, iter_scan against scan (and its peak memory on 10 and 100
copies), sentence_spans against sentences, pipe on four threads against one; and how soon
Ctrl-C ends a long call.

    PYTHONPATH=build/release/python python3 bench/python_bench.py [--repetitions N]

Prints MB/s (10^6 bytes of the UTF-8 text a second, the best of the repetitions) and the ratio
to the pure-Python split. Figures and the machine are in docs/performance.md."""

import _thread
import argparse
import bisect
import collections
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys
import threading
import time

import clausemill

CORPUS = pathlib.Path(__file__).resolve().parent / "data" / "sotu_1MiB.txt"

# ---- The pure-Python split: the scanner, the list's order and the abbreviation step ----

WORD = re.compile(r"[A-Za-z0-9_]+")
RUN = re.compile(r"[^A-Za-z0-9_]*")
ENDER = re.compile(r"[.!?]")
PARAGRAPH_BREAK = "\r\n\r\n"


def order_key(entry):
    """The list's order: per UTF-8 byte, punctuation < digits < letters (without case) < others;
    a text before the longer texts it begins."""
    key = []
    for byte in entry.encode("utf-8", "surrogatepass"):
        if byte >= 128:
            key.append((3, byte))
        elif chr(byte).isalpha():
            key.append((2, ord(chr(byte).lower())))
        elif chr(byte).isdigit():
            key.append((1, byte))
        else:
            key.append((0, byte))
    return tuple(key)


class PurePythonList:
    """Sorted entries (a stable sort: the same order as the program's for lists whose entries
    differ ignoring case, as the built-in ones do) and their keys for the binary search."""

    def __init__(self, entries):
        self.entries = sorted(entries, key=order_key)
        self.keys = [order_key(entry) for entry in self.entries]

    def find(self, word):
        key = order_key(word)
        index = bisect.bisect_left(self.keys, key)
        return index < len(self.keys) and self.keys[index] == key, index


def run_ends(run, eos, eop):
    """EOS and EOP after a delimiter run, starting from the flags given."""
    ender = ENDER.search(run)
    if ender:
        eos = True
    if eos and not eop:
        start = 0 if ender is None else ender.start()
        eop = run.find(PARAGRAPH_BREAK, start) >= 0
    return eos, eop


def pure_python_scan(text, abbreviations):
    """The records clausemill.scan gives for a text with CR LF line breaks."""
    records = []
    paragraph = sentence = 1
    match = WORD.search(text)
    while match:
        start, word_end = match.span()
        word = match.group()
        run_end = RUN.match(text, word_end).end()
        run = text[word_end:run_end]
        eos, eop = run_ends(run, False, False)
        delims = run.replace("\r", "").replace("\n", "")
        if eos and delims.startswith("."):
            found, first = abbreviations.find(word)
            if not found:
                for entry in abbreviations.entries[first:]:
                    if text.startswith(entry, start):
                        word = entry
                        run_end = RUN.match(text, start + len(entry)).end()
                        run = text[start + len(entry):run_end]
                        eos, eop = run_ends(run, eop, eop)
                        if not eop and entry.endswith(".") and PARAGRAPH_BREAK in run:
                            eos = eop = True
                        delims = run.replace("\r", "").replace("\n", "")
                        break
                    # The entries that can match begin with the word's first letter in
                    # either case; the first entry beginning otherwise ends the search.
                    if order_key(entry[0])[0] != order_key(text[start])[0]:
                        break
        records.append((paragraph, sentence, word, delims, start, run_end, eos, eop))
        if eop:
            paragraph, sentence = paragraph + 1, 1
        elif eos:
            sentence += 1
        match = WORD.match(text, run_end) if run_end < len(text) else None
    return records


def pure_python_sentences(text, abbreviations):
    """The sentences clausemill.sentences gives, from the pure-Python records."""
    sentences = []
    first = None
    records = pure_python_scan(text, abbreviations)
    for k, record in enumerate(records):
        if first is None:
            first = record[4]
        if record[6] or k + 1 == len(records):
            sentences.append(text[first:record[5]].rstrip(" \t\n\v\f\r"))
            first = None
    return sentences


# ---- Timing ----

def best_time(function, repetitions):
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter()
        function()
        best = min(best, time.perf_counter() - start)
    return best


def best_times(calls, repetitions):
    """{name: the best time of call}, the calls taking turns, so that the machine's changing load
    falls on all of them alike."""
    best = {name: float("inf") for name in calls}
    for _ in range(repetitions):
        for name, call in calls.items():
            start = time.perf_counter()
            call()
            best[name] = min(best[name], time.perf_counter() - start)
    return best


def status_kib(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise LookupError(field)


def peak_rise_mib(function):
    """MiB the process's resident peak rises by while function runs, from where it stood."""
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")  # the peak starts again from the resident size now
    before = status_kib("VmRSS")
    function()
    return (status_kib("VmHWM") - before) / 1024


def interrupt_latency_ms(call, after=0.05):
    """How long after Ctrl-C (from a timer thread, as a terminal's) call ends."""
    timer = threading.Timer(after, _thread.interrupt_main)
    start = time.perf_counter()
    timer.start()
    try:
        call()
    except KeyboardInterrupt:
        return (time.perf_counter() - start - after) * 1000
    finally:
        timer.join()
    raise SystemExit("the call ended before Ctrl-C came")


def print_peak_of(name, copies):
    """The rise of this process's resident peak while a call walks copies of the corpus."""
    text = clausemill.decode(CORPUS.read_bytes()) * copies
    calls = {"iter_scan": lambda: collections.deque(clausemill.iter_scan(text), maxlen=0),
             "scan": lambda: clausemill.scan(text)}
    print(f"{peak_rise_mib(calls[name]):.1f}")


def field_calls(corpus, repetitions):
    """The calls for much text side by side with what each must beat, the best of at least
    seven turns: their times are short, and a turn's first touch of fresh memory is not."""
    repetitions = max(7, repetitions)
    text = corpus * 10
    word = re.compile(r"[A-Za-z0-9_]+")
    calls = {
        "scan": lambda: clausemill.scan(text),
        "scan_columns": lambda: clausemill.scan_columns(text),
        "re.findall": lambda: word.findall(text),
        "iter_scan": lambda: collections.deque(clausemill.iter_scan(text), maxlen=0),
        "sentences": lambda: clausemill.sentences(text),
        "sentence_spans": lambda: clausemill.sentence_spans(text),
    }
    texts = [text[k * 10_000:(k + 1) * 10_000] for k in range(1000)]
    calls["pipe, 1 thread"] = lambda: list(clausemill.pipe(texts, threads=1))
    calls["pipe, 4 threads"] = lambda: list(clausemill.pipe(texts, threads=4))
    best = best_times(calls, repetitions)

    print(f"\n| call on 10 copies | s | against | s | ratio | target |")
    print("|---|---:|---|---:|---:|---|")
    for name, other, target, ratio in (
            ("scan_columns", "scan", "at least 20x", best["scan"] / best["scan_columns"]),
            ("scan_columns", "re.findall", "at least 3x",
             best["re.findall"] / best["scan_columns"]),
            ("iter_scan", "scan", "at most 1.2x", best["iter_scan"] / best["scan"]),
            ("sentence_spans", "sentences", "at most 1x",
             best["sentence_spans"] / best["sentences"]),
            ("pipe, 4 threads", "pipe, 1 thread", "at least 2.5x",
             best["pipe, 1 thread"] / best["pipe, 4 threads"])):
        print(f"| {name} | {best[name]:.3f} | {other} | {best[other]:.3f} | {ratio:.2f}x "
              f"| {target} |")
    print("\n(pipe: 1,000 texts of 10,000 characters, sentences; re.findall: "
          "[A-Za-z0-9_]+, the module's word characters)")

    # Each in a process of its own: memory another call freed would be used again unseen.
    print("\n| resident peak rise, MiB | 10 copies | 100 copies |")
    print("|---|---:|---:|")
    for name, copies in (("iter_scan", (10, 100)), ("scan", (10,))):
        rises = [subprocess.run([sys.executable, __file__, "--peak-of", name, "--copies", str(n)],
                                capture_output=True, text=True, check=True).stdout.strip()
                 for n in copies]
        print(f"| {name} | " + " | ".join(rises) + (" | |" if len(rises) == 1 else " |"))
    longer = corpus * 100

    print("\n| Ctrl-C 50 ms into | acted on after, ms |")
    print("|---|---:|")
    endless = (text[:10_000] for _ in iter(int, 1))
    for name, call in (("scan of 10 copies", lambda: clausemill.scan(text)),
                       ("sentences of 100 copies", lambda: clausemill.sentences(longer)),
                       ("pipe of endless texts, 4 threads",
                        lambda: collections.deque(clausemill.pipe(endless, threads=4), maxlen=0))):
        print(f"| {name} | {interrupt_latency_ms(call):.1f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--field-only", action="store_true",
                        help="only the calls for much text, against what each must beat")
    parser.add_argument("--peak-of", help=argparse.SUPPRESS)
    parser.add_argument("--copies", type=int, help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.peak_of:
        print_peak_of(arguments.peak_of, arguments.copies)
        return

    corpus = clausemill.decode(CORPUS.read_bytes())
    assert "\r\n" in corpus and "\n" not in corpus.replace("\r\n", "")
    if arguments.field_only:
        field_calls(corpus, arguments.repetitions)
        return
    python_list = PurePythonList(clausemill.DEFAULT_ABBREVIATIONS)
    expected = [tuple(word) for word in clausemill.scan(corpus)]
    if pure_python_scan(corpus, python_list) != expected:
        raise SystemExit("the pure-Python split and the module disagree on the corpus")
    if pure_python_sentences(corpus, python_list) != clausemill.sentences(corpus):
        raise SystemExit("the pure-Python sentences and the module's disagree on the corpus")
    print(f"both give the same {len(expected)} records and sentences on one copy")

    print("| copies | what | module MB/s | pure Python MB/s | module / pure Python |")
    print("|---:|---|---:|---:|---:|")
    for copies in (1, 10):
        text = corpus * copies
        megabytes = len(text.encode()) / 1e6
        for name, module_call, python_call in (
                ("scan (records)", lambda: clausemill.scan(text),
                 lambda: pure_python_scan(text, python_list)),
                ("sentences", lambda: clausemill.sentences(text),
                 lambda: pure_python_sentences(text, python_list))):
            module = best_time(module_call, arguments.repetitions)
            python = best_time(python_call, max(1, arguments.repetitions if copies == 1 else 1))
            print(f"| {copies} | {name} | {megabytes / module:.0f} | {megabytes / python:.1f} "
                  f"| {python / module:.0f}x |")
        for name, call in (("stats (no Python objects)", lambda: clausemill.stats(text)),
                           ("floor: re.split at .!? (no abbreviations)",
                            lambda: re.split(r"(?<=[.!?])\s+", text)),
                           ("floor: str.split", text.split)):
            print(f"| {copies} | {name} | {megabytes / best_time(call, arguments.repetitions):.0f}"
                  " | | |")

    # Threads: the module lets go of the GIL while it parses.
    texts = [corpus * 4] * 8
    megabytes = sum(len(t.encode()) for t in texts) / 1e6
    one = best_time(lambda: [clausemill.sentences(t) for t in texts], arguments.repetitions)
    workers = min(4, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        threaded = best_time(lambda: list(pool.map(clausemill.sentences, texts)),
                             arguments.repetitions)
    print(f"\nsentences of 8 texts of 4 copies: one thread {megabytes / one:.0f} MB/s, "
          f"{workers} threads {megabytes / threaded:.0f} MB/s ({one / threaded:.1f}x)")

    field_calls(corpus, arguments.repetitions)


if __name__ == "__main__":
    main()

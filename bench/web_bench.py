"""The page's speed in headless Chromium: loading a book through the file picker, Parse text
until the report's first paint, a scroll through the report (how many line elements the DOM
holds), the first find, what a click or an arrow-key step on a line costs at the report's start
and end; and the sizes of what a browser downloads. The same text through
clausemill-report is timed in the same run, side by side.

/usr/bin/python3 bench/web_bench.py PAGE_DIR CLAUSEMILL_REPORT [--runs N]
(PAGE_DIR: build/web from scripts/web, or build/default/page)"""

import argparse
import gzip
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

CORPUS = pathlib.Path(__file__).resolve().parent / "data/sotu_1MiB.txt"


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1200,800", f"--user-data-dir={profile}"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def open_page(driver, page):
    driver.get("about:blank")
    driver.get((page / "index.html").as_uri())
    WebDriverWait(driver, 30).until(
        lambda d: d.execute_script("return document.documentElement.dataset.ready === 'true'"))


def load(driver, path):
    """Milliseconds from choosing the file to its text in the input."""
    driver.execute_script("window.loadStart = performance.now();"
                          "document.getElementById('input-label').textContent = ''")
    driver.find_element(By.ID, "text-file").send_keys(str(path))
    WebDriverWait(driver, 60).until(
        lambda d: d.find_element(By.ID, "input-label").text.endswith(path.name))
    return driver.execute_script("return performance.now() - window.loadStart")


PARSE_AND_PAINT = """
    const done = arguments[arguments.length - 1];
    const began = performance.now();
    document.getElementById('parse').click();
    // The frame after the click's work: its paint has happened when the timeout runs.
    requestAnimationFrame(() => setTimeout(() => done(performance.now() - began), 0));
"""

SCROLL_THROUGH = """
    const done = arguments[arguments.length - 1];
    const view = document.getElementById('report-view');
    let most = 0, step = 0;
    const next = () => {
        most = Math.max(most, document.querySelectorAll('#report > div').length);
        if (step > 100) return done(most);
        view.scrollTop = (view.scrollHeight - view.clientHeight) * step++ / 100;
        requestAnimationFrame(() => setTimeout(next, 0));
    };
    next();
"""

FIRST_FIND = """
    const done = arguments[arguments.length - 1];
    const began = performance.now();
    const find = document.getElementById('find');
    find.value = 'sentence';
    finder.find(false, false);
    requestAnimationFrame(() => setTimeout(() => done(performance.now() - began), 0));
"""


# What a click on a report line or an arrow-key step asks the module: the stretch of the input
# the line stands for. The first call makes the offsets' index; then lines at the report's start
# and at its end, each the mean of 1,000 calls; then whole arrow-key steps at the end (the
# cursor moved, the input's selection and the tooltip following), to the frame after each.
SOURCES = """
    const done = arguments[arguments.length - 1];
    const count = state.view.source.lineCount;
    const mean = (from) => {
        const began = performance.now();
        for (let k = from; k < from + 1000; ++k) state.core.source(k);
        return (performance.now() - began) / 1000;
    };
    let began = performance.now();
    state.core.source(count - 1);
    const first = performance.now() - began;
    const start = mean(2), end = mean(count - 1000);
    const view = document.getElementById('report-view');
    view.focus();
    state.view.setCursor(count - 40, {announce: false});
    const steps = [];
    const step = () => {
        if (steps.length === 20) {
            steps.sort((a, b) => a - b);
            return done([first, start, end, steps[10]]);
        }
        began = performance.now();
        view.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowDown', bubbles: true}));
        requestAnimationFrame(() => setTimeout(() => { steps.push(performance.now() - began); step(); }, 0));
    };
    step();
"""


def milliseconds(command):
    began = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - began) * 1000


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("page", type=pathlib.Path)
    arguments.add_argument("report")
    arguments.add_argument("--runs", type=int, default=5)
    options = arguments.parse_args()
    page = options.page.resolve()

    print("Sizes (bytes: as served / gzip -9):")
    total = [0, 0]
    for path in sorted(page.iterdir()):
        if path.is_file():
            raw = path.read_bytes()
            packed = len(gzip.compress(raw, 9))
            total[0] += len(raw)
            total[1] += packed
            print(f"  {path.name:16} {len(raw):9,} {packed:9,}")
    print(f"  {'all':16} {total[0]:9,} {total[1]:9,}")

    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        books = {"1 MiB": CORPUS, "10 MiB": folder / "sotu_10MiB.txt"}
        books["10 MiB"].write_bytes(CORPUS.read_bytes() * 10)
        driver = browser(folder / "profile")
        try:
            for name, path in books.items():
                loads, parses, natives = [], [], []
                for _ in range(options.runs):
                    open_page(driver, page)
                    loads.append(load(driver, path))
                    parses.append(driver.execute_async_script(PARSE_AND_PAINT))
                    natives.append(milliseconds([options.report, "--color=never",
                                                 "--builtin-abbreviations", str(path)]))
                lines = driver.execute_script("return document.querySelectorAll('#report > div').length")
                most = driver.execute_async_script(SCROLL_THROUGH)
                first_source, start_source, end_source, step = driver.execute_async_script(SOURCES)
                find = driver.execute_async_script(FIRST_FIND)
                count = driver.execute_script("return state.view.source.lineCount")
                print(f"{name} ({path.stat().st_size:,} bytes, {count:,} report lines), "
                      f"median of {options.runs}:")
                print(f"  load through the file picker   {statistics.median(loads):8.1f} ms")
                print(f"  Parse text to first paint      {statistics.median(parses):8.1f} ms"
                      f"   (runs: {', '.join(f'{p:.0f}' for p in parses)})")
                print(f"  clausemill-report, whole report {statistics.median(natives):7.1f} ms"
                      f"   (the native program, written to /dev/null)")
                print(f"  line elements after the parse  {lines:8}")
                print(f"  most line elements, scrolling  {most:8}   (101 positions, top to end)")
                print(f"  first find (builds the index)  {find:8.1f} ms")
                print(f"  source of a line: first (index) {first_source:7.2f} ms")
                print(f"  source of a line, report start {start_source * 1000:8.1f} us   (mean of 1,000 lines)")
                print(f"  source of a line, report end   {end_source * 1000:8.1f} us   (mean of 1,000 lines)")
                print(f"  arrow-key step at the end      {step:8.1f} ms   (median of 20, to the next frame)")
        finally:
            driver.quit()


if __name__ == "__main__":
    sys.exit(main())

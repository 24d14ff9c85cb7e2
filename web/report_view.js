// The report pane: a list that holds as elements only the report lines in sight (and a
// margin around them), asks the module for their texts as they scroll into view, and keeps
// one line, the cursor, for the keys and screen readers. Every line is one line high, so
// the line at a scroll position follows from its number.
"use strict";

class ReportView {
  // view: the scrolling element; list: #report, whose children are the lines.
  // source: {lineCount, lines(first, count) -> [{text, kind, redStart}]}.
  constructor(view, list) {
    this.view = view;
    this.list = list;
    this.source = {lineCount: 0, lines: () => []};
    this.lineHeight = parseFloat(getComputedStyle(view).getPropertyValue("--line-height")) || 16;
    this.first = 0;          // the lines [first, end) are the list's children
    this.end = 0;
    this.cursor = -1;
    this.marks = null;       // (text, line) -> [[start, end, current], ...] for the finder
    this.onCursor = null;    // called with the line when the keys move the cursor
    this.frame = 0;
    view.addEventListener("scroll", () => this.schedule());
    new ResizeObserver(() => this.schedule()).observe(view);
    view.addEventListener("keydown", (event) => this.onKey(event));
  }

  // Up to this many lines (a few pages of text), every line is an element; a longer report
  // keeps the lines in sight and this many on either side.
  static allLines = 1000;
  static margin = 60;
  // The tallest the list is made: browsers lay out elements only up to some millions of
  // pixels. A longer report maps the scroll range onto its lines.
  static tallest = 8000000;

  setSource(source) {
    this.source = source;
    this.cursor = -1;
    this.first = this.end = 0;
    this.view.scrollTop = 0;
    this.view.scrollLeft = 0;
    this.render(true);
  }

  refresh() { this.render(true); }

  schedule() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.render(false);
    });
  }

  get fullHeight() { return this.source.lineCount * this.lineHeight; }
  get listHeight() { return Math.min(this.fullHeight, ReportView.tallest); }

  // The report's pixel offset at the top of the view, and the scroll position that shows a
  // report offset at the top.
  reportTop() {
    const room = this.listHeight - this.view.clientHeight;
    if (room <= 0) return 0;
    return this.view.scrollTop * (this.fullHeight - this.view.clientHeight) / room;
  }
  scrollTopFor(reportOffset) {
    const full = this.fullHeight - this.view.clientHeight;
    if (full <= 0) return 0;
    return reportOffset * (this.listHeight - this.view.clientHeight) / full;
  }

  linesInView() { return Math.ceil(this.view.clientHeight / this.lineHeight) + 1; }

  render(force) {
    const count = this.source.lineCount;
    const top = this.reportTop();
    const topLine = Math.floor(top / this.lineHeight);
    let first = 0;
    let end = count;
    if (count > ReportView.allLines) {
      const lastLine = topLine + this.linesInView();
      if (!force && this.first <= Math.max(0, topLine - ReportView.margin / 2) &&
          this.end >= Math.min(count, lastLine + ReportView.margin / 2)) {
        this.place(top, topLine);
        return;
      }
      first = Math.max(0, topLine - ReportView.margin);
      end = Math.min(count, lastLine + ReportView.margin);
    } else if (!force) {
      return;
    }
    this.first = first;
    this.end = end;
    const fragment = document.createDocumentFragment();
    const lines = end > first ? this.source.lines(first, end - first) : [];
    for (let k = 0; k < lines.length; ++k) fragment.appendChild(this.lineElement(first + k, lines[k]));
    this.list.replaceChildren(fragment);
    this.place(top, topLine);
  }

  // Puts the first child where its line shows: right above the line at the view's top, moved
  // by that line's part above the view.
  place(top, topLine) {
    const scaled = this.fullHeight > ReportView.tallest;
    const y = scaled ? this.view.scrollTop - (top - topLine * this.lineHeight) -
                       (topLine - this.first) * this.lineHeight
                     : this.first * this.lineHeight;
    const padding = Math.max(0, y);
    this.list.style.paddingTop = padding + "px";
    this.list.style.height = Math.max(0, this.listHeight - padding) + "px";
  }

  lineElement(line, {text, kind, redStart}) {
    const element = document.createElement("div");
    element.className = kind === 0 ? "p" : kind === 1 ? "s" : "w";
    element.id = "line-" + line;
    element.dataset.line = line;
    element.setAttribute("role", "option");
    element.setAttribute("aria-posinset", line + 1);
    element.setAttribute("aria-setsize", this.source.lineCount);
    if (line === this.cursor) {
      element.classList.add("cursor");
      element.setAttribute("aria-selected", "true");
    }
    const marks = this.marks ? this.marks(text, line) : [];
    appendSegments(element, text, redStart, marks);
    return element;
  }

  // The line under a point of the page, or -1.
  lineAt(clientY) {
    const box = this.list.getBoundingClientRect();
    const padding = parseFloat(this.list.style.paddingTop) || 0;
    const line = this.first + Math.floor((clientY - box.top - padding) / this.lineHeight);
    return line >= this.first && line < this.end ? line : -1;
  }

  elementOf(line) { return document.getElementById("line-" + line); }

  // Scrolls so that line is in sight, touching the scroll position only when it is not.
  reveal(line) {
    const viewTop = this.reportTop();
    const lineTop = line * this.lineHeight;
    const height = this.view.clientHeight;
    let target = viewTop;
    if (lineTop < viewTop) target = lineTop;
    else if (lineTop + this.lineHeight > viewTop + height) target = lineTop + this.lineHeight - height;
    if (target !== viewTop) this.view.scrollTop = this.scrollTopFor(target);
    this.render(false);
  }

  setCursor(line, {announce = true} = {}) {
    const count = this.source.lineCount;
    if (count === 0) return;
    line = Math.max(0, Math.min(count - 1, line));
    const old = this.elementOf(this.cursor);
    if (old) {
      old.classList.remove("cursor");
      old.removeAttribute("aria-selected");
    }
    this.cursor = line;
    this.reveal(line);
    const element = this.elementOf(line);
    if (element) {
      element.classList.add("cursor");
      element.setAttribute("aria-selected", "true");
      this.view.setAttribute("aria-activedescendant", element.id);
    }
    if (announce && this.onCursor) this.onCursor(line);
  }

  onKey(event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const page = Math.max(1, this.linesInView() - 2);
    const moves = {
      ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page,
      Home: -Infinity, End: Infinity,
    };
    if (!(event.key in moves)) return;
    event.preventDefault();
    const from = this.cursor < 0 ? 0 : this.cursor;
    const step = moves[event.key];
    const to = step === -Infinity ? 0 : step === Infinity ? this.source.lineCount - 1
                                                          : from + (this.cursor < 0 ? 0 : step);
    this.setCursor(to);
  }
}

// Writes a line's text into element: the red bold delimiters from redStart (-1: none) in a
// <b>, and each [start, end, current] of marks in a <mark>. The element's text stays the line.
function appendSegments(element, text, redStart, marks) {
  if (marks.length === 0) {
    if (redStart < 0) {
      element.textContent = text;
    } else {
      element.append(text.slice(0, redStart));
      const bold = document.createElement("b");
      bold.textContent = text.slice(redStart);
      element.append(bold);
    }
    return;
  }
  const cuts = new Set([0, text.length]);
  if (redStart >= 0) cuts.add(redStart);
  for (const [start, end] of marks) { cuts.add(start); cuts.add(end); }
  const points = [...cuts].sort((a, b) => a - b);
  for (let k = 0; k + 1 < points.length; ++k) {
    const [from, to] = [points[k], points[k + 1]];
    if (from === to) continue;
    const piece = text.slice(from, to);
    const mark = marks.find(([start, end]) => start <= from && to <= end);
    const red = redStart >= 0 && from >= redStart;
    let node = document.createTextNode(piece);
    if (mark) {
      const marked = document.createElement("mark");
      if (mark[2]) marked.className = "current";
      marked.append(node);
      node = marked;
    }
    if (red) {
      const bold = document.createElement("b");
      bold.append(node);
      node = bold;
    }
    element.append(node);
  }
}

window.ReportView = ReportView;

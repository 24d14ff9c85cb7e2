// The page's wiring: the input, the buttons and dialogs, the share link, over the module's
// calls (web/bindings.cpp). The parse, the report's lines, the explanations, the statistics
// and every saved format are the core's; this file only moves text in and out.
"use strict";

const $ = (id) => document.getElementById(id);

// The media type of a saved file, by its suffix.
const MEDIA_TYPES = {txt: "text/plain", jsonl: "application/jsonl", tsv: "text/tab-separated-values",
                     html: "text/html", rtf: "application/rtf"};
const INPUT_CAPACITY = 32 * 1024 * 1024;      // bytes of text, as the window's input pane
const FILE_READ_LIMIT = 2 * INPUT_CAPACITY + 4; // every byte of a file's text decodes to one
const ABBREVIATION_FILE_LIMIT = 16 * 1024 * 1024;
// Parse as you type, by the window's rule (ui/main_frame.cpp, kTypingPause and the rest): the
// pause after the last change, the longest parse it waits for, the least text whose parse
// tells the rate (a shorter one's time is mostly fixed cost) and the rate assumed until then.
const LIVE_PAUSE_MS = 300;
const LIVE_PARSE_LIMIT_MS = 50;
const LIVE_RATE_FROM = 64 * 1024;         // characters
const LIVE_ASSUMED_CHARACTERS_PER_MS = 20000;
const LINK_LIMIT = 2 * 1024 * 1024;  // the longest address a browser takes

// The module's calls, with text and bytes carried through its scratch and result buffers.
class Core {
  constructor(module) {
    this.m = module;
    this.encoder = new TextEncoder();
    this.decoder = new TextDecoder();
  }
  heap() { return this.m.HEAPU8; }
  putBytes(bytes) {
    const at = this.m._cm_scratch(bytes.length);
    this.heap().set(bytes, at);
    return bytes.length;
  }
  putText(text) {
    const at = this.m._cm_scratch(text.length * 3);
    const {written} = this.encoder.encodeInto(text, this.heap().subarray(at, at + text.length * 3));
    return written;
  }
  resultBytes() {
    const at = this.m._cm_result();
    return this.heap().slice(at, at + this.m._cm_result_size());
  }
  resultText() {
    const at = this.m._cm_result();
    return this.decoder.decode(this.heap().subarray(at, at + this.m._cm_result_size()));
  }
  numbers(count) {
    const at = this.m._cm_numbers() >> 2;
    return new Int32Array(this.m.HEAP32.buffer).slice(at, at + count);
  }
  loadFile(bytes) { return this.m._cm_load_file(this.putBytes(bytes)) === 0 ? this.resultText() : null; }
  loadText(text) { return this.m._cm_load_text(this.putText(text)) === 0; }
  loadSample() { this.m._cm_load_sample(); return this.resultText(); }
  abbreviationsFromFile(bytes) {
    return this.m._cm_abbreviations_from_file(this.putBytes(bytes)) === 0 ? this.resultText() : null;
  }
  abbreviationsFromLines(text) { return this.m._cm_abbreviations_from_lines(this.putText(text)) === 0; }
  builtinAbbreviations() { this.m._cm_builtin_abbreviations(); }
  setAbbreviationSource(name) { this.m._cm_abbreviation_source(this.putText(name)); }
  abbreviationCount() { return this.m._cm_abbreviation_count(); }
  abbreviationEntries() {
    this.m._cm_abbreviation_entries();
    const text = this.resultText();
    return text === "" ? [] : text.slice(0, -1).split("\n");
  }
  // Returns the report's line count, or -1 when the text is too long.
  parse(text) {
    return text === null ? this.m._cm_parse(1, 0) : this.m._cm_parse(0, this.putText(text));
  }
  // The report's paragraphs, sentences and words, as the window's status bar counts them.
  counts() {
    this.m._cm_counts();
    const [paragraphs, sentences, words] = this.numbers(3);
    return {paragraphs, sentences, words};
  }
  builtinLines() { this.m._cm_builtin_lines(); return this.resultText(); }
  lines(first, count) {
    const n = this.m._cm_lines(first, count);
    const texts = n === 0 ? [] : this.resultText().split("\n");
    const numbers = this.numbers(2 * n);
    const lines = [];
    for (let k = 0; k < n; ++k) lines.push({text: texts[k], kind: numbers[k], redStart: numbers[n + k]});
    return lines;
  }
  allLines() { this.m._cm_all_lines(); return this.resultText(); }
  source(line) { this.m._cm_source(line); return this.numbers(2); }
  explain(line) { this.m._cm_explain(line); return this.resultText(); }
  render(format, title) { this.m._cm_render(format, this.putText(title)); return this.resultBytes(); }
  // The formats render takes, in the order of the core's format table (their numbers).
  formats() {
    this.m._cm_formats();
    return this.resultText().slice(0, -1).split("\n").map((row) => savedFormat(...row.split("\t")));
  }
  statistics() { this.m._cm_statistics(); return JSON.parse(this.resultText()); }
  // What clausemill-report --suggest-abbreviations writes for the text (null: the loaded
  // text), or null when the text is too long.
  suggest(text, minCount) {
    const status = text === null ? this.m._cm_suggest(1, 0, minCount)
                                 : this.m._cm_suggest(0, this.putText(text), minCount);
    return status === 0 ? this.resultText() : null;
  }
  // The text (null: the loaded text) against a gold file's bytes: {status: 0, output (what
  // clausemill-report --compare writes), selections (start, end for each disagreement)},
  // {status: 1} when the gold is not the same text, {status: -1} when the text is too long.
  compare(text, goldBytes) {
    this.m._cm_load_gold(this.putBytes(goldBytes));
    const status = text === null ? this.m._cm_compare(1, 0) : this.m._cm_compare(0, this.putText(text));
    if (status !== 0) return {status};
    const output = this.resultText();
    const blank = output.indexOf("\n\n");
    const disagreements = blank < 0 ? 0 : output.slice(blank + 2).split("\n").length - 1;
    return {status, output, selections: this.numbers(2 * disagreements)};
  }
  // Where the last compared gold and text first differ, told with their names.
  mismatch(textName, goldName) {
    this.m._cm_mismatch(this.putText(textName + "\0" + goldName));
    return this.resultText();
  }
}

// What the input holds: the sample, a file, a link's text, each unedited, or an edited text.
// Unedited, the module parses the text as it was loaded (a file's own line breaks count in
// the offsets of JSON Lines and TSV); edited, the text as the input holds it.
const input = {origin: "sample", name: "", edited: false};

// What the list in use is: its entries' text as loaded (for a link), and what it is called;
// after suggested entries were added, what it was called before and how many were added.
const abbreviations = {builtin: true, lines: "", source: "built-in", baseSource: "built-in", suggested: 0};

const state = {
  core: null,
  view: null,
  parsed: false,      // a report is shown
  outOfDate: false,   // the input or the list changed since
  inputChanged: false, // the input changed since: the report no longer points into it
  lastMs: 0,
  lastCharacters: 0,  // the input's characters as last parsed
  liveTimer: 0,
  parsedName: "",     // the input's name for saved files, as of the parse shown
  countsBefore: null, // the counts before suggested entries were added, shown beside the new
};

// The text the module works on: the loaded text while unedited (null), else the input's.
function inputSource() { return input.edited ? $("input").value : null; }

// "1 paragraph", "12,345 paragraphs": a count in the singular for one, its digits grouped.
function counted(n, one, many = one + "s") { return `${grouped(n)} ${n === 1 ? one : many}`; }
function grouped(n) { return n.toLocaleString("en"); }

function say(text, {link = null} = {}) {
  const box = $("message");
  box.replaceChildren(text);
  if (link !== null) {
    const field = document.createElement("input");
    field.readOnly = true;
    field.value = link;
    field.setAttribute("aria-label", "Link");
    box.append(field);
    box.hidden = false;
    field.select();
    return;
  }
  box.hidden = text === "";
}

function inputTitle() {
  const name = input.origin === "sample" ? "sample text"
             : input.origin === "link" ? "shared text" : input.name;
  return input.edited ? name + ", edited" : name;
}

// The report of the input, with the list in use.
function parse() {
  if (!state.core) return;
  clearTimeout(state.liveTimer);
  const began = performance.now();
  const text = inputSource();
  state.countsBefore = null;
  const count = state.core.parse(text);
  if (count < 0) {
    say("Text exceeds memo capacity");
    return;
  }
  state.lastMs = performance.now() - began;
  state.lastCharacters = $("input").value.length;
  state.parsed = true;
  state.outOfDate = false;
  state.inputChanged = false;
  state.parsedName = inputTitle();
  finder.reset();
  state.view.setSource({lineCount: count, lines: (first, n) => state.core.lines(first, n)});
  for (const id of ["save", "show-statistics"]) $(id).disabled = false;
  showStatus();
}

function showStatus() {
  if (!state.parsed) {
    $("status").textContent = "";
    return;
  }
  const {paragraphs, sentences, words} = state.core.counts();
  let text = `${inputTitle()}: ${counted(paragraphs, "paragraph")}, ${counted(sentences, "sentence")}, ` +
             counted(words, "word");
  const before = state.countsBefore;
  if (before) {
    text += ` (before the suggested entries: ${counted(before.paragraphs, "paragraph")}, ` +
            `${counted(before.sentences, "sentence")})`;
  }
  text += `, parsed in ${state.lastMs < 10 ? state.lastMs.toFixed(1) : Math.round(state.lastMs)} ms`;
  if (state.outOfDate) text += ". Report out of date";
  $("status").textContent = text;
}

// The input or the list changed (an edit, a text file or a list loaded, entries added). With
// parse as you type on, the report follows once the changes pause.
function changed() {
  state.outOfDate = state.parsed;
  showStatus();
  clearTimeout(state.liveTimer);
  if ($("live").checked) state.liveTimer = setTimeout(parseWhileTyping, LIVE_PAUSE_MS);
}

// How long parsing a text of characters is expected to take: at the last parse's rate when its
// text was long enough to tell it, else at the assumed rate.
function expectedParseMs(characters) {
  return state.lastCharacters >= LIVE_RATE_FROM
      ? state.lastMs * characters / state.lastCharacters
      : characters / LIVE_ASSUMED_CHARACTERS_PER_MS;
}

// The parse runs when the text is one expected to parse in under LIVE_PARSE_LIMIT_MS; else the
// status says why it waits.
function parseWhileTyping() {
  if (!$("live").checked || (state.parsed && !state.outOfDate)) return;
  const expected = expectedParseMs($("input").value.length);
  if (expected < LIVE_PARSE_LIMIT_MS) {
    parse();
    return;
  }
  const status = $("status");
  status.textContent += (status.textContent ? ". " : "") +
      `Parse as you type waits for Parse text: this text takes about ${grouped(Math.round(expected))} ms ` +
      `to parse, more than ${LIVE_PARSE_LIMIT_MS} ms`;
}

function setInput(text, origin, name) {
  $("input").value = text;
  $("input").scrollTop = 0;
  input.origin = origin;
  input.name = name;
  input.edited = false;
  state.inputChanged = true;
  comparison.stale = true;
  $("input-label").textContent = origin === "sample" ? "Sample input text" : "Input text: " + name;
}

// --- Loading files -------------------------------------------------------------------------

async function readStart(file, limit) {
  return new Uint8Array(await file.slice(0, limit).arrayBuffer());
}

async function loadTextFile(file) {
  if (file.size > FILE_READ_LIMIT) {
    say("Text exceeds memo capacity");
    return;
  }
  const text = state.core.loadFile(await readStart(file, FILE_READ_LIMIT));
  if (text === null) {
    say("Text exceeds memo capacity");
    return;
  }
  say("");
  setInput(text, "file", file.name);
  changed();
}

async function loadAbbreviationFile(file) {
  if (file.size > ABBREVIATION_FILE_LIMIT) {
    say(`Cannot open file ${file.name}: larger than the 16 MiB an abbreviation file may hold`);
    return;
  }
  const lines = state.core.abbreviationsFromFile(await readStart(file, ABBREVIATION_FILE_LIMIT));
  if (lines === null) return;
  say("");
  useAbbreviations({builtin: false, lines, source: file.name});
}

function useAbbreviations(list) {
  Object.assign(abbreviations, {baseSource: list.source, suggested: 0}, list);
  state.core.setAbbreviationSource(list.source);
  showAbbreviations();
  changed();
  const count = state.core.abbreviationCount();
  $("status").textContent = `Abbreviation list: ${list.source}, ${counted(count, "entry", "entries")}` +
                            (state.parsed ? ". Report out of date" : "");
}

function pick(inputId) {
  const picker = $(inputId);
  picker.value = "";
  picker.click();
}

// --- The share link ------------------------------------------------------------------------

// The text and list the fragment gives, or null when it gives no text.
function readFragment(hash) {
  const found = {};
  for (const part of hash.replace(/^#/, "").split("&")) {
    const equals = part.indexOf("=");
    if (equals < 0) continue;
    const key = part.slice(0, equals);
    if (key === "text" || key === "abbreviations") found[key] = decodeURIComponent(part.slice(equals + 1));
  }
  return "text" in found ? found : null;
}

function openFragment() {
  let shared = null;
  try {
    shared = readFragment(location.hash);
  } catch (error) {
    say("The link's text is not percent-encoded UTF-8: the sample text is shown instead.");
    return false;
  }
  if (shared === null) return false;
  if (!state.core.loadText(shared.text)) {
    say("Text exceeds memo capacity");
    return false;
  }
  setInput(shared.text, "link", "shared text");
  if ("abbreviations" in shared) {
    state.core.abbreviationsFromLines(shared.abbreviations);
    useAbbreviations({builtin: false, lines: shared.abbreviations, source: "shared list"});
  } else if (!abbreviations.builtin) {
    state.core.builtinAbbreviations();
    useAbbreviations({builtin: true, lines: "", source: "built-in"});
  }
  parse();
  return true;
}

function linkOfInput() {
  let link = location.href.replace(/#.*$/, "") + "#text=" + encodeURIComponent($("input").value);
  if (!abbreviations.builtin) {
    link += "&abbreviations=" + encodeURIComponent(abbreviations.lines.replace(/\r\n?/g, "\n"));
  }
  return link;
}

async function copyLink() {
  const link = linkOfInput();
  if (link.length > LINK_LIMIT) {
    say("The text is too long for a link (more than 2 MB): save it as a file instead.");
    return;
  }
  history.replaceState(null, "", link);
  try {
    await navigator.clipboard.writeText(link);
    say("");
    $("status").textContent = "Link copied: it opens this text" +
        (abbreviations.builtin ? "" : " and this abbreviation list") + ", parsed.";
  } catch (error) {
    say("Copy this link:", {link});
  }
}

// --- Saving --------------------------------------------------------------------------------

// The formats the save list offers, from the module's format table.
let formats = [];

// A format as the save list offers it, from its name (as clausemill-report's --format takes
// it) and its file type in the format table. A saved file ends in the type's first suffix
// ("letter.jsonl"); a plain text one, or one without a type of its own, in the format's name
// and .txt ("letter.stats.txt"), so that each format's file has a name of its own.
function savedFormat(name, fileType) {
  const suffix = (fileType.match(/\*\.(\w+)/) || [])[1] ?? "txt";
  const ending = suffix === "txt" ? `.${name}.txt` : `.${suffix}`;
  const kind = fileType.replace(/ \(.*$/, "") || "Plain text";
  return {name, label: `${name}: ${kind} (${ending})`, ending,
          type: MEDIA_TYPES[suffix] ?? "application/octet-stream"};
}

function listFormats() {
  formats = state.core.formats();
  $("save-format").replaceChildren(...formats.map((format, k) => new Option(format.label, k)));
}

// The start of a saved file's name: the input file's name without its extension.
function inputStem() {
  return input.origin === "file" ? input.name.replace(/\.[^.]*$/, "") || input.name
       : input.origin === "link" ? "shared-text" : "sample-text";
}

function saveReport() {
  const format = Number($("save-format").value);
  download(state.core.render(format, state.parsedName), inputStem() + formats[format].ending,
           formats[format].type);
}

function download(bytes, name, type) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], {type}));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// --- Statistics ----------------------------------------------------------------------------

const SVG = "http://www.w3.org/2000/svg";

function svgElement(name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

// A bar for every sentence length from 1 to the longest: how many sentences have it.
function sentenceChart(lengths) {
  const width = 560, height = 220, left = 40, bottom = 30, top = 10, right = 10;
  const longest = lengths.length ? lengths[lengths.length - 1][0] : 0;
  const most = Math.max(1, ...lengths.map(([, count]) => count));
  const plotWidth = width - left - right, plotHeight = height - top - bottom;
  const step = plotWidth / Math.max(1, longest);
  const summary = lengths.map(([length, count]) => `${count} of ${length}`).join(", ");
  const svg = svgElement("svg", {
    viewBox: `0 0 ${width} ${height}`, width, height, role: "img",
    "aria-label": lengths.length ? `Sentences by length in words: ${summary}` : "No sentences",
  });
  svg.append(svgElement("line", {class: "axis", x1: left, y1: top + plotHeight, x2: width - right, y2: top + plotHeight}));
  svg.append(svgElement("line", {class: "axis", x1: left, y1: top, x2: left, y2: top + plotHeight}));
  for (const [length, count] of lengths) {
    const barHeight = plotHeight * count / most;
    const bar = svgElement("rect", {
      class: "bar", x: left + (length - 1) * step + step * 0.1, width: Math.max(1, step * 0.8),
      y: top + plotHeight - barHeight, height: barHeight,
    });
    bar.append(svgElement("title", {}, `${counted(count, "sentence")} of ${counted(length, "word")}`));
    svg.append(bar);
  }
  const ticks = Math.min(longest, 10);
  for (let k = 1; k <= ticks; ++k) {
    const length = Math.round(k * longest / ticks);
    svg.append(svgElement("text", {x: left + (length - 0.5) * step, y: height - bottom + 14, "text-anchor": "middle"}, length));
  }
  svg.append(svgElement("text", {x: left - 6, y: top + 10, "text-anchor": "end"}, most));
  svg.append(svgElement("text", {x: left - 6, y: top + plotHeight, "text-anchor": "end"}, 0));
  svg.append(svgElement("text", {x: left + plotWidth / 2, y: height - 2, "text-anchor": "middle"}, "words per sentence"));
  return svg;
}

function showStatistics() {
  const s = state.core.statistics();
  const rows = [
    ["Paragraphs", s.paragraphs], ["Sentences", s.sentences], ["Words", s.words],
    ["Characters", s.characters], ["Words per sentence, mean", s.mean],
    ["Words per sentence, median", s.median], ["Longest sentence, words", s.longest],
    ["Abbreviation list", abbreviations.source], ["Abbreviation entries", s.entries],
  ];
  $("statistics-counts").replaceChildren(...rows.flatMap(([key, value]) => {
    const term = document.createElement("dt");
    term.textContent = key;
    const detail = document.createElement("dd");
    detail.textContent = typeof value === "number" ? grouped(value) : value;
    return [term, detail];
  }));
  $("chart").replaceChildren(sentenceChart(s.lengths));
  $("lengths").tBodies[0].replaceChildren(...s.lengths.map(([length, count]) => {
    const row = document.createElement("tr");
    row.innerHTML = "<td></td><td></td>";
    row.cells[0].textContent = length;
    row.cells[1].textContent = count;
    return row;
  }));
  $("statistics").showModal();
}

// --- The abbreviation list -----------------------------------------------------------------

const SHOWN_ENTRIES = 2000;

function showAbbreviations() {
  const entries = state.core.abbreviationEntries();
  const wanted = $("abbreviations-search").value.toLowerCase();
  const matching = wanted ? entries.filter((entry) => entry.toLowerCase().includes(wanted)) : entries;
  $("abbreviations-origin").textContent =
      `${counted(entries.length, "entry", "entries")} from ` +
      (abbreviations.builtin ? "the built-in list" : abbreviations.source) +
      ", in the order the parse searches them.";
  $("abbreviations-entries").replaceChildren(...matching.slice(0, SHOWN_ENTRIES).map((entry) => {
    const item = document.createElement("li");
    item.textContent = entry;
    return item;
  }));
  $("abbreviations-more").textContent = matching.length > SHOWN_ENTRIES
      ? `…and ${grouped(matching.length - SHOWN_ENTRIES)} more: narrow the search.` : "";
}

// --- Suggestions for the list -------------------------------------------------------------

// The candidates of the last look, as the module wrote them, and the entries ticked, which
// stay ticked while the minimum count changes.
const suggestions = {tsv: "", rows: [], ticked: new Set()};
const SHOWN_SUGGESTIONS = 2000;

// The rows of clausemill-report --suggest-abbreviations' output: a header, then a row per
// candidate whose example has each '\' written '\\'.
function suggestionRows(tsv) {
  return tsv.split("\n").slice(1, -1).map((row) => {
    const [entry, score, count, nextLowerOrDigit, withoutPeriod, endsRemoved, ...example] = row.split("\t");
    return {entry, score, count, nextLowerOrDigit, withoutPeriod, endsRemoved,
            example: example.join("\t").replace(/\\\\/g, "\\")};
  });
}

function openSuggestions() {
  suggestions.ticked.clear();
  if (!showSuggestions()) return;
  $("suggestions").showModal();
}

// Looks for the candidates of the input's text with the list in use, at least as often as
// the minimum count asks. False when there is nothing to show.
function showSuggestions() {
  const field = $("suggest-min-count");
  const minCount = Number(field.value);
  if (!Number.isInteger(minCount) || minCount < 1 || minCount > 1000000) {
    field.setAttribute("aria-invalid", "true");
    return false;
  }
  field.removeAttribute("aria-invalid");
  const tsv = state.core.suggest(inputSource(), minCount);
  if (tsv === null) {
    say("Text exceeds memo capacity");
    return false;
  }
  suggestions.tsv = tsv;
  suggestions.rows = suggestionRows(tsv);
  const rows = suggestions.rows;
  $("suggestions-summary").textContent = rows.length === 0
      ? "No entry to suggest: no period that ends a sentence here belongs to a word that occurs " +
        "often enough and would stop ending sentences if listed."
      : rows.length === 1
      ? "1 entry the list lacks for this text. Tick it to add it; the count says how often a " +
        "period after the entry ends a sentence now."
      : `${counted(rows.length, "entry", "entries")} the list lacks for this text, best first. ` +
        "Tick the ones to add; the count says how often a period after the entry ends a sentence now.";
  $("suggestion-table").tBodies[0].replaceChildren(...rows.slice(0, SHOWN_SUGGESTIONS).map((row) => {
    const line = document.createElement("tr");
    const first = document.createElement("td");
    const label = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.value = row.entry;
    box.checked = suggestions.ticked.has(row.entry);
    label.append(box, row.entry);
    first.append(label);
    line.append(first);
    for (const key of ["score", "count", "nextLowerOrDigit", "withoutPeriod", "endsRemoved", "example"]) {
      const cell = document.createElement("td");
      cell.textContent = row[key];
      line.append(cell);
    }
    return line;
  }));
  $("suggestions-more").textContent = rows.length > SHOWN_SUGGESTIONS
      ? `…and ${grouped(rows.length - SHOWN_SUGGESTIONS)} more with lower scores: raise the minimum count to see them.`
      : "";
  updateTicked();
  return true;
}

function updateTicked() {
  const ticked = suggestions.rows.filter((row) => suggestions.ticked.has(row.entry)).length;
  $("suggestions-add").disabled = ticked === 0;
  $("suggestions-add").textContent = ticked === 0 ? "Add ticked" : `Add ticked (${ticked})`;
}

// The ticked entries join the list in use, and the text is parsed again at once, the status
// telling the counts before beside the new ones when the report shown was up to date.
function addTicked() {
  const entries = suggestions.rows.filter((row) => suggestions.ticked.has(row.entry)).map((row) => row.entry);
  if (entries.length === 0) return;
  const before = state.parsed && !state.outOfDate ? state.core.counts() : null;
  const base = abbreviations.builtin ? state.core.builtinLines() : abbreviations.lines;
  const lines = base + (base === "" || /[\r\n]$/.test(base) ? "" : "\n") + entries.join("\n") + "\n";
  if (!state.core.abbreviationsFromLines(lines)) {
    say("The list would be larger than the 16 MiB an abbreviation file may hold");
    return;
  }
  const {baseSource} = abbreviations;
  const suggested = abbreviations.suggested + entries.length;
  useAbbreviations({builtin: false, lines, source: `${baseSource} + ${suggested} suggested`, baseSource, suggested});
  $("suggestions").close();
  $("abbreviations").close();
  parse();
  state.countsBefore = before;
  showStatus();
}

function saveSuggestions() {
  download(new TextEncoder().encode(suggestions.tsv), inputStem() + ".suggestions.tsv",
           "text/tab-separated-values");
}

function wireSuggestions() {
  $("suggest").addEventListener("click", openSuggestions);
  let timer = 0;
  $("suggest-min-count").addEventListener("input", () => {
    clearTimeout(timer);
    timer = setTimeout(showSuggestions, 150);
  });
  $("suggestion-table").addEventListener("change", (event) => {
    const box = event.target;
    if (box.type !== "checkbox") return;
    if (box.checked) suggestions.ticked.add(box.value); else suggestions.ticked.delete(box.value);
    updateTicked();
  });
  $("suggestions-add").addEventListener("click", addTicked);
  $("suggestions-save").addEventListener("click", saveSuggestions);
}

// --- Comparing with a gold segmentation ----------------------------------------------------

// The gold file last chosen (its name and bytes, for Compare again) and the last comparison:
// what the module wrote, each disagreement's selection in the input, the one chosen last, and
// whether the input changed since (then its places no longer point into the input).
const comparison = {gold: null, output: "", selections: null, active: -1, stale: false};
const SHOWN_DISAGREEMENTS = 10000;

async function loadGold(file) {
  if (file.size > FILE_READ_LIMIT) {
    say(`Cannot open file ${file.name}: larger than the 64 MiB a gold file may be`);
    return;
  }
  comparison.gold = {name: file.name, bytes: await readStart(file, FILE_READ_LIMIT)};
  compareWithGold();
}

// The input as it is now, parsed with the list in use, against the gold file.
function compareWithGold() {
  if (!comparison.gold) return;
  const result = state.core.compare(inputSource(), comparison.gold.bytes);
  if (result.status < 0) {
    say("Text exceeds memo capacity");
    return;
  }
  if (result.status > 0) {
    $("comparison").close();
    say(state.core.mismatch(inputTitle(), comparison.gold.name));
    return;
  }
  say("");
  Object.assign(comparison, {output: result.output, selections: result.selections, active: -1, stale: false});
  showComparison();
  if (!$("comparison").open) $("comparison").show();
  ($("disagreements").hidden ? $("comparison-again") : $("disagreements")).focus();
}

// The figures and the disagreements of clausemill-report --compare's output.
function showComparison() {
  const [figures, listed = ""] = comparison.output.split("\n\n");
  const values = Object.fromEntries(figures.split("\n").filter(Boolean).map((line) => line.split(": ")));
  const rows = [["Sentence ends", ["gold_sentence_ends", "found_sentence_ends", "agreed", "precision", "recall", "f1"]]];
  if ("gold_paragraph_ends" in values) {
    rows.push(["Paragraph ends", ["gold_paragraph_ends", "found_paragraph_ends", "paragraph_agreed",
                                  "paragraph_precision", "paragraph_recall", "paragraph_f1"]]);
  }
  $("comparison-title").textContent = `Compared with ${comparison.gold.name}`;
  $("comparison-figures").tBodies[0].replaceChildren(...rows.map(([what, keys]) => {
    const row = document.createElement("tr");
    const head = document.createElement("th");
    head.scope = "row";
    head.textContent = what;
    row.append(head, ...keys.map((key) => {
      const cell = document.createElement("td");
      cell.dataset.key = key;
      cell.textContent = values[key];
      return cell;
    }));
    return row;
  }));
  const disagreements = listed.split("\n").slice(0, -1);
  $("comparison-summary").textContent = disagreements.length === 0 ? "No disagreement."
      : disagreements.length === 1 ? "1 disagreement; choose it to see it in the input:"
      : `${counted(disagreements.length, "disagreement")}; choose one to see it in the input:`;
  const list = $("disagreements");
  list.hidden = disagreements.length === 0;
  list.removeAttribute("aria-activedescendant");
  list.replaceChildren(...disagreements.slice(0, SHOWN_DISAGREEMENTS).map((line, k) => {
    const [kind, offset, ...context] = line.split("\t");
    const option = document.createElement("div");
    option.id = `disagreement-${k}`;
    option.setAttribute("role", "option");
    option.setAttribute("aria-selected", "false");
    option.dataset.index = k;
    option.className = kind;
    option.title = kind === "missed" ? "The gold ends a sentence here; the parse does not."
                                     : "The parse ends a sentence here; the gold does not.";
    for (const [name, text] of [["kind", kind], ["offset", offset], ["context", context.join("\t")]]) {
      const part = document.createElement("span");
      part.className = name;
      part.textContent = text;
      option.append(part);
    }
    return option;
  }));
  $("disagreements-more").textContent = disagreements.length > SHOWN_DISAGREEMENTS
      ? `…and ${grouped(disagreements.length - SHOWN_DISAGREEMENTS)} more: save the comparison to see them all.` : "";
}

// Makes disagreement k the chosen one and selects its place in the input: from the start of
// the word before the end to the end.
function chooseDisagreement(k, toInput) {
  const list = $("disagreements");
  const count = list.children.length;
  if (count === 0) return;
  k = Math.max(0, Math.min(count - 1, k));
  const old = comparison.active >= 0 ? list.children[comparison.active] : null;
  if (old) old.setAttribute("aria-selected", "false");
  comparison.active = k;
  const option = list.children[k];
  option.setAttribute("aria-selected", "true");
  list.setAttribute("aria-activedescendant", option.id);
  option.scrollIntoView({block: "nearest"});
  if (comparison.stale) {
    $("comparison-summary").textContent = "The input has changed since: Compare again to see the places.";
    return;
  }
  selectInInput(comparison.selections[2 * k], comparison.selections[2 * k + 1], toInput);
}

function saveComparison() {
  download(new TextEncoder().encode(comparison.output), inputStem() + ".comparison.txt", "text/plain");
}

function wireComparison() {
  $("compare-gold").addEventListener("click", () => pick("gold-file"));
  $("gold-file").addEventListener("change", (event) => {
    if (event.target.files.length) loadGold(event.target.files[0]);
  });
  $("comparison-again").addEventListener("click", compareWithGold);
  $("comparison-save").addEventListener("click", saveComparison);
  const list = $("disagreements");
  list.addEventListener("click", (event) => {
    const option = event.target.closest("[role=option]");
    if (option) chooseDisagreement(Number(option.dataset.index), true);
  });
  list.addEventListener("keydown", (event) => {
    const page = Math.max(1, Math.floor(list.clientHeight / 18) - 1);
    const moves = {ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page};
    const at = comparison.active;
    let to = null;
    if (event.key in moves) to = at < 0 ? 0 : at + moves[event.key];
    else if (event.key === "Home") to = 0;
    else if (event.key === "End") to = list.children.length - 1;
    else if (event.key === "Enter" && at >= 0) {
      event.preventDefault();
      chooseDisagreement(at, true);
      return;
    }
    if (to === null) return;
    event.preventDefault();
    chooseDisagreement(to, false);
  });
  // Not modal, so that the input stays in use beside it: Esc closes it all the same.
  $("comparison").addEventListener("keydown", (event) => {
    if (event.key === "Escape") $("comparison").close();
  });
}

// --- The report: clicks, keys, explanations ------------------------------------------------

// Selects in the input what report line stands for and scrolls it into sight; with
// toInput, the input takes the focus, where a browser shows its selection.
function selectSource(line, toInput) {
  const [start, end] = state.core.source(line);
  if (start < 0 || state.inputChanged) return;
  selectInInput(start, end, toInput);
}

// Selects [start, end) of the input (UTF-16 offsets) and scrolls it into sight; with toInput,
// the input takes the focus.
function selectInInput(start, end, toInput) {
  const area = $("input");
  const back = document.activeElement;
  area.focus({preventScroll: true});
  area.setSelectionRange(start, start);  // scrolls the start into sight
  area.setSelectionRange(start, end, "forward");
  if (!toInput && back && back !== area) back.focus({preventScroll: true});
}

const tip = {timer: 0, line: -1};

function explain(line, x, y) {
  const text = line >= 0 ? state.core.explain(line) : "";
  const box = $("explanation");
  if (text === "") {
    box.hidden = true;
    tip.line = -1;
    return;
  }
  box.textContent = text;
  box.hidden = false;
  tip.line = line;
  const room = box.getBoundingClientRect();
  box.style.left = Math.max(4, Math.min(x, innerWidth - room.width - 8)) + "px";
  box.style.top = (y + room.height + 24 < innerHeight ? y + 18 : Math.max(4, y - room.height - 8)) + "px";
}

function wireReport() {
  const view = $("report-view");
  view.addEventListener("click", (event) => {
    const element = event.target.closest("[data-line]");
    if (!element) return;
    const line = Number(element.dataset.line);
    state.view.setCursor(line, {announce: false});
    selectSource(line, true);
  });
  view.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && state.view.cursor >= 0) {
      event.preventDefault();
      selectSource(state.view.cursor, true);
    }
  });
  view.addEventListener("mousemove", (event) => {
    const element = event.target.closest("[data-line]");
    const line = element ? Number(element.dataset.line) : -1;
    if (line === tip.line) return;
    clearTimeout(tip.timer);
    $("explanation").hidden = true;
    tip.line = -1;
    if (line >= 0) tip.timer = setTimeout(() => explain(line, event.clientX, event.clientY), 350);
  });
  view.addEventListener("mouseleave", () => {
    clearTimeout(tip.timer);
    $("explanation").hidden = true;
    tip.line = -1;
  });
  view.addEventListener("blur", () => { $("explanation").hidden = true; tip.line = -1; });
  state.view.onCursor = (line) => {
    selectSource(line, false);
    const element = state.view.elementOf(line);
    if (element) {
      const box = element.getBoundingClientRect();
      explain(line, box.left + 120, box.top);
    }
  };
}

// --- Finding in the report -----------------------------------------------------------------

// Finds over the whole report's text, made once per parse when first asked for; marks the
// matches of the lines in sight and the current one.
const finder = {
  text: null,
  starts: null,      // each line's first UTF-16 index in text
  current: null,     // {line, start, end}
  reset() {
    this.text = this.starts = this.current = null;
    $("find").removeAttribute("aria-invalid");
    if (state.view) state.view.marks = () => [];
  },
  ensure() {
    if (this.text !== null) return;
    this.text = state.core.allLines();
    const starts = [0];
    for (let at = this.text.indexOf("\n"); at >= 0; at = this.text.indexOf("\n", at + 1)) starts.push(at + 1);
    this.starts = Int32Array.from(starts);
  },
  pattern() {
    const query = $("find").value;
    if (query === "") return null;
    const escaped = query.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    return new RegExp(escaped, $("match-case").checked ? "gu" : "giu");
  },
  lineOf(index) {
    let low = 0, high = this.starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.starts[middle] <= index) low = middle; else high = middle - 1;
    }
    return low;
  },
  // Finds the next match (backwards: the previous one) from the current one, or from the
  // cursor's line; past either end it goes on from the other.
  find(backwards, again) {
    if (!state.parsed) return;
    const pattern = this.pattern();
    if (pattern === null) {
      this.current = null;
      state.view.marks = () => [];
      state.view.refresh();
      $("status").textContent = "";
      return;
    }
    this.ensure();
    const line = Math.max(0, state.view.cursor);
    let from = this.current ? this.current.index + (again ? (backwards ? 0 : 1) : 0)
                            : this.starts[line];
    let match = null;
    let wrapped = false;
    if (!backwards) {
      pattern.lastIndex = from;
      match = pattern.exec(this.text);
      if (!match) {
        wrapped = true;
        pattern.lastIndex = 0;
        match = pattern.exec(this.text);
      }
    } else {
      match = this.lastBefore(pattern, from);
      if (!match) {
        wrapped = true;
        match = this.lastBefore(pattern, this.text.length + 1);
      }
    }
    if (!match) {
      this.current = null;
      $("find").setAttribute("aria-invalid", "true");
      $("status").textContent = `"${$("find").value}" is not in the report`;
      state.view.marks = this.marksOf(pattern);
      state.view.refresh();
      return;
    }
    $("find").removeAttribute("aria-invalid");
    const at = this.lineOf(match.index);
    this.current = {index: match.index, line: at, start: match.index - this.starts[at],
                    end: match.index - this.starts[at] + match[0].length};
    state.view.marks = this.marksOf(pattern);
    state.view.setCursor(at, {announce: false});
    state.view.refresh();
    $("status").textContent = (wrapped ? (backwards ? "Went on from the end: " : "Went on from the top: ") : "") +
                              `line ${grouped(at + 1)} of ${grouped(this.starts.length)}`;
  },
  lastBefore(pattern, limit) {
    // The last match that starts before limit: searched a stretch at a time, backwards.
    let end = limit;
    for (let size = 65536; end > 0; size *= 2) {
      const begin = Math.max(0, end - size);
      pattern.lastIndex = begin;
      let last = null;
      for (let m = pattern.exec(this.text); m && m.index < end; m = pattern.exec(this.text)) {
        last = m;
        if (m[0].length === 0) pattern.lastIndex++;
      }
      if (last) return last;
      end = begin;
    }
    return null;
  },
  marksOf(pattern) {
    return (text, line) => {
      const marks = [];
      pattern.lastIndex = 0;
      for (let m = pattern.exec(text); m; m = pattern.exec(text)) {
        const current = this.current && this.current.line === line && this.current.start === m.index;
        marks.push([m.index, m.index + m[0].length, current]);
      }
      return marks;
    };
  },
};

function wireFinder() {
  let timer = 0;
  $("find").addEventListener("input", () => {
    clearTimeout(timer);
    finder.current = null;
    timer = setTimeout(() => finder.find(false, false), 120);
  });
  $("find").addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      finder.find(event.shiftKey, true);
    } else if (event.key === "Escape") {
      $("find").value = "";
      finder.find(false, false);
      $("report-view").focus();
    }
  });
  $("match-case").addEventListener("change", () => { finder.current = null; finder.find(false, false); });
  $("find-next").addEventListener("click", () => finder.find(false, true));
  $("find-previous").addEventListener("click", () => finder.find(true, true));
}

// --- Start ---------------------------------------------------------------------------------

function wire() {
  $("parse").addEventListener("click", parse);
  $("load").addEventListener("click", () => pick("text-file"));
  $("load-abbreviations").addEventListener("click", () => pick("abbreviation-file"));
  $("abbreviations-file").addEventListener("click", () => pick("abbreviation-file"));
  $("text-file").addEventListener("change", (event) => {
    if (event.target.files.length) loadTextFile(event.target.files[0]);
  });
  $("abbreviation-file").addEventListener("change", (event) => {
    if (event.target.files.length) loadAbbreviationFile(event.target.files[0]);
  });
  $("abbreviations-builtin").addEventListener("click", () => {
    state.core.builtinAbbreviations();
    useAbbreviations({builtin: true, lines: "", source: "built-in"});
  });
  $("input").addEventListener("input", () => {
    input.edited = true;
    state.inputChanged = true;
    comparison.stale = true;
    changed();
  });
  // Turned on, it takes up what changed while it was off, or the first parse; turned off, what
  // waits for the pause is dropped.
  $("live").addEventListener("change", () => {
    clearTimeout(state.liveTimer);
    if ($("live").checked && (state.outOfDate || !state.parsed)) {
      state.liveTimer = setTimeout(parseWhileTyping, LIVE_PAUSE_MS);
    }
  });
  $("save").addEventListener("click", saveReport);
  $("show-statistics").addEventListener("click", showStatistics);
  $("show-abbreviations").addEventListener("click", () => {
    showAbbreviations();
    $("abbreviations").showModal();
  });
  $("abbreviations-search").addEventListener("input", showAbbreviations);
  $("copy-link").addEventListener("click", copyLink);
  addEventListener("hashchange", openFragment);
  // A file dropped anywhere on the page loads as "Select a file to parse" loads it.
  addEventListener("dragover", (event) => {
    if (event.dataTransfer.types.includes("Files")) event.preventDefault();
  });
  addEventListener("drop", (event) => {
    if (!event.dataTransfer.files.length) return;
    event.preventDefault();
    loadTextFile(event.dataTransfer.files[0]);
  });
  addEventListener("keydown", (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key === "Enter") {
      event.preventDefault();
      parse();
    } else if ((event.ctrlKey || event.metaKey) && event.key === "f" &&
               !document.querySelector("dialog:modal")) {
      event.preventDefault();
      $("find").focus();
      $("find").select();
    }
  });
  wireReport();
  wireFinder();
  wireSuggestions();
  wireComparison();
}

async function start() {
  // The module stops for good when it runs out of its 2 GiB of memory (a text near the input's
  // capacity made of one-letter words, found in): say so rather than fail silently.
  addEventListener("error", (event) => {
    if (event.error instanceof WebAssembly.RuntimeError) {
      say("The page's WebAssembly module has stopped (out of memory?): reload the page.");
    }
  });
  state.view = new ReportView($("report-view"), $("report"));
  wire();
  try {
    state.core = new Core(await createClausemillModule());
  } catch (error) {
    say("This browser cannot run the page's WebAssembly module: " + error);
    return;
  }
  listFormats();
  for (const id of ["parse", "compare-gold", "suggest"]) $(id).disabled = false;
  // As the window starts: the sample in the input, the report empty until Parse text.
  if (!openFragment()) setInput(state.core.loadSample(), "sample", "");
  document.documentElement.dataset.ready = "true";
}

start();

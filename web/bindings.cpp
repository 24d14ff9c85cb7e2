// The WebAssembly module's calls, the page's only way into the core. Plain C functions over
// the module's memory: the page writes a call's text or bytes into the scratch buffer, calls,
// and reads the answer from the result buffer (UTF-8 or bytes) and the number buffer, so a
// book's text crosses once each way and no call builds JavaScript objects.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"
#include "report/decimal_text.h"
#include "report/display_rule.h"
#include "report/output_formats.h"
#include "report/output_text.h"
#include "report/rendering.h"
#include "report/sample_text.h"
#include "web/page_report.h"
#include "web/page_tuning.h"

namespace clausemill {
namespace {

/// The input holds at most as much text as the window's input pane: 32 MiB.
constexpr std::size_t InputCapacity = std::size_t{32} << 20;

struct Page {
    std::string scratch;
    std::string result;
    std::vector<std::int32_t> numbers;
    std::string loaded;  // the loaded text (a file, a link, the sample), as decoded
    std::shared_ptr<const AbbreviationList> abbreviations =
        std::make_shared<const AbbreviationList>(BuiltInAbbreviations());
    std::string abbreviationSource = "built-in";
    std::unique_ptr<PageReport> report;
    std::string gold;  // the gold file's text for the next comparison
    std::optional<GoldMismatch> mismatch;  // the last comparison's, when it had one
};

Page& page() {
    static Page instance;
    return instance;
}

/// A file's bytes as the input pane loads them: the one place the page decodes a file.
std::string DecodeFileText(std::string_view bytes) { return DecodeTextBytes(bytes); }

std::string_view scratch(std::uint32_t size) {
    return std::string_view(page().scratch).substr(0, size);
}

/// The input's text: the loaded text, or the text in the scratch (UTF-8) as the input holds it.
std::string_view inputText(int fromLoaded, std::uint32_t size) {
    return fromLoaded ? std::string_view(page().loaded) : scratch(size);
}

void useAbbreviations(AbbreviationList list, std::string source) {
    list.Sort();
    page().abbreviations = std::make_shared<const AbbreviationList>(std::move(list));
    page().abbreviationSource = std::move(source);
}

}  // namespace
}  // namespace clausemill

using namespace clausemill;

extern "C" {

/// Room for size bytes that the next call reads.
EMSCRIPTEN_KEEPALIVE char* cm_scratch(std::uint32_t size) {
    page().scratch.resize(size);
    return page().scratch.data();
}

EMSCRIPTEN_KEEPALIVE const char* cm_result() { return page().result.data(); }
EMSCRIPTEN_KEEPALIVE std::uint32_t cm_result_size() {
    return static_cast<std::uint32_t>(page().result.size());
}
EMSCRIPTEN_KEEPALIVE const std::int32_t* cm_numbers() { return page().numbers.data(); }

/// The bytes of a file in the scratch become the loaded text; the result is that text. 0, or
/// 1 when it is more than the input holds (then nothing changes).
EMSCRIPTEN_KEEPALIVE int cm_load_file(std::uint32_t size) {
    std::string text = DecodeFileText(scratch(size));
    if (NormalizeLineBreaks(text).size() > InputCapacity) return 1;
    page().loaded = std::move(text);
    page().result = page().loaded;
    return 0;
}

/// The text in the scratch (UTF-8) becomes the loaded text, as a link gives it. 0, or 1 as
/// cm_load_file.
EMSCRIPTEN_KEEPALIVE int cm_load_text(std::uint32_t size) {
    if (NormalizeLineBreaks(scratch(size)).size() > InputCapacity) return 1;
    page().loaded.assign(scratch(size));
    return 0;
}

/// The sample text becomes the loaded text; the result is that text.
EMSCRIPTEN_KEEPALIVE void cm_load_sample() {
    page().loaded.assign(SampleText());
    page().result = page().loaded;
}

/// The list becomes the lines of the abbreviation file whose bytes are in the scratch,
/// decoded as every text file is, sorted; the result is its text as decoded. 0, or 1 when
/// the file is larger than an abbreviation file may be (then nothing changes).
EMSCRIPTEN_KEEPALIVE int cm_abbreviations_from_file(std::uint32_t size) {
    if (size > AbbreviationFileLimit) return 1;
    page().result = DecodeFileText(scratch(size));
    AbbreviationList list;
    list.AssignLines(page().result);
    useAbbreviations(std::move(list), page().abbreviationSource);
    return 0;
}

/// The list becomes the lines of the text in the scratch (one entry a line), sorted.
EMSCRIPTEN_KEEPALIVE int cm_abbreviations_from_lines(std::uint32_t size) {
    if (size > AbbreviationFileLimit) return 1;
    AbbreviationList list;
    list.AssignLines(scratch(size));
    useAbbreviations(std::move(list), page().abbreviationSource);
    return 0;
}

EMSCRIPTEN_KEEPALIVE void cm_builtin_abbreviations() {
    useAbbreviations(BuiltInAbbreviations(), "built-in");
}

/// Names the list in use as the statistics name it: the scratch's text.
EMSCRIPTEN_KEEPALIVE void cm_abbreviation_source(std::uint32_t size) {
    page().abbreviationSource.assign(scratch(size));
}

EMSCRIPTEN_KEEPALIVE std::int32_t cm_abbreviation_count() {
    return page().abbreviations->Count();
}

/// The result: the entries in the order the parse searches them, each shown by the display
/// rule, "\n" after each.
EMSCRIPTEN_KEEPALIVE void cm_abbreviation_entries() {
    const AbbreviationList& list = *page().abbreviations;
    page().result.clear();
    for (std::int32_t k = 0; k < list.Count(); ++k) {
        AppendDisplayed(page().result, list[k]);
        page().result.push_back('\n');
    }
}

/// The result: the built-in list's entries in their own order, "\n" after each, as a list
/// file holds them.
EMSCRIPTEN_KEEPALIVE void cm_builtin_lines() {
    page().result.clear();
    for (const std::string_view entry : DefaultAbbreviations) {
        page().result.append(entry);
        page().result.push_back('\n');
    }
}

/// Parses the loaded text (fromLoaded) or the text in the scratch with the list in use, and
/// returns the report's line count; -1 when the text is more than the input holds.
EMSCRIPTEN_KEEPALIVE std::int32_t cm_parse(int fromLoaded, std::uint32_t size) {
    const std::string_view source = inputText(fromLoaded, size);
    if (source.size() > InputCapacity) return -1;
    page().report.reset();
    page().report = std::make_unique<PageReport>(source, page().abbreviations);
    return static_cast<std::int32_t>(page().report->LineCount());
}

/// The numbers: the paragraphs, sentences and words of the report, as the window's status bar
/// counts them.
EMSCRIPTEN_KEEPALIVE void cm_counts() {
    if (!page().report) {
        page().numbers = {0, 0, 0};
        return;
    }
    const PageReport::Counts counts = page().report->HeadingCounts();
    page().numbers = {static_cast<std::int32_t>(counts.paragraphs),
                      static_cast<std::int32_t>(counts.sentences),
                      static_cast<std::int32_t>(page().report->WordCount())};
}

/// The result: lines [first, first + count) of the report, "\n" between them; the numbers:
/// their kinds, then where each one's red part starts (see PageLines).
EMSCRIPTEN_KEEPALIVE std::int32_t cm_lines(std::int32_t first, std::int32_t count) {
    PageLines lines = page().report->Lines(first, count);
    page().result = std::move(lines.text);
    page().numbers = std::move(lines.kinds);
    page().numbers.insert(page().numbers.end(), lines.redStarts.begin(), lines.redStarts.end());
    return static_cast<std::int32_t>(lines.redStarts.size());
}

/// The result: every line of the report, "\n" between them.
EMSCRIPTEN_KEEPALIVE void cm_all_lines() { page().result = page().report->AllLinesText(); }

/// The numbers: the stretch of the input that line stands for (see PageReport::SourceOf).
EMSCRIPTEN_KEEPALIVE void cm_source(std::int32_t line) {
    const auto [start, end] = page().report->SourceOf(line);
    page().numbers = {static_cast<std::int32_t>(start), static_cast<std::int32_t>(end)};
}

/// The result: what the tooltip of word line says; empty for a heading.
EMSCRIPTEN_KEEPALIVE void cm_explain(std::int32_t line) {
    page().result = page().report->ExplanationOf(line);
}

/// The result: the output formats in the order of the format table, whose numbers cm_render
/// takes, one a line: the name --format takes, a TAB, and the file type a save dialog lists
/// ("JSON Lines (*.jsonl)"; empty for a format without one of its own).
EMSCRIPTEN_KEEPALIVE void cm_formats() {
    std::string& out = page().result;
    out.clear();
    for (const OutputFormatInfo& info : OutputFormats) {
        out.append(info.name).append("\t").append(info.fileType).append("\n");
    }
}

/// The result: the parse in format (the order of OutputFormatNames), the scratch's text naming
/// the input in HTML and RTF.
EMSCRIPTEN_KEEPALIVE void cm_render(std::int32_t format, std::uint32_t titleSize) {
    RenderOptions options;
    options.title.assign(scratch(titleSize));
    options.abbreviationSource = page().abbreviationSource;
    options.abbreviationCount = page().report->Abbreviations().Count();
    page().result = page().report->Render(static_cast<OutputFormat>(format), options);
}

/// The result: the statistics as JSON, the mean and median written as the stats format writes
/// them: {"paragraphs":N,"sentences":N,"words":N,"characters":N,"mean":"D","median":"D",
/// "longest":N,"entries":N,"lengths":[[LENGTH,SENTENCES],...]}.
EMSCRIPTEN_KEEPALIVE void cm_statistics() {
    const ParseSummary summary = page().report->Summary();
    std::string& out = page().result;
    out.assign("{\"paragraphs\":");
    AppendDecimal(out, summary.Paragraphs());
    out.append(",\"sentences\":");
    AppendDecimal(out, summary.Sentences());
    out.append(",\"words\":");
    AppendDecimal(out, summary.Words());
    out.append(",\"characters\":");
    AppendDecimal(out, summary.Characters());
    out.append(",\"mean\":\"");
    AppendTwoDecimals(out, summary.MeanWordsPerSentence());
    out.append("\",\"median\":\"");
    AppendWholeOrHalf(out, summary.MedianWordsPerSentence());
    out.append("\",\"longest\":");
    AppendDecimal(out, summary.LongestSentence());
    out.append(",\"entries\":");
    AppendDecimal(out, page().report->Abbreviations().Count());
    out.append(",\"lengths\":[");
    bool first = true;
    for (const auto& [length, count] : summary.SentenceLengths()) {
        if (!first) out.push_back(',');
        first = false;
        out.push_back('[');
        AppendDecimal(out, length);
        out.push_back(',');
        AppendDecimal(out, count);
        out.push_back(']');
    }
    out.append("]}");
}

/// The result: the suggestions for the loaded text (fromLoaded) or the scratch's with the list
/// in use, as clausemill-report --suggest-abbreviations --min-count minCount writes them. 0,
/// or -1 when the text is more than the input holds.
EMSCRIPTEN_KEEPALIVE int cm_suggest(int fromLoaded, std::uint32_t size, std::int32_t minCount) {
    const std::string_view source = inputText(fromLoaded, size);
    if (source.size() > InputCapacity) return -1;
    page().result = SuggestionsText(source, *page().abbreviations, std::max(minCount, 1));
    return 0;
}

/// The bytes of a gold file in the scratch, decoded as every text file is, are what the next
/// cm_compare compares with.
EMSCRIPTEN_KEEPALIVE void cm_load_gold(std::uint32_t size) {
    page().gold = DecodeFileText(scratch(size));
}

/// Compares the parse of the loaded text (fromLoaded) or the scratch's, with the list in use,
/// with the gold loaded last. 0: the result is what clausemill-report --compare writes and the
/// numbers are each disagreement's selection in the input (start, end); 1: the gold is not
/// the same text (see cm_mismatch); -1: the text is more than the input holds.
EMSCRIPTEN_KEEPALIVE int cm_compare(int fromLoaded, std::uint32_t size) {
    const std::string_view source = inputText(fromLoaded, size);
    if (source.size() > InputCapacity) return -1;
    PageComparison comparison = CompareInput(source, page().gold, *page().abbreviations);
    std::string().swap(page().gold);
    page().mismatch = std::move(comparison.mismatch);
    if (page().mismatch) return 1;
    page().result = std::move(comparison.text);
    page().numbers = std::move(comparison.selections);
    return 0;
}

/// The result: where the last comparison's gold and text first differ, told as
/// clausemill-report tells it. The scratch holds the text's name, a NUL, the gold's name.
EMSCRIPTEN_KEEPALIVE void cm_mismatch(std::uint32_t size) {
    const std::string_view names = scratch(size);
    const std::size_t nul = std::min(names.find('\0'), names.size());
    const std::string_view goldName = nul < names.size() ? names.substr(nul + 1) : std::string_view();
    page().result = page().mismatch ? page().mismatch->Describe(DisplayText(names.substr(0, nul)),
                                                                 DisplayText(goldName))
                                    : std::string();
}

}  // extern "C"

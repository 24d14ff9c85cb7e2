#include "web/page_report.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "parsing/record_scanner.h"
#include "parsing/text_file.h"
#include "report/display_rule.h"
#include "report/output_text.h"
#include "report/parse_run.h"
#include "report/report_lines.h"
#include "report/word_explanation.h"

namespace clausemill {

namespace {

/// UTF-16 code units of UTF-8 text: one for every byte that starts a character, two for a
/// character beyond U+FFFF (a four-byte sequence).
std::int32_t utf16Length(std::string_view text) {
    std::int32_t units = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        units += ((b & 0xC0) != 0x80) + (b >= 0xF0);
    }
    return units;
}

/// Writes the report lines that WalkReportLines hands it, from the skip-th on and at most
/// count of them, as the terminal report writes them without colour: every character by the
/// display rule with TAB kept.
class LineWriter {
public:
    LineWriter(PageLines& out, std::int64_t skip, std::int64_t count, bool withKinds)
        : out_(out), skip_(skip), left_(count), withKinds_(withKinds) {}

    void ParagraphHeadings(ParseNumbers numbers, std::int64_t at) {
        heading(PageLineKind::Paragraph, clausemill::ParagraphHeading, numbers.paragraph);
        SentenceHeading(numbers.sentence, at);
    }

    void SentenceHeading(std::int64_t number, std::int64_t) {
        heading(PageLineKind::Sentence, clausemill::SentenceHeading, number);
    }

    void WordLine(const WordRecord&, std::string_view word, std::string_view run, std::size_t) {
        if (!take()) return;
        const std::size_t lineStart = out_.text.size();
        out_.text.append(WordIndent);
        AppendDisplayed(out_.text, word, TabShown::AsItself);
        out_.text.append(WordTrail);
        std::int32_t redStart = -1;
        if (ShowsDelims(run)) {
            if (withKinds_) {
                redStart = utf16Length(std::string_view(out_.text).substr(lineStart));
            }
            delims_.clear();
            AppendDelims(delims_, run);
            AppendDisplayed(out_.text, delims_, TabShown::AsItself);
        }
        finish(PageLineKind::Word, redStart);
    }

    bool full() const { return left_ == 0; }

private:
    bool take() {
        if (left_ == 0) return false;
        if (skip_ > 0) {
            --skip_;
            return false;
        }
        if (written_ > 0) out_.text.push_back('\n');
        return true;
    }

    void heading(PageLineKind kind, std::string_view prefix, std::int64_t number) {
        if (!take()) return;
        out_.text.append(prefix);
        AppendDecimal(out_.text, number);
        finish(kind, -1);
    }

    void finish(PageLineKind kind, std::int32_t redStart) {
        ++written_;
        --left_;
        if (!withKinds_) return;
        out_.kinds.push_back(static_cast<std::int32_t>(kind));
        out_.redStarts.push_back(redStart);
    }

    PageLines& out_;
    std::int64_t skip_;
    std::int64_t left_;
    bool withKinds_;
    std::int64_t written_ = 0;
    std::string delims_;
};

}  // namespace

PageReport::PageReport(std::string_view source,
                       std::shared_ptr<const AbbreviationList> abbreviations)
    : text_(NormalizeLineBreaks(source)), widenedBreaks_(WidenedLineBreaks(source)),
      abbreviations_(std::move(abbreviations)) {
    // Prose has a word for every six bytes or so.
    records_.reserve(text_.size() / 5 + 1);
    RecordScanner scanner(text_, *abbreviations_);
    std::array<WordRecord, 1024> batch;
    while (const std::size_t count = scanner.Next(batch)) {
        records_.insert(records_.end(), batch.begin(), batch.begin() + count);
    }
    wordLines_.resize(records_.size());
    std::int64_t line = 2;
    for (std::size_t k = 0; k < records_.size(); ++k) {
        wordLines_[k] = static_cast<std::uint32_t>(line);
        line += records_[k].eop ? 3 : records_[k].eos ? 2 : 1;
    }
    lineCount_ = line;
}

PageReport::Counts PageReport::HeadingCounts() const {
    // A word opens a paragraph (and a sentence) when it is the first or follows the end of one.
    Counts counts;
    bool paragraphEnded = true;
    bool sentenceEnded = true;
    for (const WordRecord& record : records_) {
        counts.paragraphs += paragraphEnded;
        counts.sentences += sentenceEnded;
        paragraphEnded = record.eop;
        sentenceEnded = record.eop || record.eos;
    }
    return counts;
}

PageReport::LinePlace PageReport::placeOf(std::int64_t line) const {
    if (line < 2) return {-1, line};
    const auto after = std::upper_bound(wordLines_.begin(), wordLines_.end(),
                                        static_cast<std::uint32_t>(line));
    const auto record = static_cast<std::int64_t>(after - wordLines_.begin()) - 1;
    return {record, line - wordLines_[static_cast<std::size_t>(record)]};
}

PageLines PageReport::Lines(std::int64_t first, std::int64_t count) const {
    PageLines out;
    first = std::clamp<std::int64_t>(first, 0, lineCount_);
    count = std::clamp<std::int64_t>(count, 0, lineCount_ - first);
    const LinePlace place = placeOf(first);
    LineWriter writer(out, place.record < 0 ? first : place.offset, count, true);
    if (place.record < 0) BeginReportLines(writer);
    // Every record writes at least one line: count records from the first are enough.
    const auto from = static_cast<std::size_t>(std::max<std::int64_t>(place.record, 0));
    const std::size_t to = std::min(records_.size(), from + static_cast<std::size_t>(count));
    WalkReportLines(text_, std::span(records_).subspan(from, to - from), writer);
    return out;
}

std::string PageReport::AllLinesText() const {
    PageLines out;
    out.text.reserve(text_.size() * 9 / 2 + 64);
    LineWriter writer(out, 0, lineCount_, false);
    BeginReportLines(writer);
    WalkReportLines(text_, std::span(records_), writer);
    return std::move(out.text);
}

std::int64_t InputUnits(std::string_view text) {
    // Each CR LF of the parsed text is one line break of the input: its CR counts nothing.
    std::int64_t units = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        units += ((b & 0xC0) != 0x80) + (b >= 0xF0) - (b == '\r');
    }
    return units;
}

std::int64_t PageReport::unitsIn(std::int64_t from, std::int64_t to) const {
    return InputUnits(std::string_view(text_).substr(static_cast<std::size_t>(from),
                                                      static_cast<std::size_t>(to - from)));
}

// InputUnits counts each byte on its own, so the units of a text are the sum of its stretches'.
std::int64_t PageReport::unitsBefore(std::int64_t byte) const {
    const auto size = static_cast<std::int64_t>(text_.size());
    if (unitCheckpoints_.empty()) {
        unitCheckpoints_.resize(static_cast<std::size_t>(size / UnitStride + 1));
        std::int64_t units = 0;
        for (std::size_t k = 1; k < unitCheckpoints_.size(); ++k) {
            const auto from = static_cast<std::int64_t>(k - 1) * UnitStride;
            units += unitsIn(from, from + UnitStride);
            unitCheckpoints_[k] = units;
        }
    }
    const std::int64_t at = std::clamp<std::int64_t>(byte, 0, size);
    const std::int64_t checkpoint = at / UnitStride;
    return unitCheckpoints_[static_cast<std::size_t>(checkpoint)] +
           unitsIn(checkpoint * UnitStride, at);
}

std::pair<std::int64_t, std::int64_t> PageReport::SourceOf(std::int64_t line) const {
    if (line < 0 || line >= lineCount_) return {-1, -1};
    const LinePlace place = placeOf(line);
    const auto count = static_cast<std::int64_t>(records_.size());
    std::int64_t first = place.record;  // the line stands for records [first, last]
    std::int64_t last = place.record;
    if (place.record < 0 || place.offset > 0) {
        // A heading: the paragraph or sentence that starts after the record.
        const bool paragraph = place.record < 0 ? place.offset == 0
                                                : recordAt(place.record).eop && place.offset == 1;
        first = place.record + 1;
        if (first == count) {
            // No words yet: empty, where the next word would have begun.
            const std::int64_t at = unitsBefore(place.record < 0 ? 0 : recordAt(place.record).end());
            return {at, at};
        }
        last = first;
        while (last + 1 < count && !(paragraph ? recordAt(last).eop : recordAt(last).eos)) ++last;
    }
    const std::int64_t start = recordAt(first).start;
    std::int64_t end = recordAt(last).end();
    while (end > start && (byteAt(end - 1) == '\n' || byteAt(end - 1) == '\r')) --end;
    return {unitsBefore(start), unitsBefore(end)};
}

std::string PageReport::ExplanationOf(std::int64_t line) const {
    if (line < 2 || line >= lineCount_) return {};
    const LinePlace place = placeOf(line);
    if (place.offset != 0) return {};
    const std::string said =
        ExplainWord(text_, recordAt(place.record).start, *abbreviations_);
    // The explanation quotes the text's own delimiters: their control and bidi characters are
    // shown as the window's tooltip shows them, so they can neither hide nor reorder words.
    std::string shown;
    std::string_view rest = said;
    while (true) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        AppendDisplayed(shown, rest.substr(0, end));
        if (end == rest.size()) break;
        shown.push_back('\n');
        rest.remove_prefix(end + 1);
    }
    return shown;
}

std::string PageReport::Render(OutputFormat format, const RenderOptions& options) const {
    const std::unique_ptr<Rendering> rendering = MakeRendering(format, options);
    std::string out;
    RenderText(text_, *abbreviations_, *rendering, widenedBreaks_,
               [&out](std::string_view piece) { out.append(piece); });
    return out;
}

ParseSummary PageReport::Summary() const {
    return SummarizeText(text_, *abbreviations_, widenedBreaks_);
}

}  // namespace clausemill

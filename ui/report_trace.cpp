/*
 * Maps lines of a parsed report back to ranges of its source text and builds tooltips for its word
 * lines, both from the parse last given to follow(); with none set, lookups come back empty.
 */
#include "ui/report_trace.h"

#include <algorithm>
#include <string_view>

#include "report/word_explanation.h"
#include "ui/display_line.h"

namespace clausemill {

// parse_ is set first because the view handed to offsets_ must point into the text that parse_ now
// keeps alive.
void ReportTrace::follow(std::shared_ptr<const ParsedReport> parse) {
    parse_ = std::move(parse);
    offsets_.reset(parse_ ? std::string_view(parse_->text) : std::string_view());
}

void ReportTrace::clear() { follow(nullptr); }

std::optional<std::pair<std::int64_t, std::int64_t>> ReportTrace::sourceOf(std::int64_t line) {
    if (!parse_ || line < 0 || line >= std::ssize(parse_->lineSources)) return std::nullopt;
    const SourceSpan span = parse_->lineSources[static_cast<std::size_t>(line)];
    const std::string_view text = parse_->text;
    std::int64_t end = std::int64_t{span.start} + span.length;
    // Line ends are left out of the range: start 10, length 5 and a final "\r\n" give 10 to 13. A
    // span of nothing but line ends becomes empty at its start.
    while (end > span.start && (text[static_cast<std::size_t>(end - 1)] == '\n' ||
                                text[static_cast<std::size_t>(end - 1)] == '\r')) {
        --end;
    }
    return std::pair(offsets_.unitsBefore(span.start), offsets_.unitsBefore(end));
}

QString ReportTrace::toolTipOf(std::int64_t line) const {
    if (!parse_ || line < 0 || line >= std::ssize(parse_->lineKinds) ||
        parse_->lineKinds[static_cast<std::size_t>(line)] != ReportLineKind::Word) {
        return {};
    }
    // Only lineKinds was bounds-checked, so lineSources must be at least as long.
    const std::string said = ExplainWord(
        parse_->text, parse_->lineSources[static_cast<std::size_t>(line)].start,
        *parse_->abbreviations);
    // The explanation quotes the text's own delimiters: their control and bidi characters are
    // shown as the report view shows them, so they can neither hide nor reorder the words.
    QString shown;
    std::string_view rest = said;
    while (true) {
        // Without a further newline, end is the size of rest, which makes this piece the last;
        // "a\n" thus ends with an empty piece and keeps its newline.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        shown += MakeDisplayLine(rest.substr(0, end)).text;
        if (end == rest.size()) break;
        shown += QLatin1Char('\n');
        rest.remove_prefix(end + 1);
    }
    return shown;
}

}  // namespace clausemill

#pragma once
// The report's lines from the parse records, for the renderings that show the report in
// another dress (HTML, RTF): one walk, so they keep the terminal report's and the window's
// lines.

#include <span>
#include <string_view>

#include "report/word_record.h"

namespace clausemill {

/// Calls, for each record in order, lines.WordLine(word, run, readable), run being the
/// delimiter run as the text has it (the writer leaves out its CR and LF: Delims) or empty when
/// the report shows no delimiter run, readable the bytes of text from the word's start on (so a
/// writer may read past the word), and then the headings that follow the word:
/// lines.ParagraphHeadings(numbers) after a paragraph end, lines.SentenceHeading(number) after
/// a sentence end. The report's opening headings are ParagraphHeadings(ParseNumbers{}), written
/// by the caller's Begin.
template <class Lines>
void WalkReportLines(std::string_view text, std::span<const WordRecord> records, Lines& lines) {
    for (const WordRecord& record : records) {
        const std::string_view run = record.run(text);
        lines.WordLine(record.word(text), ShowsDelims(run) ? run : std::string_view(),
                       text.size() - static_cast<std::size_t>(record.start));
        const ParseNumbers next = NumbersAfter(record);
        if (record.eop) {
            lines.ParagraphHeadings(next);
        } else if (record.eos) {
            lines.SentenceHeading(next.sentence);
        }
    }
}

}  // namespace clausemill

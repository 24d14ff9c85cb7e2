#pragma once
// The report's lines from the parse records, for the renderings that show the report in
// another dress (HTML, RTF): one walk, so they keep the terminal report's and the window's
// lines.

#include <span>
#include <string>
#include <string_view>

#include "report/word_record.h"

namespace clausemill {

/// Calls, for each record in order, lines.WordLine(word, delims), delims being empty when the
/// report shows no delimiter run, and then the headings that follow the word:
/// lines.ParagraphHeadings(numbers) after a paragraph end, lines.SentenceHeading(number) after
/// a sentence end. The report's opening headings are ParagraphHeadings(ParseNumbers{}), written
/// by the caller's Begin.
template <class Lines>
void WalkReportLines(std::string_view text, std::span<const WordRecord> records, Lines& lines) {
    std::string delims;
    for (const WordRecord& record : records) {
        const std::string_view run = record.run(text);
        delims.clear();
        if (ShowsDelims(run)) AppendDelims(delims, run);
        lines.WordLine(record.word(text), std::string_view(delims));
        const ParseNumbers next = NumbersAfter(record);
        if (record.eop) {
            lines.ParagraphHeadings(next);
        } else if (record.eos) {
            lines.SentenceHeading(next.sentence);
        }
    }
}

}  // namespace clausemill

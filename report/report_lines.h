#pragma once
// The one walk of the report's lines, for every target that writes the report: the window's
// pane (the parse run), the terminal report, HTML and RTF. The walk decides which lines there
// are and in what order; the line texts are those of parse_run.h; each target supplies only
// how it writes a word line and a heading.

#include <cstdint>
#include <span>
#include <string_view>

#include "parsing/word_record.h"
#include "report/parse_run.h"

namespace clausemill {

/// The report's opening headings: lines.ParagraphHeadings(ParseNumbers{}, 0).
template <class Lines>
void BeginReportLines(Lines& lines) {
    lines.ParagraphHeadings(ParseNumbers{}, 0);
}

/// Calls, for each record in order, lines.WordLine(record, word, run, readable) and then the
/// headings that follow the word: lines.ParagraphHeadings(numbers, at) after a paragraph end,
/// lines.SentenceHeading(number, at) after a sentence end. run is the word's delimiter run as
/// the text has it, CR and LF included (the line shows Delims, the run without them, when
/// ShowsDelims(run)); readable the bytes of text from the word's start on, so a writer may read
/// 16 bytes at once past a short word or run; at the offset where the next word starts.
/// The records are the text's own, so their bounds are taken as they stand; their numbers are
/// carried on from numbering (see CarriedOn).
template <class Lines>
void WalkReportLines(std::string_view text, std::span<const WordRecord> records, Lines& lines,
                     ParseNumbers numbering = {}) {
    const char* const bytes = text.data();
    for (const WordRecord& record : records) {
        const auto start = static_cast<std::size_t>(record.start);
        const auto wordLength = static_cast<std::size_t>(record.wordLength);
        lines.WordLine(record, std::string_view(bytes + start, wordLength),
                       std::string_view(bytes + start + wordLength,
                                        static_cast<std::size_t>(record.runLength)),
                       text.size() - start);
        if (record.eop) {
            lines.ParagraphHeadings(CarriedOn(numbering, NumbersAfter(record)), record.end());
        } else if (record.eos) {
            lines.SentenceHeading(CarriedOn(numbering, NumbersAfter(record)).sentence,
                                  record.end());
        }
    }
}

}  // namespace clausemill

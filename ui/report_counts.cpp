/*
 * Tallies words, and the headings that have words under them, in a single pass over the line
 * kinds.
 */
#include "ui/report_counts.h"

namespace clausemill {

// A heading is counted at the first word line after it.
ReportCounts CountReport(std::span<const ReportLineKind> lineKinds) {
    ReportCounts counts;
    // Starting as true keeps words before a first heading from counting one. Paragraph, Sentence,
    // Word, Sentence gives one of each.
    bool paragraphHasWord = true;
    bool sentenceHasWord = true;
    for (const ReportLineKind kind : lineKinds) {
        switch (kind) {
        case ReportLineKind::Paragraph: paragraphHasWord = false; break;
        case ReportLineKind::Sentence: sentenceHasWord = false; break;
        case ReportLineKind::Word:
            ++counts.words;
            if (!paragraphHasWord) ++counts.paragraphs;
            if (!sentenceHasWord) ++counts.sentences;
            paragraphHasWord = sentenceHasWord = true;
            break;
        }
    }
    return counts;
}

}  // namespace clausemill

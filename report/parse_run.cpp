#include "report/parse_run.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "parsing/abbreviation_resolver.h"
#include "parsing/char_classes.h"
#include "report/report_pane.h"

namespace clausemill {

namespace {

constexpr std::string_view WordTrail = "  ";

/// Builds report lines in one reused buffer, so a run allocates nothing per line once the
/// buffer has grown to the longest line.
class LineBuilder {
public:
    std::string_view heading(std::string_view prefix, std::int32_t number) {
        line_.assign(prefix);
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        line_.append(digits, static_cast<std::size_t>(end - digits));
        return line_;
    }

    std::string_view wordLine(std::string_view word) {
        line_.assign(WordIndent).append(word).append(WordTrail);
        return line_;
    }

private:
    std::string line_;
};

/// Whether the delimiter run shows anything once bytes of code 32 and below are trimmed off
/// both ends, that is, whether it holds a byte above 32.
bool hasVisibleDelimiter(std::string_view delims) {
    return std::any_of(delims.begin(), delims.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 32; });
}

void appendSentenceHeading(ReportPane& pane, LineBuilder& lines, std::int32_t sentenceNo) {
    pane.SetColor(Green);
    pane.AppendLine(lines.heading(SentenceHeading, sentenceNo));
}

void appendParagraphHeadings(ReportPane& pane, LineBuilder& lines, std::int32_t paragraphNo,
                             std::int32_t sentenceNo) {
    pane.SetColor(Blue);
    pane.AppendLine(lines.heading(ParagraphHeading, paragraphNo));
    appendSentenceHeading(pane, lines, sentenceNo);
}

/// The word line, then the delimiters in red bold just before its line break. The caret ends
/// at the very end, so what is appended next takes the green of the line break.
void appendWordLine(ReportPane& pane, LineBuilder& lines, std::string_view word,
                    std::string_view delims) {
    pane.AppendLine(lines.wordLine(word));
    if (hasVisibleDelimiter(delims)) {
        pane.SetCaret(pane.TextLength() - 2);
        pane.SetColor(Red);
        pane.SetBold(true);
        pane.InsertAtCaret(delims);
    }
    pane.SetCaret(pane.TextLength());
}

// The run itself; sources, when given, receives one span per line written (see parse_run.h).
// The spans cost a push per line and, per word, a few integer stores.
void runParse(std::string_view text, const AbbreviationList& abbreviations, ReportPane& pane,
              std::vector<SourceSpan>* sources) {
    if (sources) {
        sources->clear();
        // Prose gives a report line for every six bytes or so: room for one per five bytes
        // spares the copies of a growing vector for most texts without much to spare.
        sources->reserve(text.size() / 5 + 2);
    }
    pane.Clear();
    std::int32_t P = 1;
    std::int32_t ParagraphNo = 1;
    std::int32_t SentenceNo = 1;
    LineBuilder lines;
    appendParagraphHeadings(pane, lines, ParagraphNo, SentenceNo);

    // The report lines of the open paragraph and sentence headings, and whether they have a
    // word yet.
    std::size_t paragraphLine = 0;
    std::size_t sentenceLine = 1;
    bool paragraphEmpty = true;
    bool sentenceEmpty = true;
    if (sources) sources->insert(sources->end(), 2, SourceSpan{});

    std::string Word;
    std::string Delims;
    bool EOS = false;
    bool EOP = false;
    std::int32_t before = P;
    while (GetNextResolvedWord(abbreviations, text, P, Word, Delims, EOS, EOP)) {
        appendWordLine(pane, lines, Word, Delims);
        if (sources) {
            // Only the text's first word can have skipped delimiters before it; every later
            // scan starts on the word the previous run stopped at.
            std::int32_t start = before - 1;
            while (!isWordByte(text[static_cast<std::size_t>(start)])) ++start;
            const std::int32_t end = P - 1;
            sources->push_back({start, end - start});
            if (paragraphEmpty) (*sources)[paragraphLine].start = start;
            if (sentenceEmpty) (*sources)[sentenceLine].start = start;
            SourceSpan& paragraph = (*sources)[paragraphLine];
            paragraph.length = end - paragraph.start;
            SourceSpan& sentence = (*sources)[sentenceLine];
            sentence.length = end - sentence.start;
            paragraphEmpty = sentenceEmpty = false;
        }
        before = P;
        if (EOP) {
            ++ParagraphNo;
            SentenceNo = 1;
            appendParagraphHeadings(pane, lines, ParagraphNo, SentenceNo);
            if (sources) {
                paragraphLine = sources->size();
                sentenceLine = paragraphLine + 1;
                sources->insert(sources->end(), 2, SourceSpan{P - 1, 0});
                paragraphEmpty = sentenceEmpty = true;
            }
        } else if (EOS) {
            ++SentenceNo;
            appendSentenceHeading(pane, lines, SentenceNo);
            if (sources) {
                sentenceLine = sources->size();
                sources->push_back({P - 1, 0});
                sentenceEmpty = true;
            }
        }
    }

    pane.SetCaret(0);
    pane.ScrollCaretIntoView();
}

}  // namespace

void RunParse(std::string_view text, const AbbreviationList& abbreviations, ReportPane& pane) {
    runParse(text, abbreviations, pane, nullptr);
}

void RunParse(std::string_view text, const AbbreviationList& abbreviations, ReportPane& pane,
              std::vector<SourceSpan>& lineSources) {
    runParse(text, abbreviations, pane, &lineSources);
}

}  // namespace clausemill

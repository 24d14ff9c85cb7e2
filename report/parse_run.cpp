#include "report/parse_run.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "parsing/record_scanner.h"
#include "parsing/word_record.h"
#include "report/memory_report_pane.h"
#include "report/report_lines.h"
#include "report/report_pane.h"

namespace clausemill {

namespace {

/// Builds report lines in one reused buffer, so a run allocates nothing per line once the
/// buffer has grown to the longest line.
class LineBuilder {
public:
    std::string_view heading(std::string_view prefix, std::int64_t number) {
        line_.assign(prefix);
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        line_.append(digits, static_cast<std::size_t>(end - digits));
        return line_;
    }

    std::string_view wordLine(std::string_view word) {
        line_.assign(WordIndent).append(word).append(WordTrail);
        return line_;
    }

    std::string_view delims(std::string_view run) {
        line_.clear();
        AppendDelims(line_, run);
        return line_;
    }

private:
    std::string line_;
};

/// The report's lines (report_lines.h) written through the pane's own operations, in the order
/// the report is built: the opening headings, then each word line with its delimiters inserted
/// in red bold before its line break, and the headings that follow a sentence or paragraph end.
class PaneReportWriter {
public:
    PaneReportWriter(ReportPane& pane, std::vector<SourceSpan>* sources,
                     std::vector<ReportLineKind>* kinds)
        : pane_(pane), memory_(dynamic_cast<MemoryReportPane*>(&pane)), sources_(sources),
          kinds_(kinds) {}

    void begin(std::size_t textSize) {
        if (sources_) {
            sources_->clear();
            // Prose gives a report line for every six bytes or so: room for one per five bytes
            // spares the copies of a growing vector for most texts without much to spare.
            sources_->reserve(textSize / 5 + 2);
        }
        if (kinds_) {
            kinds_->clear();
            kinds_->reserve(textSize / 5 + 2);
        }
        pane_.Clear();
        if (memory_) {
            // Prose makes about 4.2 bytes of report and one line for every six bytes.
            const auto bytes = static_cast<std::int64_t>(textSize);
            memory_->Reserve(bytes * 9 / 2 + 64, bytes / 5 + 2);
        }
        BeginReportLines(*this);
    }

    void finish() {
        pane_.SetCaret(0);
        pane_.ScrollCaretIntoView();
    }

    // The walk's calls.
    void WordLine(const WordRecord& record, std::string_view word, std::string_view run,
                  std::size_t) {
        appendWordLine(word, run);
        traceWord(record);
    }

    void SentenceHeading(std::int64_t sentenceNo, std::int64_t at) {
        appendHeading(clausemill::SentenceHeading, sentenceNo, Green);
        if (sources_) {
            sentenceLine_ = sources_->size();
            sources_->push_back(SourceSpan{static_cast<std::int32_t>(at), 0});
            sentenceEmpty_ = true;
        }
        if (kinds_) kinds_->push_back(ReportLineKind::Sentence);
    }

    void ParagraphHeadings(ParseNumbers numbers, std::int64_t at) {
        appendHeading(ParagraphHeading, numbers.paragraph, Blue);
        appendHeading(clausemill::SentenceHeading, numbers.sentence, Green);
        if (sources_) {
            paragraphLine_ = sources_->size();
            sentenceLine_ = paragraphLine_ + 1;
            sources_->insert(sources_->end(), 2, SourceSpan{static_cast<std::int32_t>(at), 0});
            paragraphEmpty_ = sentenceEmpty_ = true;
        }
        if (kinds_) {
            kinds_->push_back(ReportLineKind::Paragraph);
            kinds_->push_back(ReportLineKind::Sentence);
        }
    }

private:
    void appendHeading(std::string_view prefix, std::int64_t number, Color color) {
        if (memory_) {
            memory_->AppendReportLine(lines_.heading(prefix, number), color);
            return;
        }
        pane_.SetColor(color);
        pane_.AppendLine(lines_.heading(prefix, number));
    }

    /// The word line, then the delimiters in red bold just before its line break. The caret
    /// ends at the very end, so what is appended next takes the green of the line break.
    void appendWordLine(std::string_view word, std::string_view run) {
        if (memory_) {
            // The in-memory pane takes the whole step at once: a book makes millions.
            memory_->AppendWordOfRun(word, run);
            return;
        }
        pane_.AppendLine(lines_.wordLine(word));
        if (ShowsDelims(run)) {
            pane_.SetCaret(pane_.TextLength() - 2);
            pane_.SetColor(Red);
            pane_.SetBold(true);
            pane_.InsertAtCaret(lines_.delims(run));
        }
        pane_.SetCaret(pane_.TextLength());
    }

    // A word line covers its word and run; the open headings grow to cover it. The spans cost
    // a push per line and, per word, a few integer stores.
    void traceWord(const WordRecord& record) {
        if (kinds_) kinds_->push_back(ReportLineKind::Word);
        if (!sources_) return;
        const auto start = static_cast<std::int32_t>(record.start);
        const auto end = static_cast<std::int32_t>(record.end());
        sources_->push_back({start, end - start});
        std::vector<SourceSpan>& spans = *sources_;
        if (paragraphEmpty_) spans[paragraphLine_].start = start;
        if (sentenceEmpty_) spans[sentenceLine_].start = start;
        spans[paragraphLine_].length = end - spans[paragraphLine_].start;
        spans[sentenceLine_].length = end - spans[sentenceLine_].start;
        paragraphEmpty_ = sentenceEmpty_ = false;
    }

    ReportPane& pane_;
    MemoryReportPane* memory_;  // the same pane when it is the in-memory one
    std::vector<SourceSpan>* sources_;
    std::vector<ReportLineKind>* kinds_;
    LineBuilder lines_;
    // The report lines of the open paragraph and sentence headings, and whether they have a
    // word yet.
    std::size_t paragraphLine_ = 0;
    std::size_t sentenceLine_ = 1;
    bool paragraphEmpty_ = true;
    bool sentenceEmpty_ = true;
};

void runParse(std::string_view text, const AbbreviationList& abbreviations, ReportPane& pane,
              std::vector<SourceSpan>* sources, std::vector<ReportLineKind>* kinds) {
    PaneReportWriter writer(pane, sources, kinds);
    writer.begin(text.size());
    RecordScanner scanner(text, abbreviations);
    std::array<WordRecord, 256> batch;
    while (const std::size_t count = scanner.Next(batch)) {
        WalkReportLines(text, std::span(batch.data(), count), writer);
    }
    writer.finish();
}

}  // namespace

void RunParse(std::string_view text, const AbbreviationList& abbreviations, ReportPane& pane) {
    runParse(text, abbreviations, pane, nullptr, nullptr);
}

void RunParse(std::string_view text, const AbbreviationList& abbreviations, ReportPane& pane,
              std::vector<SourceSpan>& lineSources) {
    runParse(text, abbreviations, pane, &lineSources, nullptr);
}

void RunParse(std::string_view text, const AbbreviationList& abbreviations, ReportPane& pane,
              std::vector<SourceSpan>& lineSources, std::vector<ReportLineKind>& lineKinds) {
    runParse(text, abbreviations, pane, &lineSources, &lineKinds);
}

}  // namespace clausemill

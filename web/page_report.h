#pragma once
// One parse as the page shows it: the parse records of a text and, from them, any stretch of
// the report's lines on demand. A book's report has millions of lines; the page's view asks
// only for those in sight, so no line is written before it is shown.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/word_record.h"
#include "report/rendering.h"

namespace clausemill {

/// What a report line is, as the page colours it.
enum class PageLineKind : std::int32_t { Paragraph = 0, Sentence = 1, Word = 2 };

/// Report lines as the page gets them: their texts, each line as `clausemill-report
/// --color=never` writes it without its "\n", joined by "\n" (no shown character is a line
/// break); and for each line its kind and where its red bold delimiters start, in UTF-16 code
/// units from the line's start (-1 for none).
struct PageLines {
    std::string text;
    std::vector<std::int32_t> kinds;
    std::vector<std::int32_t> redStarts;
};

/// UTF-16 code units of parsed text (CR LF line breaks) as the input holds it: one for every
/// byte that starts a character, two for a character beyond U+FFFF, none for a CR (each CR LF
/// is one line break of the input).
std::int64_t InputUnits(std::string_view text);

class PageReport {
public:
    /// Parses source, the text as the input holds it: every line break (CR LF, CR, LF) is
    /// given to the scanner as CR LF, as the window's pane holds them, and the offsets that
    /// count code points of the input (JSON Lines, TSV) count them as source has them.
    PageReport(std::string_view source, std::shared_ptr<const AbbreviationList> abbreviations);

    std::int64_t LineCount() const { return lineCount_; }
    std::int64_t WordCount() const { return static_cast<std::int64_t>(records_.size()); }

    /// The paragraphs and sentences of the report that hold a word, as the window's status
    /// bar counts them.
    struct Counts {
        std::int64_t paragraphs = 0;
        std::int64_t sentences = 0;
    };
    Counts HeadingCounts() const;

    /// Lines [first, first + count) of the report, clamped to the report.
    PageLines Lines(std::int64_t first, std::int64_t count) const;

    /// The whole report's lines as Lines gives their text.
    std::string AllLinesText() const;

    /// The stretch of the input that line stands for, as UTF-16 offsets [start, end) into the
    /// input with each line break one unit (a text area's value), without the line breaks that
    /// close it: a word line its word and delimiters, a sentence heading its sentence, a
    /// paragraph heading its paragraph; an empty stretch where a heading has no words yet.
    /// {-1, -1} for a line outside the report. Its cost is that of the records it stands for,
    /// wherever the line is: a click or an arrow-key step near the end of a book is as quick
    /// as one at its start (the first call makes the offsets' index).
    std::pair<std::int64_t, std::int64_t> SourceOf(std::int64_t line) const;

    /// What a word line's tooltip says (ExplainWord), every character shown by the display
    /// rule, "\n" between its lines; empty for a heading.
    std::string ExplanationOf(std::int64_t line) const;

    /// The parse in one of clausemill-report's formats, byte for byte what it writes for the
    /// same text and list with the same options.
    std::string Render(OutputFormat format, const RenderOptions& options) const;

    /// What the statistics count, summed up from the records.
    ParseSummary Summary() const;

    const AbbreviationList& Abbreviations() const { return *abbreviations_; }

private:
    /// Where line stands: the record whose word line it is or follows (-1 for the opening
    /// headings) and which of that record's lines it is (0 its word line, 1 and 2 the headings
    /// after it).
    struct LinePlace {
        std::int64_t record;
        std::int64_t offset;
    };
    LinePlace placeOf(std::int64_t line) const;
    const WordRecord& recordAt(std::int64_t k) const { return records_[static_cast<std::size_t>(k)]; }
    char byteAt(std::int64_t k) const { return text_[static_cast<std::size_t>(k)]; }
    /// UTF-16 units of the input that text_[from, to) stands for.
    std::int64_t unitsIn(std::int64_t from, std::int64_t to) const;
    /// UTF-16 units of the input before byte of text_: from the index, then at most a stride.
    std::int64_t unitsBefore(std::int64_t byte) const;

    std::string text_;  // the parsed text: source with CR LF line breaks
    std::vector<std::int64_t> widenedBreaks_;
    std::shared_ptr<const AbbreviationList> abbreviations_;
    std::vector<WordRecord> records_;
    // The line of each record's word line; the opening headings are lines 0 and 1.
    std::vector<std::uint32_t> wordLines_;
    std::int64_t lineCount_ = 2;
    // unitCheckpoints_[k]: the input's UTF-16 units before byte k * UnitStride of text_. Made
    // on the first SourceOf, so a report no one clicks costs nothing more.
    static constexpr std::int64_t UnitStride = 4096;
    mutable std::vector<std::int64_t> unitCheckpoints_;
};

}  // namespace clausemill

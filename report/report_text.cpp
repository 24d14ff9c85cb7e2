#include "report/report_text.h"

#include "report/display_rule.h"
#include "report/output_text.h"
#include "report/report_lines.h"

namespace clausemill {

namespace {

// The terminal's text: printable ASCII and TAB as they are, every other character as the
// display rule shows it, TAB kept.
struct TerminalEscapes {
    static constexpr bool IsPlain(unsigned char b) { return IsPrintableAsciiByte(b) || b == '\t'; }
    static std::uint32_t NotPlain(const Bytes16& bytes) {
        return bytes.NotPrintable() & ~bytes.Equal('\t');
    }
};

// A shown character takes at most three bytes for each byte of the word or run.
constexpr std::size_t kShownBytesPerByte = 3;
// Most bytes a line's fixed parts take: colour codes, the longer heading text, a number and
// the line break.
constexpr std::size_t kLineFrame = 64;

/// Writes text as the display rule shows it, TAB kept.
char* writeDisplayed(char* p, std::string_view text) {
    std::string shown;
    AppendDisplayed(shown, text, TabShown::AsItself);
    return WriteText(p, shown);
}

/// The report's lines for a terminal, in colour (ANSI SGR codes) or not: a template argument,
/// so each line is written without a test of it.
template <bool Color>
class TerminalLines {
public:
    explicit TerminalLines(OutputAppender& out) : cursor_(out) {}

    void ParagraphHeadings(ParseNumbers numbers, std::int64_t) {
        char* p = cursor_.Reserve(2 * kLineFrame);
        p = heading(p, "\x1b[34m", ParagraphHeading, numbers.paragraph);
        cursor_.Commit(heading(p, "\x1b[32m", clausemill::SentenceHeading, numbers.sentence));
    }

    void SentenceHeading(std::int64_t number, std::int64_t) {
        cursor_.Commit(
            heading(cursor_.Reserve(kLineFrame), "\x1b[32m", clausemill::SentenceHeading, number));
    }

    /// The indent, the word, the trail, Delims in red bold when they show, the line end. A word
    /// of up to 16 printable bytes (nearly all) is told and copied as one 16-byte move; only a
    /// matched abbreviation entry brings other bytes into a word, and those go the display
    /// rule's way. The output has room for the bytes moved past a word or run, which the next
    /// writes cover.
    void WordLine(const WordRecord&, std::string_view word, std::string_view run,
                  std::size_t readable) {
        char* p = cursor_.Reserve(kShownBytesPerByte * (word.size() + run.size()) + 3 * kLineFrame);
        if constexpr (Color) p = WriteLiteral(p, "\x1b[32m");
        p = WriteText(p, WordIndent);
        if (char* const end = WritePlainShort<>(p, word, readable)) {
            p = end;
        } else {
            p = IsPrintableAscii(word) ? WriteText(p, word) : writeDisplayed(p, word);
        }
        p = WriteText(p, WordTrail);
        const auto delims = [](char* at, std::string_view delimiterRun) {
            std::string bytes;
            AppendDelims(bytes, delimiterRun);
            return writeDisplayed(at, bytes);
        };
        if constexpr (Color) {
            p = WriteShownDelims<TerminalEscapes>(p, run, readable - word.size(), "\x1b[31;1m", "",
                                                  delims);
        } else {
            p = WriteShownDelims<TerminalEscapes>(p, run, readable - word.size(), "", "", delims);
        }
        cursor_.Commit(lineEnd(p));
    }

    void Finish() { cursor_.Finish(); }

private:
    static char* lineEnd(char* p) {
        if constexpr (Color) p = WriteLiteral(p, "\x1b[0m");
        *p++ = '\n';
        return p;
    }

    template <std::size_t N>
    static char* heading(char* p, const char (&sgr)[N], std::string_view prefix,
                         std::int64_t number) {
        if constexpr (Color) p = WriteLiteral(p, sgr);
        return lineEnd(WriteDecimal(WriteText(p, prefix), number));
    }

    OutputCursor cursor_;
};

class ReportText final : public Rendering {
public:
    explicit ReportText(bool color) : color_(color) {}

    void Begin(std::string& out) override {
        withLines(out, [](auto& lines) { BeginReportLines(lines); });
    }

    void Piece(const PieceContext& piece, std::string_view text,
               std::span<const WordRecord> records, std::string& out) const override {
        withLines(out,
                  [&](auto& lines) { WalkReportLines(text, records, lines, piece.numbering); });
    }

    void End(const ParseSummary&, std::string&) override {}
    bool UsesSummary() const override { return false; }

private:
    template <class Walk>
    void withLines(std::string& out, Walk&& walk) const {
        if (color_) {
            OutputAppender appender(out);
            TerminalLines<true> lines(appender);
            walk(lines);
            lines.Finish();
        } else {
            OutputAppender appender(out);
            TerminalLines<false> lines(appender);
            walk(lines);
            lines.Finish();
        }
    }

    bool color_;
};

}  // namespace

std::unique_ptr<Rendering> MakeReportTextRendering(bool color) {
    return std::make_unique<ReportText>(color);
}

std::unique_ptr<Rendering> MakeReportTextRendering(const RenderOptions& options) {
    return MakeReportTextRendering(options.color);
}

}  // namespace clausemill

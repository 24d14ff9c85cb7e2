#include "report/rtf.h"

#include "report/display_rule.h"
#include "report/document_heads.h"
#include "report/output_text.h"
#include "report/parse_run.h"
#include "report/report_lines.h"

namespace clausemill {

namespace {

// A line's bytes besides its text: the colour, the indent, the group and the line end.
constexpr std::size_t kLineFrame = 64;

char* writeUnit(char* p, char32_t unit) {
    p = WriteLiteral(p, "\\u");
    p = WriteDecimal(p, unit >= 0x8000 ? static_cast<std::int64_t>(unit) - 0x10000
                                       : static_cast<std::int64_t>(unit));
    *p++ = '?';
    return p;
}

char* writeCodePoint(char* p, char32_t c) {
    if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        p = writeUnit(p, 0xD800 + (v >> 10));
        return writeUnit(p, 0xDC00 + (v & 0x3FF));
    }
    return writeUnit(p, c);
}

// RTF text: \ { } escaped; every other character outside printable ASCII as the display rule
// shows it, as \uN? (the rule shows them all as symbols or leaves them beyond ASCII).
struct RtfEscapes : SpecialBytes<'\\', '{', '}'> {
    // The most one byte of text becomes: a control byte is seven ("\u9243?").
    static constexpr std::size_t MaxBytesPerByte = 7;
    static char* Ascii(char* p, unsigned char b) {
        if (b == '\\' || b == '{' || b == '}') {
            *p++ = '\\';
            *p++ = static_cast<char>(b);
            return p;
        }
        return writeCodePoint(p, DisplayedCodePoint(b));  // a control or DEL
    }
    static char* NonAscii(char* p, const Utf8Char& c, const char*) {
        return writeCodePoint(p, DisplayedCodePoint(c.codePoint));
    }
};

// Each line sets its colour, so a piece's lines need nothing from the piece before. A control
// word ends at the one space after it, which is not text.
class RtfLines {
public:
    explicit RtfLines(OutputAppender& out) : cursor_(out) {}

    void ParagraphHeadings(ParseNumbers numbers, std::int64_t at) {
        char* p = WriteText(WriteLiteral(cursor_.Reserve(kLineFrame), "\\cf1 "), ParagraphHeading);
        p = WriteDecimal(p, numbers.paragraph);
        cursor_.Commit(WriteLiteral(p, "\\par\n"));
        SentenceHeading(numbers.sentence, at);
    }
    void SentenceHeading(std::int64_t number, std::int64_t) {
        char* p = WriteText(WriteLiteral(cursor_.Reserve(kLineFrame), "\\cf2 "),
                            clausemill::SentenceHeading);
        p = WriteDecimal(p, number);
        cursor_.Commit(WriteLiteral(p, "\\par\n"));
    }
    void WordLine(const WordRecord&, std::string_view word, std::string_view run,
                  std::size_t readable) {
        char* p = cursor_.Reserve(kLineFrame +
                                  RtfEscapes::MaxBytesPerByte * (word.size() + run.size()));
        p = WriteText(WriteLiteral(p, "\\cf2 "), WordIndent);
        p = WriteEscaped<RtfEscapes>(p, word, LineBreaks::Kept, readable);
        p = WriteText(p, WordTrail);
        const auto delims = [](char* at, std::string_view delimiterRun) {
            return WriteEscaped<RtfEscapes>(at, delimiterRun, LineBreaks::Skipped, 0);
        };
        p = WriteShownDelims<RtfEscapes>(p, run, readable - word.size(), "{\\cf3\\b ", "}", delims);
        cursor_.Commit(WriteLiteral(p, "\\par\n"));
    }

    /// Hands the lines written to the output.
    void Finish() { cursor_.Finish(); }

private:
    OutputCursor cursor_;
};

class Rtf final : public Rendering {
public:
    explicit Rtf(std::string title) : title_(std::move(title)) {}

    void Begin(std::string& out) override {
        std::string title;
        AppendRtfText(title, title_);
        document_heads::AppendRtfDocumentHead(out, title);
        OutputAppender appender(out);
        RtfLines lines(appender);
        BeginReportLines(lines);
        lines.Finish();
    }

    void Piece(const PieceContext& piece, std::string_view text,
               std::span<const WordRecord> records, std::string& out) const override {
        OutputAppender appender(out);
        RtfLines lines(appender);
        WalkReportLines(text, records, lines, piece.numbering);
        lines.Finish();
    }

    void End(const ParseSummary&, std::string& out) override {
        out.append(document_heads::RtfEnd).append("\n");
    }
    bool UsesSummary() const override { return false; }

private:
    std::string title_;
};

}  // namespace

void AppendRtfText(std::string& out, std::string_view text) {
    AppendEscaped<RtfEscapes>(out, text);
}

std::unique_ptr<Rendering> MakeRtfRendering(const RenderOptions& options) {
    return std::make_unique<Rtf>(options.title);
}

}  // namespace clausemill

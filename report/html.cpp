/*
 * Renders a parse as an HTML page: Begin writes the page head with the escaped title, each Piece
 * call writes the lines of its own records, and End closes the page. WalkReportLines drives an
 * HtmlLines, which reserves room for the largest possible line, writes through a raw pointer and
 * commits what it used. HtmlEscapes turns text into character data on the way.
 */
#include "report/html.h"

#include "report/display_rule.h"
#include "report/document_heads.h"
#include "report/output_text.h"
#include "report/parse_run.h"
#include "report/report_lines.h"

namespace clausemill {

namespace {

// HTML character data: & < > " ' as character references, every other character as the
// display rule shows it, TAB as its symbol.
struct HtmlEscapes : SpecialBytes<'&', '<', '>', '"', '\''> {
    // The most one byte of text becomes: a quote is six ("&quot;").
    static constexpr std::size_t MaxBytesPerByte = 6;
    static char* Ascii(char* p, unsigned char b) {
        switch (b) {
            case '&': return WriteLiteral(p, "&amp;");
            case '<': return WriteLiteral(p, "&lt;");
            case '>': return WriteLiteral(p, "&gt;");
            case '"': return WriteLiteral(p, "&quot;");
            case '\'': return WriteLiteral(p, "&#39;");
            default: return WriteUtf8(p, DisplayedCodePoint(b));  // a control or DEL
        }
    }
    // Copies the original bytes only when they are valid UTF-8 and the display rule leaves the
    // character alone; an invalid byte is written as a code point even if the rule does not change
    // it, so the page stays valid UTF-8.
    static char* NonAscii(char* p, const Utf8Char& c, const char* bytes) {
        const char32_t shown = DisplayedCodePoint(c.codePoint);
        return shown == c.codePoint && c.valid ? WriteBytes(p, bytes, c.length)
                                               : WriteUtf8(p, shown);
    }
};

// A line's bytes besides its text: the indent, the markup and the line end.
constexpr std::size_t kLineFrame = 64;

class HtmlLines {
public:
    explicit HtmlLines(OutputAppender& out) : cursor_(out) {}

    void ParagraphHeadings(ParseNumbers numbers, std::int64_t at) {
        // The markup takes 32 of these 64 bytes, so the heading text and the number must fit in
        // the other 32.
        char* p = cursor_.Reserve(kLineFrame);
        p = WriteLiteral(p, "<span class=\"paragraph\">");
        p = WriteText(p, ParagraphHeading);
        p = WriteDecimal(p, numbers.paragraph);
        cursor_.Commit(WriteLiteral(p, "</span>\n"));
        // Reserves again for itself, so the paragraph line has to be committed first.
        SentenceHeading(numbers.sentence, at);
    }
    void SentenceHeading(std::int64_t number, std::int64_t) {
        // Qualified because this method's own name hides the heading text.
        char* p = WriteText(cursor_.Reserve(kLineFrame), clausemill::SentenceHeading);
        p = WriteDecimal(p, number);
        *p++ = '\n';
        cursor_.Commit(p);
    }
    void WordLine(const WordRecord&, std::string_view word, std::string_view run,
                  std::size_t readable) {
        // The worst case, as nothing checks the room later: a 10-byte word with a 2-byte run
        // reserves 64 + 6 x 12 = 136 bytes.
        char* p = cursor_.Reserve(kLineFrame +
                                  HtmlEscapes::MaxBytesPerByte * (word.size() + run.size()));
        p = WriteText(p, WordIndent);
        p = WriteEscaped<HtmlEscapes>(p, word, LineBreaks::Kept, readable);
        p = WriteText(p, WordTrail);
        const auto delims = [](char* at, std::string_view delimiterRun) {
            return WriteEscaped<HtmlEscapes>(at, delimiterRun, LineBreaks::Skipped, 0);
        };
        // readable counts from the word's start, so the word's size comes off for the run; it must
        // not be below that size, or the unsigned difference wraps.
        p = WriteShownDelims<HtmlEscapes>(p, run, readable - word.size(), "<b>", "</b>", delims);
        *p++ = '\n';
        cursor_.Commit(p);
    }

    /// Hands the lines written to the output.
    void Finish() { cursor_.Finish(); }

private:
    OutputCursor cursor_;
};

class Html final : public Rendering {
public:
    explicit Html(std::string title) : title_(std::move(title)) {}

    void Begin(std::string& out) override {
        out.append(document_heads::HtmlPageBeforeTitle);
        // Goes straight to out, so it comes before the appender is set up on the same string.
        AppendHtmlText(out, title_);
        out.append(document_heads::HtmlPageAfterTitle);
        OutputAppender appender(out);
        HtmlLines lines(appender);
        BeginReportLines(lines);
        lines.Finish();
    }

    // Changes no member: the cursor is local and the numbering carried on from earlier pieces
    // comes in with piece.
    void Piece(const PieceContext& piece, std::string_view text,
               std::span<const WordRecord> records, std::string& out) const override {
        OutputAppender appender(out);
        HtmlLines lines(appender);
        WalkReportLines(text, records, lines, piece.numbering);
        lines.Finish();
    }

    void End(const ParseSummary&, std::string& out) override {
        out.append(document_heads::HtmlPageEnd);
    }
    bool UsesSummary() const override { return false; }

private:
    // Held unescaped; Begin escapes it.
    std::string title_;
};

}  // namespace

void AppendHtmlText(std::string& out, std::string_view text) {
    AppendEscaped<HtmlEscapes>(out, text);
}

std::unique_ptr<Rendering> MakeHtmlRendering(const RenderOptions& options) {
    return std::make_unique<Html>(options.title);
}

}  // namespace clausemill

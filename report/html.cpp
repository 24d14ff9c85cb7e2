#include "report/html.h"

#include <array>

#include "report/display_rule.h"
#include "report/output_text.h"
#include "report/parse_run.h"
#include "report/report_lines.h"

namespace clausemill {

namespace {

// The window's report: Arial at 13 pixels on the palette's white base; blue (0, 0, 255),
// green (0, 128, 0) and red (255, 0, 0). Green is the block's colour, so only paragraph
// headings and delimiter runs need an element. A newline right after <pre> is dropped by
// every HTML parser, so the first report line can start on a line of its own.
constexpr std::string_view kHeadBeforeTitle =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"generator\" content=\"Clausemill\">\n"
    "<title>";
constexpr std::string_view kHeadAfterTitle =
    " - Clausemill report</title>\n"
    "<style>\n"
    "body { margin: 0; background: #ffffff; }\n"
    "pre.report { margin: 4px; font-family: Arial, \"Liberation Sans\", sans-serif;"
    " font-size: 13px; color: #008000; white-space: pre; }\n"
    "pre.report .paragraph { color: #0000ff; }\n"
    "pre.report b { color: #ff0000; font-weight: bold; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<pre class=\"report\">\n";
constexpr std::string_view kTail = "</pre>\n</body>\n</html>\n";

// Bytes written as they are: printable ASCII but the five that HTML gives a meaning.
constexpr std::array<bool, 256> makeHtmlPlain() {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b) {
        plain[b] = b != '&' && b != '<' && b != '>' && b != '"' && b != '\'';
    }
    return plain;
}
constexpr std::array<bool, 256> kHtmlPlain = makeHtmlPlain();

// The most one byte of text becomes: a quote is six ("&quot;").
constexpr std::size_t kEscapedBytesPerByte = 6;
// A line's bytes besides its text: the indent, the markup and the line end.
constexpr std::size_t kLineFrame = 64;

/// Writes text as HTML character data at p; with skipLineBreaks its CR and LF bytes are left
/// out (a delimiter run becomes Delims). p has room for 6 x text.size() bytes and at least 16;
/// readable is how many bytes from text.data() on may be read (a short text is read 16 bytes
/// at once).
char* writeHtmlText(char* p, std::string_view text, bool skipLineBreaks,
                     std::size_t readable) {
    if (char* const end = WritePlainShort<'&', '<', '>', '"', '\''>(p, text, readable)) return end;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        while (at < size && kHtmlPlain[bytes[at]]) *p++ = static_cast<char>(bytes[at++]);
        if (at == size) break;
        switch (bytes[at]) {
            case '&': p = WriteLiteral(p, "&amp;"); ++at; continue;
            case '<': p = WriteLiteral(p, "&lt;"); ++at; continue;
            case '>': p = WriteLiteral(p, "&gt;"); ++at; continue;
            case '"': p = WriteLiteral(p, "&quot;"); ++at; continue;
            case '\'': p = WriteLiteral(p, "&#39;"); ++at; continue;
            case '\r':
            case '\n':
                if (skipLineBreaks) {
                    ++at;
                    continue;
                }
                break;
            default: break;
        }
        const Utf8Char c = DecodeUtf8(text, at);
        const char32_t shown = DisplayedCodePoint(c.codePoint);
        if (shown == c.codePoint && c.valid) {
            for (std::size_t k = 0; k < c.length; ++k) *p++ = static_cast<char>(bytes[at + k]);
        } else {
            p = WriteUtf8(p, shown);
        }
        at += c.length;
    }
    return p;
}

class HtmlLines {
public:
    explicit HtmlLines(std::string& out) : cursor_(out) {}

    void ParagraphHeadings(ParseNumbers numbers) {
        char* p = cursor_.Reserve(kLineFrame);
        p = WriteLiteral(p, "<span class=\"paragraph\">");
        p = WriteText(p, ParagraphHeading);
        p = WriteDecimal(p, numbers.paragraph);
        cursor_.Commit(WriteLiteral(p, "</span>\n"));
        SentenceHeading(numbers.sentence);
    }
    void SentenceHeading(std::int64_t number) {
        char* p = WriteText(cursor_.Reserve(kLineFrame), clausemill::SentenceHeading);
        p = WriteDecimal(p, number);
        *p++ = '\n';
        cursor_.Commit(p);
    }
    void WordLine(std::string_view word, std::string_view run, std::size_t readable) {
        char* p = cursor_.Reserve(kLineFrame + kEscapedBytesPerByte * (word.size() + run.size()));
        p = WriteText(p, WordIndent);
        p = writeHtmlText(p, word, false, readable);
        p = WriteLiteral(p, "  ");
        if (!run.empty()) {
            p = WriteLiteral(p, "<b>");
            p = writeHtmlText(p, run, true, readable - word.size());
            p = WriteLiteral(p, "</b>");
        }
        *p++ = '\n';
        cursor_.Commit(p);
    }

    /// Appends the lines written to the output.
    void Finish() { cursor_.Finish(); }

private:
    OutputAppender cursor_;
};

class Html final : public Rendering {
public:
    explicit Html(std::string title) : title_(std::move(title)) {}

    void Begin(std::string& out) override {
        out.append(kHeadBeforeTitle);
        AppendHtmlText(out, title_);
        out.append(kHeadAfterTitle);
        HtmlLines lines(out);
        lines.ParagraphHeadings(ParseNumbers{});
        lines.Finish();
    }

    void Piece(const PieceContext&, std::string_view text, std::span<const WordRecord> records,
               std::string& out) const override {
        HtmlLines lines(out);
        WalkReportLines(text, records, lines);
        lines.Finish();
    }

    void End(const ParseSummary&, std::string& out) override { out.append(kTail); }
    bool UsesSummary() const override { return false; }

private:
    std::string title_;
};

}  // namespace

void AppendHtmlText(std::string& out, std::string_view text) {
    std::string escaped(kEscapedBytesPerByte * text.size(), '\0');
    char* const end = writeHtmlText(escaped.data(), text, false, text.size());
    out.append(escaped.data(), static_cast<std::size_t>(end - escaped.data()));
}

std::unique_ptr<Rendering> MakeHtmlRendering(const RenderOptions& options) {
    return std::make_unique<Html>(options.title);
}

}  // namespace clausemill

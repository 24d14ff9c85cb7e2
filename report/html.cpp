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

class HtmlLines {
public:
    explicit HtmlLines(std::string& out) : out_(out) {}

    void ParagraphHeadings(ParseNumbers numbers) {
        out_.append("<span class=\"paragraph\">").append(ParagraphHeading);
        AppendDecimal(out_, numbers.paragraph);
        out_.append("</span>\n");
        SentenceHeading(numbers.sentence);
    }
    void SentenceHeading(std::int64_t number) {
        out_.append(clausemill::SentenceHeading);
        AppendDecimal(out_, number);
        out_.push_back('\n');
    }
    void WordLine(std::string_view word, std::string_view delims) {
        out_.append(WordIndent);
        AppendHtmlText(out_, word);
        out_.append("  ");
        if (!delims.empty()) {
            out_.append("<b>");
            AppendHtmlText(out_, delims);
            out_.append("</b>");
        }
        out_.push_back('\n');
    }

private:
    std::string& out_;
};

class Html final : public Rendering {
public:
    explicit Html(std::string title) : title_(std::move(title)) {}

    void Begin(std::string& out) override {
        out.append(kHeadBeforeTitle);
        AppendHtmlText(out, title_);
        out.append(kHeadAfterTitle);
        HtmlLines(out).ParagraphHeadings(ParseNumbers{});
    }

    void Piece(const PieceContext&, std::string_view text, std::span<const WordRecord> records,
               std::string& out) const override {
        HtmlLines lines(out);
        WalkReportLines(text, records, lines);
    }

    void End(const ParseSummary&, std::string& out) override { out.append(kTail); }

private:
    std::string title_;
};

}  // namespace

void AppendHtmlText(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t plain = at;
        while (plain < text.size() && kHtmlPlain[bytes[plain]]) ++plain;
        out.append(text, at, plain - at);
        at = plain;
        if (at == text.size()) break;
        switch (bytes[at]) {
            case '&': out.append("&amp;"); ++at; continue;
            case '<': out.append("&lt;"); ++at; continue;
            case '>': out.append("&gt;"); ++at; continue;
            case '"': out.append("&quot;"); ++at; continue;
            case '\'': out.append("&#39;"); ++at; continue;
            default: break;
        }
        const Utf8Char c = DecodeUtf8(text, at);
        const char32_t shown = DisplayedCodePoint(c.codePoint);
        if (shown == c.codePoint && c.valid) {
            out.append(text, at, c.length);
        } else {
            AppendUtf8(out, shown);
        }
        at += c.length;
    }
}

std::unique_ptr<Rendering> MakeHtmlRendering(std::string title) {
    return std::make_unique<Html>(std::move(title));
}

}  // namespace clausemill

#include "report/rtf.h"

#include <array>

#include "report/display_rule.h"
#include "report/output_text.h"
#include "report/parse_run.h"
#include "report/report_lines.h"

namespace clausemill {

namespace {

// Colour 1 blue (0, 0, 255), 2 green (0, 128, 0), 3 red (255, 0, 0); the first entry, empty,
// is the reader's default colour. \fs20 is 10 pt, the nearest to the window's 13 pixels.
constexpr std::string_view kHeadBeforeTitle =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
    "{\\colortbl;\\red0\\green0\\blue255;\\red0\\green128\\blue0;\\red255\\green0\\blue0;}\n"
    "{\\info{\\title ";
constexpr std::string_view kHeadAfterTitle =
    " - Clausemill report}}\n"
    "\\pard\\plain\\f0\\fs20\n";
constexpr std::string_view kTail = "}\n";

// Bytes written as they are: printable ASCII but the three that RTF gives a meaning.
constexpr std::array<bool, 256> makeRtfPlain() {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b) plain[b] = b != '\\' && b != '{' && b != '}';
    return plain;
}
constexpr std::array<bool, 256> kRtfPlain = makeRtfPlain();

void appendUnit(std::string& out, char32_t unit) {
    out.append("\\u");
    AppendDecimal(out, unit >= 0x8000 ? static_cast<std::int64_t>(unit) - 0x10000
                                      : static_cast<std::int64_t>(unit));
    out.push_back('?');
}

void appendCodePoint(std::string& out, char32_t c) {
    if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        appendUnit(out, 0xD800 + (v >> 10));
        appendUnit(out, 0xDC00 + (v & 0x3FF));
    } else {
        appendUnit(out, c);
    }
}

// Each line sets its colour, so a piece's lines need nothing from the piece before. A control
// word ends at the one space after it, which is not text.
class RtfLines {
public:
    explicit RtfLines(std::string& out) : out_(out) {}

    void ParagraphHeadings(ParseNumbers numbers) {
        out_.append("\\cf1 ").append(ParagraphHeading);
        AppendDecimal(out_, numbers.paragraph);
        out_.append("\\par\n");
        SentenceHeading(numbers.sentence);
    }
    void SentenceHeading(std::int64_t number) {
        out_.append("\\cf2 ").append(clausemill::SentenceHeading);
        AppendDecimal(out_, number);
        out_.append("\\par\n");
    }
    void WordLine(std::string_view word, std::string_view delims) {
        out_.append("\\cf2 ").append(WordIndent);
        AppendRtfText(out_, word);
        out_.append("  ");
        if (!delims.empty()) {
            out_.append("{\\cf3\\b ");
            AppendRtfText(out_, delims);
            out_.push_back('}');
        }
        out_.append("\\par\n");
    }

private:
    std::string& out_;
};

class Rtf final : public Rendering {
public:
    explicit Rtf(std::string title) : title_(std::move(title)) {}

    void Begin(std::string& out) override {
        out.append(kHeadBeforeTitle);
        AppendRtfText(out, title_);
        out.append(kHeadAfterTitle);
        RtfLines(out).ParagraphHeadings(ParseNumbers{});
    }

    void Piece(const PieceContext&, std::string_view text, std::span<const WordRecord> records,
               std::string& out) const override {
        RtfLines lines(out);
        WalkReportLines(text, records, lines);
    }

    void End(const ParseSummary&, std::string& out) override { out.append(kTail); }

private:
    std::string title_;
};

}  // namespace

void AppendRtfText(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t plain = at;
        while (plain < text.size() && kRtfPlain[bytes[plain]]) ++plain;
        out.append(text, at, plain - at);
        at = plain;
        if (at == text.size()) break;
        const unsigned char b = bytes[at];
        if (b == '\\' || b == '{' || b == '}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(b));
            ++at;
            continue;
        }
        const Utf8Char c = DecodeUtf8(text, at);
        const char32_t shown = DisplayedCodePoint(c.codePoint);
        if (shown < 0x80) {
            out.push_back(static_cast<char>(shown));
        } else {
            appendCodePoint(out, shown);
        }
        at += c.length;
    }
}

std::unique_ptr<Rendering> MakeRtfRendering(std::string title) {
    return std::make_unique<Rtf>(std::move(title));
}

}  // namespace clausemill

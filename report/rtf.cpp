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

// The most one byte of text becomes: a control byte is seven ("\\u9243?").
constexpr std::size_t kEscapedBytesPerByte = 7;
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

/// Writes text as RTF text at p; with skipLineBreaks its CR and LF bytes are left out (a
/// delimiter run becomes Delims). p has room for 7 x text.size() bytes and at least 16;
/// readable is how many bytes from text.data() on may be read (a short text is read 16 bytes
/// at once).
char* writeRtfText(char* p, std::string_view text, bool skipLineBreaks,
                     std::size_t readable) {
    if (char* const end = WritePlainShort<'\\', '{', '}'>(p, text, readable)) return end;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        while (at < size && kRtfPlain[bytes[at]]) *p++ = static_cast<char>(bytes[at++]);
        if (at == size) break;
        const unsigned char b = bytes[at];
        if (b == '\\' || b == '{' || b == '}') {
            *p++ = '\\';
            *p++ = static_cast<char>(b);
            ++at;
            continue;
        }
        if (skipLineBreaks && (b == '\r' || b == '\n')) {
            ++at;
            continue;
        }
        const Utf8Char c = DecodeUtf8(text, at);
        // Only characters outside printable ASCII get here; the rule shows them all as
        // symbols or leaves them non-ASCII.
        p = writeCodePoint(p, DisplayedCodePoint(c.codePoint));
        at += c.length;
    }
    return p;
}

// Each line sets its colour, so a piece's lines need nothing from the piece before. A control
// word ends at the one space after it, which is not text.
class RtfLines {
public:
    explicit RtfLines(std::string& out) : cursor_(out) {}

    void ParagraphHeadings(ParseNumbers numbers) {
        char* p = WriteText(WriteLiteral(cursor_.Reserve(kLineFrame), "\\cf1 "), ParagraphHeading);
        p = WriteDecimal(p, numbers.paragraph);
        cursor_.Commit(WriteLiteral(p, "\\par\n"));
        SentenceHeading(numbers.sentence);
    }
    void SentenceHeading(std::int64_t number) {
        char* p = WriteText(WriteLiteral(cursor_.Reserve(kLineFrame), "\\cf2 "),
                            clausemill::SentenceHeading);
        p = WriteDecimal(p, number);
        cursor_.Commit(WriteLiteral(p, "\\par\n"));
    }
    void WordLine(std::string_view word, std::string_view run, std::size_t readable) {
        char* p = cursor_.Reserve(kLineFrame + kEscapedBytesPerByte * (word.size() + run.size()));
        p = WriteText(WriteLiteral(p, "\\cf2 "), WordIndent);
        p = writeRtfText(p, word, false, readable);
        p = WriteLiteral(p, "  ");
        if (!run.empty()) {
            p = WriteLiteral(p, "{\\cf3\\b ");
            p = writeRtfText(p, run, true, readable - word.size());
            *p++ = '}';
        }
        cursor_.Commit(WriteLiteral(p, "\\par\n"));
    }

    /// Appends the lines written to the output.
    void Finish() { cursor_.Finish(); }

private:
    OutputAppender cursor_;
};

class Rtf final : public Rendering {
public:
    explicit Rtf(std::string title) : title_(std::move(title)) {}

    void Begin(std::string& out) override {
        out.append(kHeadBeforeTitle);
        AppendRtfText(out, title_);
        out.append(kHeadAfterTitle);
        RtfLines lines(out);
        lines.ParagraphHeadings(ParseNumbers{});
        lines.Finish();
    }

    void Piece(const PieceContext&, std::string_view text, std::span<const WordRecord> records,
               std::string& out) const override {
        RtfLines lines(out);
        WalkReportLines(text, records, lines);
        lines.Finish();
    }

    void End(const ParseSummary&, std::string& out) override { out.append(kTail); }
    bool UsesSummary() const override { return false; }

private:
    std::string title_;
};

}  // namespace

void AppendRtfText(std::string& out, std::string_view text) {
    std::string escaped(kEscapedBytesPerByte * text.size(), '\0');
    char* const end = writeRtfText(escaped.data(), text, false, text.size());
    out.append(escaped.data(), static_cast<std::size_t>(end - escaped.data()));
}

std::unique_ptr<Rendering> MakeRtfRendering(const RenderOptions& options) {
    return std::make_unique<Rtf>(options.title);
}

}  // namespace clausemill

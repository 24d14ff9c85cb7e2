// The sentences: one line per sentence that holds a word, its text from the first word to the
// end of its last word's delimiter run, each line break (CR LF, or a lone CR or LF) as one
// space, white space (space, TAB, VT, FF, CR, LF) trimmed at the end (a sentence starts with a
// word), and every character shown by the display rule, TAB kept.

#include "report/rendering.h"

#include <array>

#include "report/display_rule.h"
#include "report/printable_ascii.h"

namespace clausemill {

namespace {

// Bytes written as they are: printable ASCII and TAB. A table: one look-up a byte is what this
// byte-by-byte loop runs fastest with.
constexpr std::array<bool, 256> kSentencePlain = [] {
    std::array<bool, 256> plain{};
    for (int b = 0; b < 256; ++b) {
        plain[b] = IsPrintableAsciiByte(static_cast<unsigned char>(b)) || b == '\t';
    }
    return plain;
}();

constexpr bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// Appends text with its line breaks as spaces and the rest by the display rule.
void appendSentenceText(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t plain = at;
        while (plain < text.size() && kSentencePlain[bytes[plain]]) ++plain;
        out.append(text, at, plain - at);
        at = plain;
        if (at == text.size()) break;
        if (bytes[at] == '\r' || bytes[at] == '\n') {
            out.push_back(' ');
            at += bytes[at] == '\r' && at + 1 < text.size() && bytes[at + 1] == '\n' ? 2 : 1;
            continue;
        }
        const Utf8Char c = DecodeUtf8(text, at);
        const char32_t shown = DisplayedCodePoint(c.codePoint, TabShown::AsItself);
        if (shown == c.codePoint && c.valid) {
            out.append(text, at, c.length);
        } else {
            AppendUtf8(out, shown);
        }
        at += c.length;
    }
}

class Sentences final : public Rendering {
public:
    void Begin(std::string&) override {}

    // A sentence may go on into the next piece: its part here is written untrimmed and without
    // a line end. The next piece starts on a word, so its part needs no trimming in front, and
    // the part that ends the sentence is trimmed as the whole sentence would be.
    void Piece(const PieceContext& piece, std::string_view text,
               std::span<const WordRecord> records, std::string& out) const override {
        std::size_t sentenceStart = 0;
        bool open = false;
        for (std::size_t k = 0; k < records.size(); ++k) {
            const WordRecord& record = records[k];
            if (!open) {
                sentenceStart = static_cast<std::size_t>(record.start);
                open = true;
            }
            if (record.eos || (piece.last && k + 1 == records.size())) {
                std::size_t end = static_cast<std::size_t>(record.end());
                while (end > sentenceStart && isTrimmed(text[end - 1])) --end;
                appendSentenceText(out, text.substr(sentenceStart, end - sentenceStart));
                out.push_back('\n');
                open = false;
            }
        }
        if (open) {
            const auto end = static_cast<std::size_t>(records.back().end());
            appendSentenceText(out, text.substr(sentenceStart, end - sentenceStart));
        }
    }

    void End(const ParseSummary&, std::string&) override {}
    bool UsesSummary() const override { return false; }
};

}  // namespace

std::unique_ptr<Rendering> MakeSentencesRendering(const RenderOptions&) {
    return std::make_unique<Sentences>();
}

}  // namespace clausemill

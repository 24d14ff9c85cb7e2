#include "report/tsv.h"

#include <array>

#include "report/display_rule.h"
#include "report/output_text.h"
#include "report/piece_offsets.h"

namespace clausemill {

namespace {

constexpr std::string_view kHeader =
    "paragraph\tsentence\tword\tdelimiters\tstart\tend\teos\teop\n";

// Bytes copied into a field as they are: printable ASCII but the backslash.
constexpr std::array<bool, 256> makeTsvPlain() {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b) plain[b] = b != '\\';
    return plain;
}
constexpr std::array<bool, 256> kTsvPlain = makeTsvPlain();

// The most one byte of text becomes: a control byte is six ("\u001b").
constexpr std::size_t kEscapedBytesPerByte = 6;
// A line's bytes besides its two text fields: five numbers, two flags and the TABs.
constexpr std::size_t kLineFrame = 160;

char* writeCodePointEscape(char* p, char32_t c) {
    *p++ = '\\';
    if (c > 0xFFFF) {
        *p++ = 'U';
        return WriteHex(p, static_cast<std::uint32_t>(c), 8);
    }
    *p++ = 'u';
    return WriteHex(p, static_cast<std::uint32_t>(c), 4);
}

/// Writes text as a field at p; with skipLineBreaks its CR and LF bytes are left out (a
/// delimiter run becomes Delims). p has room for 6 x text.size() bytes and at least 16;
/// readable is how many bytes from text.data() on may be read (a short text is read 16 bytes
/// at once).
char* writeField(char* p, std::string_view text, bool skipLineBreaks,
                     std::size_t readable) {
    if (char* const end = WritePlainShort<'\\'>(p, text, readable)) return end;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        while (at < size && kTsvPlain[bytes[at]]) *p++ = static_cast<char>(bytes[at++]);
        if (at == size) break;
        const unsigned char b = bytes[at];
        if (b < 0x80) {
            ++at;
            switch (b) {
                case '\\': p = WriteLiteral(p, "\\\\"); break;
                case '\t': p = WriteLiteral(p, "\\t"); break;
                case '\n':
                    if (!skipLineBreaks) p = WriteLiteral(p, "\\n");
                    break;
                case '\r':
                    if (!skipLineBreaks) p = WriteLiteral(p, "\\r");
                    break;
                default: p = writeCodePointEscape(p, b); break;  // other C0 controls, DEL
            }
            continue;
        }
        const Utf8Char c = DecodeUtf8(text, at);
        if (!c.valid) {
            p = WriteLiteral(p, "\\x");
            p = WriteHex(p, b, 2);
        } else if (DisplayedCodePoint(c.codePoint) != c.codePoint) {
            p = writeCodePointEscape(p, c.codePoint);
        } else {
            for (std::size_t k = 0; k < c.length; ++k) *p++ = static_cast<char>(bytes[at + k]);
        }
        at += c.length;
    }
    return p;
}

class Tsv final : public Rendering {
public:
    void Begin(std::string& out) override { out.append(kHeader); }

    void Piece(const PieceContext& piece, std::string_view text,
               std::span<const WordRecord> records, std::string& out) const override {
        // About 45 bytes a word; capacity never written costs no memory.
        out.reserve(out.size() + records.size() * 48 + 2 * text.size());
        CodePointCursor offsets(piece, text);
        OutputAppender cursor(out);
        RepeatedDecimal paragraph, sentence, offset;
        for (const WordRecord& record : records) {
            const CodePointCursor::Span span = offsets.Of(record);
            const auto textBytes = static_cast<std::size_t>(record.end() - record.start);
            char* p = cursor.Reserve(kLineFrame + kEscapedBytesPerByte * textBytes);
            p = paragraph.Write(p, record.paragraph);
            *p++ = '\t';
            p = sentence.Write(p, record.sentence);
            *p++ = '\t';
            p = writeField(p, record.word(text), false, text.size() - record.start);
            *p++ = '\t';
            p = writeField(p, record.run(text), true,
                           static_cast<std::size_t>(text.size() - record.wordEnd()));
            *p++ = '\t';
            p = offset.Write(p, span.start);
            *p++ = '\t';
            p = offset.Write(p, span.end);
            p = record.eos ? WriteLiteral(p, "\t1") : WriteLiteral(p, "\t0");
            p = record.eop ? WriteLiteral(p, "\t1\n") : WriteLiteral(p, "\t0\n");
            cursor.Commit(p);
        }
        cursor.Finish();
    }

    void End(const ParseSummary&, std::string&) override {}
    bool UsesSummary() const override { return false; }
};

}  // namespace

void AppendTsvField(std::string& out, std::string_view text) {
    std::string escaped(kEscapedBytesPerByte * text.size(), '\0');
    char* const end = writeField(escaped.data(), text, false, text.size());
    out.append(escaped.data(), static_cast<std::size_t>(end - escaped.data()));
}

std::unique_ptr<Rendering> MakeTsvRendering(const RenderOptions&) { return std::make_unique<Tsv>(); }

}  // namespace clausemill

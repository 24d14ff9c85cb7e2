#include "report/json_lines.h"

#include <array>

#include "report/display_rule.h"
#include "report/output_text.h"
#include "report/piece_offsets.h"

namespace clausemill {

namespace {

// Bytes copied into a JSON string as they are: printable ASCII but the quote and backslash.
constexpr std::array<bool, 256> makeJsonPlain() {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b) plain[b] = b != '"' && b != '\\';
    return plain;
}
constexpr std::array<bool, 256> kJsonPlain = makeJsonPlain();

// The most one byte of text becomes: a control byte is six ("\u001b").
constexpr std::size_t kEscapedBytesPerByte = 6;
// A line's bytes besides its two strings: the names, punctuation and five numbers.
constexpr std::size_t kLineFrame = 256;

char* writeUnicodeEscape(char* p, char32_t c) {
    if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        p = writeUnicodeEscape(p, 0xD800 + (v >> 10));
        return writeUnicodeEscape(p, 0xDC00 + (v & 0x3FF));
    }
    *p++ = '\\';
    *p++ = 'u';
    return WriteHex(p, static_cast<std::uint32_t>(c), 4);
}

char* writeAsciiEscape(char* p, unsigned char b) {
    char shortForm = 0;
    switch (b) {
        case '"': shortForm = '"'; break;
        case '\\': shortForm = '\\'; break;
        case '\b': shortForm = 'b'; break;
        case '\t': shortForm = 't'; break;
        case '\f': shortForm = 'f'; break;
        case '\n': shortForm = 'n'; break;
        case '\r': shortForm = 'r'; break;
        default: return writeUnicodeEscape(p, b);  // the other C0 controls and DEL
    }
    *p++ = '\\';
    *p++ = shortForm;
    return p;
}

/// Writes text as a JSON string at p, quotes included; with skipLineBreaks its CR and LF bytes
/// are left out (a delimiter run becomes Delims). p has room for 2 + 6 x text.size() bytes and
/// at least 17; readable is how many bytes from text.data() on may be read (a short text is
/// read 16 bytes at once).
char* writeJsonString(char* p, std::string_view text, bool skipLineBreaks,
                      std::size_t readable) {
    *p++ = '"';
    if (char* const end = WritePlainShort<'"', '\\'>(p, text, readable)) {
        *end = '"';
        return end + 1;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        while (at < size && kJsonPlain[bytes[at]]) *p++ = static_cast<char>(bytes[at++]);
        if (at == size) break;
        const unsigned char b = bytes[at];
        if (b < 0x80) {
            ++at;
            if (!(skipLineBreaks && (b == '\r' || b == '\n'))) p = writeAsciiEscape(p, b);
            continue;
        }
        const Utf8Char c = DecodeUtf8(text, at);
        if (!c.valid) {
            p = writeUnicodeEscape(p, 0xFFFD);
        } else if (DisplayedCodePoint(c.codePoint) != c.codePoint) {
            p = writeUnicodeEscape(p, c.codePoint);
        } else {
            for (std::size_t k = 0; k < c.length; ++k) *p++ = static_cast<char>(bytes[at + k]);
        }
        at += c.length;
    }
    *p++ = '"';
    return p;
}

class JsonLines final : public Rendering {
public:
    void Begin(std::string&) override {}

    void Piece(const PieceContext& piece, std::string_view text,
               std::span<const WordRecord> records, std::string& out) const override {
        // About 120 bytes a word; capacity never written costs no memory.
        out.reserve(out.size() + records.size() * 128 + 2 * text.size());
        CodePointCursor offsets(piece, text);
        OutputAppender cursor(out);
        RepeatedDecimal paragraph, sentence, offset;
        for (const WordRecord& record : records) {
            const CodePointCursor::Span span = offsets.Of(record);
            const auto textBytes = static_cast<std::size_t>(record.end() - record.start);
            char* p = cursor.Reserve(kLineFrame + kEscapedBytesPerByte * textBytes);
            p = WriteLiteral(p, "{\"paragraph\":");
            p = paragraph.Write(p, record.paragraph);
            p = WriteLiteral(p, ",\"sentence\":");
            p = sentence.Write(p, record.sentence);
            p = WriteLiteral(p, ",\"word\":");
            p = writeJsonString(p, record.word(text), false, text.size() - record.start);
            p = WriteLiteral(p, ",\"delimiters\":");
            p = writeJsonString(p, record.run(text), true,
                                static_cast<std::size_t>(text.size() - record.wordEnd()));
            p = WriteLiteral(p, ",\"start\":");
            p = offset.Write(p, span.start);
            p = WriteLiteral(p, ",\"end\":");
            p = offset.Write(p, span.end);
            p = record.eos ? WriteLiteral(p, ",\"eos\":true") : WriteLiteral(p, ",\"eos\":false");
            p = record.eop ? WriteLiteral(p, ",\"eop\":true}\n")
                           : WriteLiteral(p, ",\"eop\":false}\n");
            cursor.Commit(p);
        }
        cursor.Finish();
    }

    void End(const ParseSummary&, std::string&) override {}
    bool UsesSummary() const override { return false; }
};

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    std::string escaped(2 + kEscapedBytesPerByte * text.size(), '\0');
    char* const end = writeJsonString(escaped.data(), text, false, text.size());
    out.append(escaped.data(), static_cast<std::size_t>(end - escaped.data()));
}

std::unique_ptr<Rendering> MakeJsonLinesRendering(const RenderOptions&) {
    return std::make_unique<JsonLines>();
}

}  // namespace clausemill

#include "report/json_lines.h"

#include "report/display_rule.h"
#include "report/output_text.h"
#include "report/piece_offsets.h"

namespace clausemill {

namespace {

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

// JSON strings: the quote and the backslash escaped, the other ASCII controls as their short
// forms or \u00XX, characters the display rule changes as \uXXXX, a byte that is not UTF-8
// as \ufffd.
struct JsonEscapes : SpecialBytes<'"', '\\'> {
    static constexpr std::size_t MaxBytesPerByte = kEscapedBytesPerByte;
    static char* Ascii(char* p, unsigned char b) { return writeAsciiEscape(p, b); }
    static char* NonAscii(char* p, const Utf8Char& c, const char* bytes) {
        if (!c.valid) return writeUnicodeEscape(p, 0xFFFD);
        if (DisplayedCodePoint(c.codePoint) == c.codePoint) return WriteBytes(p, bytes, c.length);
        return writeUnicodeEscape(p, c.codePoint);
    }
};

/// Writes text as a JSON string at p, quotes included (see WriteEscaped); p has room for
/// 2 + 6 x text.size() bytes and at least 17.
char* writeJsonString(char* p, std::string_view text, LineBreaks breaks, std::size_t readable) {
    *p++ = '"';
    p = WriteEscaped<JsonEscapes>(p, text, breaks, readable);
    *p++ = '"';
    return p;
}

class JsonLines final : public Rendering {
public:
    void Begin(std::string&) override {}

    void Piece(const PieceContext& piece, std::string_view text,
               std::span<const WordRecord> records, std::string& out) const override {
        // About 120 bytes a word; capacity never written costs no memory.
        ReserveMore(out, records.size() * 128 + 2 * text.size());
        CodePointCursor offsets(piece, text);
        OutputAppender appender(out);
        OutputCursor cursor(appender);
        RepeatedDecimal paragraph, sentence, offset;
        for (const WordRecord& record : records) {
            const CodePointCursor::Span span = offsets.Of(record);
            const ParseNumbers numbers =
                CarriedOn(piece.numbering, {record.paragraph, record.sentence});
            const auto textBytes = static_cast<std::size_t>(record.end() - record.start);
            char* p = cursor.Reserve(kLineFrame + kEscapedBytesPerByte * textBytes);
            p = WriteLiteral(p, "{\"paragraph\":");
            p = paragraph.Write(p, numbers.paragraph);
            p = WriteLiteral(p, ",\"sentence\":");
            p = sentence.Write(p, numbers.sentence);
            p = WriteLiteral(p, ",\"word\":");
            p = writeJsonString(p, record.word(text), LineBreaks::Kept, text.size() - record.start);
            p = WriteLiteral(p, ",\"delimiters\":");
            p = writeJsonString(p, record.run(text), LineBreaks::Skipped,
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
    out.push_back('"');
    AppendEscaped<JsonEscapes>(out, text);
    out.push_back('"');
}

std::unique_ptr<Rendering> MakeJsonLinesRendering(const RenderOptions&) {
    return std::make_unique<JsonLines>();
}

}  // namespace clausemill

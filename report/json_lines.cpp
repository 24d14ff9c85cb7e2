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

void appendUnicodeEscape(std::string& out, char32_t c) {
    if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        appendUnicodeEscape(out, 0xD800 + (v >> 10));
        appendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
        return;
    }
    out.append("\\u");
    AppendHex(out, static_cast<std::uint32_t>(c), 4);
}

void appendAsciiEscape(std::string& out, unsigned char b) {
    switch (b) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\t': out.append("\\t"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        default: appendUnicodeEscape(out, b); break;  // the other C0 controls and DEL
    }
}

class JsonLines final : public Rendering {
public:
    void Begin(std::string&) override {}

    void Piece(const PieceContext& piece, std::string_view text,
               std::span<const WordRecord> records, std::string& out) const override {
        CodePointCursor offsets(piece, text);
        std::string delims;
        for (const WordRecord& record : records) {
            const CodePointCursor::Span span = offsets.Of(record);
            out.append("{\"paragraph\":");
            AppendDecimal(out, record.paragraph);
            out.append(",\"sentence\":");
            AppendDecimal(out, record.sentence);
            out.append(",\"word\":");
            AppendJsonString(out, record.word(text));
            out.append(",\"delimiters\":");
            delims.clear();
            AppendDelims(delims, record.run(text));
            AppendJsonString(out, delims);
            out.append(",\"start\":");
            AppendDecimal(out, span.start);
            out.append(",\"end\":");
            AppendDecimal(out, span.end);
            out.append(record.eos ? ",\"eos\":true" : ",\"eos\":false");
            out.append(record.eop ? ",\"eop\":true}\n" : ",\"eop\":false}\n");
        }
    }

    void End(const ParseSummary&, std::string&) override {}
};

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t plain = at;
        while (plain < text.size() && kJsonPlain[bytes[plain]]) ++plain;
        out.append(text, at, plain - at);
        at = plain;
        if (at == text.size()) break;
        if (bytes[at] < 0x80) {
            appendAsciiEscape(out, bytes[at++]);
            continue;
        }
        const Utf8Char c = DecodeUtf8(text, at);
        if (!c.valid) {
            appendUnicodeEscape(out, 0xFFFD);
        } else if (DisplayedCodePoint(c.codePoint) != c.codePoint) {
            appendUnicodeEscape(out, c.codePoint);
        } else {
            out.append(text, at, c.length);
        }
        at += c.length;
    }
    out.push_back('"');
}

std::unique_ptr<Rendering> MakeJsonLinesRendering() { return std::make_unique<JsonLines>(); }

}  // namespace clausemill

#include "report/tsv.h"

#include <array>

#include "report/display_rule.h"
#include "report/output_text.h"
#include "report/piece_offsets.h"

namespace clausemill {

namespace {

constexpr std::string_view kHeader = "paragraph\tsentence\tword\tdelimiters\tstart\tend\teos\teop\n";

// Bytes copied into a field as they are: printable ASCII but the backslash.
constexpr std::array<bool, 256> makeTsvPlain() {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b) plain[b] = b != '\\';
    return plain;
}
constexpr std::array<bool, 256> kTsvPlain = makeTsvPlain();

void appendCodePointEscape(std::string& out, char32_t c) {
    if (c > 0xFFFF) {
        out.append("\\U");
        AppendHex(out, static_cast<std::uint32_t>(c), 8);
    } else {
        out.append("\\u");
        AppendHex(out, static_cast<std::uint32_t>(c), 4);
    }
}

class Tsv final : public Rendering {
public:
    void Begin(std::string& out) override { out.append(kHeader); }

    void Piece(const PieceContext& piece, std::string_view text,
               std::span<const WordRecord> records, std::string& out) const override {
        CodePointCursor offsets(piece, text);
        std::string delims;
        for (const WordRecord& record : records) {
            const CodePointCursor::Span span = offsets.Of(record);
            AppendDecimal(out, record.paragraph);
            out.push_back('\t');
            AppendDecimal(out, record.sentence);
            out.push_back('\t');
            AppendTsvField(out, record.word(text));
            out.push_back('\t');
            delims.clear();
            AppendDelims(delims, record.run(text));
            AppendTsvField(out, delims);
            out.push_back('\t');
            AppendDecimal(out, span.start);
            out.push_back('\t');
            AppendDecimal(out, span.end);
            out.append(record.eos ? "\t1" : "\t0");
            out.append(record.eop ? "\t1\n" : "\t0\n");
        }
    }

    void End(const ParseSummary&, std::string&) override {}
};

}  // namespace

void AppendTsvField(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t plain = at;
        while (plain < text.size() && kTsvPlain[bytes[plain]]) ++plain;
        out.append(text, at, plain - at);
        at = plain;
        if (at == text.size()) break;
        const unsigned char b = bytes[at];
        if (b < 0x80) {
            switch (b) {
                case '\\': out.append("\\\\"); break;
                case '\t': out.append("\\t"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                default: appendCodePointEscape(out, b); break;  // other C0 controls, DEL
            }
            ++at;
            continue;
        }
        const Utf8Char c = DecodeUtf8(text, at);
        if (!c.valid) {
            out.append("\\x");
            AppendHex(out, b, 2);
        } else if (DisplayedCodePoint(c.codePoint) != c.codePoint) {
            appendCodePointEscape(out, c.codePoint);
        } else {
            out.append(text, at, c.length);
        }
        at += c.length;
    }
}

std::unique_ptr<Rendering> MakeTsvRendering() { return std::make_unique<Tsv>(); }

}  // namespace clausemill

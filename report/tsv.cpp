#include "report/tsv.h"

#include "report/display_rule.h"
#include "report/output_text.h"
#include "report/piece_offsets.h"

namespace clausemill {

namespace {

constexpr std::string_view kHeader =
    "paragraph\tsentence\tword\tdelimiters\tstart\tend\teos\teop\n";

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

// Fields: the backslash, TAB, LF and CR as \\ \t \n \r, the other ASCII controls and the
// characters the display rule changes as \uXXXX or \UXXXXXXXX, a byte that is not UTF-8 as
// \xHH.
struct TsvEscapes : SpecialBytes<'\\'> {
    static constexpr std::size_t MaxBytesPerByte = kEscapedBytesPerByte;
    static char* Ascii(char* p, unsigned char b) {
        switch (b) {
            case '\\': return WriteLiteral(p, "\\\\");
            case '\t': return WriteLiteral(p, "\\t");
            case '\n': return WriteLiteral(p, "\\n");
            case '\r': return WriteLiteral(p, "\\r");
            default: return writeCodePointEscape(p, b);  // other C0 controls, DEL
        }
    }
    static char* NonAscii(char* p, const Utf8Char& c, const char* bytes) {
        if (!c.valid) {
            return WriteHex(WriteLiteral(p, "\\x"), static_cast<unsigned char>(*bytes), 2);
        }
        if (DisplayedCodePoint(c.codePoint) == c.codePoint) return WriteBytes(p, bytes, c.length);
        return writeCodePointEscape(p, c.codePoint);
    }
};

class Tsv final : public Rendering {
public:
    void Begin(std::string& out) override { out.append(kHeader); }

    void Piece(const PieceContext& piece, std::string_view text,
               std::span<const WordRecord> records, std::string& out) const override {
        // About 45 bytes a word; capacity never written costs no memory.
        ReserveMore(out, records.size() * 48 + 2 * text.size());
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
            p = paragraph.Write(p, numbers.paragraph);
            *p++ = '\t';
            p = sentence.Write(p, numbers.sentence);
            *p++ = '\t';
            p = WriteEscaped<TsvEscapes>(p, record.word(text), LineBreaks::Kept,
                                         text.size() - record.start);
            *p++ = '\t';
            p = WriteEscaped<TsvEscapes>(p, record.run(text), LineBreaks::Skipped,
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
    AppendEscaped<TsvEscapes>(out, text);
}

std::unique_ptr<Rendering> MakeTsvRendering(const RenderOptions&) { return std::make_unique<Tsv>(); }

}  // namespace clausemill

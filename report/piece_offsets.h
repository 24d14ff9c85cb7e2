#pragma once
// Offsets of a piece's words in code points of the input as decoded, for the renderings that
// state where a word stands (JSON Lines, TSV).

#include <cstdint>
#include <span>
#include <string_view>

#include "report/output_text.h"
#include "report/rendering.h"

namespace clausemill {

/// Walks a piece's records in order and tells each one's start and end in code points of the
/// input as decoded: UTF-8 characters counted once, and a CR LF that loading wrote for a lone
/// LF or CR (PieceContext::widenedBreaks) counted as the one character it was. Records must be
/// asked for in order; the text between them (only the skipped delimiters before a text's
/// first word) is counted on the way.
class CodePointCursor {
public:
    CodePointCursor(const PieceContext& piece, std::string_view text)
        : text_(text), widened_(piece.widenedBreaks), codePoints_(piece.codePointOffset) {}

    struct Span {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

    Span Of(const WordRecord& record) {
        advanceTo(record.start);
        const std::int64_t start = codePoints_;
        const auto from = static_cast<std::size_t>(at_);
        codePoints_ += CountCodePointsShort(
            text_.substr(from, static_cast<std::size_t>(record.end()) - from), text_.size() - from);
        at_ = record.end();
        skipWidened(at_);
        return {start, codePoints_};
    }

private:
    // Only the skipped delimiters before a text's first word lie between records.
    void advanceTo(std::int64_t to) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
        for (; at_ < to; ++at_) codePoints_ += (bytes[at_] & 0xC0) != 0x80;
        skipWidened(to);
    }

    // A widened break is a CR LF inside a run, never cut by a record's bounds.
    void skipWidened(std::int64_t to) {
        while (next_ < widened_.size() && widened_[next_] < to) {
            --codePoints_;
            ++next_;
        }
    }

    std::string_view text_;
    std::span<const std::int64_t> widened_;
    std::int64_t codePoints_;
    std::int64_t at_ = 0;
    std::size_t next_ = 0;
};

}  // namespace clausemill

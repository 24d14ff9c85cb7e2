#pragma once
// Byte offsets of a UTF-8 text with CR LF line breaks against the character offsets Qt uses
// for the same text held with one character per line break: a QTextDocument position in the
// input pane, a QString index of the report with '\n' breaks. Both panes convert between the
// two forms in one pass; this finds single offsets without converting anything.

#include <cstdint>
#include <string_view>
#include <vector>

namespace clausemill {

class Utf16Offsets {
public:
    /// Over text, which must outlive this object or the next reset().
    explicit Utf16Offsets(std::string_view text = {}) : text_(text) {}
    void reset(std::string_view text);

    /// UTF-16 code units before byte offset (clamped to the text): a character from U+10000 on
    /// counts two, CR LF one, every other character one.
    std::int64_t unitsBefore(std::int64_t byte);
    /// The byte offset where the character holding unit begins (the text's length past its
    /// end).
    std::int64_t byteAt(std::int64_t unit);
    std::int64_t unitCount() { return unitsBefore(static_cast<std::int64_t>(text_.size())); }

private:
    int weight(std::size_t byte) const;
    void index();

    std::string_view text_;
    // checkpoints_[k]: units before byte k * Stride; made on first use, so a report no one
    // asks about costs nothing.
    std::vector<std::int64_t> checkpoints_;
    bool indexed_ = false;
};

}  // namespace clausemill

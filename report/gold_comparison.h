#pragma once
// The parse of a text scored against a gold segmentation of the same text: the text again
// with one sentence a line, and optionally a blank line between paragraphs.
//
// Both sides' sentences are spans of the same characters, so an end is placed by the number
// of characters that are not white space before it. A gold end lies after its line's last
// such character. A parse end lies after the last such character of its word's delimiter run;
// as the parse cannot split a run between two sentences (". (See"), a gold end anywhere inside
// the run agrees with it too. The end of the text ends the last sentence on both sides.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/piece_cuts.h"

namespace clausemill {

class AbbreviationList;

/// How many ends each side has and how many agree. With nothing to find and nothing found
/// both precision and recall are 1; F1 is 0 when either is 0.
struct EndScore {
    std::int64_t gold = 0;
    std::int64_t found = 0;
    std::int64_t agreed = 0;
    double Precision() const;
    double Recall() const;
    double F1() const;
    friend bool operator==(const EndScore&, const EndScore&) = default;
};

/// A sentence end only one side has: missed (gold has it, the parse not) or extra.
struct EndDisagreement {
    enum class Kind { Missed, Extra };
    Kind kind = Kind::Missed;
    std::int64_t byteOffset = 0;  // in the text: just after the end's last character
    std::int64_t offset = 0;      // the same in code points of the input (see CompareOptions)
    std::string context;          // about 30 characters each side, "‸" at the place
    friend bool operator==(const EndDisagreement&, const EndDisagreement&) = default;
};

struct GoldComparison {
    EndScore sentences;
    /// Whether the gold separates paragraphs: a blank line between two of its sentences.
    bool comparesParagraphs = false;
    EndScore paragraphs;
    std::vector<EndDisagreement> disagreements;  // sentence ends, in the text's order
};

/// Raised when the gold is not the same text once white space is left out. Places are byte
/// offsets of the first character that differs (or of the end of the side that ends first),
/// and that place as a line and a column (in characters), both from 1.
class GoldMismatch : public std::runtime_error {
public:
    struct Place {
        std::int64_t byteOffset = 0;
        std::int64_t line = 1;
        std::int64_t column = 1;
        bool atEnd = false;   // the side ended here
        std::string context;  // the text around the place, "‸" at it
    };
    GoldMismatch(Place text, Place gold);
    const Place& text() const { return text_; }
    const Place& gold() const { return gold_; }
    /// The message with the two sides named: "GOLD and FILE are not the same text ...".
    std::string Describe(std::string_view textName, std::string_view goldName) const;

private:
    static std::string describe(const Place& text, const Place& gold, std::string_view textName,
                                std::string_view goldName);
    Place text_;
    Place gold_;
};

struct CompareOptions {
    unsigned threads = 1;  // 0: the cores this process may use (at most 8)
    /// The text's CR LF pairs that stand for one character of the input (see
    /// WidenedLineBreaks), so that offsets count the input's characters; none: the text's own.
    std::span<const std::int64_t> widenedBreaks = {};
    std::size_t pieceBytes = 0;  // pieces worked on apart; 0: chosen by the text's size
};

/// Parses text (CR LF line breaks, as a parse reads it) with abbreviations (sorted) and scores
/// its sentence ends, and its paragraph ends where the gold has blank lines, against gold
/// (line breaks CR LF, LF or CR). White space is what Unicode calls so (ASCII space, TAB, the
/// line breaks, VT, FF, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F,
/// U+3000). Throws GoldMismatch when the two are not the same text once it is left out.
GoldComparison CompareWithGold(std::string_view text, std::string_view gold,
                               const AbbreviationList& abbreviations,
                               const CompareOptions& options = {});

/// Where the gold may be cut into chunks worked on apart: at an ASCII byte that no CR
/// precedes, so that no character and no CR LF is parted.
struct GoldCutRule {
    /// The first such byte at or after from (at least 1), or npos when gold holds none yet;
    /// searched as PieceCuts::Find takes it.
    std::size_t Find(std::string_view gold, std::size_t from, std::size_t& searched) const;
};

/// The gold's chunks of about chunkBytes, cut as the gold comes, as TextCuts cuts the text.
class GoldCuts : public StretchCutter<GoldCutRule> {
public:
    explicit GoldCuts(std::size_t chunkBytes) : StretchCutter({}, chunkBytes) {}
};

/// The comparison worked out a part at a time, so that both texts can be worked on while the
/// rest of them is still read: AddTextPiece for every piece of the text (as TextCuts cuts it)
/// and AddGoldChunk for every chunk of the gold (as GoldCuts cuts it), from any thread and in
/// any order; then Finish. CompareWithGold is this over two whole texts.
class GoldComparer {
public:
    GoldComparer(const AbbreviationList& abbreviations, CompareOptions options);
    ~GoldComparer();
    GoldComparer(const GoldComparer&) = delete;
    GoldComparer& operator=(const GoldComparer&) = delete;

    /// The bytes up to the part's end must stay where they are, unchanged, until Finish.
    void AddTextPiece(std::string_view text, const TextStretch& piece);
    void AddGoldChunk(std::string_view gold, const TextStretch& chunk);

    /// The comparison of the whole text with the whole gold, every part of which was added;
    /// offsets count widenedBreaks as CompareOptions says. Throws GoldMismatch as
    /// CompareWithGold does.
    GoldComparison Finish(std::string_view text, std::string_view gold,
                          std::span<const std::int64_t> widenedBreaks = {});

private:
    struct Parts;
    const AbbreviationList& abbreviations_;
    CompareOptions options_;
    std::unique_ptr<Parts> parts_;
};

/// The comparison as clausemill-report --compare writes it: "key: value" lines (the ratios
/// with four decimals), then, when there are disagreements, a blank line and one line each:
/// "missed" or "extra", TAB, the offset, TAB, the context.
void AppendComparisonText(std::string& out, const GoldComparison& comparison);

}  // namespace clausemill

#pragma once
// Where a text may be cut into pieces that parse alone, each exactly as within the whole text:
// the command line parses a book's pieces on several threads, the Python module walks a long
// text a piece at a time, the analyses that need a whole text (the suggestions for the
// abbreviation list, the score against a gold segmentation) work on its pieces side by side.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace clausemill {

class AbbreviationList;

/// A piece may start at a word byte after a delimiter run that holds a byte no list entry holds
/// (for entries read from a file, a CR or an LF: every line start qualifies). The scanner keeps
/// no state but the position, the word before the cut ends its run exactly there, and no entry
/// can match across that byte. So each piece's words, delimiters and sentence and paragraph
/// ends are those of the whole text; only the numbering restarts.
class PieceCuts {
public:
    /// Periods count as bytes of an entry when they may be (the analyses that try entries
    /// made of word bytes and periods beside the list's).
    enum class Periods { AsTheyAre, InEveryEntry };
    explicit PieceCuts(const AbbreviationList& abbreviations, Periods periods = Periods::AsTheyAre);

    /// The first cut in text at or after from, or npos when text holds none yet. searched
    /// carries a search that found none on to the next call with the same text grown longer
    /// and the same from, which goes on where this one stopped, so no byte is looked at twice;
    /// it is 0 again after a cut is found and must be set to 0 for a new text.
    std::size_t Find(std::string_view text, std::size_t from, std::size_t& searched) const;

    /// The delimiter bytes no entry holds, for a reader that looks for cuts in bytes of its
    /// own (a file's pieces, parsing/file_pieces.h).
    const std::array<bool, 256>& CutBytes() const { return cutBytes_; }

private:
    std::array<bool, 256> cutBytes_;  // the delimiter bytes no list entry holds
};

/// A stretch [from, to) of a text, in bytes.
struct TextStretch {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::string_view of(std::string_view text) const {
        return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    }
    friend bool operator==(const TextStretch&, const TextStretch&) = default;
};

/// Cuts a text into stretches by a rule's cuts as the text grows: each stretch ends at the
/// rule's first cut at or after pieceBytes from its start, and the rest is the last. A search
/// that finds no cut yet goes on the next time from where it stopped (the rule hands that back
/// through searched, as PieceCuts::Find does), so a long stretch without a cut is searched
/// once, however often the text grows: a text read 4 MiB at a time is never searched again
/// from the stretch's start.
template <typename Rule>
class StretchCutter {
public:
    StretchCutter(Rule rule, std::size_t pieceBytes)
        : rule_(std::move(rule)), pieceBytes_(pieceBytes < 1 ? 1 : pieceBytes) {}

    /// The next stretch of text (what is read of it so far), once text holds its end; nullopt
    /// before that, and after the last. With ended, the rest is the last stretch (an empty text
    /// is one empty stretch). text must be what the calls before were given, grown at its end.
    std::optional<TextStretch> Next(std::string_view text, bool ended) {
        if (done_) return std::nullopt;
        if (const std::size_t at = rule_.Find(text, from_ + pieceBytes_, searched_);
            at != std::string_view::npos) {
            const TextStretch piece{static_cast<std::int64_t>(from_),
                                    static_cast<std::int64_t>(at)};
            from_ = at;
            return piece;
        }
        if (!ended) return std::nullopt;
        done_ = true;
        return TextStretch{static_cast<std::int64_t>(from_),
                           static_cast<std::int64_t>(text.size())};
    }

    /// The stretches of a whole text.
    std::vector<TextStretch> All(std::string_view text) {
        std::vector<TextStretch> stretches;
        while (const std::optional<TextStretch> stretch = Next(text, true)) {
            stretches.push_back(*stretch);
        }
        return stretches;
    }

private:
    Rule rule_;
    std::size_t pieceBytes_;
    std::size_t from_ = 0;
    std::size_t searched_ = 0;
    bool done_ = false;
};

/// Pieces that parse alone with abbreviations and with abbreviations plus any entry made of
/// word bytes and periods (the cuts of PieceCuts with Periods::InEveryEntry), about pieceBytes
/// or more each: for the analyses that try such entries beside the list's.
class TextCuts : public StretchCutter<PieceCuts> {
public:
    TextCuts(const AbbreviationList& abbreviations, std::size_t pieceBytes)
        : StretchCutter(PieceCuts(abbreviations, PieceCuts::Periods::InEveryEntry), pieceBytes) {}
};

/// The pieces TextCuts makes of a whole text.
std::vector<TextStretch> CutIntoPieces(std::string_view text,
                                       const AbbreviationList& abbreviations,
                                       std::size_t pieceBytes);

/// A piece size that gives each thread a few pieces of text: big pieces keep the per-piece
/// tables few, several per thread keep the threads busy to the end.
std::size_t PieceBytesFor(std::size_t textBytes, unsigned threads);

}  // namespace clausemill

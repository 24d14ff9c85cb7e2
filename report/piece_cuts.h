#pragma once
// Where a text may be cut into pieces that parse alone, each exactly as within the whole text:
// the command line parses a book's pieces on several threads, the Python module walks a long
// text a piece at a time.

#include <array>
#include <cstddef>
#include <string_view>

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
    /// carries a search that found none on to the next call with the same text grown longer,
    /// which goes on from the open run's cut byte; it is 0 again after a cut is found and must
    /// be set to 0 for a new text.
    std::size_t Find(std::string_view text, std::size_t from, std::size_t& searched) const;

    /// The delimiter bytes no entry holds, for a reader that looks for cuts in bytes of its
    /// own (a file's pieces, parsing/file_pieces.h).
    const std::array<bool, 256>& CutBytes() const { return cutBytes_; }

private:
    std::array<bool, 256> cutBytes_;  // the delimiter bytes no list entry holds
};

}  // namespace clausemill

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

/// A stretch [from, to) of a text, in bytes.
struct TextStretch {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::string_view of(std::string_view text) const {
        return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    }
};

/// Where a text may be cut into pieces that parse alone, with abbreviations and with
/// abbreviations plus any entry made of word bytes and periods: at a word byte after a
/// delimiter run holding a byte that is no word byte, no period and in no entry (for entries
/// read from a file, a CR or an LF). The scanner keeps no state but its position, and no entry
/// can match across such a byte, so each piece's records are those of the whole text. Pieces
/// are about pieceBytes or more; a text still being read is cut as it comes.
class TextCuts {
public:
    TextCuts(const AbbreviationList& abbreviations, std::size_t pieceBytes);

    /// The next piece of text (what is read of it so far), once text holds the piece's end;
    /// nullopt before that, and after the last piece. With ended, the rest is the last piece
    /// (an empty text is one empty piece).
    std::optional<TextStretch> Next(std::string_view text, bool ended);

private:
    PieceCuts cuts_;
    std::size_t pieceBytes_;
    std::size_t from_ = 0;
    bool done_ = false;
};

/// The pieces TextCuts makes of a whole text.
std::vector<TextStretch> CutIntoPieces(std::string_view text,
                                       const AbbreviationList& abbreviations,
                                       std::size_t pieceBytes);

/// A piece size that gives each thread a few pieces of text: big pieces keep the per-piece
/// tables few, several per thread keep the threads busy to the end.
std::size_t PieceBytesFor(std::size_t textBytes, unsigned threads);

}  // namespace clausemill

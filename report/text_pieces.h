#pragma once
// A text held whole, cut into pieces that parse alone, the pieces worked on side by side: for
// the analyses that need the whole text at hand (the suggestions for the abbreviation list, the
// score against a gold segmentation), where the command line's streaming renderings hand each
// piece on and forget it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace clausemill {

class AbbreviationList;

/// A stretch [from, to) of a text, in bytes.
struct TextStretch {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::string_view of(std::string_view text) const {
        return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    }
};

/// Cuts text into pieces of about pieceBytes or more (a shorter text, or an empty one, is one
/// piece) that parse alone, with abbreviations and with abbreviations plus any entry made of
/// word bytes and periods: a piece starts at a word byte after a delimiter run holding a byte
/// that is no word byte, no period and in no entry (for entries read from a file, a CR or an
/// LF). The scanner keeps no state but its position, and no entry can match across such a
/// byte, so each piece's records are those of the whole text. No piece is longer than
/// longestPiece where a cut allows; one that must be is returned as it is, and the caller that
/// cannot parse it refuses it.
std::vector<TextStretch> CutIntoPieces(std::string_view text,
                                       const AbbreviationList& abbreviations,
                                       std::size_t pieceBytes,
                                       std::size_t longestPiece = 0x7FFF'FFFF);

/// Runs work(k) for every k in [0, count) on up to threads threads (0: the cores this process
/// may use, at most 8), each index once; returns when all are done. The first exception a work
/// throws is rethrown here once the others have finished.
void RunInParallel(std::size_t count, unsigned threads,
                   const std::function<void(std::size_t)>& work);

/// A piece size that gives each thread a few pieces of text: big pieces keep the per-piece
/// tables few, several per thread keep the threads busy to the end.
std::size_t PieceBytesFor(std::size_t textBytes, unsigned threads);

/// The threads RunInParallel takes for threads = 0.
unsigned DefaultThreads();

}  // namespace clausemill

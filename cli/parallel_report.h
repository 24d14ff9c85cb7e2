#pragma once
// The renderings of a book-sized text, made with several threads: the text is cut into pieces
// where a cut cannot change the parse, each piece is scanned into parse records on its own,
// the records get the paragraph and sentence numbers of the whole text, and the pieces are
// rendered side by side and written in order. The result is byte for byte that of one parse of
// the whole text. A text read from a stream is cut as it comes, so memory holds only the pieces
// in flight, whatever the text's size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "report/rendering.h"

namespace clausemill {

class AbbreviationList;
class TextStream;

struct ParallelReportOptions {
    /// Pieces are at least this long where the text allows; a shorter text is one piece.
    std::size_t pieceBytes = std::size_t{1} << 20;
    /// Threads at once; 0 takes the cores this process may use (at most 8), 1 parses on this
    /// thread.
    unsigned threads = 0;
    /// The longest piece a parse can take (its scan position is 32-bit); tests make it small.
    std::size_t longestPiece = 0x7FFF'FFFF;
};

/// Raised when a stretch of the text that cannot be cut is longer than a parse can take.
class TextTooLongError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Renders text with rendering to sink, as RenderText does, and returns the summary.
///
/// Where a piece may start: at a word byte after a delimiter run that holds a byte no list
/// entry holds (for entries read from a file, a CR or an LF: every line start qualifies). The
/// scanner keeps no state but the position, the word before the cut ends its run exactly
/// there, and no entry can match across that byte. So each piece's words, delimiters and
/// sentence and paragraph ends are those of the whole text; only the numbering restarts, and
/// is carried on from the pieces before. Throws TextTooLongError for a stretch without such a
/// cut that is longer than options.longestPiece.
ParseSummary WriteParallelRendering(std::string_view text, const AbbreviationList& abbreviations,
                                    Rendering& rendering,
                                    std::span<const std::int64_t> widenedBreaks,
                                    const OutputSink& sink, ParallelReportOptions options = {});

/// The same for a text read from stream as it is rendered.
ParseSummary WriteStreamedRendering(TextStream& stream, const AbbreviationList& abbreviations,
                                    Rendering& rendering, const OutputSink& sink,
                                    ParallelReportOptions options = {});

/// The report, coloured or not, as the stream pane writes the parse run's report.
void WriteParallelReport(std::string_view text, const AbbreviationList& abbreviations,
                         bool color, const OutputSink& sink, ParallelReportOptions options = {});

}  // namespace clausemill

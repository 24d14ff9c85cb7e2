#pragma once
// The renderings of a book-sized text, made with several threads: the text is cut at
// paragraph starts, each piece is scanned into parse records on its own, the records get the
// paragraph and sentence numbers of the whole text, and the pieces are rendered side by side
// and written in order. The result is byte for byte that of one parse of the whole text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "report/rendering.h"

namespace clausemill {

class AbbreviationList;

struct ParallelReportOptions {
    /// Pieces are at least this long; a text shorter than two pieces is parsed in one go.
    std::size_t pieceBytes = std::size_t{1} << 20;
    /// Threads at once; 0 takes the machine's cores (at most 8), 1 parses on this thread.
    unsigned threads = 0;
};

/// Renders text with rendering to sink, as RenderText does, and returns the summary.
///
/// Why a piece can be parsed alone: a piece starts at a word byte right after a blank line
/// (CR LF CR LF). The scanner keeps no state but the position, the word before the cut ends its
/// delimiter run exactly there, and no abbreviation reaches across it (entries are single
/// lines, so none holds a CR). So each piece's words, delimiters and sentence and paragraph
/// ends are those of the whole text; only the numbering restarts, and is carried on from the
/// records before the piece.
ParseSummary WriteParallelRendering(std::string_view text, const AbbreviationList& abbreviations,
                                    Rendering& rendering,
                                    std::span<const std::int64_t> widenedBreaks,
                                    const OutputSink& sink, ParallelReportOptions options = {});

/// The report, coloured or not, as the stream pane writes the parse run's report.
void WriteParallelReport(std::string_view text, const AbbreviationList& abbreviations,
                         bool color, const OutputSink& sink, ParallelReportOptions options = {});

}  // namespace clausemill

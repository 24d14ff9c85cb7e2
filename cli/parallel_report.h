#pragma once
// The report of a book-sized text, written with several threads: the text is cut at paragraph
// starts, each piece gets its own parse run, and the pieces' reports are joined with their
// paragraph and sentence numbers carried on. The result is byte for byte that of one parse run
// into a StreamReportPane.

#include <cstddef>
#include <string_view>

#include "cli/stream_report_pane.h"

namespace clausemill {

class AbbreviationList;

struct ParallelReportOptions {
    /// Pieces are at least this long; a text shorter than two pieces gets one parse run.
    std::size_t pieceBytes = std::size_t{1} << 20;
    /// Parse runs at once; 0 takes the machine's cores (at most 8), 1 runs RunParse alone.
    unsigned threads = 0;
};

/// Writes the report of text, as StreamReportPane with color writes it, to sink.
///
/// Why a piece can be parsed alone: a piece starts at a word byte right after a blank line
/// (CR LF CR LF). The scanner keeps no state but the position, the word before the cut ends its
/// delimiter run exactly there, and no abbreviation reaches across it (entries are single
/// lines, so none holds a CR). So each piece's words, delimiters and sentence and paragraph
/// ends are those of the whole run; only the numbering restarts, and the join carries it on.
void WriteParallelReport(std::string_view text, const AbbreviationList& abbreviations,
                         bool color, const StreamReportPane::Sink& sink,
                         ParallelReportOptions options = {});

}  // namespace clausemill

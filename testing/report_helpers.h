#pragma once
// The command line's report of a text in memory, for the tests, fuzz targets and benchmarks
// that hold it against the stream pane's.

#include <string_view>

#include "cli/parallel_report.h"

namespace clausemill {

/// The report, coloured or not, as the program writes it, through WriteParallelRendering.
void WriteParallelReport(std::string_view text, const AbbreviationList& abbreviations,
                         bool color, const OutputSink& sink, ParallelReportOptions options = {});

}  // namespace clausemill

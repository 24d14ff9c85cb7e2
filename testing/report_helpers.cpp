/*
 * Writes the report of a text by handing a report-text rendering to WriteParallelRendering.
 */
#include "testing/report_helpers.h"

#include <memory>

#include "report/report_text.h"

namespace clausemill {

void WriteParallelReport(std::string_view text, const AbbreviationList& abbreviations,
                         bool color, const OutputSink& sink, ParallelReportOptions options) {
    // Owned here and only lent to the call below.
    const std::unique_ptr<Rendering> report = MakeReportTextRendering(color);
    WriteParallelRendering(text, abbreviations, *report, {}, sink, options);
}

}  // namespace clausemill

#pragma once
// The counts the status bar shows after a parse, read from the kinds of the report's lines:
// the words, and the sentences and paragraphs that hold a word (the empty heading a report
// ends with when its last word ends a sentence is not counted), as the statistics count them.

#include <cstdint>
#include <span>

#include "report/parse_run.h"

namespace clausemill {

struct ReportCounts {
    std::int64_t paragraphs = 0;
    std::int64_t sentences = 0;
    std::int64_t words = 0;
    friend bool operator==(const ReportCounts&, const ReportCounts&) = default;
};

ReportCounts CountReport(std::span<const ReportLineKind> lineKinds);

}  // namespace clausemill

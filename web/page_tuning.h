#pragma once
// The page's two tools for tuning the abbreviation list to the input: the entries the list
// lacks, with their evidence, and the score of the parse against a gold segmentation. Both
// are the core's (report/abbreviation_suggestions.h, report/gold_comparison.h), written as
// clausemill-report writes them; the page adds only where each disagreement lies in the input.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/gold_comparison.h"

namespace clausemill {

class AbbreviationList;

/// What clausemill-report --suggest-abbreviations --min-count minCount writes for source (the
/// input's text, any line breaks) with abbreviations (sorted).
std::string SuggestionsText(std::string_view source, const AbbreviationList& abbreviations,
                            std::int64_t minCount);

struct PageComparison {
    /// What clausemill-report --compare writes, offsets counting source's characters.
    std::string text;
    /// For each disagreement, in order, the stretch of the input a click selects: from the
    /// start of the word before the place to the place, as UTF-16 offsets into the input with
    /// each line break one unit (a text area's value).
    std::vector<std::int32_t> selections;
    /// Set instead when the gold is not the same text.
    std::optional<GoldMismatch> mismatch;
};

/// source (the input's text, any line breaks) parsed with abbreviations (sorted) against gold
/// (a gold file's text, decoded).
PageComparison CompareInput(std::string_view source, std::string_view gold,
                            const AbbreviationList& abbreviations);

}  // namespace clausemill

#include "cli/tuning_command.h"

#include <stdexcept>

#include "parsing/text_stream.h"
#include "report/abbreviation_suggestions.h"
#include "report/display_rule.h"
#include "report/gold_comparison.h"

namespace clausemill {

WholeText ReadWholeText(TextStream& stream, std::size_t expectedBytes) {
    WholeText whole;
    // Room for a few lone line breaks widened to CR LF too.
    if (expectedBytes > 0) whole.text.reserve(expectedBytes + expectedBytes / 16 + 4096);
    while (stream.Read(whole.text, whole.widenedBreaks)) {
    }
    return whole;
}

std::string SuggestionsOutput(std::string_view text, const AbbreviationList& abbreviations,
                              std::int64_t minCount) {
    const std::vector<AbbreviationSuggestion> suggestions =
        SuggestAbbreviations(text, abbreviations, {minCount, 0});
    std::string out;
    AppendSuggestionsTsv(out, suggestions);
    return out;
}

std::string ComparisonOutput(const WholeText& text, std::string_view gold,
                             const AbbreviationList& abbreviations, std::string_view textName,
                             std::string_view goldName) {
    try {
        const GoldComparison comparison =
            CompareWithGold(text.text, gold, abbreviations, {0, text.widenedBreaks});
        std::string out;
        AppendComparisonText(out, comparison);
        return out;
    } catch (const GoldMismatch& mismatch) {
        throw std::runtime_error(mismatch.Describe(DisplayText(textName), DisplayText(goldName)));
    }
}

}  // namespace clausemill

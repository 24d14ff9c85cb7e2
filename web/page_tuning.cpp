#include "web/page_tuning.h"

#include "parsing/text_file.h"
#include "report/abbreviation_suggestions.h"
#include "web/page_report.h"

namespace clausemill {

namespace {

// The page's module has one thread: the core's analyses run on the caller's.
constexpr unsigned kThreads = 1;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

/// Counts UTF-16 units of the input from the start of a text to places that never go back.
class UnitCounter {
public:
    explicit UnitCounter(std::string_view text) : text_(text) {}
    std::int32_t Before(std::int64_t place) {
        units_ += InputUnits(text_.substr(static_cast<std::size_t>(at_),
                                          static_cast<std::size_t>(place - at_)));
        at_ = place;
        return static_cast<std::int32_t>(units_);
    }

private:
    std::string_view text_;
    std::int64_t at_ = 0;
    std::int64_t units_ = 0;
};

}  // namespace

std::string SuggestionsText(std::string_view source, const AbbreviationList& abbreviations,
                            std::int64_t minCount) {
    std::string out;
    AppendSuggestionsTsv(out, SuggestAbbreviations(NormalizeLineBreaks(source), abbreviations,
                                                   {minCount, kThreads, 0}));
    return out;
}

PageComparison CompareInput(std::string_view source, std::string_view gold,
                            const AbbreviationList& abbreviations) {
    const std::string text = NormalizeLineBreaks(source);
    const std::vector<std::int64_t> widened = WidenedLineBreaks(source);
    PageComparison page;
    GoldComparison comparison;
    try {
        comparison = CompareWithGold(text, gold, abbreviations, {kThreads, widened, 0});
    } catch (const GoldMismatch& mismatch) {
        page.mismatch = mismatch;
        return page;
    }
    AppendComparisonText(page.text, comparison);
    // Places are in the text's order, and so are the starts of the words before them.
    UnitCounter starts(text);
    UnitCounter ends(text);
    page.selections.reserve(2 * comparison.disagreements.size());
    auto spaceBefore = [&text](std::int64_t at) {
        return at == 0 || isSpace(text[static_cast<std::size_t>(at - 1)]);
    };
    std::int64_t lastPlace = 0;
    std::int64_t lastStart = 0;
    for (const EndDisagreement& disagreement : comparison.disagreements) {
        // The walk back stops at the last place, so a text without spaces is walked once.
        std::int64_t start = disagreement.byteOffset;
        while (start > lastPlace && !spaceBefore(start)) --start;
        if (start == lastPlace && !spaceBefore(start)) start = lastStart;
        page.selections.push_back(starts.Before(start));
        page.selections.push_back(ends.Before(disagreement.byteOffset));
        lastPlace = disagreement.byteOffset;
        lastStart = start;
    }
    return page;
}

}  // namespace clausemill

/*
 * Two calls share one path. With the GIL held, the abbreviation list is resolved and the bytes are
 * copied into C++ strings; without it, line breaks are normalized and the analysis runs; with it
 * again, the plain C++ results become tuples and lists.
 */
#include "python/tuning_module.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"
#include "report/abbreviation_suggestions.h"
#include "report/gold_comparison.h"

namespace py = pybind11;

namespace clausemill {
namespace {

/// A text given as UTF-8 (lone surrogates in their three-byte form, so each character of the
/// caller's str is one code point here), with CR LF line breaks for the parse and the breaks
/// it widened, so offsets count the caller's characters.
struct ParseText {
    explicit ParseText(std::string utf8) : text(std::move(utf8)) {
        // Must come before text is replaced, since the widened breaks can only be found in the
        // text as given. When there are none, the text is kept as it is.
        widened = WidenedLineBreaks(text);
        if (!widened.empty()) text = NormalizeLineBreaks(text);
    }
    std::string text;
    std::vector<std::int64_t> widened;
};

py::list suggestAbbreviations(const py::bytes& utf8, const py::object& abbreviations,
                              std::int64_t minCount, const SortedListOf& listOf) {
    if (minCount < 1) throw py::value_error("min_count must be 1 or more");
    const std::shared_ptr<const AbbreviationList> list = listOf(abbreviations);
    std::vector<AbbreviationSuggestion> suggestions;
    {
        // The copy reads a Python object, so it comes before the GIL is released; from there on
        // only C++ data is touched.
        std::string bytes = utf8;
        py::gil_scoped_release unlocked;
        const ParseText parsed(std::move(bytes));
        suggestions = SuggestAbbreviations(parsed.text, *list, {minCount, 0, 0});
    }
    py::list out;
    for (const AbbreviationSuggestion& s : suggestions) {
        // The values go out by position, so a change of order here changes what the caller
        // unpacks.
        out.append(py::make_tuple(s.entry, s.score, s.count, s.nextLowerOrDigit, s.withoutPeriod,
                                  s.endsRemoved, s.example));
    }
    return out;
}

py::tuple scoreOf(const EndScore& score) {
    return py::make_tuple(score.gold, score.found, score.agreed, score.Precision(),
                          score.Recall(), score.F1());
}

py::tuple compare(const py::bytes& utf8, const py::bytes& goldUtf8,
                  const py::object& abbreviations, const SortedListOf& listOf) {
    const std::shared_ptr<const AbbreviationList> list = listOf(abbreviations);
    GoldComparison comparison;
    {
        std::string bytes = utf8;
        const std::string gold = goldUtf8;
        py::gil_scoped_release unlocked;
        const ParseText parsed(std::move(bytes));
        try {
            // Only the text is normalized here; the gold is passed as it came. The widened breaks
            // go along so that offsets can be given in the caller's characters.
            comparison = CompareWithGold(parsed.text, gold, *list, {0, parsed.widened, 0});
        } catch (const GoldMismatch& mismatch) {
            // On the way out this guard ends first and gives the GIL up, then the outer one takes
            // it back, so the ValueError reaches Python with the GIL held.
            const py::gil_scoped_acquire locked;
            throw py::value_error(mismatch.Describe("the text", "the gold sentences"));
        }
    }
    py::list disagreements;
    for (const EndDisagreement& d : comparison.disagreements) {
        disagreements.append(py::make_tuple(
            d.kind == EndDisagreement::Kind::Missed ? "missed" : "extra", d.offset, d.context));
    }
    // The paragraph score is None when paragraphs were not compared, which differs from a score of
    // zero. Both branches are cast to py::object because a conditional needs one type.
    return py::make_tuple(scoreOf(comparison.sentences),
                          comparison.comparesParagraphs ? py::object(scoreOf(comparison.paragraphs))
                                                        : py::object(py::none()),
                          disagreements);
}

}  // namespace

void AddTuningCalls(py::module_& module, SortedListOf listOf) {
    // Each lambda keeps its own copy of listOf, because the calls outlive this function.
    module.def("_suggest_abbreviations",
               [listOf](const py::bytes& utf8, const py::object& abbreviations,
                        std::int64_t minCount) {
                   return suggestAbbreviations(utf8, abbreviations, minCount, listOf);
               });
    module.def("_compare", [listOf](const py::bytes& utf8, const py::bytes& gold,
                                    const py::object& abbreviations) {
        return compare(utf8, gold, abbreviations, listOf);
    });
}

}  // namespace clausemill

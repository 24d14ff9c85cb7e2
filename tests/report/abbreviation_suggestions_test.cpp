#include "report/abbreviation_suggestions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/piece_cuts.h"
#include "parsing/text_file.h"
#include "testing/scan_helpers.h"

namespace clausemill {
namespace {

std::string fixture(std::string_view name) {
    return ReadInputTextFile(std::string(CLAUSEMILL_TUNING_DATA) + "/" + std::string(name));
}

std::vector<std::string> entriesOf(const std::vector<AbbreviationSuggestion>& suggestions) {
    std::vector<std::string> entries;
    for (const AbbreviationSuggestion& suggestion : suggestions) entries.push_back(suggestion.entry);
    return entries;
}

// The two fixtures together hold ten abbreviations that occur at least twice; they fill the top
// ten, and the ordinary words that end two or more sentences come after them.
TEST(AbbreviationSuggestions, RankTheFixturesAbbreviationsFirst) {
    const std::string text = fixture("drying_rig.txt") + "\r\n" + fixture("parish_minutes.txt");
    const std::vector<AbbreviationSuggestion> suggestions =
        SuggestAbbreviations(text, BuiltInAbbreviations());
    ASSERT_GE(suggestions.size(), 10u);
    std::vector<std::string> top = entriesOf(suggestions);
    top.resize(10);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"Apr.", "Aug.", "Capt.", "Fig.", "Ms.", "Prof.",
                                             "Rev.", "Tues.", "approx.", "e.g"}));
    for (std::size_t k = 10; k < suggestions.size(); ++k) {
        EXPECT_LT(suggestions[k].score, 0) << suggestions[k].entry;
    }
    const std::vector<std::string> all = entriesOf(suggestions);
    for (const char* ordinary : {"hour.", "time.", "quarter.", "it."}) {
        EXPECT_NE(std::find(all.begin(), all.end(), ordinary), all.end()) << ordinary;
    }
}

TEST(AbbreviationSuggestions, GiveTheEvidenceOfEachCandidate) {
    const std::string text = fixture("drying_rig.txt");
    const std::vector<AbbreviationSuggestion> suggestions =
        SuggestAbbreviations(text, BuiltInAbbreviations());
    const auto approx = std::find_if(suggestions.begin(), suggestions.end(),
                                     [](const auto& s) { return s.entry == "approx."; });
    ASSERT_NE(approx, suggestions.end());
    EXPECT_EQ(approx->count, 5);
    EXPECT_EQ(approx->nextLowerOrDigit, 5);
    EXPECT_EQ(approx->withoutPeriod, 0);
    EXPECT_EQ(approx->endsRemoved, 5);
    EXPECT_EQ(text.substr(static_cast<std::size_t>(approx->exampleOffset), 7), "approx.");
    EXPECT_EQ(approx->example, "\u2026why. The old fan moved approx. 40 litres of air a second; th\u2026");

    // Listed entries are never proposed, and one occurrence is no evidence.
    const std::vector<std::string> entries = entriesOf(suggestions);
    for (const char* absent : {"Dr.", "Sept.", "Mr.", "Oct."}) {
        EXPECT_EQ(std::find(entries.begin(), entries.end(), absent), entries.end()) << absent;
    }
    const auto once = SuggestAbbreviations(text, BuiltInAbbreviations(), {.minCount = 1});
    EXPECT_GT(once.size(), suggestions.size());
}

TEST(AbbreviationSuggestions, CountUsesWithoutThePeriod) {
    const std::string text = "Use No. 4 today. Say no. No one came. No. 5 is late. No other.";
    const auto suggestions = SuggestAbbreviations(text, BuiltInAbbreviations());
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions[0].entry, "No.");
    EXPECT_EQ(suggestions[0].count, 2);
    EXPECT_EQ(suggestions[0].nextLowerOrDigit, 2);
    EXPECT_EQ(suggestions[0].withoutPeriod, 2);  // "No one", "No other"; "no." is another word
}

// Every suggestion's ends_removed is what the two parses of the text, with and without the
// entry, differ by, on the fixtures and on texts made to hit the resolver's corners.
struct EndsCase {
    const char* name;
    std::string text;
    std::vector<std::string> list;
};

void PrintTo(const EndsCase& c, std::ostream* os) { *os << c.name; }

std::vector<EndsCase> endsCases() {
    const std::vector<std::string> builtIn(DefaultAbbreviations.begin(), DefaultAbbreviations.end());
    return {
        {"drying_rig", fixture("drying_rig.txt"), builtIn},
        {"parish_minutes_empty_list", fixture("parish_minutes.txt"), {}},
        // "e.g" matches before "e.g." and keeps the end after the second period.
        {"inner_periods_with_and_without_final", "See e.g. this. See e.g that. e.g. Then e.g so.", {}},
        // A listed "U.S." matches first, so "U.S.A." can change nothing.
        {"longer_than_a_listed_entry", "The U.S.A. and the U.S.A. Then U.S. ships.", builtIn},
        // Case: "fig." is listed, "Fig." is not; both sort as equals.
        {"case_variant_listed", "See fig. 3 and Fig. 4. Then Fig. 5 and fig. 6.", {"fig."}},
        // Matches that overlap the entry's own next occurrence.
        {"overlapping_matches", "Say a.a.a. now. Say a.a. then a.a.a.a. end.", {}},
        // An entry with a space in the list matches beyond the chain.
        {"listed_entry_with_space", "See Fig. 3 now. See Fig. 3. Then Fig. 4 too.", {"Fig. 3"}},
        {"ellipsis", "Wait... what. Wait... now. Wait. Then Wait. again.", {}},
        {"entry_at_the_text_end", "Look at Fig. 2 and Fig.", {}},
        {"paragraph_after_entry", "It was etc.\r\n\r\nNext etc.\r\n\r\nMore e.g.\r\n\r\nLast e.g.", {}},
        {"decimal_after_period", "Fig.3 shows 3.14 and Fig.4 shows it. Fig. 5 too.", {}},
        // An entry ending in a word byte matches the start of a longer word ("e.gn": "e.g", "n");
        // was missed by the walk (found by the tuning fuzz target).
        {"entry_matches_inside_a_word", "See e.g this. See e.gn that. See e.g so.", {".g", "Fig."}},
    };
}

class EndsRemoved : public ::testing::TestWithParam<EndsCase> {};

TEST_P(EndsRemoved, AreTheDifferenceOfTheTwoParses) {
    const EndsCase& c = GetParam();
    const AbbreviationList list = ListOf(c.list);
    const std::int64_t without = SentenceEndsOf(c.text, list);
    const auto suggestions = SuggestAbbreviations(c.text, list, {.minCount = 1});
    ASSERT_FALSE(suggestions.empty());
    for (const AbbreviationSuggestion& suggestion : suggestions) {
        EXPECT_EQ(suggestion.endsRemoved,
                  without - SentenceEndsOf(c.text, WithEntry(list, suggestion.entry)))
            << suggestion.entry;
    }
}

INSTANTIATE_TEST_SUITE_P(AbbreviationSuggestions, EndsRemoved, ::testing::ValuesIn(endsCases()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(AbbreviationSuggestions, NeverProposeNumbersOrEntriesThatChangeNothing) {
    const std::string text = "Items 3. 4. and 3.5 or 3.7 and Wait... Wait... so";
    const auto suggestions = SuggestAbbreviations(text, {}, {.minCount = 1});
    for (const AbbreviationSuggestion& suggestion : suggestions) {
        EXPECT_FALSE(suggestion.entry[0] >= '0' && suggestion.entry[0] <= '9') << suggestion.entry;
        EXPECT_GT(suggestion.endsRemoved, 0) << suggestion.entry;
    }
    EXPECT_EQ(entriesOf(suggestions), std::vector<std::string>{});
}

// Pieces on threads give what one walk gives, whatever the cuts.
TEST(AbbreviationSuggestions, InPiecesAsInOne) {
    std::string text;
    for (int k = 0; k < 20; ++k) text += fixture(k % 2 ? "drying_rig.txt" : "parish_minutes.txt");
    for (const AbbreviationList& list : {BuiltInAbbreviations(), AbbreviationList{}}) {
        const auto whole = SuggestAbbreviations(text, list, {.minCount = 1});
        for (const std::size_t pieceBytes : {std::size_t{1}, std::size_t{700}, std::size_t{5000}}) {
            EXPECT_EQ(SuggestAbbreviations(text, list, {1, 4, pieceBytes}), whole) << pieceBytes;
        }
    }
}

// Tens of thousands of candidates, each in two pieces, every tenth also twice in one: all are
// summed, whichever range of keys and piece they fall in, and each keeps its first occurrence.
TEST(AbbreviationSuggestions, EveryCandidateOfManyIsCounted) {
    constexpr int kWords = 40000;
    std::vector<std::string> words;
    for (int k = 0; k < kWords; ++k) {
        std::string word;
        for (int n = k, letters = 0; letters < 4; ++letters, n /= 26) {
            word.push_back(static_cast<char>('a' + n % 26));
        }
        words.push_back(word + ".");
    }
    std::string text;
    std::vector<std::int64_t> first(kWords);
    for (int k = 0; k < kWords; ++k) {
        first[k] = static_cast<std::int64_t>(text.size());
        text += words[k] + (k % 10 == 0 ? " " + words[k] + " " : " ");
    }
    for (int k = 0; k < kWords; ++k) text += words[k] + " ";

    const auto suggestions = SuggestAbbreviations(text, {}, {2, 4, 64 << 10});
    ASSERT_EQ(suggestions.size(), static_cast<std::size_t>(kWords));
    std::vector<const AbbreviationSuggestion*> byWord(kWords, nullptr);
    for (const AbbreviationSuggestion& suggestion : suggestions) {
        const auto at = std::lower_bound(first.begin(), first.end(), suggestion.exampleOffset);
        ASSERT_TRUE(at != first.end() && *at == suggestion.exampleOffset) << suggestion.entry;
        byWord[static_cast<std::size_t>(at - first.begin())] = &suggestion;
    }
    for (int k = 0; k < kWords; ++k) {
        ASSERT_NE(byWord[k], nullptr) << words[k];
        const std::int64_t occurrences = k % 10 == 0 ? 3 : 2;
        EXPECT_EQ(byWord[k]->entry, words[k]);
        EXPECT_EQ(byWord[k]->count, occurrences) << words[k];
        EXPECT_EQ(byWord[k]->endsRemoved, occurrences) << words[k];
    }
    EXPECT_EQ(SuggestAbbreviations(text, {}, {2, 1, text.size()}), suggestions);
}

// Once stop is set the work gives up, whether the pieces are still tallied or being summed;
// until then it is as without it.
TEST(AbbreviationSuggestions, StopEndsTheWork) {
    const std::string text = fixture("drying_rig.txt") + "\r\n" + fixture("parish_minutes.txt");
    const AbbreviationList list = BuiltInAbbreviations();
    std::atomic<bool> stop{false};
    const SuggestionOptions options{2, 2, 700, &stop};
    EXPECT_EQ(SuggestAbbreviations(text, list, options), SuggestAbbreviations(text, list));
    stop = true;
    EXPECT_THROW(SuggestAbbreviations(text, list, options), SuggestionsStopped);

    stop = false;
    SuggestionTally tally(list, options);
    for (const TextStretch& piece : CutIntoPieces(text, list, 700)) tally.AddPiece(text, piece);
    stop = true;
    EXPECT_THROW(tally.Finish(text), SuggestionsStopped);
}

TEST(AbbreviationSuggestions, WrittenAsTabSeparatedValues) {
    std::vector<AbbreviationSuggestion> suggestions(1);
    suggestions[0] = {"Fig.", 5.5741249, 4, 4, 0, 4, 17, "See Fig. 2 \\ here"};
    std::string out;
    AppendSuggestionsTsv(out, suggestions);
    EXPECT_EQ(out,
              "entry\tscore\tcount\tnext_lower_or_digit\twithout_period\tends_removed\texample\n"
              "Fig.\t5.5741\t4\t4\t0\t4\tSee Fig. 2 \\\\ here\n");
}

}  // namespace
}  // namespace clausemill

// The find bar's search through the report's UTF-8 text, held against Qt's own search of the
// same text as a QString (what the input pane's search uses).

#include "ui/text_search.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace clausemill {
namespace {

// The length is passed along because a view need not end in a null byte; the random test decodes
// prefixes cut from a longer text.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Each search resumes one byte after the last start, not after the match's end, so overlapping
// matches are all listed. That byte can lie inside a multi-byte character, as after a match on
// "é", and the search has to cope with it.
std::vector<TextSearch::Match> allForward(const TextSearch& search, std::string_view text) {
    std::vector<TextSearch::Match> found;
    for (auto m = search.findForward(text, 0); m; m = search.findForward(text, m->start + 1)) {
        found.push_back(*m);
    }
    return found;
}

// Matches are {start, length} in bytes of the searched text. The length is that of the text found,
// which under case folding can differ from the needle's.
struct SearchCase {
    const char* name;
    std::string_view text;
    const char* needle;  // UTF-8
    bool matchCase;
    std::vector<TextSearch::Match> matches;
};

// The Kelvin sign takes three bytes, so "king" matches six bytes at 0 and four at 7. Some literals
// are split in two because a hex escape would otherwise take in a following letter such as "e" or
// "b".
const SearchCase kSearchCases[] = {
    {"plain", "the cat sat", "at", true, {{5, 2}, {9, 2}}},
    {"case_matters_when_matched", "The the THE", "the", true, {{4, 3}}},
    {"case_ignored_ascii", "The the THE", "the", false, {{0, 3}, {4, 3}, {8, 3}}},
    {"accented_letters_fold", "caf\xc3\xa9 CAF\xc3\x89", "caf\xc3\xa9", false, {{0, 5}, {6, 5}}},
    {"kelvin_sign_folds_to_k", "\xe2\x84\xaaing king", "king", false, {{0, 6}, {7, 4}}},
    {"long_s_folds_to_s_and_is_longer", "\xc5\xbfun sun", "SUN", false, {{0, 4}, {5, 3}}},
    {"sharp_s_is_not_ss", "stra\xc3\x9f" "e strasse", "STRASSE", false, {{8, 7}}},
    {"overlapping_starts", "aaaa", "aa", true, {{0, 2}, {1, 2}, {2, 2}}},
    {"at_the_very_end", "one two", "two", false, {{4, 3}}},
    {"none", "abc", "abd", false, {}},
    {"needle_longer_than_text", "ab", "abc", false, {}},
    {"over_line_breaks_never", "end\r\nnext", "d n", false, {}},
    {"astral_character", "a\xf0\x9f\x98\x80" "b \xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", true,
     {{1, 4}, {7, 4}}},
    {"empty_needle_finds_nothing", "abc", "", false, {}},
};

TEST(TextSearch, FindsEveryMatchForwardAndBackward) {
    for (const SearchCase& row : kSearchCases) {
        SCOPED_TRACE(row.name);
        const TextSearch search(QString::fromUtf8(row.needle), row.matchCase);
        EXPECT_EQ(allForward(search, row.text), row.matches);
        // Backwards from the end meets the same matches in reverse.
        std::vector<TextSearch::Match> backward;
        // The second argument is an exclusive bound on where a match may start, not on where it
        // ends. Passing the last start therefore steps to the match before it, even an overlapping
        // one: in "aaaa" the bound 2 gives the match at 1, which runs to 3.
        for (auto m = search.findBackward(row.text, row.text.size()); m;
             m = search.findBackward(row.text, m->start)) {
            // Inserting at the front turns the descending finds into the ascending order of the
            // table.
            backward.insert(backward.begin(), *m);
        }
        EXPECT_EQ(backward, row.matches);
    }
}

TEST(TextSearch, StopsAtTheLimitsItIsGiven) {
    const TextSearch search(QStringLiteral("ab"), true);
    // The matches start at 0, 3 and 6. Every range below is half-open over starts: the lower limit
    // is included, the upper one is not.
    const std::string_view text = "ab ab ab";
    EXPECT_EQ(search.findForward(text, 1)->start, 3u);
    EXPECT_EQ(search.findForward(text, 1, 3), std::nullopt) << "a start before until only";
    EXPECT_EQ(search.findForward(text, 1, 4)->start, 3u) << "the match may run past until";
    EXPECT_EQ(search.findBackward(text, 6)->start, 3u);
    EXPECT_EQ(search.findBackward(text, 0), std::nullopt);
    EXPECT_EQ(search.findBackward(text, 8, 4)->start, 6u);
    EXPECT_EQ(search.findBackward(text, 6, 4), std::nullopt) << "nothing starts in [4, 6)";
    EXPECT_EQ(search.findBackward(text, 8, 3)->start, 6u);
    // A start beyond the text's 8 bytes gives no match.
    EXPECT_EQ(search.findForward(text, 99), std::nullopt);
}

// Backwards over more than one of its chunks, far from any match, and next to the cut.
TEST(TextSearch, BackwardsAcrossALongTextFindsTheNearestMatch) {
    // The lower-case word starts at 0 and the upper-case one at 6 + 300,000 = 300,006, followed by
    // 70,000 bytes without a match.
    std::string text = "needle";
    text += std::string(300'000, 'x');
    text += "NEEDLE";
    text += std::string(70'000, 'y');
    const TextSearch ignoring(QStringLiteral("needle"), false);
    EXPECT_EQ(ignoring.findBackward(text, text.size())->start, 300'006u);
    // The bound excludes the match that starts exactly there, so the search has to cross the whole
    // stretch of x to the first word.
    EXPECT_EQ(ignoring.findBackward(text, 300'006)->start, 0u);
    const TextSearch matching(QStringLiteral("needle"), true);
    EXPECT_EQ(matching.findBackward(text, text.size())->start, 0u);
}

// On random texts of letters in both cases, accents and signs that fold, every match start
// is where QString::indexOf finds one in the same text.
TEST(TextSearch, AgreesWithQtsSearchOnRandomTexts) {
    const std::string_view pieces[] = {"a", "A", "b", "B", " ", "\xc3\xa9", "\xc3\x89",
                                       "k", "K", "\xe2\x84\xaa", "\r\n", "s", "\xc5\xbf"};
    const char* needles[] = {"a", "ab", "Ba", "\xc3\xa9" "a", "kk", "K a", "ss", "S\xc3\xa9"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(12);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int length = static_cast<int>(random.bounded(1, 60));
        for (int i = 0; i < length; ++i) text += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
        const QString qtext = fromUtf8(text);
        for (const char* needle : needles) {
            for (const bool matchCase : {true, false}) {
                const QString qneedle = QString::fromUtf8(needle);
                std::vector<qsizetype> expected;
                // Stepping by one UTF-16 unit keeps overlapping matches, as allForward does with
                // bytes.
                for (qsizetype at = qtext.indexOf(qneedle, 0, matchCase ? Qt::CaseSensitive
                                                                        : Qt::CaseInsensitive);
                     at >= 0; at = qtext.indexOf(qneedle, at + 1, matchCase ? Qt::CaseSensitive
                                                                             : Qt::CaseInsensitive)) {
                    expected.push_back(at);
                }
                std::vector<qsizetype> found;
                for (const TextSearch::Match& m : allForward(TextSearch(qneedle, matchCase), text)) {
                    // TextSearch counts bytes and QString counts UTF-16 units, so a start is
                    // converted by decoding the text before it: after one "é", byte 2 becomes unit
                    // 1. Only starts are compared, as indexOf reports no length.
                    found.push_back(fromUtf8(std::string_view(text).substr(0, m.start)).size());
                }
                ASSERT_EQ(found, expected) << text << " / " << needle << " / " << matchCase;
            }
        }
    }
}

// ---- counting the matches ---------------------------------------------------------------------

struct TallyCase {
    const char* name;
    std::string text;
    const char* needle;
    bool matchCase;
    std::vector<std::size_t> starts;  // the matches as stepping forwards meets them
};

// Blocks of 64 KiB: a match across a block's edge counts once, overlapping matches do not.
TEST(MatchTally, CountsTheMatchesSteppingMeetsAndPlacesEach) {
    const std::size_t edge = MatchTally::BlockLength;
    // The first needle starts two bytes before the block's edge and ends four bytes after it. The
    // second starts at (edge - 2) + 6 + edge = 2 * edge + 4.
    std::string straddling(edge - 2, '.');
    straddling += "needle" + std::string(edge, '.') + "needle";
    const TallyCase cases[] = {
        {"none", "nothing here", "cat", true, {}},
        {"overlapping_are_not_counted_twice", "aaaaa", "aa", true, {0, 2}},
        {"case_ignored", "Cat cat CAT", "cat", false, {0, 4, 8}},
        {"across_a_block_edge", straddling, "needle", true, {edge - 2, 2 * edge + 4}},
        {"many_blocks", std::string(3 * edge + 5, 'x'), "xx", true, {}},
    };
    for (const TallyCase& row : cases) {
        SCOPED_TRACE(row.name);
        const TextSearch search(QString::fromUtf8(row.needle), row.matchCase);
        const std::string_view text = row.text;
        // The tally searches through this callback, one range of starts at a time. The lambda
        // holds references to search and text, so both must outlive the tally.
        MatchTally tally([&](std::size_t from, std::size_t until) { return search.findForward(text, from, until); },
                         text.size());
        // The total and the ordinals are read only after advance has returned true.
        while (!tally.advance(1)) {
        }
        // This row would need tens of thousands of starts, so its results are computed instead.
        // Matches lie at 0, 2, 4 and so on, which makes half the length, rounded down. The one at
        // 2 * edge + 10 has edge + 5 before it and is number edge + 6.
        if (std::string_view(row.name) == "many_blocks") {
            EXPECT_EQ(tally.total(), (3 * edge + 5) / 2);
            EXPECT_EQ(tally.ordinalOf(2 * edge + 10), edge + 6);
            continue;
        }
        ASSERT_EQ(tally.total(), row.starts.size());
        for (std::size_t i = 0; i < row.starts.size(); ++i) {
            // Ordinals count from 1, so the first match is number 1.
            EXPECT_EQ(tally.ordinalOf(row.starts[i]), i + 1) << row.starts[i];
        }
    }
    // A default-constructed tally has no text to search and is complete without a call to advance.
    EXPECT_TRUE(MatchTally().complete()) << "nothing to count";
}

}  // namespace
}  // namespace clausemill

/*
 * Checks how words cut at periods are put back together when the list holds them as abbreviations.
 * The table drives whole texts through parseAll and compares word, delimiters and the two end
 * flags at each step. The IsAbbreviation tests start one level lower, from the state GetNextWord
 * leaves after the first word, and look at what a match, a refusal or a listed word changes. The
 * last group walks varied texts with and without resolving and rebuilds them, so that no byte can
 * vanish between words. Positions passed to the scanner count from 1.
 */
#include "parsing/abbreviation_resolver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/char_classes.h"
#include "parsing/word_scanner.h"

namespace clausemill {
namespace {

// What one step of the parse gives back. The defaulted equality lets a whole parse be compared as
// one vector.
struct WordSeen {
    std::string word;
    std::string delims;
    bool eos = false;
    bool eop = false;

    bool operator==(const WordSeen&) const = default;
};

void PrintTo(const WordSeen& seen, std::ostream* out) {
    *out << "{'" << seen.word << "', '" << seen.delims << "', EOS " << seen.eos << ", EOP "
         << seen.eop << "}";
}

// Sorts, so a row may give its entries in the order a file would. Two rows use this to show that
// "Etc." and "etc." both match whichever comes first.
AbbreviationList sortedList(const std::vector<std::string_view>& entries) {
    AbbreviationList list;
    for (std::string_view entry : entries) list.Append(std::string(entry));
    list.Sort();
    return list;
}

// Built on the first call and then shared by reference, so the many rows do not build and sort it
// again.
const AbbreviationList& defaultList() {
    static const AbbreviationList list = BuiltInAbbreviations();
    return list;
}

// The words of a whole parse: GetNextResolvedWord from position 1 until no word is left.
std::vector<WordSeen> parseAll(const AbbreviationList& list, std::string_view text) {
    // The position and the output variables are carried from call to call. Each step is copied
    // into seen because the next call overwrites them.
    std::vector<WordSeen> seen;
    std::int32_t p = 1;
    std::string word;
    std::string delims;
    bool eos = false;
    bool eop = false;
    while (GetNextResolvedWord(list, text, p, word, delims, eos, eop)) {
        seen.push_back({word, delims, eos, eop});
    }
    return seen;
}

struct ResolveCase {
    std::string_view name;
    std::vector<std::string_view> list;  // empty: the sorted default list
    std::string_view text;
    std::vector<WordSeen> expected;
};

void PrintTo(const ResolveCase& row, std::ostream* out) { *out << row.name; }

class ResolveTable : public ::testing::TestWithParam<ResolveCase> {};

// An empty list in a row stands for the defaults, so this table cannot express a parse with a list
// that has no entries.
TEST_P(ResolveTable, GivesTheRepairedWords) {
    const ResolveCase& row = GetParam();
    if (row.list.empty()) {
        EXPECT_EQ(parseAll(defaultList(), row.text), row.expected);
    } else {
        EXPECT_EQ(parseAll(sortedList(row.list), row.text), row.expected);
    }
}

// Delims leave out CR and LF, so a blank line shows in the flags alone. Unresolved, "e.g. the"
// would give "e" and "g" as words that end sentences; the match joins them and clears the end. In
// "U.S.A. and" the entry "U.S." matches, its Delims are empty because "A" follows directly, and
// "A" keeps ". " and its sentence end. After a match a blank line sets both flags, a single line
// break neither, and an ender such as '!' sets the first. "FEB" shows the other way to be listed:
// the word is found without its period and keeps its sentence end.
const ResolveCase kResolveCases[] = {
    {"title_before_name", {}, "Mr. Smith", {{"Mr.", " ", false, false}, {"Smith", "", false, false}}},
    {"inner_periods_join_one_word",
     {},
     "e.g. the",
     {{"e.g.", " ", false, false}, {"the", "", false, false}}},
    {"unlisted_dotted_letters_stay_apart",
     {},
     "e.x. foo",
     {{"e", ".", true, false}, {"x", ". ", true, false}, {"foo", "", false, false}}},
    {"abbreviation_typed_in_another_case_than_the_entry_is_not_matched",
     {},
     "Etc. and",
     {{"Etc", ". ", true, false}, {"and", "", false, false}}},
    {"other_case_abbreviation_is_not_matched",
     {},
     "MR. Smith",
     {{"MR", ". ", true, false}, {"Smith", "", false, false}}},
    {"single_period_abbreviation_before_blank_line_ends_paragraph",
     {},
     "etc.\r\n\r\nNext",
     {{"etc.", "", true, true}, {"Next", "", false, false}}},
    {"title_before_blank_line_ends_paragraph",
     {},
     "Mr.\r\n\r\nNext",
     {{"Mr.", "", true, true}, {"Next", "", false, false}}},
    {"feb_with_period_is_abbreviation_was_missing_period",
     {},
     "Feb. 3",
     {{"Feb.", " ", false, false}, {"3", "", false, false}}},
    {"year_after_inner_period_abbreviation",
     {},
     "A.D. 1066",
     {{"A.D.", " ", false, false}, {"1066", "", false, false}}},
    {"longer_dotted_letters_keep_their_tail",
     {},
     "U.S.A. and",
     {{"U.S.", "", false, false}, {"A", ". ", true, false}, {"and", "", false, false}}},
    {"abbreviations_in_a_row",
     {},
     "Mr. Mrs. Smith",
     {{"Mr.", " ", false, false}, {"Mrs.", " ", false, false}, {"Smith", "", false, false}}},
    {"word_sharing_the_abbreviations_start",
     {},
     "Dr. Drake arrived",
     {{"Dr.", " ", false, false}, {"Drake", " ", false, false}, {"arrived", "", false, false}}},
    {"delims_beginning_with_space_are_not_resolved",
     {},
     "Mr .Smith",
     {{"Mr", " .", true, false}, {"Smith", "", false, false}}},
    {"ender_after_abbreviation_ends_sentence",
     {},
     "the U.S.! Next",
     {{"the", " ", false, false}, {"U.S.", "! ", true, false}, {"Next", "", false, false}}},
    {"abbreviation_at_end_of_text_was_refused_by_room_test",
     {},
     "the U.S.",
     {{"the", " ", false, false}, {"U.S.", "", false, false}}},
    {"single_period_abbreviation_at_end_of_text_was_refused_by_room_test",
     {},
     "See Mr.",
     {{"See", " ", false, false}, {"Mr.", "", false, false}}},
    {"abbreviation_before_final_line_break",
     {},
     "the U.S.\r\n",
     {{"the", " ", false, false}, {"U.S.", "", false, false}}},
    {"dotted_abbreviation_before_blank_line_ends_paragraph_was_merged",
     {},
     "the U.S.\r\n\r\nNext",
     {{"the", " ", false, false}, {"U.S.", "", true, true}, {"Next", "", false, false}}},
    {"dotted_abbreviation_then_space_and_blank_line_ends_paragraph_was_merged",
     {},
     "e.g. \r\n\r\nNext",
     {{"e.g.", " ", true, true}, {"Next", "", false, false}}},
    {"dotted_abbreviation_before_single_line_break_continues_sentence",
     {},
     "the U.S.\r\nNext",
     {{"the", " ", false, false}, {"U.S.", "", false, false}, {"Next", "", false, false}}},
    {"word_itself_in_list_keeps_its_sentence_end",
     {"Feb"},
     "FEB. 3",
     {{"FEB", ". ", true, false}, {"3", "", false, false}}},
    {"entry_with_space_is_never_matched",
     {"et al."},
     "et al. foo",
     {{"et", " ", false, false}, {"al", ". ", true, false}, {"foo", "", false, false}}},
    {"undotted_entry_before_blank_line_ends_nothing",
     {"e.g"},
     "e.g\r\n\r\nNext",
     {{"e.g", "", false, false}, {"Next", "", false, false}}},
    // The scan over entries that begin alike used to end at the first entry whose first letter
    // differed in case, though the list is sorted without case: "a.m." stood after "A.D." and
    // was never found, and of "Etc." and "etc." only the one sorted first worked.
    {"entries_equal_but_for_case_both_match_was_hidden_by_case_stop",
     {"Etc.", "etc."},
     "Etc. and etc. or",
     {{"Etc.", " ", false, false},
      {"and", " ", false, false},
      {"etc.", " ", false, false},
      {"or", "", false, false}}},
    {"entries_equal_but_for_case_both_match_in_the_other_file_order_was_hidden",
     {"etc.", "Etc."},
     "Etc. and etc. or",
     {{"Etc.", " ", false, false},
      {"and", " ", false, false},
      {"etc.", " ", false, false},
      {"or", "", false, false}}},
    {"small_letter_entry_after_capital_one_matches_was_hidden_by_case_stop",
     {"A.D.", "a.m."},
     "We met at 5 a.m. today.",
     {{"We", " ", false, false},
      {"met", " ", false, false},
      {"at", " ", false, false},
      {"5", " ", false, false},
      {"a.m.", " ", false, false},
      {"today", ".", true, false}}},
    {"capital_entry_after_small_letter_one_matches_was_hidden_by_case_stop",
     {"p.m.", "P.S."},
     "At 3 p.m. P.S. follows",
     {{"At", " ", false, false},
      {"3", " ", false, false},
      {"p.m.", " ", false, false},
      {"P.S.", " ", false, false},
      {"follows", "", false, false}}},
    {"scan_still_ends_at_the_next_letter",
     {"A.D.", "a.m.", "B.C."},
     "an a.b. then",
     {{"an", " ", false, false},
      {"a", ".", true, false},
      {"b", ". ", true, false},
      {"then", "", false, false}}},
};

INSTANTIATE_TEST_SUITE_P(Resolver, ResolveTable, ::testing::ValuesIn(kResolveCases),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// The values GetNextWord returns for the first word of a text.
struct FirstWord {
    // Uses EXPECT because GoogleTest's ASSERT macros return from the function and cannot be used
    // in a constructor.
    explicit FirstWord(std::string_view text) : S(text) {
        EXPECT_TRUE(GetNextWord(S, P, Word, Delims, EOS, EOP));
    }
    // Hands over the members themselves, so a match changes this object. Tests copy it beforehand
    // to have something to compare with.
    bool resolve(const AbbreviationList& list) {
        return IsAbbreviation(list, S, P, Word, Delims, EOS, EOP);
    }
    void expectUnchanged(const FirstWord& before) const {
        EXPECT_EQ(P, before.P);
        EXPECT_EQ(Word, before.Word);
        EXPECT_EQ(Delims, before.Delims);
        EXPECT_EQ(EOS, before.EOS);
        EXPECT_EQ(EOP, before.EOP);
    }

    // A view, so the text must outlive this object; the tests here pass string literals.
    std::string_view S;
    std::int32_t P = 1;
    std::string Word;
    std::string Delims;
    bool EOS = false;
    bool EOP = false;
};

TEST(IsAbbreviation, GuardRefusesDelimsThatDoNotBeginWithAPeriod) {
    const std::string_view refused[] = {"", " ", "\t", " .", "! .", ",."};
    // The word is "Mr" and the text does have its period, so the replaced Delims are the one
    // reason to refuse. " ." and "! ." contain a period, but not as the first byte.
    for (std::string_view delims : refused) {
        FirstWord scan("Mr. Smith");
        scan.Delims = delims;
        // Copied after Delims is replaced, so the comparison is with the state actually passed in.
        const FirstWord before = scan;
        EXPECT_FALSE(scan.resolve(defaultList())) << "Delims '" << delims << "'";
        scan.expectUnchanged(before);
    }
}

TEST(IsAbbreviation, NoMatchChangesNothing) {
    // Four ways to miss: an entry that begins alike but differs later, a small letter typed as a
    // capital, capitals typed for small letters, and a first letter no default has.
    const std::string_view texts[] = {"e.x. foo", "Etc. and", "MR. Smith", "Zz. top"};
    for (std::string_view text : texts) {
        FirstWord scan(text);
        const FirstWord before = scan;
        EXPECT_FALSE(scan.resolve(defaultList())) << text;
        scan.expectUnchanged(before);
    }
}

// The entry "Feb" has no period and is found with case ignored. The result is true although the
// word, its Delims and its sentence end stay, so true does not mean that anything was joined.
TEST(IsAbbreviation, WordItselfInListIsTrueAndChangesNothing) {
    const AbbreviationList list = sortedList({"Feb", "Mr."});
    FirstWord scan("feb. 3");
    const FirstWord before = scan;
    EXPECT_TRUE(scan.resolve(list));
    scan.expectUnchanged(before);
}

// In "e.g.  x" the scan stops behind the first period: "e" is at 1, '.' at 2, so P is 3. The match
// takes the word up to 4 and the two spaces at 5 and 6, which leaves P at 7, on the "x".
TEST(IsAbbreviation, MatchMovesPositionBehindTheRunAfterTheAbbreviation) {
    FirstWord scan("e.g.  x");
    ASSERT_EQ(scan.P, 3);
    EXPECT_TRUE(scan.resolve(defaultList()));
    EXPECT_EQ(scan.Word, "e.g.");
    EXPECT_EQ(scan.Delims, "  ");
    EXPECT_EQ(scan.P, 7);
    EXPECT_FALSE(scan.EOS);
    EXPECT_FALSE(scan.EOP);
}

// Nothing is lost: the words, their Delims and the CR and LF bytes left out of Delims give
// back the text from its first word on.
using Step = bool (*)(const AbbreviationList&, std::string_view, std::int32_t&, std::string&,
                      std::string&, bool&, bool&);

// Ignores the list, so the plain scanner fits the Step signature and both scans go through the
// same check.
bool plainStep(const AbbreviationList&, std::string_view S, std::int32_t& P, std::string& Word,
               std::string& Delims, bool& EOS, bool& EOP) {
    return GetNextWord(S, P, Word, Delims, EOS, EOP);
}

void expectNothingLost(std::string_view text, Step step) {
    // Counts from 0, while p counts from 1. Bytes before the first word belong to no step, so the
    // comparison starts behind them.
    std::size_t cursor = 0;
    while (cursor < text.size() && !isWordByte(text[cursor])) ++cursor;
    const std::string_view fromFirstWord = text.substr(cursor);

    std::string rebuilt;
    std::int32_t p = 1;
    std::string word;
    std::string delims;
    bool eos = false;
    bool eop = false;
    while (step(defaultList(), text, p, word, delims, eos, eop)) {
        // For "Mr. Smith" the first step leaves p at 5, so next is 4. The plain scan gives "Mr"
        // with the run ". ", the resolved one "Mr." with " "; both end at the same place.
        const auto next = static_cast<std::size_t>(p - 1);
        const std::size_t runStart = cursor + word.size();
        // An empty word with a position that stands still would loop forever. The two checks after
        // it keep next - runStart from wrapping below zero and substr inside the text.
        ASSERT_FALSE(word.empty());
        ASSERT_LE(runStart, next);
        ASSERT_LE(next, text.size());
        const std::string_view run = text.substr(runStart, next - runStart);
        std::string runWithoutLineBreaks;
        for (char c : run) {
            if (c != '\r' && c != '\n') runWithoutLineBreaks += c;
        }
        ASSERT_EQ(delims, runWithoutLineBreaks) << "after '" << word << "'";
        // Takes the word as the scan returned it but the run from the text, so a word with altered
        // bytes shows up in the final comparison.
        rebuilt += word;
        rebuilt += run;
        cursor = next;
    }
    // The scan must end just behind the last byte, also when there was no word: the empty text
    // leaves p at 1.
    EXPECT_EQ(p, static_cast<std::int32_t>(text.size()) + 1);
    EXPECT_EQ(rebuilt, fromFirstWord);
}

std::vector<std::string> variedTexts() {
    std::vector<std::string> texts = {
        "",
        " \r\n\"(",
        "Mr. Smith said: \"Hello!\"\r\n\r\nIt's 3.14, e.g. the U.S.A.\r\n",
        "  \"Quoted start.\"  Then etc.\r\n\r\n\r\nNext para? Yes!!\r\n",
        "caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x9Cquotes\xE2\x80\x9D.\r\n\r\nEnd Feb.",
        "the U.S.",
        "the U.S.\r\n\r\nNext e.g.\r\n\r\n",
        "Dr. Drake vs. Mr. Jr. A.D. 1066 i.e. M.D. Ltd.",
        "snake_case abc123\tand\ttabs... ?!",
    };
    // Random texts from a fixed seed. mt19937's output is fixed by the standard; the modulo
    // keeps the choice free of library-specific distributions.
    const std::string_view pieces[] = {
        "a",  "b",  "Mr", "U",  "S",  "e",  "g",   "x",   "7",   " ",    " ",  ".",
        "!",  "?",  "\r", "\n", "\r\n", "\"", "'", "\xC3\xA9", "Mr.", "e.g.", "U.S.", "etc.",
        "\r\n\r\n", "Feb.",
    };
    // Builds 300 texts of 0 to 39 pieces. Separate CR and LF pieces can meet by chance, which
    // gives line ends in orders the fixed texts lack.
    std::mt19937 random(20240601u);
    for (int t = 0; t < 300; ++t) {
        std::string text;
        const auto length = static_cast<unsigned>(random() % 40u);
        for (unsigned i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
        texts.push_back(text);
    }
    return texts;
}

// The entry that decided, for the window's explanation of a word: the one matched, the one
// the word itself was found as, or none.
TEST(IsAbbreviation, ReportsTheEntryThatDecided) {
    const AbbreviationList list = sortedList({"Mr.", "e.g.", "Feb", "etc."});
    struct Row {
        const char* name;
        std::string_view text;
        std::string word;
        std::string delims;
        const char* entry;  // nullptr: -1
    };
    // In the row "word_itself_listed" the entry reported is the undotted "Feb", although the text
    // goes on with a period. The guard row must report none even though "Mr." is in the list.
    const Row rows[] = {
        {"matched", "e.g. so", "e", ".", "e.g."},
        {"matched_single_period", "Mr. X", "Mr", ". ", "Mr."},
        {"word_itself_listed", "Feb. 3", "Feb", ". ", "Feb"},
        {"no_match", "e.x. so", "e", ".", nullptr},
        {"guard", "Mr .", "Mr", " .", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rebuilds the position the scanner would have left, one past the word and its Delims: "e"
        // and "." give 1 + 1 + 1 = 3, "Mr" and ". " give 5.
        std::int32_t p = static_cast<std::int32_t>(row.word.size() + 1 + row.delims.size());
        std::string word = row.word;
        std::string delims = row.delims;
        bool eos = true;
        bool eop = false;
        // An index outside the four entries, so the -1 for "none" has to be written by the call,
        // also when it refuses at once.
        std::int32_t entry = 99;
        const bool result = IsAbbreviation(list, row.text, p, word, delims, eos, eop, entry);
        EXPECT_EQ(result, row.entry != nullptr);
        if (row.entry) {
            // Checked first, because a negative index must not be used on the list in the next
            // line.
            ASSERT_GE(entry, 0);
            EXPECT_EQ(list[entry], row.entry);
        } else {
            EXPECT_EQ(entry, -1);
        }
    }
}

TEST(NothingLost, PlainScanGivesBackTheText) {
    for (const std::string& text : variedTexts()) {
        // Prints the text with its control bytes escaped. An ASSERT inside expectNothingLost
        // leaves just that function, so the remaining texts are still tried.
        SCOPED_TRACE(::testing::PrintToString(text));
        expectNothingLost(text, plainStep);
    }
}

TEST(NothingLost, ResolvedScanGivesBackTheText) {
    for (const std::string& text : variedTexts()) {
        SCOPED_TRACE(::testing::PrintToString(text));
        // A match moves periods from Delims into the word; the sum of both must still be the same
        // bytes.
        expectNothingLost(text, GetNextResolvedWord);
    }
}

}  // namespace
}  // namespace clausemill

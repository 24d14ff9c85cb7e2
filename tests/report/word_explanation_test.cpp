/*
 * Checks, character for character, the text ExplainWord gives for the word that starts at an
 * offset. A table of cases drives one parameterised test: each row names a text, a phrase that
 * marks the place and the full answer expected. The test turns the phrase into an offset, prepares
 * a sorted abbreviation list and compares the result with the row. A separate test covers offsets
 * where no word starts, which must give an empty answer.
 */
#include "report/word_explanation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "parsing/abbreviation_list.h"
#include "report/sample_text.h"

namespace clausemill {
namespace {

// What the window's tooltip says of a word line.

struct ExplainCase {
    // Becomes the last part of the test's name as well as the text of PrintTo. GoogleTest takes
    // only letters, digits and underscores there, and no two rows may share a name.
    const char* name;
    std::string_view text;    // empty: the sample text
    // Where the word alone could turn up earlier in the text, the row adds what follows it, as in
    // “Mr. Brown” or “all?”.
    std::string_view at;      // the word starts where this is first found
    // The whole answer, its lines joined by “\n” with none after the last. A change of wording in
    // ExplainWord has to be repeated in the rows that quote it.
    std::string_view said;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExplainCase. A failure then shows the row's name, not a dump of its bytes.
void PrintTo(const ExplainCase& row, std::ostream* out) { *out << row.name; }

class ExplainWordTest : public ::testing::TestWithParam<ExplainCase> {};

// The rows follow the parse in order: what the scanner found, what the abbreviation step made of
// it, then whether the sentence or paragraph ends. For “U.S.” the scanner's word is only “U” with
// the delimiter “.”; the abbreviation step then takes in “.S.”, and what follows the whole
// abbreviation is described anew.
const ExplainCase kExplainCases[] = {
    // The sample text's abbreviations.
    {"e_g", "", "e.g. the one",
     "The scanner found the word “e” followed by the delimiters “.”.\n"
     "“e” + “.g.” became the abbreviation “e.g.” (the list entry “e.g.” matched), followed "
     "by a space.\n"
     "The period does not end the sentence: it belongs to the listed abbreviation “e.g.”."},
    {"mr", "", "Mr. Brown",
     "The scanner found the word “Mr” followed by the delimiters “. ”.\n"
     "“Mr” + “.” became the abbreviation “Mr.” (the list entry “Mr.” matched), followed by a "
     "space.\n"
     "The period does not end the sentence: it belongs to the listed abbreviation “Mr.”."},
    {"dr", "", "Dr. Green",
     "The scanner found the word “Dr” followed by the delimiters “. ”.\n"
     "“Dr” + “.” became the abbreviation “Dr.” (the list entry “Dr.” matched), followed by a "
     "space.\n"
     "The period does not end the sentence: it belongs to the listed abbreviation “Dr.”."},
    {"vs", "", "vs. 2",
     "The scanner found the word “vs” followed by the delimiters “. ”.\n"
     "“vs” + “.” became the abbreviation “vs.” (the list entry “vs.” matched), followed by a "
     "space.\n"
     "The period does not end the sentence: it belongs to the listed abbreviation “vs.”."},
    {"etc_before_two_spaces", "", "etc.  Note",
     "The scanner found the word “etc” followed by the delimiters “.  ”.\n"
     "“etc” + “.” became the abbreviation “etc.” (the list entry “etc.” matched), followed by "
     "2 spaces.\n"
     "The period does not end the sentence: it belongs to the listed abbreviation “etc.”."},
    {"i_e_in_quotes", "", "i.e.",
     "The scanner found the word “i” followed by the delimiters “.”.\n"
     "“i” + “.e.” became the abbreviation “i.e.” (the list entry “i.e.” matched), followed by "
     "the delimiters “\", \"”.\n"
     "The period does not end the sentence: it belongs to the listed abbreviation “i.e.”."},
    {"u_s_in_quotes", "", "U.S.",
     "The scanner found the word “U” followed by the delimiters “.”.\n"
     "“U” + “.S.” became the abbreviation “U.S.” (the list entry “U.S.” matched), followed by "
     "the delimiters “\" ”.\n"
     "The period does not end the sentence: it belongs to the listed abbreviation “U.S.”."},
    {"jan_in_quotes", "", "Jan.",
     "The scanner found the word “Jan” followed by the delimiters “.\", ”.\n"
     "“Jan” + “.” became the abbreviation “Jan.” (the list entry “Jan.” matched), followed by "
     "the delimiters “\", ”.\n"
     "The period does not end the sentence: it belongs to the listed abbreviation “Jan.”."},
    // The sample's other kinds of word.
    {"question_ends_the_sentence", "", "all?",
     "The scanner found the word “all” followed by the delimiters “?  ”.\n"
     "The sentence ends here: the delimiters hold the sentence ender “?”."},
    {"period_before_blank_line_ends_the_paragraph", "", "fun.",
     "The scanner found the word “fun” followed by the delimiters “.” and 2 line breaks.\n"
     "No entry of the abbreviation list matches the text here, so the abbreviation step "
     "changed nothing.\n"
     "The sentence and the paragraph end here: the sentence ender “.” is followed by a blank "
     "line."},
    {"comma_goes_on", "", "sample, type",
     "The scanner found the word “sample” followed by the delimiters “, ”.\n"
     "The sentence goes on: the delimiters hold no “.”, “!” or “?”."},
    {"line_break_inside_a_paragraph", "", "and \r\nwords",
     "The scanner found the word “and” followed by a space and a line break.\n"
     "The sentence goes on: the delimiters hold no “.”, “!” or “?”."},
    // Cases the sample does not show.
    {"abbreviation_before_blank_line", "the U.S.\r\n\r\nNext", "U.S.",
     "The scanner found the word “U” followed by the delimiters “.”.\n"
     "“U” + “.S.” became the abbreviation “U.S.” (the list entry “U.S.” matched), followed by "
     "2 line breaks.\n"
     "The sentence and the paragraph end here: the abbreviation’s final period is followed by "
     "a blank line."},
    {"blank_line_without_sentence_end", "Heading\r\n\r\nText", "Heading",
     "The scanner found the word “Heading” followed by 2 line breaks.\n"
     "The blank line does not end the paragraph: no sentence ender comes before it."},
    {"unlisted_abbreviation", "e.x. so", "e.x.",
     "The scanner found the word “e” followed by the delimiters “.”.\n"
     "No entry of the abbreviation list matches the text here, so the abbreviation step "
     "changed nothing.\n"
     "The sentence ends here: the delimiters hold the sentence ender “.”."},
    {"word_itself_listed", "Feb. 3", "Feb",
     "The scanner found the word “Feb” followed by the delimiters “. ”.\n"
     "“Feb” is itself in the abbreviation list (entry “Feb”), so the abbreviation step changed "
     "nothing.\n"
     "The sentence ends here: the delimiters hold the sentence ender “.”."},
    {"last_word_of_the_text", "Hello", "Hello",
     "The scanner found the word “Hello” followed by no delimiters.\n"
     "The sentence goes on: the delimiters hold no “.”, “!” or “?”."},
};

TEST_P(ExplainWordTest, SaysWhatTheParseDidThere) {
    const ExplainCase& row = GetParam();
    const std::string_view text = row.text.empty() ? SampleText() : row.text;
    AbbreviationList list = BuiltInAbbreviations();
    // Only this row needs an entry without a period, so that the word itself is listed. The row is
    // recognised by its text: if that text changes in the table, this condition must change with
    // it, or the entry is missing and the expected second line no longer fits.
    if (row.text == "Feb. 3") list.Append("Feb");
    // Sorting comes after the append, so that the added entry is in its place before the list is
    // used.
    list.Sort();
    // The offset counts bytes from the start of the text: in “the U.S.\r\n\r\nNext” the phrase
    // “U.S.” is found at 4.
    const std::size_t at = text.find(row.at);
    // Ends the test before the cast below, which would turn npos into -1, an offset that has a
    // meaning of its own: it gives an empty answer.
    ASSERT_NE(at, std::string_view::npos);
    EXPECT_EQ(ExplainWord(text, static_cast<std::int32_t>(at), list), row.said);
}

// The last argument names each test after its row, giving for example
// Tooltip/ExplainWordTest.SaysWhatTheParseDidThere/e_g, so a single case can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Tooltip, ExplainWordTest, ::testing::ValuesIn(kExplainCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The three offsets are a space before the word (“hi” starts at 2 there), the position just past
// the last character, and a negative one. All must be answered with an empty text, not with the
// nearest word.
TEST(ExplainWord, NothingWhereNoWordStarts) {
    const AbbreviationList list = BuiltInAbbreviations();
    EXPECT_EQ(ExplainWord("  hi", 0, list), "");
    EXPECT_EQ(ExplainWord("hi", 2, list), "");
    EXPECT_EQ(ExplainWord("hi", -1, list), "");
}

}  // namespace
}  // namespace clausemill

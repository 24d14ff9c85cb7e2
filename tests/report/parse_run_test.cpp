#include "report/parse_run.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pane_render.h"
#include "parsing/abbreviation_list.h"
#include "report/memory_report_pane.h"

namespace clausemill {
namespace {

using testing_support::renderPane;

// Pieces of a rendered report (see pane_render.h). Each follows green text, so a tag appears
// only where the colour or style changes.
const std::string Opening = "{b}Paragraph number 1\n{g}     Sentence number 1\n";

std::string sentence(int number) {
    return "     Sentence number " + std::to_string(number) + "\n";
}

std::string paragraph(int number) {
    return "{b}Paragraph number " + std::to_string(number) + "\n{g}     Sentence number 1\n";
}

std::string word(std::string_view text) {
    return "               " + std::string(text) + "  \n";
}

std::string word(std::string_view text, std::string_view delims) {
    return "               " + std::string(text) + "  {R}" + std::string(delims) + "{g}\n";
}

struct RunCase {
    const char* name;
    std::string_view input;
    std::string report;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ParseRunTable : public ::testing::TestWithParam<RunCase> {};

TEST_P(ParseRunTable, WritesTheReport) {
    const RunCase& c = GetParam();
    MemoryReportPane pane;
    RunParse(c.input, BuiltInAbbreviations(), pane);
    EXPECT_EQ(renderPane(pane), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    ParseRun, ParseRunTable,
    ::testing::Values(
        RunCase{"empty_input_only_the_opening_headings", "", Opening},
        RunCase{"one_sentence_then_a_heading_without_words", "Hello.",
                Opening + word("Hello", ".") + sentence(2)},
        RunCase{"blank_line_starts_paragraph_two", "One two.\r\n\r\nThree",
                Opening + word("One") + word("two", ".") + paragraph(2) + word("Three")},
        RunCase{"final_paragraph_end_leaves_empty_headings", "Done.\r\n\r\n",
                Opening + word("Done", ".") + paragraph(2)},
        RunCase{"sentences_count_within_a_paragraph", "A. B!\r\n\r\nC? D",
                Opening + word("A", ". ") + sentence(2) + word("B", "!") + paragraph(2) +
                    word("C", "? ") + sentence(2) + word("D")},
        RunCase{"blank_delimiters_get_no_red_run", "Hello \t world",
                Opening + word("Hello") + word("world")},
        RunCase{"line_break_alone_gets_no_red_run", "Hello\r\nworld",
                Opening + word("Hello") + word("world")},
        RunCase{"delimiters_before_the_first_word_are_dropped", " ...\r\n\"Hi",
                Opening + word("Hi")},
        RunCase{"double_space_after_period_kept", "end.  Next",
                Opening + word("end", ".  ") + sentence(2) + word("Next")},
        RunCase{"tab_inside_red_run_kept", "one,\ttwo", Opening + word("one", ",\t") + word("two")},
        RunCase{"utf8_character_whole_in_red_run", "caf\xC3\xA9 au lait",
                Opening + word("caf", "\xC3\xA9 ") + word("au") + word("lait")},
        RunCase{"no_break_space_shown_red", "a\xC2\xA0" "b",
                Opening + word("a", "\xC2\xA0") + word("b")},
        RunCase{"line_breaks_removed_from_red_run", "Hi,\r\nyou",
                Opening + word("Hi", ",") + word("you")},
        RunCase{"eg_is_one_word_without_red_run", "See e.g. this",
                Opening + word("See") + word("e.g.") + word("this")},
        RunCase{"mr_does_not_end_the_sentence", "Mr. Smith went home.",
                Opening + word("Mr.") + word("Smith") + word("went") + word("home", ".") +
                    sentence(2)},
        RunCase{"etc_before_blank_line_ends_paragraph", "etc.\r\n\r\nNext",
                Opening + word("etc.") + paragraph(2) + word("Next")},
        // Was "U" and "S" with two sentence ends: an abbreviation may end the text.
        RunCase{"us_at_end_of_text_is_one_word", "the U.S.",
                Opening + word("the") + word("U.S.")},
        // Was one paragraph running on into "Next".
        RunCase{"us_before_blank_line_ends_paragraph", "the U.S.\r\n\r\nNext",
                Opening + word("the") + word("U.S.") + paragraph(2) + word("Next")}),
    [](const auto& row) { return std::string(row.param.name); });

// Each report line leads back to what it stands for: a word line to its word and its whole
// delimiter run, a heading to its sentence or paragraph, an empty heading to where the next
// word would have begun.
TEST(ParseRun, RecordsTheSourceOfEveryReportLine) {
    const std::string_view text = "(Hi there. Mr. Lee\r\nwent.\r\n\r\nEnd.";
    const std::vector<std::string_view> expected = {
        "Hi there. Mr. Lee\r\nwent.\r\n\r\n",  // Paragraph number 1
        "Hi there. ",                            //      Sentence number 1
        "Hi ",
        "there. ",
        "Mr. Lee\r\nwent.\r\n\r\n",               //      Sentence number 2
        "Mr. ",
        "Lee\r\n",
        "went.\r\n\r\n",
        "End.",  // Paragraph number 2
        "End.",  //      Sentence number 1
        "End.",
        "",  //      Sentence number 2, after the text's end
    };
    const AbbreviationList list = BuiltInAbbreviations();
    MemoryReportPane pane;
    std::vector<SourceSpan> sources{{7, 7}};  // replaced, not added to
    RunParse(text, list, pane, sources);

    MemoryReportPane plain;
    RunParse(text, list, plain);
    EXPECT_EQ(pane.Text(), plain.Text());
    ASSERT_EQ(sources.size(), expected.size());
    EXPECT_EQ(pane.LineCount(), static_cast<std::int64_t>(expected.size()) + 1);
    for (std::size_t line = 0; line < expected.size(); ++line) {
        SCOPED_TRACE(pane.Line(static_cast<std::int64_t>(line)));
        const SourceSpan span = sources[line];
        ASSERT_GE(span.start, 0);
        ASSERT_LE(static_cast<std::size_t>(span.start + span.length), text.size());
        EXPECT_EQ(text.substr(static_cast<std::size_t>(span.start),
                              static_cast<std::size_t>(span.length)),
                  expected[line]);
    }
    EXPECT_EQ(sources.back().start, static_cast<std::int32_t>(text.size()));
}

TEST(ParseRun, SourcesOfAFullPaneCoverNoMoreThanWasWritten) {
    MemoryReportPane pane(100);
    std::vector<SourceSpan> sources;
    EXPECT_THROW(RunParse("Hello world.", BuiltInAbbreviations(), pane, sources),
                 ReportPaneFullError);
    // Two headings and two word lines fit; the next heading did not.
    EXPECT_EQ(sources.size(), 4u);
    EXPECT_LE(static_cast<std::int64_t>(sources.size()), pane.LineCount());
}

TEST(ParseRun, StartsFromAClearedPaneAndEndsScrolledToTheTop) {
    MemoryReportPane pane;
    pane.SetColor(Red);
    pane.SetBold(true);
    pane.AppendLine("an old report");
    std::vector<std::int64_t> scrolledTo;
    pane.SetScrollHandler([&](std::int64_t caret) { scrolledTo.push_back(caret); });

    RunParse("Hi there.", BuiltInAbbreviations(), pane);

    EXPECT_EQ(renderPane(pane), Opening + word("Hi") + word("there", ".") + sentence(2));
    EXPECT_EQ(pane.Caret(), 0);
    EXPECT_EQ(scrolledTo, std::vector<std::int64_t>{0});
}

// The report of "Hello world.": headings 20 + 24 bytes, 'Hello' 24, 'world' 24 plus its
// period, then the 24-byte heading of sentence 2.
TEST(ParseRun, FullPaneStopsTheRunAndKeepsTheReportSoFar) {
    struct Row {
        const char* name;
        std::int64_t capacity;
        std::string kept;
    };
    const Row rows[] = {
        {"heading_after_word_does_not_fit", 100,
         Opening + word("Hello") + word("world", ".")},
        // The delimiter insertion takes what fits and raises nothing.
        {"delimiters_find_no_room", 92, Opening + word("Hello") + word("world")},
        {"word_line_does_not_fit", 91, Opening + word("Hello")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryReportPane pane(row.capacity);
        bool scrolled = false;
        pane.SetScrollHandler([&](std::int64_t) { scrolled = true; });
        try {
            RunParse("Hello world.", BuiltInAbbreviations(), pane);
            ADD_FAILURE() << "no error";
        } catch (const ReportPaneFullError& error) {
            EXPECT_STREQ(error.what(), "RichEdit line insertion error");
        }
        EXPECT_EQ(renderPane(pane), row.kept);
        EXPECT_FALSE(scrolled);
        EXPECT_EQ(pane.Caret(), pane.TextLength());
    }
}

/// Passes every operation on to an in-memory pane, so the parse run takes its general way
/// through the pane's operations instead of the in-memory pane's own writes.
class ForwardingPane : public ReportPane {
public:
    explicit ForwardingPane(MemoryReportPane& to) : to_(to) {}
    void Clear() override { to_.Clear(); }
    void SetColor(Color color) override { to_.SetColor(color); }
    void SetBold(bool bold) override { to_.SetBold(bold); }
    void AppendLine(std::string_view text) override { to_.AppendLine(text); }
    std::int64_t TextLength() const override { return to_.TextLength(); }
    void SetCaret(std::int64_t position) override { to_.SetCaret(position); }
    void InsertAtCaret(std::string_view text) override { to_.InsertAtCaret(text); }
    void ScrollCaretIntoView() override { to_.ScrollCaretIntoView(); }

private:
    MemoryReportPane& to_;
};

// The in-memory pane's own writes leave what the pane operations leave: text, lines, runs,
// caret, insertion format, line sources, and where the pane fills up, at every capacity
// around the report's lines (a multi-byte delimiter cut at the edge included).
TEST(RunParse, InMemoryPanesOwnWritesAreThePaneOperations) {
    const std::string text = "Mr. Smith \xe2\x80\x94 went.\r\n\r\nOn e.g. \xc3\xa9t\xc3\xa9!  \r\nEnd";
    const AbbreviationList list = BuiltInAbbreviations();
    MemoryReportPane whole;
    RunParse(text, list, whole);
    for (std::int64_t capacity = 0; capacity <= whole.TextLength() + 2; ++capacity) {
        SCOPED_TRACE(capacity);
        MemoryReportPane direct(capacity);
        MemoryReportPane general(capacity);
        ForwardingPane forwarding(general);
        std::vector<SourceSpan> directSources, generalSources;
        std::int64_t directScroll = -1, generalScroll = -1;
        direct.SetScrollHandler([&](std::int64_t at) { directScroll = at; });
        general.SetScrollHandler([&](std::int64_t at) { generalScroll = at; });
        bool directFull = false, generalFull = false;
        try {
            RunParse(text, list, direct, directSources);
        } catch (const ReportPaneFullError&) {
            directFull = true;
        }
        try {
            RunParse(text, list, forwarding, generalSources);
        } catch (const ReportPaneFullError&) {
            generalFull = true;
        }
        EXPECT_EQ(directFull, generalFull);
        EXPECT_EQ(renderPane(direct), renderPane(general));
        EXPECT_EQ(direct.LineCount(), general.LineCount());
        for (std::int64_t line = 0; line < direct.LineCount() && line < general.LineCount(); ++line) {
            EXPECT_EQ(direct.LineStart(line), general.LineStart(line));
        }
        EXPECT_EQ(direct.Caret(), general.Caret());
        EXPECT_EQ(directScroll, generalScroll);
        EXPECT_EQ(directSources, generalSources);
        // What the next insertion would get: the insertion format left behind.
        direct.InsertAtCaret("x");
        general.InsertAtCaret("x");
        EXPECT_EQ(renderPane(direct), renderPane(general));
    }
}

TEST(RunParse, TellsWhatEachLineIs) {
    MemoryReportPane pane;
    std::vector<SourceSpan> sources;
    std::vector<ReportLineKind> kinds;
    RunParse("Hi. You.\r\n\r\nMe", BuiltInAbbreviations(), pane, sources, kinds);
    using K = ReportLineKind;
    EXPECT_EQ(kinds, (std::vector<K>{K::Paragraph, K::Sentence, K::Word, K::Sentence, K::Word,
                                     K::Paragraph, K::Sentence, K::Word}));
    EXPECT_EQ(kinds.size(), sources.size());
    EXPECT_EQ(static_cast<std::int64_t>(kinds.size()) + 1, pane.LineCount());
}

}  // namespace
}  // namespace clausemill

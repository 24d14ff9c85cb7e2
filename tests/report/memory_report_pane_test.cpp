/*
 * Checks MemoryReportPane, which keeps a report as one text together with an index of its lines
 * and a list of format runs. SetColor and SetBold choose the format of the text written next,
 * while SetCaret replaces that choice with the format of the byte before the caret, so the order
 * of these calls decides the colours. The tests edit a pane and compare its text, lines, runs and
 * caret, often through renderPane and viewLines. Others fill it to its capacity, where AppendLine
 * throws and InsertAtCaret keeps what fits.
 */
#include "report/memory_report_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pane_render.h"

namespace clausemill {
namespace {

using testing_support::renderPane;

// A text that ends in CR LF gives an empty last line here, as the pane counts the line after the
// final break.
std::vector<std::string> viewLines(const MemoryReportPane& pane) {
    std::vector<std::string> lines;
    for (std::int64_t i = 0; i < pane.LineCount(); ++i) lines.emplace_back(pane.Line(i));
    return lines;
}

// The lines a view must show, worked out from the text alone.
std::vector<std::string> splitAtCrLf(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t brk = text.find("\r\n", start);
        // With no break left brk is npos, and substr cuts the oversized count down to the rest of
        // the text.
        lines.emplace_back(text.substr(start, brk - start));
        if (brk == std::string_view::npos) return lines;
        start = brk + 2;
    }
}

TEST(MemoryReportPane, EmptyPaneHasOneEmptyLineAndNoRuns) {
    const MemoryReportPane pane;
    EXPECT_EQ(pane.TextLength(), 0);
    // LineCount is 1 even without text, so position 0 has a line to belong to.
    EXPECT_EQ(viewLines(pane), std::vector<std::string>{""});
    EXPECT_EQ(pane.LineOf(0), 0);
    EXPECT_TRUE(pane.Runs().empty());
    EXPECT_EQ(pane.FormatAt(0), TextFormat{});
    EXPECT_EQ(pane.Caret(), 0);
    EXPECT_EQ(pane.Capacity(), MemoryReportPane::DefaultCapacity);
}

TEST(MemoryReportPane, AppendLineAddsCrLfAndIndexesLines) {
    MemoryReportPane pane;
    pane.SetColor(Blue);
    pane.AppendLine("one");
    pane.AppendLine("");
    pane.SetColor(Green);
    pane.AppendLine("three");

    EXPECT_EQ(pane.Text(), "one\r\n\r\nthree\r\n");
    // 3 + 2 for "one", 2 for the empty line and 5 + 2 for "three".
    EXPECT_EQ(pane.TextLength(), 14);
    EXPECT_EQ(pane.Caret(), 14);
    // The empty line gets no tag of its own: its CR LF is blue like the line before and stays in
    // that run.
    EXPECT_EQ(renderPane(pane), "{b}one\n\n{g}three\n");
    EXPECT_EQ(viewLines(pane), (std::vector<std::string>{"one", "", "three", ""}));
    EXPECT_EQ(pane.LineStart(2), 7);
    EXPECT_EQ(pane.LineStart(3), 14);
}

// The view's layout takes every line as one row when the pane says its text is printable ASCII
// and how long its longest line is; a wrong yes lays a wide or non-ASCII line out as one row.
TEST(MemoryReportPane, TellsTheLongestLineAndWhetherTheTextIsPrintableAscii) {
    struct Case {
        std::vector<std::string> lines;
        bool ending;  // the last line ends in CR LF too
        // In bytes, without the closing CR LF: the accented letter counts two, so that row gives
        // 5. A lone CR or LF ends no line and counts as a byte of it.
        std::int64_t longest;
        // The CR LF pairs that end lines do not count against this; a lone CR or LF, a tab, DEL or
        // a byte above 0x7F does.
        bool ascii;
    };
    const std::string many(5000, 'x');
    std::vector<std::string> blank(3000, "");  // more breaks than a byte counter holds
    blank.push_back("tail");
    const Case cases[] = {
        {{}, false, 0, true},
        {{"one", "", "three"}, true, 5, true},
        {{"one", "seventeen letters"}, false, 17, true},
        {{"a\nb"}, true, 3, false},
        {{"a\rb"}, true, 3, false},
        {{"tab\there"}, true, 8, false},
        {{"caf\xC3\xA9"}, true, 5, false},
        {{"del\x7F"}, true, 4, false},
        {{"0123456789abcdef0123456789", many}, false, 5000, true},
        {{many + "\x01"}, false, 5001, false},
        {blank, false, 4, true},
    };
    for (const Case& c : cases) {
        MemoryReportPane pane;
        for (std::size_t k = 0; k < c.lines.size(); ++k) {
            if (k + 1 < c.lines.size() || c.ending) {
                pane.AppendLine(c.lines[k]);
            } else {
                // AppendLine would add a CR LF, so a last line without one goes in at the caret,
                // which stands at the end after the appends.
                pane.InsertAtCaret(c.lines[k]);
            }
        }
        // Cut to 12 bytes so that a failure does not print thousands of characters.
        const std::string shown = c.lines.empty() ? "" : c.lines.front().substr(0, 12);
        EXPECT_EQ(pane.LongestLine(), c.longest) << shown;
        EXPECT_EQ(pane.IsPrintableAscii(), c.ascii) << shown;
    }
}

TEST(MemoryReportPane, LineOfFindsTheLineHoldingAPosition) {
    MemoryReportPane pane;
    pane.AppendLine("ab");  // bytes 0-3, CR at 2, LF at 3
    pane.AppendLine("c");   // bytes 4-6
    EXPECT_EQ(pane.LineOf(0), 0);
    EXPECT_EQ(pane.LineOf(2), 0);  // its CR
    EXPECT_EQ(pane.LineOf(3), 0);  // its LF
    EXPECT_EQ(pane.LineOf(4), 1);
    EXPECT_EQ(pane.LineOf(7), 2);  // TextLength(): the empty last line
    // Positions outside the text are taken to the nearest end, so a caller gets a valid line for
    // them.
    EXPECT_EQ(pane.LineOf(-5), 0);
    EXPECT_EQ(pane.LineOf(99), 2);
}

// The pane the caret tests start from: "{b}ab{R}cd{g}ef{b}ef" and a blue CR LF.
class CaretFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        pane.SetColor(Blue);
        pane.AppendLine("abef");
        // The caret is placed before the colour is set, because SetCaret would overwrite the
        // colour with that of the byte before it.
        pane.SetCaret(2);
        pane.SetColor(Red);
        pane.SetBold(true);
        pane.InsertAtCaret("cd");
        // The insertion already left the caret at 4, but this call also drops any chosen format
        // for that of the red bold "d"; the next two lines then set their own.
        pane.SetCaret(4);
        pane.SetColor(Green);
        pane.SetBold(false);
        pane.InsertAtCaret("ef");
    }
    MemoryReportPane pane;
};

TEST_F(CaretFormatTest, SetCaretTakesTheFormatOfTheByteBefore) {
    ASSERT_EQ(renderPane(pane), "{b}ab{R}cd{g}ef{b}ef\n");
    struct Row {
        const char* name;
        std::int64_t position;
        std::int64_t caret;
        const char* rendered;  // after inserting "x" there
    };
    // Position 10 is the text's length, eight letters and a CR LF. The byte before it is the blue
    // LF, so the "x" joins the blue run and needs no tag.
    const Row rows[] = {
        {"start_takes_default_black", 0, 0, "{k}x{b}ab{R}cd{g}ef{b}ef\n"},
        {"after_blue_before_red", 2, 2, "{b}abx{R}cd{g}ef{b}ef\n"},
        {"inside_red", 3, 3, "{b}ab{R}cxd{g}ef{b}ef\n"},
        {"after_red_before_green", 4, 4, "{b}ab{R}cdx{g}ef{b}ef\n"},
        {"end_takes_the_line_break", 10, 10, "{b}ab{R}cd{g}ef{b}ef\nx"},
        {"negative_clamped_to_start", -3, 0, "{k}x{b}ab{R}cd{g}ef{b}ef\n"},
        {"past_end_clamped_to_length", 50, 10, "{b}ab{R}cd{g}ef{b}ef\nx"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pane = MemoryReportPane();  // a fresh pane per row
        // The framework calls SetUp once per test, not per row, so the starting text is rebuilt by
        // hand.
        SetUp();
        pane.SetCaret(row.position);
        EXPECT_EQ(pane.Caret(), row.caret);
        pane.InsertAtCaret("x");
        EXPECT_EQ(renderPane(pane), row.rendered);
        EXPECT_EQ(pane.Caret(), row.caret + 1);
    }
}

TEST_F(CaretFormatTest, ColourAndBoldHoldUntilTheCaretMoves) {
    pane.SetCaret(2);
    pane.SetColor(Green);
    pane.SetBold(true);
    pane.InsertAtCaret("x");
    pane.InsertAtCaret("y");  // the caret moved by inserting, the format stays
    // Without this call the "z" would follow "xy" in green bold; here it lands before them in
    // blue.
    pane.SetCaret(2);         // back after blue: green bold is gone
    pane.InsertAtCaret("z");
    EXPECT_EQ(renderPane(pane), "{b}abz{G}xy{R}cd{g}ef{b}ef\n");
}

TEST(MemoryReportPane, InsertAtARunBoundaryJoinsTheRunOfItsFormat) {
    MemoryReportPane pane;
    pane.SetColor(Green);
    pane.AppendLine("ab");
    pane.SetCaret(1);
    pane.SetColor(Red);
    pane.InsertAtCaret("X");
    ASSERT_EQ(renderPane(pane), "{g}a{r}X{g}b\n");
    pane.SetCaret(1);  // after the green 'a'
    pane.InsertAtCaret("Y");
    pane.SetCaret(3);  // after the red 'X': red joins X
    pane.InsertAtCaret("Z");
    ASSERT_EQ(renderPane(pane), "{g}aY{r}XZ{g}b\n");
    pane.SetCaret(2);  // after the green 'Y': red joins the X after it
    pane.SetColor(Red);
    pane.InsertAtCaret("W");
    EXPECT_EQ(renderPane(pane), "{g}aY{r}WXZ{g}b\n");
    // The text is now "aYWXZb" and a CR LF: green for 0-1, red for 2-4, green from 5 on.
    // Neighbours of the same format must be merged, or there would be more runs than colour
    // changes.
    EXPECT_EQ(pane.Runs().size(), 3u);
    // FormatAt tells the format of the byte at the position itself, here "Z" at 4, whereas
    // SetCaret looks at the byte before.
    EXPECT_EQ(pane.FormatAt(4), (TextFormat{Red, false}));
    EXPECT_EQ(pane.FormatAt(5), (TextFormat{Green, false}));
}

// One insertion into a text that may already have breaks. The hard cases are those where the new
// bytes make or split a CR LF together with the bytes on either side, so looking at the inserted
// text alone would miss a change.
struct LineIndexCase {
    const char* name;
    const char* initial;  // put in with InsertAtCaret on an empty pane
    std::int64_t caret;
    const char* inserted;
    std::vector<std::string> lines;
};

void PrintTo(const LineIndexCase& c, std::ostream* os) { *os << c.name; }

class InsertLineIndex : public ::testing::TestWithParam<LineIndexCase> {};

TEST_P(InsertLineIndex, KeepsTheLineIndexRight) {
    const LineIndexCase& c = GetParam();
    MemoryReportPane pane;
    pane.InsertAtCaret(c.initial);
    pane.SetCaret(c.caret);
    pane.InsertAtCaret(c.inserted);
    EXPECT_EQ(viewLines(pane), c.lines);
    // Checked against the text as well as the hand-written list, so a mistake in the row's own
    // list shows up too.
    EXPECT_EQ(viewLines(pane), splitAtCrLf(pane.Text()));
    for (std::int64_t line = 0; line < pane.LineCount(); ++line) {
        // Looking up the start of a line must lead back to that line, also for an empty one.
        EXPECT_EQ(pane.LineOf(pane.LineStart(line)), line);
    }
}

// In between_cr_and_lf_rejoined, "\n\r" goes between the CR and the LF of "a\r\nb": the old CR
// pairs with the new LF and the new CR with the old LF. One break becomes two, with an empty line
// between them.
INSTANTIATE_TEST_SUITE_P(
    MemoryReportPane, InsertLineIndex,
    ::testing::Values(
        LineIndexCase{"before_last_break", "a\r\nbc\r\n", 5, "XY", {"a", "bcXY", ""}},
        LineIndexCase{"breaks_inside_insert", "a\r\nb\r\n", 1, "1\r\n2\r\n",
                      {"a1", "2", "", "b", ""}},
        LineIndexCase{"at_start_shifts_all", "a\r\nb", 0, "\r\n", {"", "a", "b"}},
        LineIndexCase{"between_cr_and_lf_splits_break", "a\r\nb\r\nc", 2, "x", {"a\rx\nb", "c"}},
        LineIndexCase{"lf_after_lone_cr_makes_break", "a\rb\r\nc", 2, "\n", {"a", "b", "c"}},
        LineIndexCase{"cr_before_lone_lf_makes_break", "a\nb", 1, "\r", {"a", "b"}},
        LineIndexCase{"between_cr_and_lf_rejoined", "a\r\nb", 2, "\n\r", {"a", "", "b"}},
        LineIndexCase{"lone_bytes_no_break", "ab", 1, "\n\r", {"a\n\rb"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(MemoryReportPane, AppendLineThatDoesNotFitThrowsAndAddsNothing) {
    MemoryReportPane pane(12);
    pane.SetColor(Blue);
    pane.AppendLine("12345678");  // 10 bytes
    pane.SetCaret(3);
    pane.SetColor(Red);
    const std::string before = renderPane(pane);

    try {
        // Counting the CR LF this would make 13 bytes in a pane of 12. The line is refused as a
        // whole, and text, runs and caret stay as they were.
        pane.AppendLine("x");  // 3 more bytes: one too many
        FAIL() << "no error";
    } catch (const ReportPaneFullError& error) {
        EXPECT_STREQ(error.what(), "RichEdit line insertion error");
    }
    EXPECT_EQ(renderPane(pane), before);
    EXPECT_EQ(pane.LineCount(), 2);
    EXPECT_EQ(pane.Caret(), 3);

    // Its CR LF takes the last two bytes: a pane may be filled to exactly its capacity.
    pane.AppendLine("");  // exactly fills the pane
    EXPECT_EQ(pane.TextLength(), 12);
    EXPECT_THROW(pane.AppendLine(""), ReportPaneFullError);
    EXPECT_EQ(pane.TextLength(), 12);
}

TEST(MemoryReportPane, InsertAtCaretTakesWhatFitsAtACharacterBoundary) {
    struct Row {
        const char* name;
        // Bytes still free once "ab" and its CR LF have taken four.
        std::int64_t room;
        const char* inserted;
        const char* kept;
    };
    // In two_byte_char_not_split two bytes are free: "a" takes one and the accented letter needs
    // two, so it is dropped whole and the last byte stays unused. A cut in the middle would leave
    // invalid UTF-8 in the text.
    const Row rows[] = {
        {"all_fits", 4, "abcd", "abcd"},
        {"ascii_cut", 3, "abcd", "abc"},
        {"two_byte_char_not_split", 2, "a\xC3\xA9z", "a"},
        {"two_byte_char_fits_whole", 3, "a\xC3\xA9z", "a\xC3\xA9"},
        {"four_byte_char_not_split", 4, "a\xF0\x9F\x98\x80", "a"},
        {"no_room", 0, "abc", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryReportPane pane(4 + row.room);
        pane.AppendLine("ab");
        pane.SetCaret(2);
        pane.InsertAtCaret(row.inserted);
        // The insertion goes before the CR LF, which must survive even when the pane is full.
        EXPECT_EQ(pane.Text(), std::string("ab") + row.kept + "\r\n");
        EXPECT_EQ(pane.Caret(), 2 + static_cast<std::int64_t>(std::string_view(row.kept).size()));
    }
}

TEST(MemoryReportPane, ClearEmptiesThePaneAndResetsTheFormat) {
    MemoryReportPane pane(100);
    pane.SetColor(Red);
    pane.SetBold(true);
    pane.AppendLine("one");
    pane.AppendLine("two");
    pane.Clear();
    EXPECT_EQ(pane.Text(), "");
    EXPECT_EQ(viewLines(pane), std::vector<std::string>{""});
    EXPECT_TRUE(pane.Runs().empty());
    EXPECT_EQ(pane.Caret(), 0);
    // Clear drops the content and the format but not the limit given at construction.
    EXPECT_EQ(pane.Capacity(), 100);
    pane.AppendLine("x");
    // Black and not bold, though red bold was set before Clear.
    EXPECT_EQ(renderPane(pane), "{k}x\n");
}

TEST(MemoryReportPane, ScrollCaretIntoViewReportsTheCaret) {
    MemoryReportPane pane;
    pane.ScrollCaretIntoView();  // no handler installed: nothing happens
    std::vector<std::int64_t> scrolledTo;
    pane.SetScrollHandler([&](std::int64_t caret) { scrolledTo.push_back(caret); });
    pane.AppendLine("abc");
    pane.ScrollCaretIntoView();
    pane.SetCaret(1);
    pane.ScrollCaretIntoView();
    // The first value is 5 because AppendLine leaves the caret after the CR LF. The call made
    // before the handler was installed is not delivered later.
    EXPECT_EQ(scrolledTo, (std::vector<std::int64_t>{5, 1}));
}

TEST(MemoryReportPane, CapacityIsLimitedToThirtyTwoBitOffsets) {
    // A larger request is lowered to the limit without an error.
    EXPECT_EQ(MemoryReportPane(MemoryReportPane::MaxCapacity + 1).Capacity(),
              MemoryReportPane::MaxCapacity);
}

}  // namespace
}  // namespace clausemill

/*
 * Collects the pieces a StreamReportPane hands to its callback into one string and checks what a
 * terminal would make of them. Two tests give the same calls to a MemoryReportPane and take its
 * text and formats as the expected result; the others use fixed strings, tables or expected
 * exceptions. Output goes through ReadShownReport, so text and looks are compared rather than the
 * exact escape bytes, except where the colour codes themselves are tested. Finish has to come
 * before the output is read, as the last line stays open for insertions until then.
 */
#include "testing/stream_report_pane.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "../report/display_cases.h"
#include "parsing/abbreviation_list.h"
#include "report/memory_report_pane.h"
#include "report/parse_run.h"
#include "report/sample_text.h"
#include "shown_report.h"

namespace clausemill {
namespace {

using testing_support::ReadShownReport;
using testing_support::ShownFromPane;

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out.append(text);
    return out;
}

struct SameAsMemoryCase {
    const char* name;
    std::string text;
    bool color;
};

// GoogleTest finds this by the argument's namespace and prints the name for a failing case, not
// the struct with its long text.
void PrintTo(const SameAsMemoryCase& c, std::ostream* os) { *os << c.name; }

class SameAsMemoryPane : public ::testing::TestWithParam<SameAsMemoryCase> {};

// The stream pane's lines and looks are the in-memory pane's, over the sample text and over a
// text whose report spans many of the stream pane's batches.
TEST_P(SameAsMemoryPane, LineForLineAndLookForLook) {
    const SameAsMemoryCase& c = GetParam();
    const AbbreviationList list = BuiltInAbbreviations();
    MemoryReportPane memory;
    RunParse(c.text, list, memory);

    std::string output;
    std::size_t pieces = 0;
    {
        // The braces end the pane's life before the comparison, so the output is judged only once
        // nothing can be added to it.
        StreamReportPane stream([&](std::string_view piece) { output += piece, ++pieces; },
                                c.color);
        RunParse(c.text, list, stream);
        EXPECT_EQ(stream.TextLength(), memory.TextLength());
        stream.Finish();
    }
    EXPECT_EQ(ReadShownReport(output, c.color), ShownFromPane(memory, c.color));
    // ReadShownReport accepts SGR codes in plain output too, and a stray "\x1b[0m" would leave the
    // look at its default and compare equal. Only this search catches it.
    if (!c.color) {
        EXPECT_EQ(output.find('\x1b'), std::string::npos);
    }
    // A report up to 2 MiB may come in a single piece, so the count is checked only above that.
    if (output.size() > (2 << 20)) {
        EXPECT_GT(pieces, 1u) << "written in pieces as it goes";
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    StreamReportPane, SameAsMemoryPane,
    ::testing::Values(SameAsMemoryCase{"sample_coloured", std::string(SampleText()), true},
                      SameAsMemoryCase{"sample_plain", std::string(SampleText()), false},
                      SameAsMemoryCase{"sample_x120_coloured", repeated(SampleText(), 120), true},
                      SameAsMemoryCase{"empty_text", "", true}),
    [](const auto& row) { return std::string(row.param.name); });

// Random pane calls that stay in the last line, on both panes: the stream pane must show
// exactly what the in-memory pane holds, whatever the order of formats, insertions and lines.
TEST(StreamReportPane, RandomCallsInTheLastLineMatchTheMemoryPane) {
    // A fixed seed, with % in place of a library distribution, gives the same calls on every run
    // and platform, so a failing round can be repeated.
    std::mt19937 random(20240607);
    // "x\r" and "\ny" are halves of a line break: inserted one after the other they form a CR LF
    // that no single call contained.
    const std::vector<std::string_view> pieces = {"ab", ".", " ", "\r\n", "x\r", "\ny", "é", ""};
    const std::vector<Color> colors = {Black, Blue, Green, Red};
    for (int round = 0; round < 400; ++round) {
        const bool coloured = round % 2 == 0;
        MemoryReportPane memory;
        std::string output;
        StreamReportPane stream([&](std::string_view piece) { output += piece; }, coloured);
        std::vector<ReportPane*> panes = {&memory, &stream};
        std::int64_t lastLineStart = 0;
        for (int step = 0; step < 60; ++step) {
            const auto piece = pieces[random() % pieces.size()];
            switch (random() % 5) {
                case 0: {
                    const Color color = colors[random() % colors.size()];
                    for (ReportPane* pane : panes) pane->SetColor(color);
                    break;
                }
                case 1: {
                    const bool bold = random() % 2;
                    for (ReportPane* pane : panes) pane->SetBold(bold);
                    break;
                }
                case 2:
                    // Read before the append, so it is where the new line begins and the lowest
                    // position the caret may take from now on.
                    lastLineStart = memory.TextLength();
                    for (ReportPane* pane : panes) pane->AppendLine(piece);
                    break;
                case 3: {
                    // The one extra place is the end of the text: with a line start of 10 and a
                    // length of 14 the span is 5, giving positions 10 to 14.
                    const std::int64_t span = memory.TextLength() - lastLineStart + 1;
                    std::int64_t at = lastLineStart + static_cast<std::int64_t>(random()) % span;
                    // Never inside a UTF-8 character: the parse run keeps them whole.
                    while (at < memory.TextLength() && (memory.Text()[at] & 0xC0) == 0x80) --at;
                    for (ReportPane* pane : panes) pane->SetCaret(at);
                    break;
                }
                case 4:
                    for (ReportPane* pane : panes) pane->InsertAtCaret(piece);
                    break;
            }
            // Caret positions are worked out from the memory pane alone, so they fit the stream
            // pane only while both lengths agree; the first difference stops the test.
            ASSERT_EQ(stream.TextLength(), memory.TextLength());
        }
        stream.Finish();
        // The memory pane's text, with a line ending added after an unfinished last line.
        MemoryReportPane closed = memory;
        // ShownFromPane leaves out what follows the last line break, so an unfinished "ab" would
        // be missing from the expected lines. An empty text has no line to close and gets none.
        if (!memory.Text().ends_with("\r\n") && memory.TextLength() > 0) closed.AppendLine("");
        const auto shown = ReadShownReport(output, coloured);
        const auto expected = ShownFromPane(closed, coloured);
        ASSERT_EQ(shown.size(), expected.size()) << "round " << round;
        for (std::size_t k = 0; k < shown.size(); ++k) {
            // A CR or LF outside a line break is shown as a picture: compare the rest.
            if (expected[k].text.find_first_of("\r\n") != std::string::npos) continue;
            ASSERT_EQ(shown[k], expected[k]) << "round " << round << ", line " << k;
        }
    }
}

TEST(StreamReportPane, RefusesToLookIntoLinesAlreadyWritten) {
    StreamReportPane pane([](std::string_view) {}, false);
    // Each line is 21 characters and a CR LF, 23 in all, so 230,000 in total: enough that the
    // early lines have been handed on.
    for (int k = 0; k < 10000; ++k) pane.AppendLine("               word  ");
    pane.SetCaret(0);  // the parse run's last call: the start stays reachable
    EXPECT_THROW(pane.InsertAtCaret("x"), std::logic_error);
    EXPECT_THROW(pane.SetCaret(5), std::logic_error);
    // Two back from the end is just before the last CR LF. The length checked below, 230,001, also
    // shows that the refused calls added nothing.
    pane.SetCaret(pane.TextLength() - 2);  // the last line stays open
    pane.InsertAtCaret(".");
    EXPECT_EQ(pane.TextLength(), 10000 * 23 + 1);
}

struct EscapeCase {
    const char* name;
    std::string_view line;   // handed to AppendLine
    std::string_view shown;  // what the output line holds
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

// A control below 0x20 becomes U+2400 plus its code, so 0x1F gives U+241F, and DEL gives U+2421;
// C1 controls and bytes that are not UTF-8 give U+FFFD. In the last row \xff, \xc3, the surrogate,
// \xe2 and \x82 give one each, five in all. The first row passes its length, as its text holds a
// NUL.
const EscapeCase kEscapeCases[] = {
    {"nul_and_c0", std::string_view("a\0\x01\x1f", 4), "a\u2400\u2401\u241f"},
    {"escape_sequences", "\x1b]0;title\x07\x1b[2J", "\u241b]0;title\u2407\u241b[2J"},
    {"tab_kept", "a\tb", "a\tb"},
    {"long_runs_around_controls", "0123456\t89abcdef\x01\t\tghijklmnopq\x7frstuvwxyz\u00e9ABCDEFGH",
     "0123456\t89abcdef\u2401\t\tghijklmnopq\u2421rstuvwxyz\u00e9ABCDEFGH"},
    {"del", "a\x7f", "a\u2421"},
    {"c1_controls", "\u0085\u009b31m\u0080\u009f", "\uFFFD\uFFFD31m\uFFFD\uFFFD"},
    {"lone_cr_and_lf", "a\rb\nc", "a\u240db\u240ac"},
    {"utf8_kept", "\u00a0\u00e9\u20ac\U0001F600", "\u00a0\u00e9\u20ac\U0001F600"},
    // A surrogate's three bytes are one character: one replacement.
    {"not_utf8", "\xff\xc3(\xed\xa0\x80\xe2\x82", "\uFFFD\uFFFD(\uFFFD\uFFFD\uFFFD"},
};

class ControlCharacters : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ControlCharacters, AreShownAsPicturesInEveryMode) {
    const EscapeCase& c = GetParam();
    for (bool color : {false, true}) {
        std::string output;
        StreamReportPane pane([&](std::string_view piece) { output += piece; }, color);
        pane.SetColor(Red);
        pane.AppendLine(c.line);
        pane.Finish();
        const auto lines = ReadShownReport(output, color);
        // A line feed let through from the text would split it into two lines here, and a raw
        // escape sequence other than SGR already fails in the reader.
        ASSERT_EQ(lines.size(), 1u) << (color ? "coloured" : "plain");
        EXPECT_EQ(lines[0].text, c.shown) << (color ? "coloured" : "plain");
    }
}

INSTANTIATE_TEST_SUITE_P(StreamReportPane, ControlCharacters, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(StreamReportPane, ColourCodesFollowTheLook) {
    std::string output;
    StreamReportPane pane([&](std::string_view piece) { output += piece; }, true);
    pane.SetColor(Blue);
    pane.AppendLine("P");
    pane.SetColor(Green);
    pane.AppendLine("w");
    // The text is "P\r\nw\r\n", length 6, so the caret goes to 4, between "w" and its CR LF.
    pane.SetCaret(pane.TextLength() - 2);
    pane.SetColor(Red);
    pane.SetBold(true);
    pane.InsertAtCaret(".");
    pane.SetCaret(pane.TextLength());
    pane.AppendLine("g");
    pane.Finish();
    // The look changes from green to bold red in one sequence with no reset between, and each line
    // is reset before its line feed. "g" is green and not bold although no call set that again:
    // moving the caret dropped the red and bold chosen at the old place.
    EXPECT_EQ(output, "\x1b[34mP\x1b[0m\n\x1b[32mw\x1b[31;1m.\x1b[0m\n\x1b[32mg\x1b[0m\n");
}

// The terminal shows every character as the window does, TAB kept: the display rule's table
// through the stream pane, with and without colour.
TEST(StreamReportPaneDisplay, ShowsTheDisplayRulesSymbols) {
    for (const bool color : {false, true}) {
        for (const auto& row : testing_support::kDisplayCases) {
            std::string output;
            {
                StreamReportPane pane([&](std::string_view piece) { output += piece; }, color);
                pane.AppendLine(row.text);
                pane.Finish();
            }
            const std::vector<testing_support::ShownLine> lines = ReadShownReport(output, color);
            ASSERT_EQ(lines.size(), 1u) << row.name;
            // The table gives the window's symbol for a TAB, while the stream pane passes the TAB
            // itself on.
            const std::string_view expected =
                std::string_view(row.name) == "tab" ? "\t" : row.shown;
            EXPECT_EQ(lines[0].text, expected) << row.name;
        }
    }
}

}  // namespace
}  // namespace clausemill

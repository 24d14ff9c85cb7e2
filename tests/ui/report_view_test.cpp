/*
 * Drives a report view on screen and checks it from outside: by the pixels it paints, its scroll
 * bar, its selected text and the clipboard. Most tests fill the view's pane, by a parse run or
 * line by line, call reportChanged, then send mouse or key events, or render the viewport and
 * search its rows for ink. Because row numbers, mouse points and pixel rows are all computed from
 * the same margin and line spacing, a change to the view's geometry shows up in many tests at
 * once. The last two tests need no view and check the byte-to-character mapping directly.
 */
#include "ui/report_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <string>
#include <string_view>

#include "../report/display_cases.h"
#include "parsing/abbreviation_list.h"
#include "report/parse_run.h"
#include "ui/display_line.h"

namespace clausemill {
namespace {

// The view's geometry as a user sees it: the report pane's size in the window, text starting
// TextMargin pixels from the left, rows of the font's line spacing from the top.
constexpr int ViewWidth = 473;
constexpr int ViewHeight = 409;
// Must equal the margin the view paints with: pointAfter and the wrapping estimate are built on
// it, and a wrong value would make clicks land beside the intended character boundary.
constexpr int TextMargin = 2;

enum class Ink { Blue, Green, Red, Other };

// Classes a pixel by how far one channel stands above the other two, so softened glyph edges need
// not match a colour exactly. Pure (0, 128, 0) is Green, since 128 > 40 and 128 < 160; blended
// half with white, (128, 192, 128) has too high a green and is Other. Grey and black have no
// leading channel and are Other too.
Ink inkOf(QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (b - std::max(r, g) > 100) return Ink::Blue;
    if (g - std::max(r, b) > 40 && g < 160) return Ink::Green;
    if (r - std::max(g, b) > 100) return Ink::Red;
    return Ink::Other;
}

// Exact match only: the faintest glyph edge already counts as painted.
bool isBackground(QRgb pixel) { return pixel == qRgb(255, 255, 255); }

// Converts with an explicit size, so a NUL in the report does not cut it short. Only CR LF pairs
// become line feeds, the form selectedText gives; a lone CR stays.
QString withNewlines(std::string_view report) {
    QString text = QString::fromUtf8(report.data(), static_cast<qsizetype>(report.size()));
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Holds one view, shown and exposed before the test body starts, so that scroll bar ranges and
// rendering rest on its real size.
class ReportViewTest : public ::testing::Test {
protected:
    ReportViewTest() {
        view_.resize(ViewWidth, ViewHeight);
        view_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    // Calling reportChanged right after the run lets a test read the scroll bar and rows at once,
    // without first going through the event loop.
    void parse(std::string_view text) {
        RunParse(text, abbreviations_, view_.pane());
        view_.reportChanged();
    }

    int rowHeight() const { return QFontMetrics(view_.font()).lineSpacing(); }
    QScrollBar& bar() { return *view_.verticalScrollBar(); }

    /// The viewport as painted now, one pixel per device-independent pixel whatever the
    /// scale factor, so rows and columns are those of the view's own geometry.
    QImage viewport() {
        QImage whole(view_.size(), QImage::Format_RGB32);
        // One image pixel per unit keeps y = row * rowHeight() true on a scaled screen as well.
        whole.setDevicePixelRatio(1);
        view_.render(&whole);
        // Cuts away the frame and the scroll bar, so row 0 begins at y = 0 and the bar's own
        // pixels cannot pass for text.
        return whole.copy(view_.viewport()->geometry());
    }

    /// Whether some pixel of the viewport's row (counted from the top of the view) satisfies
    /// test, looking only at columns from x on.
    static bool rowHas(const QImage& image, int row, int rowHeight,
                       const std::function<bool(QRgb)>& test, int x = 0) {
        // Clipping at the image's height means a row below the viewport simply has no matching
        // pixel, so an EXPECT_FALSE on such a row would prove nothing. With row 0 and the image's
        // height as rowHeight, the scan covers the whole viewport.
        for (int y = row * rowHeight; y < (row + 1) * rowHeight && y < image.height(); ++y) {
            for (int column = x; column < image.width(); ++column) {
                if (test(image.pixel(column, y))) return true;
            }
        }
        return false;
    }

    static bool rowHasInk(const QImage& image, int row, int rowHeight, Ink ink) {
        return rowHas(image, row, rowHeight, [ink](QRgb p) { return inkOf(p) == ink; });
    }

    /// The report point at the boundary after prefix on view row row.
    QPoint pointAfter(const QString& prefix, int row) const {
        // Rows count from the top of the viewport, not of the report; the scroll position is not
        // added, so these points fit the report's lines only while the view is at the top.
        const int x = TextMargin + QFontMetrics(view_.font()).horizontalAdvance(prefix);
        return {x, row * rowHeight() + rowHeight() / 2};
    }

    AbbreviationList abbreviations_ = BuiltInAbbreviations();
    ReportView view_;

};

// Report rows of Sample: 0 "Paragraph number 1", 1 "     Sentence number 1",
// 2 "               Mr.  ", 3 "               Smith  ", 4 went, 5 "               home  ."
// (red period), 6 "Paragraph number 2", 7 sentence 1, 8 Next, 9 one, 10 the final empty line.
constexpr std::string_view Sample = "Mr. Smith went home.\r\n\r\nNext one";

TEST_F(ReportViewTest, PaintsHeadingsBlueWordLinesGreenAndDelimitersRed) {
    parse(Sample);
    const QImage image = viewport();
    const int h = rowHeight();
    EXPECT_TRUE(rowHasInk(image, 0, h, Ink::Blue)) << "paragraph heading";
    EXPECT_FALSE(rowHasInk(image, 0, h, Ink::Green));
    EXPECT_TRUE(rowHasInk(image, 1, h, Ink::Green)) << "sentence heading";
    EXPECT_TRUE(rowHasInk(image, 3, h, Ink::Green)) << "word line 'Smith'";
    EXPECT_FALSE(rowHasInk(image, 3, h, Ink::Red)) << "a blank delimiter run is not shown";
    EXPECT_TRUE(rowHasInk(image, 5, h, Ink::Red)) << "the period after 'home'";
    EXPECT_TRUE(rowHasInk(image, 6, h, Ink::Blue)) << "paragraph 2 heading";
    EXPECT_TRUE(rowHasInk(image, 9, h, Ink::Green)) << "word line 'one'";
    EXPECT_FALSE(rowHasInk(image, 10, h, Ink::Green)) << "the final empty line";

    // The two extra pixels below allow for rounding and for a last glyph that reaches slightly
    // past its advance.
    const int headingEnd = pointAfter(QStringLiteral("Paragraph number 1"), 0).x();
    EXPECT_FALSE(rowHas(image, 0, h, [](QRgb p) { return !isBackground(p); }, headingEnd + 2))
        << "nothing right of the heading's end";
}

TEST_F(ReportViewTest, EmptyViewShowsOneEmptyLineAndSelectsNothing) {
    EXPECT_EQ(view_.pane().LineCount(), 1);
    EXPECT_EQ(bar().maximum(), 0);
    // A blinking caret would be the one thing painted in an empty view and would spoil the
    // all-white check.
    view_.clearFocus();  // no caret
    const QImage image = viewport();
    EXPECT_FALSE(rowHas(image, 0, image.height(), [](QRgb p) { return !isBackground(p); }));
    view_.setFocus();
    EXPECT_TRUE(rowHas(viewport(), 0, rowHeight(), [](QRgb p) { return !isBackground(p); }))
        << "the caret shows when focused";
    view_.selectAll();
    EXPECT_FALSE(view_.hasSelection());
    EXPECT_EQ(view_.selectedText(), QString());
}

TEST_F(ReportViewTest, CtrlASelectsTheWholeReportAndCtrlCCopiesIt) {
    parse(Sample);
    QTest::keyClick(&view_, Qt::Key_A, Qt::ControlModifier);
    const QString whole = withNewlines(view_.pane().Text());
    EXPECT_TRUE(whole.startsWith(QStringLiteral("Paragraph number 1\n     Sentence number 1\n")));
    EXPECT_EQ(view_.selectedText(), whole);
    // Emptied first, so that text left from an earlier copy cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);
}

/// "w0 w1 ... w(count-1)": a report of count + 3 one-row lines.
std::string manyWords(int count) {
    std::string text;
    // The text has no period or line break, so it is one sentence in one paragraph. The three
    // further lines are the two headings and the final empty line: 200 words give 203 lines.
    for (int i = 0; i < count; ++i) text += "w" + std::to_string(i) + " ";
    return text;
}

TEST_F(ReportViewTest, ParseEndsWithTheViewAtTheTop) {
    parse(manyWords(200));
    // The scroll bar counts rows, and its maximum is the first row that still leaves a full page
    // below it.
    EXPECT_EQ(bar().maximum(), 203 - bar().pageStep());
    bar().setValue(bar().maximum());
    parse(manyWords(200));
    EXPECT_EQ(bar().value(), 0) << "same report again";
    bar().setValue(50);
    parse(manyWords(300));
    EXPECT_EQ(bar().value(), 0) << "a longer report";
    EXPECT_TRUE(rowHasInk(viewport(), 0, rowHeight(), Ink::Blue));
}

TEST(ReportViewCapacity, RunThatFillsThePaneKeepsTheScrollPosition) {
    // A pane limited to 2000 characters. Each word line starts with 15 blanks, so 60 words fit in
    // roughly 1300 characters, while 200 words need well over 3000 and stop the second run midway.
    ReportView view(nullptr, 2000);
    view.resize(ViewWidth, ViewHeight);
    view.show();
    const AbbreviationList abbreviations = BuiltInAbbreviations();
    RunParse(manyWords(60), abbreviations, view.pane());
    view.reportChanged();
    view.verticalScrollBar()->setValue(20);
    // The exception leaves the run before its closing scroll to the top, which is why position 20
    // survives; the lines written up to then stay in the pane.
    EXPECT_THROW(RunParse(manyWords(200), abbreviations, view.pane()), ReportPaneFullError);
    view.reportChanged();
    EXPECT_EQ(view.verticalScrollBar()->value(), 20);
    EXPECT_GT(view.pane().TextLength(), 1900);
}

TEST_F(ReportViewTest, LongWordWrapsOverManyRowsAndScrollsRowByRow) {
    std::string word;
    while (word.size() < 100'000) word += "abcdefghij";
    parse(word);
    const int textWidth = view_.viewport()->width() - 2 * TextMargin;
    // Fractional metrics matter here: a rounding error per letter would add up over 100,000
    // letters.
    const double wordWidth = QFontMetricsF(view_.font()).horizontalAdvance(
        QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size())));
    const int rows = bar().maximum() + bar().pageStep();
    // The 3 rows taken off are the two headings and the final empty line. A row breaks between
    // letters and leaves part of its width unused, hence the tolerance: for an ideal of 1000 rows
    // it is 1000 * 0.03 + 2 = 32.
    EXPECT_NEAR(rows - 3, wordWidth / textWidth, wordWidth / textWidth * 0.03 + 2);
    EXPECT_EQ(bar().singleStep(), 1);

    bar().setValue(bar().maximum() - 1);
    const QImage before = viewport();
    bar().setValue(bar().maximum());
    const QImage after = viewport();
    const int h = rowHeight();
    const int shown = bar().pageStep();
    EXPECT_TRUE(rowHasInk(after, shown - 2, h, Ink::Green)) << "the word's last row";
    EXPECT_FALSE(rowHasInk(after, shown - 1, h, Ink::Green)) << "the final empty line";
    // After one step down, the old row 1 must be the new row 0, and so on. Comparing shown - 1
    // rows leaves out the row that has just come into view.
    EXPECT_EQ(after.copy(0, 0, after.width(), (shown - 1) * h),
              before.copy(0, h, before.width(), (shown - 1) * h))
        << "one step scrolls one row";

    view_.resize(ViewWidth - 150, ViewHeight);
    // Rows grow roughly as T / (T - 150) for a text width of T pixels, which passes 3/2 only while
    // T is below 450. A larger ViewWidth could therefore fail this check with correct wrapping.
    EXPECT_GT(bar().maximum() + bar().pageStep(), rows * 3 / 2) << "a narrower view wraps more";
}

// Each row's line must paint exactly like its visible stand-in written out, on one row.
TEST_F(ReportViewTest, ControlAndLayoutCharactersShowAsSymbolsOnOneRow) {
    struct Row {
        const char* name;
        std::string_view line;
        std::string_view shownAs;
    };
    // Literals are split after a hex escape because the escape would swallow a following hex
    // digit, such as the b after \x7f. The NUL row gives its length, 4, since the string would
    // otherwise end at the NUL.
    const Row rows[] = {
        {"tab", "a\tb", "a\xe2\x90\x89" "b"},
        {"nul_and_escape", std::string_view("a\0\x1b" "b", 4), "a\xe2\x90\x80\xe2\x90\x9b" "b"},
        {"delete", "a\x7f" "b", "a\xe2\x90\xa1" "b"},
        {"lone_cr_and_lf", "a\rb\nc", "a\xe2\x90\x8d" "b\xe2\x90\x8a" "c"},
        {"line_separator", "a\xe2\x80\xa8" "b", "a\xe2\x90\xa4" "b"},
        {"right_to_left_override", "a\xe2\x80\xae" "bcd", "a\xef\xbf\xbd" "bcd"},
        {"right_to_left_isolate", "a\xe2\x81\xa7" "bcd", "a\xef\xbf\xbd" "bcd"},
        {"right_to_left_mark", "\xe2\x80\x8f" "bcd", "\xef\xbf\xbd" "bcd"},
        {"byte_order_mark", "a\xef\xbb\xbf" "b", "a\xef\xbf\xbd" "b"},
        {"c1_next_line", "a\xc2\x85" "b", "a\xef\xbf\xbd" "b"},
    };
    // The caret would be painted on one of the two compared rows and make them differ.
    view_.clearFocus();
    const int h = rowHeight();
    for (const Row& row : rows) {
        MemoryReportPane& pane = view_.pane();
        pane.Clear();
        pane.AppendLine(row.line);
        pane.AppendLine(row.shownAs);
        // With the two lines above and the final empty line this makes 63 rows, enough to need
        // scrolling, so a line that took a second row would raise the maximum.
        for (int i = 0; i < 60; ++i) pane.AppendLine(row.line);
        view_.reportChanged();
        EXPECT_EQ(bar().maximum(), 63 - bar().pageStep()) << row.name << ": one row per line";
        const QImage image = viewport();
        EXPECT_EQ(image.copy(0, 0, image.width(), h), image.copy(0, h, image.width(), h))
            << row.name;
        // Without this, two blank rows would pass as equal.
        EXPECT_TRUE(rowHas(image, 0, h, [](QRgb p) { return !isBackground(p); })) << row.name;
    }
}

TEST_F(ReportViewTest, MouseSelectsByDragShiftClickAndDoubleClick) {
    parse(Sample);
    QWidget* area = view_.viewport();
    const QPoint beforeNumber = pointAfter(QStringLiteral("Paragraph "), 0);
    const QPoint afterNumber = pointAfter(QStringLiteral("Paragraph number"), 0);
    QTest::mousePress(area, Qt::LeftButton, {}, beforeNumber);
    QTest::mouseMove(area, afterNumber);
    QTest::mouseRelease(area, Qt::LeftButton, {}, afterNumber);
    EXPECT_EQ(view_.selectedText(), QStringLiteral("number"));

    const QPoint intoSentence = pointAfter(QStringLiteral("     Sentence"), 1);
    QTest::mousePress(area, Qt::LeftButton, {}, beforeNumber);
    QTest::mouseMove(area, intoSentence);
    QTest::mouseRelease(area, Qt::LeftButton, {}, intoSentence);
    EXPECT_EQ(view_.selectedText(), QStringLiteral("number 1\n     Sentence"));

    // Shift keeps the anchor of the drag before, in front of "number", and moves only the other
    // end, so the selection shrinks back to one line.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, afterNumber);
    EXPECT_EQ(view_.selectedText(), QStringLiteral("number"));

    EXPECT_TRUE(view_.hasFocus()) << "a click focuses the view";
    const QImage image = viewport();
    const QRgb highlight = view_.palette().color(QPalette::Highlight).rgb();
    const auto isHighlight = [highlight](QRgb p) { return p == highlight; };
    EXPECT_TRUE(rowHas(image, 0, rowHeight(), isHighlight)) << "the selection is painted";
    EXPECT_FALSE(rowHas(image, 1, rowHeight(), isHighlight));

    const QPoint insideSmith = pointAfter(QStringLiteral("               Sm"), 3);
    QTest::mouseDClick(area, Qt::LeftButton, {}, insideSmith);
    EXPECT_EQ(view_.selectedText(), QStringLiteral("Smith"));
}

TEST_F(ReportViewTest, DraggingPastTheBottomEdgeScrollsAndExtends) {
    parse(manyWords(200));
    QWidget* area = view_.viewport();
    const QPoint below(20, area->height() + 5);
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(TextMargin, 2));
    QTest::mouseMove(area, below);
    const int first = bar().value();
    EXPECT_GT(first, 0);
    // No further mouse event is sent; waiting only runs the event loop, so any scrolling now comes
    // from the view itself.
    QTest::qWait(200);
    EXPECT_GT(bar().value(), first) << "keeps scrolling while the mouse rests";
    QTest::mouseRelease(area, Qt::LeftButton, {}, below);
    const int settled = bar().value();
    QTest::qWait(100);
    EXPECT_EQ(bar().value(), settled) << "stops with the release";
    EXPECT_TRUE(view_.selectedText().startsWith(QStringLiteral("Paragraph number 1\n")));
    EXPECT_GT(view_.selectedText().count(QLatin1Char('\n')), bar().pageStep());
}

TEST_F(ReportViewTest, ContextMenuOffersCopyAndSelectAll) {
    parse(Sample);
    QStringList offered;
    // Queued before the event is sent, because an open menu can hold up sendEvent until it closes;
    // the timer then fires while the menu is up. If no menu is the active popup, the list stays
    // empty and the check below fails.
    QTimer::singleShot(0, [&offered] {
        QWidget* popup = QApplication::activePopupWidget();
        auto* menu = qobject_cast<QMenu*>(popup);
        if (menu == nullptr) return;
        for (QAction* action : menu->actions()) {
            offered << action->text() + (action->isEnabled() ? "" : " (disabled)");
        }
        // Relies on Select All being the last entry. Copy is listed as disabled because nothing is
        // selected when the menu opens.
        menu->actions().last()->trigger();
        menu->close();
    });
    const QPoint point(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view_.viewport()->mapToGlobal(point));
    QApplication::sendEvent(view_.viewport(), &event);
    EXPECT_EQ(offered, QStringList({"&Copy (disabled)", "Select &All"}));
    EXPECT_EQ(view_.selectedText(), withNewlines(view_.pane().Text()));
}

TEST_F(ReportViewTest, KeysMoveTheCaretAndShiftExtendsTheSelection) {
    parse(Sample);
    // Returns the selection after each key, so the steps below form one chain: each starts from
    // the caret and anchor the previous one left, and none can be moved or dropped alone.
    const auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&view_, key, modifiers);
        return view_.selectedText();
    };
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(press(Qt::Key_End, Qt::ShiftModifier), QStringLiteral("Paragraph number 1"));
    // The line break is CR LF in the pane but one step for the caret and one newline in the
    // selection.
    EXPECT_EQ(press(Qt::Key_Right, Qt::ShiftModifier), QStringLiteral("Paragraph number 1\n"));
    EXPECT_EQ(press(Qt::Key_Down, Qt::ShiftModifier),
              QStringLiteral("Paragraph number 1\n     Sentence number 1\n"));
    EXPECT_EQ(press(Qt::Key_Left, Qt::ShiftModifier),
              QStringLiteral("Paragraph number 1\n     Sentence number 1"));
    EXPECT_EQ(press(Qt::Key_Home, Qt::ShiftModifier), QStringLiteral("Paragraph number 1\n"));
    EXPECT_EQ(press(Qt::Key_Right), QString()) << "collapses at the selection's end";
    EXPECT_EQ(press(Qt::Key_End, Qt::ShiftModifier), QStringLiteral("     Sentence number 1"));
    EXPECT_EQ(press(Qt::Key_Up, Qt::ShiftModifier), QStringLiteral("\n"))
        << "up from past the end of the shorter line above lands at its end";
    EXPECT_EQ(press(Qt::Key_Left), QString());
    EXPECT_EQ(press(Qt::Key_Left, Qt::ShiftModifier), QStringLiteral("1"))
        << "collapsed at the selection's start, the end of line 0";

    parse(manyWords(200));
    press(Qt::Key_PageDown);
    EXPECT_EQ(bar().value(), bar().pageStep());
    // Lines here take one row each, so the row reached by Page Down is also the line number given
    // to LineStart.
    EXPECT_EQ(press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier),
              withNewlines(view_.pane().Text().substr(
                  static_cast<std::size_t>(view_.pane().LineStart(bar().pageStep())))));
    EXPECT_EQ(bar().value(), bar().maximum());
}

TEST_F(ReportViewTest, CaretStepsWholeCharactersOfTheUtf8Text) {
    // Characters of 1, 2, 1 and 4 bytes, then an invalid byte and a plain letter: six caret steps
    // over ten bytes. The 4-byte one is two UTF-16 units in the selection, yet still one step.
    view_.pane().AppendLine("a\xc3\xa9" "b\xf0\x9f\x98\x80\xff" "c");
    view_.reportChanged();
    QTest::keyClick(&view_, Qt::Key_Home, Qt::ControlModifier);
    const auto extend = [this] {
        QTest::keyClick(&view_, Qt::Key_Right, Qt::ShiftModifier);
        return view_.selectedText();
    };
    EXPECT_EQ(extend(), QStringLiteral("a"));
    EXPECT_EQ(extend(), QString::fromUtf8("a\xc3\xa9"));
    EXPECT_EQ(extend(), QString::fromUtf8("a\xc3\xa9" "b"));
    EXPECT_EQ(extend(), QString::fromUtf8("a\xc3\xa9" "b\xf0\x9f\x98\x80"));
    EXPECT_EQ(extend(), QString::fromUtf8("a\xc3\xa9" "b\xf0\x9f\x98\x80\xef\xbf\xbd"))
        << "an invalid byte is one character, copied as U+FFFD";
    EXPECT_EQ(extend(), QString::fromUtf8("a\xc3\xa9" "b\xf0\x9f\x98\x80\xef\xbf\xbd" "c"));
}

TEST(DisplayLine, MapsBytesToShownCharactersAndBack) {
    struct Row {
        const char* name;
        std::string_view line;
        std::u16string shown;
        // The byte offset of each UTF-16 unit shown, plus a last entry for the end of the line. A
        // surrogate pair repeats its offset: {0, 0, 4} for one 4-byte character.
        std::vector<std::int32_t> byteOf;
    };
    // Bad input is replaced in two ways: stray, truncated and overlong bytes give one U+FFFD each,
    // but an encoded surrogate, ED A0 80, gives one for its three bytes, so the offsets jump from
    // 2 to 5.
    const Row rows[] = {
        {"ascii", "ab", u"ab", {0, 1, 2}},
        {"tab_and_controls", "\t\x01\x1f", u"\u2409\u2401\u241f", {0, 1, 2, 3}},
        {"delete", "\x7f", u"\u2421", {0, 1}},
        {"two_byte_character", "\xc3\xa9x", u"\u00e9x", {0, 2, 3}},
        {"c1_control", "\xc2\x85", u"\ufffd", {0, 2}},
        {"line_and_paragraph_separator", "\xe2\x80\xa8\xe2\x80\xa9", u"\u2424\u2424", {0, 3, 6}},
        {"bidi_override_and_isolate", "\xe2\x80\xae\xe2\x81\xa6", u"\ufffd\ufffd", {0, 3, 6}},
        {"marks_and_byte_order_mark", "\xe2\x80\x8f\xef\xbb\xbf", u"\ufffd\ufffd", {0, 3, 6}},
        {"supplementary_as_surrogate_pair", "\xf0\x9f\x98\x80", u"\U0001F600", {0, 0, 4}},
        {"invalid_bytes_one_each", "\xff\xc3(", u"\ufffd\ufffd(", {0, 1, 2, 3}},
        {"truncated_sequence", "\xe2\x80", u"\ufffd\ufffd", {0, 1, 2}},
        {"overlong_and_surrogate", "\xc0\xaf\xed\xa0\x80", u"\ufffd\ufffd\ufffd", {0, 1, 2, 5}},
    };
    for (const Row& row : rows) {
        const DisplayLine shown = MakeDisplayLine(row.line);
        EXPECT_EQ(shown.text, QString::fromStdU16String(row.shown)) << row.name;
        EXPECT_EQ(shown.byteOf, row.byteOf) << row.name;
    }
}

// The window paints every character as the display rule's table shows it.
TEST(DisplayLine, ShowsTheDisplayRulesSymbols) {
    // Uses the display rule's shared table, so a case added there is checked here as well.
    for (const auto& row : testing_support::kDisplayCases) {
        EXPECT_EQ(MakeDisplayLine(row.text).text,
                  QString::fromUtf8(row.shown.data(), static_cast<qsizetype>(row.shown.size())))
            << row.name;
    }
}

}  // namespace
}  // namespace clausemill

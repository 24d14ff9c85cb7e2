// The find bar in the report and in the input pane: steps forward and back, wraps around the
// ends with a notice, matches case or not, and marks every match in sight.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <algorithm>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/readable_colors.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

using uitest::FrameTest;

class FindTest : public FrameTest {
protected:
    void SetUp() override {
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }

    // Parses text, so the report and the input pane both hold it.
    void parse(const std::string& text) {
        SetMemoText(*form().Memo1, text);
        form().ParseBtnClick();
    }

    TForm1& form() { return *frame.Form1; }
    FindBar& bar() { return *frame.findBar(); }

    std::string reportSelection() {
        const auto [anchor, caret] = form().OutText->selection();
        return std::string(form().OutText->pane().Text().substr(
            static_cast<std::size_t>(std::min(anchor, caret)),
            static_cast<std::size_t>(std::abs(caret - anchor))));
    }
    std::int64_t reportSelectionStart() {
        const auto [anchor, caret] = form().OutText->selection();
        return std::min(anchor, caret);
    }

    MainFrame frame;
};

TEST_F(FindTest, StepsThroughTheReportAndWrapsWithANotice) {
    parse("The cat. A dog. The end.");
    const std::string_view report = form().OutText->pane().Text();
    std::vector<std::int64_t> starts;
    for (std::size_t at = report.find("The"); at != std::string_view::npos; at = report.find("The", at + 1)) {
        starts.push_back(static_cast<std::int64_t>(at));
    }
    ASSERT_EQ(starts.size(), 2u);

    form().OutText->setFocus();
    frame.find();
    QTest::keyClicks(bar().needleEdit(), QStringLiteral("the"));  // found as it is typed
    EXPECT_EQ(reportSelectionStart(), starts[0]);
    EXPECT_EQ(reportSelection(), "The");
    EXPECT_EQ(bar().notice(), QString());
    QTest::keyClick(bar().needleEdit(), Qt::Key_Return);
    EXPECT_EQ(reportSelectionStart(), starts[1]);
    frame.findNext();  // F3
    EXPECT_EQ(reportSelectionStart(), starts[0]);
    EXPECT_EQ(bar().notice(), QStringLiteral("Reached the end of the report, continued from the start"));
    frame.findPrevious();  // Shift+F3
    EXPECT_EQ(reportSelectionStart(), starts[1]);
    EXPECT_EQ(bar().notice(), QStringLiteral("Reached the start of the report, continued from the end"));
    QTest::keyClick(bar().needleEdit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(reportSelectionStart(), starts[0]);
    EXPECT_EQ(bar().notice(), QString());

    bar().setMatchCase(true);
    bar().setNeedle(QStringLiteral("the"));
    frame.findNext();
    EXPECT_EQ(bar().notice(), QStringLiteral("Not found in the report"));
    bar().setNeedle(QStringLiteral("end"));
    frame.findNext();
    EXPECT_EQ(reportSelection(), "end");
}

TEST_F(FindTest, StepsThroughTheInputPaneAndWraps) {
    parse("One cat.\r\n\r\nTwo CAT.\r\nThree cat.");
    form().Memo1->setFocus();
    frame.find();
    EXPECT_EQ(bar().pane(), FindBar::Pane::Input);
    QTest::keyClicks(bar().needleEdit(), QStringLiteral("cat"));
    auto selected = [&] {
        const QTextCursor cursor = form().Memo1->textCursor();
        return std::pair(cursor.selectionStart(), cursor.selectedText());
    };
    EXPECT_EQ(selected(), std::pair(4, QStringLiteral("cat")));
    frame.findNext();
    EXPECT_EQ(selected(), std::pair(14, QStringLiteral("CAT")));
    frame.findNext();
    frame.findNext();
    EXPECT_EQ(selected(), std::pair(4, QStringLiteral("cat")));
    EXPECT_EQ(bar().notice(),
              QStringLiteral("Reached the end of the input text, continued from the start"));
    bar().setMatchCase(true);
    frame.findNext();
    EXPECT_EQ(selected(), std::pair(25, QStringLiteral("cat")));
    frame.findPrevious();
    EXPECT_EQ(selected(), std::pair(4, QStringLiteral("cat")));
    EXPECT_EQ(bar().notice(), QString());
}

// A report longer than the view: the match found is scrolled into sight, and every match in
// sight is marked; the other matches wait until they come into view.
TEST_F(FindTest, MarksEveryMatchInSightAndScrollsToTheOneFound) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "word" + std::to_string(i) + " ";
    text += "needle and needle again";
    parse(text);
    ReportView& view = *form().OutText;
    auto marked = [&view] {
        QImage whole(view.size(), QImage::Format_RGB32);
        whole.setDevicePixelRatio(1);
        view.render(&whole);
        const QImage image = whole.copy(view.viewport()->geometry());
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) pixels += image.pixel(x, y) == MatchBackground.rgb();
        }
        return pixels;
    };
    EXPECT_EQ(marked(), 0);
    view.setFocus();
    frame.find();
    bar().setNeedle(QStringLiteral("needle"));
    EXPECT_EQ(marked(), 0) << "the matches are out of sight";
    frame.findNext();
    EXPECT_GT(view.verticalScrollBar()->value(), 250);
    EXPECT_EQ(reportSelection(), "needle");
    frame.findNext();  // the second, now at the bottom, with the first two rows above it
    EXPECT_EQ(reportSelection(), "needle");
    EXPECT_GT(marked(), 0) << "the other needle is marked";
    bar().close();
    EXPECT_EQ(marked(), 0) << "a closed bar marks nothing";
}

TEST_F(FindTest, MarksTheInputPanesMatchesInSight) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "Line " + std::to_string(i) + " has a cat.\r\n";
    parse(text);
    form().Memo1->setFocus();
    frame.find();
    bar().setNeedle(QStringLiteral("CAT"));
    const QList<QTextEdit::ExtraSelection> marks = form().Memo1->extraSelections();
    ASSERT_GT(marks.size(), 10);
    EXPECT_LT(marks.size(), 100) << "only the lines in sight";
    for (const QTextEdit::ExtraSelection& mark : marks) {
        EXPECT_EQ(mark.cursor.selectedText(), QStringLiteral("cat"));
        EXPECT_EQ(mark.format.background().color(), MatchBackground);
    }
    const int top = form().Memo1->verticalScrollBar()->value();
    form().Memo1->verticalScrollBar()->setValue(form().Memo1->verticalScrollBar()->maximum());
    ASSERT_NE(form().Memo1->verticalScrollBar()->value(), top);
    const QList<QTextEdit::ExtraSelection> later = form().Memo1->extraSelections();
    ASSERT_FALSE(later.isEmpty());
    EXPECT_GT(later.front().cursor.blockNumber(), marks.back().cursor.blockNumber());
}

// The bar takes a row of its own: the frame grows by it and the client area keeps its size.
TEST_F(FindTest, TheFrameGrowsByTheBarAndShrinksBack) {
    const QSize before = frame.size();
    frame.find();
    QApplication::processEvents();
    EXPECT_EQ(form().size(), QSize(1007, 515));
    EXPECT_GT(frame.height(), before.height());
    bar().close();
    QApplication::processEvents();
    EXPECT_EQ(frame.size(), before);
    EXPECT_EQ(form().size(), QSize(1007, 515));
}

// The bar's controls have mnemonics of their own, none taken by another or by a menu.
TEST_F(FindTest, TheBarsMnemonicsAreItsOwn) {
    std::vector<QChar> keys = {u'f', u'e', u'r', u'h'};  // File, Edit, Report, Help
    for (QWidget* part : bar().findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(part)) text = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(part)) text = button->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp >= 0) keys.push_back(text.at(amp + 1).toLower());
    }
    ASSERT_GE(keys.size(), 4u + 5u);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

// A one-line selection is what Find looks for.
TEST_F(FindTest, FindStartsFromTheSelection) {
    parse("Alpha beta gamma beta.");
    QTextCursor cursor(form().Memo1->document());
    cursor.setPosition(6);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    form().Memo1->setTextCursor(cursor);
    form().Memo1->setFocus();
    frame.find();
    EXPECT_EQ(bar().needle(), QStringLiteral("beta"));
    frame.findNext();
    EXPECT_EQ(form().Memo1->textCursor().selectionStart(), 17);
}

// The bar tells which match it found of how many, in either pane, as it steps and wraps.
TEST_F(FindTest, TellsWhichMatchItFoundOfHowMany) {
    std::string text;
    for (int i = 0; i < 41; ++i) text += "Cat " + std::to_string(i) + ". ";
    parse(text);
    for (const FindBar::Pane pane : {FindBar::Pane::Report, FindBar::Pane::Input}) {
        SCOPED_TRACE(pane == FindBar::Pane::Report ? "report" : "input");
        (pane == FindBar::Pane::Report ? static_cast<QWidget*>(form().OutText) : form().Memo1)->setFocus();
        frame.find();
        bar().setPane(pane);
        bar().setNeedle(QString());
        EXPECT_EQ(bar().matchCount(), QString());
        QTest::keyClicks(bar().needleEdit(), QStringLiteral("cat"));
        EXPECT_EQ(bar().matchCount(), QStringLiteral("1 of 41"));
        frame.findNext();
        EXPECT_EQ(bar().matchCount(), QStringLiteral("2 of 41"));
        frame.findPrevious();
        frame.findPrevious();
        EXPECT_EQ(bar().matchCount(), QStringLiteral("41 of 41"));
        bar().setMatchCase(true);
        EXPECT_EQ(bar().matchCount(), QString()) << "no Cat in lower case";
        bar().setMatchCase(false);
        bar().close();
    }
}

// A report of 9 MB is counted a few milliseconds at a time, between events, until the count
// is whole; the numbers are grouped as the locale groups them.
TEST_F(FindTest, CountsALongReportBetweenEvents) {
    std::string text;
    for (int i = 0; i < 200'000; ++i) text += "one two. ";
    parse(text);
    form().OutText->setFocus();
    frame.find();
    bar().setNeedle(QStringLiteral("o"));
    frame.findNext();
    const QString expected = QStringLiteral("1 of %1").arg(QLocale().toString(400'000));
    for (int wait = 0; wait < 400 && bar().matchCount() != expected; ++wait) QTest::qWait(10);
    EXPECT_EQ(bar().matchCount(), expected);
}

// Before a step the bar counts the matches: one in the singular.
TEST_F(FindTest, CountsOneMatchInTheSingular) {
    parse("One cat. Two dogs. Two more dogs.");
    form().OutText->setFocus();
    frame.find();
    for (const auto& [needle, count] : {std::pair{"cat", "1 match"}, std::pair{"dogs", "2 matches"}}) {
        SCOPED_TRACE(needle);
        bar().setNeedle(QString::fromLatin1(needle));
        for (int wait = 0; wait < 100 && bar().matchCount().isEmpty(); ++wait) QTest::qWait(10);
        EXPECT_EQ(bar().matchCount(), QString::fromLatin1(count));
    }
}

// A match out of sight is scrolled to the middle of the pane, not to its edge.
TEST_F(FindTest, AMatchOutOfSightIsScrolledToTheMiddle) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "word" + std::to_string(i) + " ";
    text += "needle. ";
    for (int i = 0; i < 400; ++i) text += "more" + std::to_string(i) + " ";
    parse(text);
    ReportView& view = *form().OutText;
    view.setFocus();
    frame.find();
    bar().setNeedle(QStringLiteral("needle"));
    frame.findNext();
    ASSERT_EQ(reportSelection(), "needle");
    const QRect cell = view.characterRect(reportSelectionStart());
    ASSERT_FALSE(cell.isEmpty());
    const QRect sight = view.viewport()->geometry();
    EXPECT_LE(std::abs(cell.center().y() - sight.center().y()), cell.height()) << cell.y();

    QPlainTextEdit& memo = *form().Memo1;
    memo.moveCursor(QTextCursor::Start);
    memo.setFocus();
    frame.find();
    bar().setNeedle(QStringLiteral("needle"));
    frame.findNext();
    ASSERT_EQ(memo.textCursor().selectedText(), QStringLiteral("needle"));
    const QRect caret = memo.cursorRect();
    EXPECT_LE(std::abs(caret.center().y() - memo.viewport()->rect().center().y()), 2 * caret.height())
        << caret.y();
}

}  // namespace
}  // namespace clausemill

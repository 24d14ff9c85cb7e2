// The report view follows its model by itself: whoever rewrites the model, and however the
// rewrite ends, the view shows the new report without being told.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <string>

#include "parsing/abbreviation_list.h"
#include "report/parse_run.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

std::string words(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "w" + std::to_string(i) + " ";
    return text;
}

class ReportViewRefreshTest : public ::testing::Test {
protected:
    ReportViewRefreshTest() {
        view.resize(473, 409);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    ReportView view;
    AbbreviationList list = BuiltInAbbreviations();
};

// A parse run ends with its scroll to the top: the view is laid out for the new report then,
// still inside the run, and shows its top.
TEST_F(ReportViewRefreshTest, AParseRunIsShownWhenItEnds) {
    RunParse(words(10), list, view.pane());
    const int shortReport = view.verticalScrollBar()->maximum();
    view.verticalScrollBar()->setValue(shortReport);
    RunParse(words(300), list, view.pane());
    EXPECT_GT(view.verticalScrollBar()->maximum(), shortReport + 250);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(view.characterRect(view.pane().LineStart(2)).isEmpty());
}

// A rewrite that does not end in a scroll (a run stopped by the pane's capacity, or any other
// writer) is shown once control returns to the event loop, and any query finds it before.
TEST_F(ReportViewRefreshTest, AnyRewriteIsShownWithoutBeingAskedFor) {
    RunParse(words(300), list, view.pane());
    view.selectAll();
    ASSERT_TRUE(view.hasSelection());
    MemoryReportPane& pane = view.pane();
    pane.Clear();
    pane.SetColor(Blue);
    pane.AppendLine("one line");
    EXPECT_EQ(view.selectedText(), QString()) << "a query sees the new report";
    EXPECT_FALSE(view.hasSelection());
    pane.AppendLine("and another");
    QApplication::processEvents();
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.characterOffsets().unitCount(), QStringLiteral("one line\nand another\n").size());
}

}  // namespace
}  // namespace clausemill

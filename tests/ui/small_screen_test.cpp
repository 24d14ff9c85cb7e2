// On a screen too small for the design position, the window is moved and shrunk to fit the
// screen's available area (run at 1x on 800 x 500, and at 2x on 1600 x 1000 pixels).

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include "frame_fixture.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

TEST(SmallScreen, TheWindowIsMovedAndShrunkToFitTheScreen) {
    uitest::DialogWatch dialogs;
    MainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QRect available = frame.screen()->availableGeometry();
    ASSERT_EQ(available.size(), QSize(800, 500));
    EXPECT_TRUE(available.contains(frame.frameGeometry()))
        << frame.frameGeometry().x() << "," << frame.frameGeometry().y() << " "
        << frame.frameGeometry().width() << "x" << frame.frameGeometry().height();
    EXPECT_LE(frame.width(), 800);
    // The client area keeps its layout; what no longer fits is cut off at the frame's edge,
    // the report pane's left part among what stays in sight.
    EXPECT_EQ(frame.Form1->OutText->geometry(), QRect(504, 24, 473, 409));
    const QPoint reportOnScreen = frame.Form1->OutText->mapToGlobal(QPoint(0, 0));
    EXPECT_TRUE(available.contains(reportOnScreen));
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace clausemill

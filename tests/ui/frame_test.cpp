// The frame around the designed client area: its menus, status bar, placement and commands.

#include "ui/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <cstdlib>

#include "frame_fixture.h"
#include "report/sample_text.h"
#include "ui/credit_label.h"
#include "ui/main_window.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

using uitest::FrameTest;

// The client area keeps its size and every control its place; the menu bar sits above it
// and the status bar below, and the frame opens at the design position.
TEST_F(FrameTest, ClientAreaKeepsItsDesignInsideTheFrame) {
    MainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    TForm1& form = *frame.Form1;
    EXPECT_EQ(form.size(), QSize(1007, 515));
    EXPECT_EQ(frame.pos(), QPoint(225, 150));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Clausemill   Version 2.0"));
    EXPECT_EQ(form.mapTo(&frame, QPoint(0, 0)), QPoint(0, frame.menuBar()->height()));
    EXPECT_EQ(frame.statusBar()->geometry().top(), frame.menuBar()->height() + 515);
    EXPECT_EQ(frame.width(), 1007);
    EXPECT_EQ(form.Memo1->geometry(), QRect(24, 24, 457, 409));
    EXPECT_EQ(form.OutText->geometry(), QRect(504, 24, 473, 409));
    EXPECT_EQ(form.StaticText1->geometry(), QRect(0, 495, 1007, 20));
    EXPECT_EQ(QApplication::focusWidget(), form.Memo1);
}

// For the documentation and for looking at: the frame after a parse, CLAUSEMILL_FRAME_SHOT
// naming the PNG (under xvfb-run with QT_QPA_PLATFORM=xcb for real fonts).
TEST_F(FrameTest, ScreenshotOfTheFrame) {
    const char* out = std::getenv("CLAUSEMILL_FRAME_SHOT");
    if (!out) GTEST_SKIP() << "set CLAUSEMILL_FRAME_SHOT to a PNG path to take it";
    MainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.Form1->ParseBtnClick();
    QTest::qWait(200);
    EXPECT_TRUE(frame.grab().save(QString::fromLocal8Bit(out), "PNG"));
}

}  // namespace
}  // namespace clausemill

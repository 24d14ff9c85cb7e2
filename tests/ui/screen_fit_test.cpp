// The window on screens of several sizes (800 x 500 and 1920 x 1080, each at 1x and at a scale
// factor of 2, which leaves 960 x 540 to lay out): the frame fits the screen's available area,
// every control of the client area is whole, in sight, apart from the others and reached by
// the mouse where it shows, and the find bar does not widen the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <utility>
#include <vector>

#include "frame_fixture.h"
#include "ui/credit_label.h"
#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/placement.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

QString describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class ScreenFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QApplication::processEvents();
    }

    std::vector<std::pair<const char*, QWidget*>> controls() {
        TForm1& form = *frame.Form1;
        return {{"Label1", form.Label1},     {"Label2", form.Label2},
                {"Memo1", form.Memo1},       {"ParseBtn", form.ParseBtn},
                {"OutText", form.OutText},   {"StaticText1", form.StaticText1},
                {"LoadBtn", form.LoadBtn},   {"Abbrevbtn", form.Abbrevbtn}};
    }

    // Every control lies inside the client area, which lies inside the frame above the
    // status bar, and no two controls share a pixel; each is the widget the mouse finds at
    // its middle.
    void expectWholeInSightAndApart(const char* when) {
        SCOPED_TRACE(when);
        const QRect available = frame.screen()->availableGeometry();
        EXPECT_TRUE(available.contains(frame.frameGeometry())) << describe(frame.frameGeometry()).toStdString();
        // Nothing in it asks for more width than the screen has, which would widen it.
        EXPECT_LE(frame.minimumSizeHint().width(), available.width());
        EXPECT_LE(frame.minimumSizeHint().width(), frame.width());
        TForm1& form = *frame.Form1;
        const QRect client(form.mapTo(&frame, QPoint(0, 0)), form.size());
        EXPECT_TRUE(frame.rect().contains(client)) << describe(client).toStdString();
        EXPECT_LE(client.bottom(), frame.statusBar()->geometry().top());
        const auto all = controls();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto& [name, widget] = all[i];
            EXPECT_TRUE(widget->isVisible()) << name;
            EXPECT_TRUE(form.rect().contains(widget->geometry()))
                << name << " at " << describe(widget->geometry()).toStdString() << " in "
                << describe(form.rect()).toStdString();
            if (const auto* button = qobject_cast<QPushButton*>(widget)) {
                EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width())
                    << name << " shows its caption whole";
            }
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                EXPECT_FALSE(widget->geometry().intersects(all[j].second->geometry()))
                    << name << " and " << all[j].first;
            }
            QWidget* found = QApplication::widgetAt(widget->mapToGlobal(widget->rect().center()));
            EXPECT_TRUE(found == widget || widget->isAncestorOf(found)) << name;
        }
        // The credit line's words fit its width.
        EXPECT_LE(form.StaticText1->sizeHint().width(), form.StaticText1->width());
    }

    uitest::DialogWatch dialogs;
    MainFrame frame;
};

TEST_F(ScreenFitTest, EveryControlIsWholeInSightAndApart) {
    expectWholeInSightAndApart("at start");
    TForm1& form = *frame.Form1;
    const QSize size = form.size();
    if (size.width() >= DesignClientSize.width() && size.height() >= DesignClientSize.height()) {
        EXPECT_EQ(form.Memo1->geometry(), QRect(24, 24, 457, 409));
        EXPECT_EQ(form.OutText->geometry(), QRect(504, 24, 473, 409));
        EXPECT_EQ(form.ParseBtn->geometry(), QRect(360, 440, 121, 25));
    }

    // A click on "Parse text" parses: the button is where it shows.
    QTest::mouseClick(form.ParseBtn, Qt::LeftButton, {}, form.ParseBtn->rect().center());
    EXPECT_NE(form.lastParse(), nullptr);

    // The find bar takes its row inside the screen, however long its notice, and leaves the
    // window as wide as it was.
    const int width = frame.frameGeometry().width();
    SetMemoText(*form.Memo1, "A word and a word and a word.");
    form.ParseBtnClick();
    form.OutText->setFocus();
    frame.find();
    QTest::keyClicks(frame.findBar()->needleEdit(), QStringLiteral("word"));
    for (int step = 0; step < 3; ++step) frame.findNext();
    QTest::qWait(50);  // the layouts take up the bar's new size in turn
    EXPECT_EQ(frame.findBar()->notice(),
              QStringLiteral("Reached the end of the report, continued from the start"));
    EXPECT_EQ(frame.frameGeometry().width(), width);
    EXPECT_TRUE(frame.rect().contains(QRect(frame.findBar()->mapTo(&frame, QPoint(0, 0)),
                                            frame.findBar()->size())));
    expectWholeInSightAndApart("with the find bar");
    QTest::keyClick(frame.findBar()->needleEdit(), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_FALSE(frame.findBar()->isVisible());
    EXPECT_EQ(frame.frameGeometry().width(), width);
    expectWholeInSightAndApart("after the find bar");

    // A file name too long for the status bar is cut short there, not by widening the window.
    const QString longName = QString(200, u'n') + QStringLiteral(".txt");
    QTemporaryDir dir;
    const QString file = dir.filePath(longName);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Text.");
    out.close();
    form.openFile(file);
    QApplication::processEvents();
    EXPECT_EQ(frame.inputStatus(), longName);
    EXPECT_EQ(frame.frameGeometry().width(), width);
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace clausemill

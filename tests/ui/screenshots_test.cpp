// The pictures in docs/: the window, the statistics dialog, the find bar, the abbreviation
// list and the window under a dark palette. Taken when CLAUSEMILL_SHOTS names a folder (under xvfb-run
// with QT_QPA_PLATFORM=xcb for real fonts; with QT_SCALE_FACTOR=2 for the large ones, whose
// names then end in -2x).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <cstdlib>

#include "frame_fixture.h"
#include "looks.h"
#include "ui/abbreviation_dialog.h"
#include "ui/find_bar.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/report_view.h"
#include "ui/statistics_dialog.h"

namespace clausemill {
namespace {

using uitest::FrameTest;

class ScreenshotTest : public FrameTest {
protected:
    void SetUp() override {
        const char* folder = std::getenv("CLAUSEMILL_SHOTS");
        if (!folder) GTEST_SKIP() << "set CLAUSEMILL_SHOTS to a folder to take the pictures";
        folder_ = QString::fromLocal8Bit(folder);
        const qreal scale = qApp->primaryScreen()->devicePixelRatio();
        suffix_ = scale > 1.5 ? QStringLiteral("-2x.png") : QStringLiteral(".png");
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.Form1->ParseBtnClick();
    }

    void save(QWidget& widget, const char* name) {
        QTest::qWait(300);
        // The window with its frame as the window system draws it, where it can.
        const QRect area = widget.frameGeometry();
        QPixmap shot = widget.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        if (shot.isNull()) shot = widget.grab();
        EXPECT_TRUE(shot.save(QDir(folder_).filePath(QString::fromLatin1(name) + suffix_), "PNG"));
    }

    MainFrame frame;
    QString folder_;
    QString suffix_;
};

TEST_F(ScreenshotTest, StatisticsDialog) {
    frame.action(QStringLiteral("statistics"))->trigger();
    auto* dialog = frame.findChild<StatisticsDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->resize(600, 560);
    save(*dialog, "statistics");
}

TEST_F(ScreenshotTest, FindBar) {
    frame.find();
    frame.findBar()->setPane(FindBar::Pane::Report);
    QTest::keyClicks(frame.findBar()->needleEdit(), QStringLiteral("sentence"));
    frame.findNext();
    save(frame, "find-bar");
}

TEST_F(ScreenshotTest, AbbreviationList) {
    frame.action(QStringLiteral("abbreviationList"))->trigger();
    auto* dialog = frame.findChild<AbbreviationDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->filterEdit(), QStringLiteral("r"));
    QTest::keyClicks(dialog->entryEdit(), QStringLiteral("Prof."));
    save(*dialog, "abbreviation-list");
}

TEST_F(ScreenshotTest, DarkPalette) {
    const QPalette dark = uitest::DarkPalette();
    const uitest::ScopedLook look("Fusion", &dark);
    frame.Form1->OutText->setSelection(0, 18);
    save(frame, "window-dark");
}

// The sample's report exported as PDF, for a look at its pages (pdftoppm makes pictures of
// them).
TEST_F(ScreenshotTest, PrintedPages) {
    const QString file = QDir(folder_).filePath(QStringLiteral("printed-pages.pdf"));
    frame.setSavePrompt([&](const QString&, const QStringList&) {
        return std::optional<MainFrame::SaveChoice>({file, 0});
    });
    frame.exportPdf();
    EXPECT_TRUE(QFileInfo::exists(file));
}

// The find bar after it wrapped around the report's end: the notice takes the room there is,
// and the window keeps its width.
TEST_F(ScreenshotTest, FindBarWrapped) {
    frame.find();
    frame.findBar()->setPane(FindBar::Pane::Report);
    QTest::keyClicks(frame.findBar()->needleEdit(), QStringLiteral("paragraph"));
    for (int step = 0; step < 64 && frame.findBar()->notice().isEmpty(); ++step) frame.findNext();
    save(frame, "find-bar-wrapped");
}

// Save report as on a report that no longer shows the input: the question, then where the
// saved report went.
TEST_F(ScreenshotTest, OutOfDatePromptAndSavedStatus) {
    QTextCursor cursor(frame.Form1->Memo1->document());
    cursor.insertText(QStringLiteral("A new first sentence. "));
    const QString file = QDir(folder_).filePath(QStringLiteral("saved-report.html"));
    frame.setSavePrompt([&](const QString&, const QStringList&) {
        return std::optional<MainFrame::SaveChoice>({file, 1});
    });
    dialogs.onBox([this](QMessageBox* box) {
        save(*box, "out-of-date");
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QStringLiteral("Parse and save")) button->click();
        }
    });
    frame.saveReportAs();
    dialogs.onBox(nullptr);
    save(frame, "saved-status");
}

// The window after "Parse text", the picture at the top of the README.
TEST_F(ScreenshotTest, Window) { save(frame, "screenshot"); }

}  // namespace
}  // namespace clausemill

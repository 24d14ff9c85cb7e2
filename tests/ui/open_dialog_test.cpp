// The real open dialog as a user meets it: a path typed into its name box key by key, with
// the file-name completer popping up, then Return; afterwards nothing of the dialog is on
// screen or takes keys. Its first folder is the program's, and after a file is opened, from
// the command line, by a drop or in the dialog, that file's folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QDropEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QUrl>
#include <fstream>
#include <string>

#include "dialog_watch.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

QString writeFile(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
    return path;
}

QWidget* visibleTopLevelOtherThan(const QWidget* window) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != window && top->isVisible() && !top->inherits("QTipLabel")) return top;
    }
    return nullptr;
}

// Types a path at 120 ms a key, as a person does, so the completer has shown its list before
// Return accepts the dialog; then Ctrl+Return in the window must parse what was loaded.
TEST(OpenDialog, NothingOfItOutlivesItAfterAPathIsTyped) {
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("chosen.txt")), "Typed and loaded.");
    writeFile(dir.filePath(QStringLiteral("chosen-not.txt")), "Not this one.");
    TForm1 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.OpenDialog1->setDirectory(dir.path());

    bool typed = false;
    QTimer::singleShot(100, [&] {
        QLineEdit* name = form.OpenDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        for (const QChar c : QStringLiteral("chos")) {
            QTest::keyClick(name, c.toLatin1());
            QTest::qWait(120);
        }
        // The completer offers both files by now.
        QCompleter* completer = name->completer();
        ASSERT_NE(completer, nullptr);
        for (int wait = 0; wait < 100 && !completer->popup()->isVisible(); ++wait) QTest::qWait(10);
        EXPECT_TRUE(completer->popup()->isVisible()) << "the case the dialog must clean up";
        QTest::keyClicks(name, QStringLiteral("en.txt"));
        QTest::qWait(120);
        typed = true;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    form.LoadBtnClick();
    ASSERT_TRUE(typed);
    EXPECT_EQ(ParseTextFromMemo(form.Memo1->document()->toRawText()), "Typed and loaded.");
    QTest::qWait(200);  // whatever the completer still had queued
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(visibleTopLevelOtherThan(&form), nullptr);

    // The key goes where the window system sends keys: to the window that has the focus.
    QWindow* focused = QGuiApplication::focusWindow();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_NE(form.OutText->pane().Text().find("loaded"), std::string_view::npos)
        << "Ctrl+Return parsed the text";
}

// The program's folder first; then the folder of the file last opened, however it came.
TEST(OpenDialog, StartsInTheFolderOfTheFileLastOpened) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("given"));
    QDir(dir.path()).mkpath(QStringLiteral("dropped"));
    const QString given = writeFile(dir.filePath(QStringLiteral("given/a.txt")), "Given.");
    const QString dropped = writeFile(dir.filePath(QStringLiteral("dropped/b.txt")), "Dropped.");
    TForm1 form;
    EXPECT_EQ(form.OpenDialog1->directory().absolutePath(), QCoreApplication::applicationDirPath());

    {
        uitest::DialogWatch dialogs;  // closes the error box
        form.openFile(dir.filePath(QStringLiteral("given/missing.txt")));  // not opened: no change
        EXPECT_EQ(dialogs.boxes.size(), 1u);
    }
    EXPECT_EQ(form.OpenDialog1->directory().absolutePath(), QCoreApplication::applicationDirPath());

    form.openFile(given);
    EXPECT_EQ(form.OpenDialog1->directory().absolutePath(), QDir(dir.filePath(QStringLiteral("given"))).absolutePath());

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    const QPoint point = form.rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&form, &drop);
    QTest::qWait(20);
    EXPECT_EQ(ParseTextFromMemo(form.Memo1->document()->toRawText()), "Dropped.");
    EXPECT_EQ(form.OpenDialog1->directory().absolutePath(), QDir(dir.filePath(QStringLiteral("dropped"))).absolutePath());
}

}  // namespace
}  // namespace clausemill

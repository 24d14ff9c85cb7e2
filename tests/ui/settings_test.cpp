// A session writes nothing to the user's configuration: run with HOME and the XDG folders
// pointed at an empty folder, the window opens, shows its dialogs (the file dialog among them,
// which Qt would have keep its state in QtProject.conf), and closes; the folder stays empty.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "dialog_watch.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"

namespace {

QString home;  // the empty folder HOME names

QStringList filesUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next();
    return found;
}

TEST(Settings, ASessionWritesNothingToTheUsersConfiguration) {
    ASSERT_TRUE(filesUnder(home).isEmpty());
    {
        clausemill::uitest::DialogWatch dialogs;  // cancels every file dialog it sees
        clausemill::MainFrame frame;
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.Form1->LoadBtnClick();  // the real open dialog, cancelled
        frame.Form1->AbbrevbtnClick();
        frame.Form1->ParseBtnClick();
        frame.saveReportAs();         // the save dialog, cancelled
        frame.find();
        frame.findBar()->close();
        EXPECT_GE(dialogs.fileDialogsSeen, 3);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(filesUnder(home), QStringList());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) return 2;
    home = folder.path();
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME"}) {
        qputenv(variable, home.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

// Save report as, Print and Export as PDF around the report: an out-of-date report asks
// first, the status bar tells where a save went or that it was cancelled, a full disk is
// told with the system's reason and leaves no file, and a target that is not a regular file
// is refused, never replaced.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "frame_fixture.h"
#include "full_disk.h"
#include "ui/abbreviation_dialog.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

using uitest::ReadAll;

using uitest::Sentences;

class SaveSafetyTest : public uitest::ShownFrameTest {
protected:
    void saveTo(const QString& file, int filter = 1) {
        frame.setSavePrompt([this, file, filter](const QString&, const QStringList&) {
            ++savePrompts;
            return std::optional<MainFrame::SaveChoice>({file, filter});
        });
    }
    void edit(const QString& text) {
        QTextCursor cursor(frame.Form1->Memo1->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
    bool isFifo(const QString& file) {
        struct stat status {};
        return ::lstat(QFile::encodeName(file).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
    }

    int savePrompts = 0;
};

// The box names the choices for its command; its answer decides what is written.
TEST_F(SaveSafetyTest, AnOutOfDateReportAsksFirst) {
    struct Row {
        const char* answer;
        bool asked;       // the save dialog came
        const char* has;  // a word the saved report holds
        const char* lacks;
    };
    const Row rows[] = {
        {"Parse and save", true, "Edited", nullptr},
        {"Save the last report", true, "Before", "Edited"},
        {"Cancel", false, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        parse("Before.");
        edit(QStringLiteral(" Edited."));
        ASSERT_EQ(frame.staleStatus(), QStringLiteral("Report out of date"));
        const QString file = path(std::string(row.answer) + ".txt");
        savePrompts = 0;
        saveTo(file, 0);
        QStringList buttons;
        dialogs.onBox([&](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QString::fromLatin1(row.answer)) button->click();
            }
        });
        frame.action(QStringLiteral("saveReport"))->trigger();
        dialogs.onBox(nullptr);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("The report is out of date."));
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Parse and save"), QStringLiteral("Save the last report"),
                                        QStringLiteral("Cancel")}));
        EXPECT_EQ(savePrompts, row.asked ? 1 : 0);
        const QByteArray saved = ReadAll(file);
        if (row.has) {
            EXPECT_TRUE(saved.contains(row.has));
        }
        if (row.lacks) {
            EXPECT_FALSE(saved.contains(row.lacks));
        }
        if (!row.asked) {
            EXPECT_FALSE(QFile::exists(file));
        }
        dialogs.boxes.clear();
    }

    // Print and Export ask in their own words; a current report asks nothing.
    for (const auto& [command, first, second] :
         {std::tuple{"printReport", "Parse and print", "Print the last report"},
          std::tuple{"exportPdf", "Parse and export", "Export the last report"}}) {
        SCOPED_TRACE(command);
        QStringList buttons;
        dialogs.onBox([&](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            box->reject();
        });
        frame.setPrintPrompt([](QPrinter&) { return false; });
        frame.action(QString::fromLatin1(command))->trigger();
        dialogs.onBox(nullptr);
        EXPECT_EQ(buttons, (QStringList{QString::fromLatin1(first), QString::fromLatin1(second),
                                        QStringLiteral("Cancel")}));
    }
    frame.Form1->ParseBtnClick();
    dialogs.boxes.clear();
    saveTo(path("current.html"));
    frame.saveReportAs();
    EXPECT_TRUE(dialogs.boxes.empty());
}

// After a save or an export the status bar says where it went; a stopped export says that no
// file was written, and its progress box speaks of exporting.
TEST_F(SaveSafetyTest, TheStatusBarTellsWhereASaveWentOrThatItWasCancelled) {
    parse("A short report.");
    saveTo(path("report.html"));
    frame.saveReportAs();
    EXPECT_EQ(frame.statusMessage(),
              QStringLiteral("Saved the report to %1").arg(QDir::toNativeSeparators(path("report.html"))));
    saveTo(path("report.pdf"));
    frame.exportPdf();
    EXPECT_EQ(frame.statusMessage(),
              QStringLiteral("Exported the report to %1").arg(QDir::toNativeSeparators(path("report.pdf"))));

    parse(Sentences(3000));
    saveTo(path("stopped.pdf"));
    QString title, label;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* progress = frame.findChild<QProgressDialog*>(); progress && progress->value() >= 1) {
            title = progress->windowTitle();
            label = progress->labelText();
            progress->cancel();
        }
    });
    watch.start();
    frame.exportPdf();
    watch.stop();
    EXPECT_EQ(title, QStringLiteral("Exporting"));
    EXPECT_TRUE(label.startsWith(QStringLiteral("Exported page "))) << label.toStdString();
    EXPECT_EQ(frame.statusMessage(), QStringLiteral("Export cancelled; no file was written"));
    EXPECT_FALSE(QFile::exists(path("stopped.pdf")));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A disk that fills up during a save or an export: the box gives the system's reason, and
// neither the file nor a temporary one is left.
TEST_F(SaveSafetyTest, AFullDiskIsToldWithTheSystemsReasonAndLeavesNoFile) {
    parse(Sentences(3000));  // a report of about 300 KB, a PDF of more than 64 KiB
    const uitest::FullDisk disk;
    struct Row {
        const char* command;
        QString file;
    };
    const Row rows[] = {{"saveReport", disk.path(QStringLiteral("report.html"))},
                        {"exportPdf", disk.path(QStringLiteral("report.pdf"))}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        dialogs.boxes.clear();
        saveTo(row.file);
        frame.action(QString::fromLatin1(row.command))->trigger();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
                  QStringLiteral("Cannot write file %1: %2.").arg(row.file, disk.reason()));
        EXPECT_EQ(disk.files(), QStringList()) << "no part of a file is left";
    }
}

// A FIFO (as a device would be) is refused with the reason, by every command that saves, and
// stays what it was; a link to a regular file stays a link, to the saved report.
TEST_F(SaveSafetyTest, ATargetThatIsNotARegularFileIsRefusedNotReplaced) {
    parse("A short report.");
    const QString fifo = path("pipe.html");  // a name with a suffix is kept as it is
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString refused = QStringLiteral("Cannot write file %1: not a regular file.").arg(fifo);
    for (const char* command : {"saveReport", "exportPdf"}) {
        SCOPED_TRACE(command);
        dialogs.boxes.clear();
        saveTo(fifo);
        frame.action(QString::fromLatin1(command))->trigger();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, refused);
        EXPECT_TRUE(dialogs.boxes[0].informative.startsWith(QStringLiteral("It is a FIFO.")))
            << dialogs.boxes[0].informative.toStdString();
        EXPECT_TRUE(isFifo(fifo));
    }
    dialogs.boxes.clear();
    AbbreviationDialog list(frame.Form1->abbreviationsInUse(), &frame);
    list.setSavePrompt([&](const QString&) { return std::optional<QString>(fifo); });
    list.saveAs();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, refused);
    EXPECT_TRUE(isFifo(fifo));

    const QString real = write("real.html", "old");
    const QString link = path("link.html");
    ASSERT_TRUE(QFile::link(real, link));
    saveTo(link);
    frame.saveReportAs();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(ReadAll(real).contains("short"));
}

}  // namespace
}  // namespace clausemill

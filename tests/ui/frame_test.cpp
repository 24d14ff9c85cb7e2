// The frame around the designed client area: its menus, status bar, placement and commands.

#include "ui/main_frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "report/sample_text.h"
#include "ui/credit_label.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/program_arguments.h"
#include "ui/report_view.h"
#include "url_catcher.h"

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

// Every command is in its menu, with a mnemonic, and the usual shortcuts.
TEST_F(FrameTest, MenusHoldEveryCommandWithMnemonicsAndShortcuts) {
    MainFrame frame;
    struct Item {
        const char* menu;
        const char* name;
        const char* text;
        QKeySequence keys;
    };
    const Item items[] = {
        {"&File", "openText", "Select a &file to parse\u2026", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"&File", "openAbbreviations", "Select &Abbreviation file\u2026", {}},
        {"&File", "saveReport", "&Save report as\u2026", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"&File", "printReport", "&Print report\u2026", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"&File", "exportPdf", "&Export as PDF\u2026", {}},
        {"&File", "quit", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"&Edit", "copy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"&Edit", "selectAll", "Select &all", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"&Edit", "find", "&Find\u2026", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"&Edit", "findNext", "Find &next", QKeySequence(Qt::Key_F3)},
        {"&Edit", "findPrevious", "Find &previous", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {"&Report", "parse", "&Parse text", QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {"&Report", "statistics", "&Statistics\u2026", {}},
        {"&Report", "abbreviationList", "&Abbreviation list\u2026", {}},
        {"&Help", "homePage", "&Home page", {}},
        {"&Help", "about", "&About Clausemill", {}},
    };
    std::vector<QString> menus;
    for (QAction* menuAction : frame.menuBar()->actions()) menus.push_back(menuAction->text());
    EXPECT_EQ(menus, (std::vector<QString>{QStringLiteral("&File"), QStringLiteral("&Edit"),
                                           QStringLiteral("&Report"), QStringLiteral("&Help")}));
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        QAction* action = frame.action(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(item.text));
        EXPECT_EQ(action->shortcut(), item.keys);
        QMenu* menu = nullptr;
        for (QAction* menuAction : frame.menuBar()->actions()) {
            if (menuAction->text() == QString::fromLatin1(item.menu)) menu = menuAction->menu();
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->actions().contains(action));
    }
    // Within each menu, no two items share a mnemonic.
    for (QAction* menuAction : frame.menuBar()->actions()) {
        std::vector<QChar> keys;
        for (QAction* item : menuAction->menu()->actions()) {
            if (item->isSeparator()) continue;
            const qsizetype amp = item->text().indexOf(QLatin1Char('&'));
            ASSERT_GE(amp, 0) << item->text().toStdString();
            keys.push_back(item->text().at(amp + 1).toLower());
        }
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end())
            << menuAction->text().toStdString();
    }
}

// Each shortcut runs its command once, wherever the focus is: the menu and the buttons share
// one action, so no key is claimed twice.
TEST_F(FrameTest, ShortcutsRunTheirCommandsOnce) {
    MainFrame frame;
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    TForm1& form = *frame.Form1;
    int prompts = 0;
    form.setPathPrompt([&](const QString&) {
        ++prompts;
        return std::optional<QString>();
    });
    for (QWidget* focus : std::initializer_list<QWidget*>{form.Memo1, form.OutText, form.ParseBtn}) {
        SCOPED_TRACE(focus->metaObject()->className());
        focus->setFocus();
        const auto parsesBefore = form.lastParse();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_NE(form.lastParse(), parsesBefore) << "Ctrl+Return parsed";
        prompts = 0;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(prompts, 1);
    }
    EXPECT_TRUE(dialogs.boxes.empty());

    form.OutText->setFocus();
    QTest::keyClick(form.OutText, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(frame.findBar()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(frame.findBar()->needleEdit()));
    EXPECT_EQ(frame.findBar()->pane(), FindBar::Pane::Report);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(frame.findBar()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form.OutText);

    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(frame.findBar()->pane(), FindBar::Pane::Input);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    QTest::keyClick(form.Memo1, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(frame.isVisible()) << "Ctrl+Q closed the window";
}

// The status bar names the input, counts the last parse and says when the report no longer
// matches the input or the list.
TEST_F(FrameTest, StatusBarTellsTheInputTheLastParseAndWhetherTheReportIsCurrent) {
    MainFrame frame;
    TForm1& form = *frame.Form1;
    EXPECT_EQ(frame.inputStatus(), QStringLiteral("Sample text"));
    EXPECT_EQ(frame.parseStatus(), QStringLiteral("Not parsed yet"));
    EXPECT_EQ(frame.staleStatus(), QString());

    form.ParseBtnClick();
    EXPECT_TRUE(frame.parseStatus().startsWith(
        QStringLiteral("8 paragraphs, 27 sentences, 567 words; parsed at ")))
        << frame.parseStatus().toStdString();
    EXPECT_TRUE(frame.parseStatus().endsWith(QStringLiteral(" ms")));
    EXPECT_EQ(frame.staleStatus(), QString());

    QTextCursor cursor(form.Memo1->document());
    cursor.insertText(QStringLiteral("New. "));
    EXPECT_EQ(frame.inputStatus(), QStringLiteral("Sample text, edited"));
    EXPECT_EQ(frame.staleStatus(), QStringLiteral("Report out of date"));
    form.ParseBtnClick();
    EXPECT_EQ(frame.staleStatus(), QString());
    EXPECT_TRUE(frame.parseStatus().startsWith(QStringLiteral("8 paragraphs, 28 sentences, 568 words")));

    const QString list = write("list.txt", "Xy.\n");
    form.setPathPrompt([&](const QString&) { return std::optional<QString>(list); });
    form.AbbrevbtnClick();
    EXPECT_EQ(frame.staleStatus(), QStringLiteral("Report out of date"));

    const QString book = write("book.txt", "One. Two.\n\nThree.");
    form.setPathPrompt([&](const QString&) { return std::optional<QString>(book); });
    form.LoadBtnClick();
    EXPECT_EQ(frame.inputStatus(), QStringLiteral("book.txt"));
    form.ParseBtnClick();
    EXPECT_TRUE(frame.parseStatus().startsWith(QStringLiteral("2 paragraphs, 3 sentences, 3 words")));
    EXPECT_EQ(frame.staleStatus(), QString());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Every count the status bar gives is in the singular for one and grouped as the locale
// groups digits: after the parse, beside the counts before suggested entries, and in the
// file's size where a NUL ended its text.
TEST_F(FrameTest, StatusBarCountsOneInTheSingularAndGroupsDigits) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MainFrame frame;
    std::string thousand;
    for (int k = 0; k < 1000; ++k) thousand += "Word. ";
    struct Row {
        const char* name;
        std::string text;
        const char* counts;
    };
    const Row rows[] = {
        {"one_of_each", "Hello.", "1 paragraph, 1 sentence, 1 word; "},
        {"two_words", "Hello there.", "1 paragraph, 1 sentence, 2 words; "},
        {"two_sentences", "Hello. There.", "1 paragraph, 2 sentences, 2 words; "},
        {"two_paragraphs", "Hello.\r\n\r\nThere.", "2 paragraphs, 2 sentences, 2 words; "},
        {"a_thousand", thousand, "1 paragraph, 1,000 sentences, 1,000 words; "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        frame.Form1->openFile(write(std::string(row.name) + ".txt", row.text));
        frame.Form1->ParseBtnClick();
        EXPECT_TRUE(frame.parseStatus().startsWith(QString::fromLatin1(row.counts)))
            << frame.parseStatus().toStdString();
    }
    frame.Form1->openFile(write("nul.bin", std::string(1, '\0')));
    EXPECT_EQ(frame.textEndStatus(), QStringLiteral("Text ends at the NUL at offset 0 of 1 byte"));
    frame.Form1->openFile(write("late_nul.bin", std::string(1233, 'x') + std::string(1, '\0')));
    EXPECT_EQ(frame.textEndStatus(), QStringLiteral("Text ends at the NUL at offset 1,233 of 1,234 bytes"));
    EXPECT_TRUE(dialogs.boxes.empty());
    QLocale::setDefault(previous);
}

// A report the pane could not hold whole says so, and is not "out of date": nothing changed.
// It can be printed as it stands, but not saved or counted, which would need the whole.
TEST_F(FrameTest, StatusBarTellsOfAReportStoppedAtThePanesCapacity) {
    MainFrame frame(nullptr, TForm1::MemoCapacity, 300);
    frame.Form1->ParseBtnClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("RichEdit line insertion error."));
    EXPECT_TRUE(frame.parseStatus().startsWith(
        QStringLiteral("Report stopped at the pane's capacity; parsed at ")));
    EXPECT_EQ(frame.staleStatus(), QString());
    EXPECT_FALSE(frame.action(QStringLiteral("saveReport"))->isEnabled());
    EXPECT_FALSE(frame.action(QStringLiteral("statistics"))->isEnabled());
    EXPECT_TRUE(frame.action(QStringLiteral("printReport"))->isEnabled());
}

// Commands that need a report wait for one; Copy waits for a selection in the pane it
// copies from.
TEST_F(FrameTest, CommandsAreEnabledWhenTheyCanRun) {
    MainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    TForm1& form = *frame.Form1;
    for (const char* name : {"saveReport", "printReport", "exportPdf", "statistics"}) {
        EXPECT_FALSE(frame.action(QString::fromLatin1(name))->isEnabled()) << name;
    }
    form.ParseBtnClick();
    for (const char* name : {"saveReport", "printReport", "exportPdf", "statistics"}) {
        EXPECT_TRUE(frame.action(QString::fromLatin1(name))->isEnabled()) << name;
    }
    form.OutText->setFocus();
    EXPECT_FALSE(frame.action(QStringLiteral("copy"))->isEnabled());
    form.OutText->setSelection(0, 9);
    EXPECT_TRUE(frame.action(QStringLiteral("copy"))->isEnabled());
    form.Memo1->setFocus();
    EXPECT_FALSE(frame.action(QStringLiteral("copy"))->isEnabled()) << "nothing selected there";
    frame.action(QStringLiteral("selectAll"))->trigger();
    EXPECT_TRUE(frame.action(QStringLiteral("copy"))->isEnabled());
}

// A file given on the command line loads as "Select a file to parse" loads it.
TEST_F(FrameTest, FileArgumentLoadsAsSelectAFileToParseDoes) {
    std::string binary = "\x7f" "ELF\x02\x01";
    binary += std::string("\0\0\x03\0>", 6);
    struct Row {
        const char* name;
        QString file;
        std::string memo;
        QString box;
    };
    const Row rows[] = {
        {"good", write("good.txt", "Line one.\nLine two."), "Line one.\r\nLine two.", {}},
        {"missing", path("missing.txt"), std::string(SampleText()),
         QStringLiteral("Cannot open file ") + path("missing.txt") + u'.'},
        {"binary", write("program", binary), "\x7f" "ELF\x02\x01", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.boxes.clear();
        MainFrame frame;
        frame.show();
        frame.Form1->openFile(row.file);
        EXPECT_EQ(ParseTextFromMemo(frame.Form1->Memo1->document()->toRawText()), row.memo);
        if (row.box.isEmpty()) {
            EXPECT_TRUE(dialogs.boxes.empty());
            EXPECT_EQ(frame.inputStatus(), QFileInfo(row.file).fileName());
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, row.box);
            EXPECT_EQ(dialogs.boxes[0].icon, QMessageBox::Critical);
            EXPECT_EQ(frame.inputStatus(), QStringLiteral("Sample text"));
        }
    }
}

// Parse as you type: off at start; on, the report follows the input a moment after the last
// edit; a text whose parse takes 50 ms or more waits for Parse text, and the status bar says
// why. The out-of-date notice stands until the report follows.
TEST_F(FrameTest, ParseAsYouTypeFollowsTheInputAfterAPause) {
    MainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    TForm1& form = *frame.Form1;
    QAction& asYouType = *frame.action(QStringLiteral("parseAsYouType"));
    EXPECT_TRUE(asYouType.isCheckable());
    EXPECT_FALSE(asYouType.isChecked());
    form.ParseBtnClick();
    auto type = [&](const QString& text) {
        QTextCursor cursor(form.Memo1->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    };
    auto reportHas = [&](std::string_view word) {
        return form.OutText->pane().Text().find(word) != std::string_view::npos;
    };
    type(QStringLiteral(" Offword."));
    QTest::qWait(600);
    EXPECT_FALSE(reportHas("Offword")) << "off: the report waits for Parse text";
    EXPECT_EQ(frame.staleStatus(), QStringLiteral("Report out of date"));

    asYouType.trigger();
    for (int wait = 0; wait < 100 && !reportHas("Offword"); ++wait) QTest::qWait(10);
    EXPECT_TRUE(reportHas("Offword")) << "turned on, it takes up the edit already made";
    type(QStringLiteral(" Onword."));
    QTest::qWait(100);
    EXPECT_FALSE(reportHas("Onword")) << "not while the typing goes on";
    EXPECT_EQ(frame.staleStatus(), QStringLiteral("Report out of date"));
    for (int wait = 0; wait < 100 && !reportHas("Onword"); ++wait) QTest::qWait(10);
    EXPECT_TRUE(reportHas("Onword"));
    EXPECT_EQ(frame.staleStatus(), QString());

    // A text of 6 MiB takes longer than that to parse.
    std::string book;
    while (book.size() < (std::size_t{6} << 20)) book += "A sentence of six words here.\n";
    form.openFile(write("book.txt", book));
    form.ParseBtnClick();
    ASSERT_NE(form.lastParse(), nullptr);
    if (form.lastParse()->milliseconds < 50) GTEST_SKIP() << "this machine parses 6 MiB in under 50 ms";
    type(QStringLiteral(" Slowword."));
    QTest::qWait(600);
    EXPECT_FALSE(reportHas("Slowword"));
    EXPECT_EQ(frame.staleStatus(), QStringLiteral("Report out of date"));
    EXPECT_TRUE(frame.statusMessage().startsWith(QStringLiteral("Parse as you type waits for Parse text")))
        << frame.statusMessage().toStdString();
    form.ParseBtnClick();
    EXPECT_TRUE(reportHas("Slowword")) << "Parse text works as before";
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Parse as you type follows a text file or a list loaded as it follows an edit. A text no
// parse has shown the rate for is judged by its size at the assumed rate: 2,000,000 characters
// are taken to need 100 ms and wait for Parse text, as the page judges them, until a parse
// takes the notice away.
TEST_F(FrameTest, ParseAsYouTypeFollowsLoadsAndJudgesAFirstTextByItsSize) {
    MainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    TForm1& form = *frame.Form1;
    auto waitForParse = [&](const ParsedReport* before) {
        for (int wait = 0; wait < 200 && form.lastParse().get() == before; ++wait) QTest::qWait(10);
        return form.lastParse().get() != before;
    };
    std::string pasted;
    while (pasted.size() < 2'000'000) pasted += "Seven words make a sentence right here. ";
    pasted.resize(2'000'000);
    SetMemoText(*form.Memo1, pasted);
    frame.action(QStringLiteral("parseAsYouType"))->trigger();
    QTest::qWait(600);
    EXPECT_EQ(form.lastParse(), nullptr);
    EXPECT_TRUE(frame.statusMessage().startsWith(QStringLiteral(
        "Parse as you type waits for Parse text: this text takes about 100 ms to parse")))
        << frame.statusMessage().toStdString();
    form.ParseBtnClick();
    EXPECT_EQ(frame.statusMessage(), QString()) << "the report is current: nothing waits";

    form.openFile(write("small.txt", "Loaded text. Followed."));
    ASSERT_TRUE(waitForParse(form.lastParse().get())) << "a loaded file is followed";
    EXPECT_TRUE(frame.parseStatus().startsWith(QStringLiteral("1 paragraph, 2 sentences, 3 words")))
        << frame.parseStatus().toStdString();
    const QString list = write("list.txt", "text.\n");
    form.setPathPrompt([&](const QString&) { return std::optional<QString>(list); });
    form.AbbrevbtnClick();
    EXPECT_EQ(frame.staleStatus(), QStringLiteral("Report out of date"));
    ASSERT_TRUE(waitForParse(form.lastParse().get())) << "so is a loaded list";
    EXPECT_TRUE(frame.parseStatus().startsWith(QStringLiteral("1 paragraph, 1 sentence, 3 words")))
        << frame.parseStatus().toStdString();
    EXPECT_EQ(frame.staleStatus(), QString());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// An error box keeps the design's text and tells the cause under it: the system's reason,
// that the path is no regular file, or the file's size against the pane's capacity with
// where a text of any size can go.
TEST_F(FrameTest, ErrorBoxesTellTheCauseUnderTheDesignsText) {
    MainFrame frame(nullptr, 100, 300);
    frame.show();
    QDir(folder()).mkdir(QStringLiteral("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
    struct Row {
        const char* name;
        QString file;
        QString text;
        QString informative;  // a part of it
    };
    const Row rows[] = {
        {"missing", path("missing.txt"), QStringLiteral("Cannot open file ") + path("missing.txt") + u'.',
         QStringLiteral("No such file or directory.")},
        {"folder", path("folder"), QStringLiteral("Cannot open file ") + path("folder") + u'.',
         QStringLiteral("Is a directory.")},
        {"fifo", path("fifo"), QStringLiteral("Cannot open file ") + path("fifo") + u'.',
         QStringLiteral("Not a regular file.")},
        {"over_capacity", write("big.txt", std::string(1000, 'w')), QStringLiteral("Text exceeds memo capacity."),
         QStringLiteral("The file is %1; the input pane holds at most %2 of text.")
             .arg(QLocale().formattedDataSize(1000), QLocale().formattedDataSize(100))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.boxes.clear();
        frame.Form1->openFile(row.file);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, row.text);
        EXPECT_TRUE(dialogs.boxes[0].informative.startsWith(row.informative))
            << dialogs.boxes[0].informative.toStdString();
    }
    EXPECT_TRUE(dialogs.boxes[0].informative.endsWith(
        QStringLiteral("clausemill-report reads and parses a text of any size.")));

    dialogs.boxes.clear();
    frame.Form1->setPathPrompt([&](const QString&) { return std::optional<QString>(path("folder")); });
    frame.Form1->AbbrevbtnClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].informative, QStringLiteral("Is a directory."));

    dialogs.boxes.clear();
    frame.Form1->ParseBtnClick();  // the sample's report is over 300 bytes
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("RichEdit line insertion error."));
    EXPECT_TRUE(dialogs.boxes[0].informative.contains(QStringLiteral("clausemill-report")))
        << dialogs.boxes[0].informative.toStdString();
}

// A file whose text a NUL ends early loads as it reads, and the status bar says where it
// ended, until the text is edited.
TEST_F(FrameTest, StatusBarTellsWhereANulEndedTheLoadedText) {
    MainFrame frame;
    std::string elf = "\x7f" "ELF\x02\x01\x01";
    elf += std::string("\0\0\0", 3) + std::string(1000, 'x');
    struct Row {
        const char* name;
        std::string bytes;
        QString status;
    };
    const Row rows[] = {
        {"binary", elf, QStringLiteral("Text ends at the NUL at offset 7 of %1 bytes").arg(QLocale().toString(1010))},
        {"utf16_without_bom", std::string("H\0i\0", 4), QStringLiteral("Text ends at the NUL at offset 1 of 4 bytes")},
        {"plain", "No NUL here.", QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        frame.Form1->openFile(write(std::string(row.name) + ".bin", row.bytes));
        EXPECT_EQ(frame.textEndStatus(), row.status);
        EXPECT_EQ(frame.inputStatus(), QString::fromLatin1(row.name) + QStringLiteral(".bin"));
    }
    frame.Form1->openFile(path("binary.bin"));
    QTextCursor cursor(frame.Form1->Memo1->document());
    cursor.insertText(QStringLiteral("Edited. "));
    EXPECT_EQ(frame.textEndStatus(), QString()) << "the text is no longer the file's";
    EXPECT_TRUE(dialogs.boxes.empty());
}

// clausemill run on platform without a display, where any attempt at a window fails at once.
struct ProgramRun {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray out, err;
};

ProgramRun runWithoutDisplay(const QStringList& arguments, const QByteArray& platform) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CLAUSEMILL_EXE), arguments);
    ProgramRun run;
    run.finished = program.waitForFinished(30000);
    run.status = program.exitStatus();
    run.code = program.exitCode();
    run.out = program.readAllStandardOutput();
    run.err = program.readAllStandardError();
    return run;
}

// --help and --version answer in the terminal without a display; a bad argument is refused.
TEST_F(FrameTest, ProgramAnswersHelpAndVersionWithoutAWindow) {
    struct Row {
        const char* name;
        QStringList arguments;
        QByteArray platform;
        int exitCode;
        QByteArray out, err;
    };
    const Row rows[] = {
        {"help", {QStringLiteral("--help")}, "xcb", 0,
         QByteArray::fromStdString(ProgramHelp()), {}},
        {"version", {QStringLiteral("--version")}, "xcb", 0, "clausemill 2.0\n", {}},
        {"help_after_a_file", {QStringLiteral("a.txt"), QStringLiteral("-h")}, "xcb", 0,
         QByteArray::fromStdString(ProgramHelp()), {}},
        {"unknown_option", {QStringLiteral("--bogus")}, "offscreen", 2, {},
         "clausemill: unknown option '--bogus'\n"},
        {"two_files", {QStringLiteral("a"), QStringLiteral("b")}, "offscreen", 2, {},
         "clausemill: only one file can be opened\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramRun run = runWithoutDisplay(row.arguments, row.platform);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.code, row.exitCode);
        EXPECT_EQ(run.out, row.out);
        // Qt may warn first (of a missing XDG_RUNTIME_DIR, say).
        EXPECT_TRUE(run.err.contains(row.err));
    }
}

// Without a display, a bad argument is a usage error on standard error, exit 2: it is found
// before Qt would need the display (which aborts the program), whatever the platform.
TEST_F(FrameTest, ABadArgumentWithoutADisplayIsAUsageError) {
    struct Row {
        const char* name;
        QStringList arguments;
        QByteArray err;
    };
    const Row rows[] = {
        {"unknown_option", {QStringLiteral("--bogus")}, "clausemill: unknown option '--bogus'\n"},
        {"after_a_qt_option", {QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-x")},
         "clausemill: unknown option '-x'\n"},
        {"two_files", {QStringLiteral("a"), QStringLiteral("b")}, "clausemill: only one file can be opened\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramRun run = runWithoutDisplay(row.arguments, "xcb");
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_EQ(run.err, row.err + "Try 'clausemill --help'.\n");
    }
}

// Help > Home page opens what the credit line opens; About names the version, the licence
// and Qt.
TEST_F(FrameTest, HelpMenuOpensTheHomePageAndTellsAboutTheProgram) {
    const QUrl home(QStringLiteral(CLAUSEMILL_HOME_URL));
    UrlCatcher catcher(home.scheme());
    MainFrame frame;
    frame.action(QStringLiteral("homePage"))->trigger();
    EXPECT_EQ(catcher.opened, std::vector<QUrl>{home});

    frame.show();
    frame.action(QStringLiteral("about"))->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const QString said = dialogs.boxes[0].text;
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("About Clausemill"));
    EXPECT_TRUE(said.contains(QStringLiteral("Clausemill 2.0"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Licence: ")));
    EXPECT_TRUE(said.contains(QString::fromLatin1(qVersion())));
}

}  // namespace
}  // namespace clausemill

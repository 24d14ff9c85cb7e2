// Save report as: each of its formats is byte for byte what `clausemill-report --format`
// writes for the same file and list; the statistics are the `stats` format's numbers.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <map>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/statistics_dialog.h"

namespace clausemill {
namespace {

using uitest::CliRun;
using uitest::FrameTest;
using uitest::ReadAll;
using uitest::RunCli;

// The string starts with the byte order mark FF FE, and each UTF-16 unit follows with its low byte
// first. A character outside the basic plane arrives as two units: U+1F600 is D83D DE00 and is
// written as 3D D8 00 DE.
std::string utf16le(std::u16string_view text) {
    std::string bytes = "\xff\xfe";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The name serves as the failure trace and as the stem of the input and saved files, so it must be
// unique and valid in a file name. The bytes go to disk unchanged; a std::string keeps the zero
// bytes that UTF-16 text contains.
struct FileCase {
    const char* name;
    std::string bytes;
};

const std::vector<FileCase>& fileCases() {
    // Built on the first call and shared by the tests that loop over it. A hex escape takes in
    // every hex digit after it, so a new case must not put a character such as a or 5 straight
    // after one.
    static const std::vector<FileCase> cases = {
        {"crlf", "Mr. Smith went home.\r\n\r\nNext one"},
        {"lf", "One two.\n\nThree e.g. four.\nend\n"},
        {"cr", "One.\rTwo.\r\rThree"},
        {"utf16_with_a_surrogate_pair", utf16le(u"A \U0001F600 b.\nC d.")},
        {"windows_1252", "caf\xe9 na\xefve. \x93quoted\x94 \x80 5.\n"},
        {"ends_in_an_abbreviation", "We went to the U.S."},
        {"held_characters", "One.\xE2\x80\xA9\xE2\x80\xA9Two \xE2\x80\xA8 x\xEF\xB7\x90."},
        {"controls_and_tab", "Tab\there. Bell\x07 rings.\n"},
        {"markup_characters", "<b>&amp;</b> \"quoted\" 'single'.\n"},
        {"empty", ""},
    };
    return cases;
}

struct FormatCase {
    const char* cli;  // --format
    int filter;       // the save dialog's entry
    const char* suffix;
};

// The filter numbers must follow the order of the save dialog's four entries, since the prompt
// answers with the number alone.
const FormatCase kFormats[] = {
    {"report", 0, "txt"}, {"html", 1, "html"}, {"rtf", 2, "rtf"}, {"jsonl", 3, "jsonl"}};

class SaveTest : public FrameTest {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a window that
    // never appeared.
    void SetUp() override {
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    // Saves the report in each format and compares it with the command line's output for
    // the same file and arguments.
    void expectSavedAsTheCommandLineWrites(const QString& input, const QStringList& extra,
                                           const char* name) {
        for (const FormatCase& format : kFormats) {
            SCOPED_TRACE(format.cli);
            const QString saved = path(std::string(name) + "-window." + format.suffix);
            // The prompt holds references to this pass's locals, so it is set anew before each
            // save and must not be called after the pass ends.
            frame.setSavePrompt([&](const QString&, const QStringList& filters) {
                // EXPECT rather than ASSERT, because ASSERT returns without a value and the lambda
                // has to return a choice.
                EXPECT_EQ(filters.size(), 4);
                return std::optional<MainFrame::SaveChoice>({saved, format.filter});
            });
            frame.action(QStringLiteral("saveReport"))->trigger();
            // ASSERT leaves only this helper; a caller that loops over files goes on to the next
            // one. The boxes are not cleared between formats, so an earlier box stops the
            // comparison too.
            ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text.toStdString();
            // A fresh copy for each format keeps the --format arguments from piling up.
            QStringList arguments = extra;
            arguments << QStringLiteral("--format=%1").arg(QString::fromLatin1(format.cli))
                      << QStringLiteral("--color=never") << input;
            const CliRun cli = RunCli(arguments, folder());
            ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
            EXPECT_EQ(ReadAll(saved), cli.out);
        }
    }

    MainFrame frame;
};

TEST_F(SaveTest, EveryFormatIsWhatTheCommandLineWritesForTheSameFile) {
    for (const FileCase& file : fileCases()) {
        SCOPED_TRACE(file.name);
        const QString input = write(std::string(file.name) + ".txt", file.bytes);
        frame.Form1->openFile(input);
        frame.Form1->ParseBtnClick();
        expectSavedAsTheCommandLineWrites(input, {}, file.name);
    }
}

TEST_F(SaveTest, AnAbbreviationFileIsUsedAndNamedAsOnTheCommandLine) {
    const QString list = write("list.txt", "Xy.\nab.\nAB.\n");
    // The prompt has to be in place before the button asks for a path. Window and command line get
    // the same path string, so a report that names its list can still match byte for byte.
    frame.Form1->setPathPrompt([&](const QString&) { return std::optional<QString>(list); });
    frame.Form1->AbbrevbtnClick();
    const QString input = write("text.txt", "We met Xy. Brown and ab. Green, Mr. White.\n");
    frame.Form1->openFile(input);
    frame.Form1->ParseBtnClick();
    expectSavedAsTheCommandLineWrites(input, {QStringLiteral("--abbreviations"), list}, "listed");
}

// Edited, the text is no longer the file's: its offsets count the pane's line breaks, CR LF
// as two, as the command line counts them in a file of the pane's text.
TEST_F(SaveTest, AnEditedTextCountsItsLineBreaksAsThePaneHoldsThem) {
    frame.Form1->openFile(write("lone.txt", "One.\nTwo.\n\nThree."));
    QTextCursor cursor(frame.Form1->Memo1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" Four."));
    // Parsing after the insertion brings the added sentence into the report.
    frame.Form1->ParseBtnClick();
    const QString asHeld = write("as-held.txt", MemoParseText(*frame.Form1->Memo1->document()));
    const QString saved = path("edited.jsonl");
    frame.setSavePrompt([&](const QString&, const QStringList&) {
        return std::optional<MainFrame::SaveChoice>({saved, 3});
    });
    frame.saveReportAs();
    const CliRun cli = RunCli({QStringLiteral("--format=jsonl"), asHeld}, folder());
    ASSERT_EQ(cli.exitCode, 0);
    EXPECT_EQ(ReadAll(saved), cli.out);
    // "One." fills offsets 0 to 3 and CR LF takes 4 and 5, so the next sentence starts at 6; a
    // lone LF would give 5.
    EXPECT_TRUE(cli.out.contains("\"start\":6,")) << "after One. and its CR LF";
}

// A file that cannot be written is named in the error box with the system's reason, and no
// part of a report is left where it was to go.
TEST_F(SaveTest, AFileThatCannotBeWrittenIsTold) {
    frame.Form1->ParseBtnClick();
    // The parent folder is never created, so the file cannot be opened for writing.
    const QString nowhere = path("no such folder/report.html");
    frame.setSavePrompt([&](const QString&, const QStringList&) {
        return std::optional<MainFrame::SaveChoice>({nowhere, 1});
    });
    frame.saveReportAs();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Cannot write file ") + nowhere + ": "))
        << dialogs.boxes[0].text.toStdString();
}

// The statistics dialog shows the numbers of `--format=stats` for the same file and list.
TEST_F(SaveTest, StatisticsAreTheStatsFormatsNumbers) {
    // Maps each key the command line prints to the dialog's label for it. A new statistic needs an
    // entry here, or the key check below fails.
    const std::map<std::string, QString> labels = {
        {"paragraphs", QStringLiteral("Paragraphs")},
        {"sentences", QStringLiteral("Sentences")},
        {"words", QStringLiteral("Words")},
        {"characters", QStringLiteral("Characters")},
        {"words_per_sentence_mean", QStringLiteral("Words per sentence, mean")},
        {"words_per_sentence_median", QStringLiteral("Words per sentence, median")},
        {"words_per_sentence_longest", QStringLiteral("Longest sentence, words")},
        {"abbreviation_source", QStringLiteral("Abbreviation list")},
        {"abbreviation_entries", QStringLiteral("Abbreviations")},
    };
    for (const FileCase& file : fileCases()) {
        SCOPED_TRACE(file.name);
        const QString input = write(std::string(file.name) + ".txt", file.bytes);
        frame.Form1->openFile(input);
        frame.Form1->ParseBtnClick();
        // A dialog still waiting for deletion from the previous pass is destroyed now; otherwise
        // findChild could return it with the previous file's numbers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame.action(QStringLiteral("statistics"))->trigger();
        auto* dialog = frame.findChild<StatisticsDialog*>();
        ASSERT_NE(dialog, nullptr);
        // The rows are copied out before the dialog closes, so the comparison does not depend on
        // its lifetime.
        std::map<QString, QString> shown;
        for (const StatisticsDialog::Row& row : dialog->rows()) shown[row.label] = row.value;
        dialog->close();

        const CliRun cli = RunCli({QStringLiteral("--format=stats"), input}, folder());
        ASSERT_EQ(cli.exitCode, 0);
        int keys = 0;
        for (const QByteArray& line : cli.out.split('\n')) {
            // Splits at the first ": " only, so a value may contain one itself. In "words: 12" the
            // colon is at 5 and the value starts at 7. Lines without a separator, such as the
            // empty piece after the last newline, are skipped.
            const qsizetype colon = line.indexOf(": ");
            if (colon < 0) continue;
            const std::string key = line.left(colon).toStdString();
            ASSERT_TRUE(labels.contains(key)) << key;
            // A label the dialog lacks yields an empty string here, which fails against any value
            // that is not empty.
            EXPECT_EQ(shown[labels.at(key)], QString::fromUtf8(line.mid(colon + 2))) << key;
            ++keys;
        }
        // The loop catches unknown keys; this count catches a known key that the command line left
        // out.
        EXPECT_EQ(keys, static_cast<int>(labels.size()));
    }
}

}  // namespace
}  // namespace clausemill

#pragma once
// What the frame's tests share: a working folder of their own, the dialogs watched, files
// written there, and the command line run on them for comparison.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <QPlainTextEdit>
#include <QTest>

#include "dialog_watch.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"

namespace clausemill::uitest {

inline QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// What clausemill-report printed, and how it ended.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs clausemill-report with arguments in folder, standard input closed.
inline CliRun RunCli(const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(CLAUSEMILL_REPORT_EXE), arguments);
    CliRun run;
    if (!process.waitForFinished(60000)) return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline QByteArray ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

/// A fresh, empty working folder for one test (the window reads Abbrev1.txt from there), with
/// every message box recorded and closed.
class FrameTest : public ::testing::Test {
protected:
    FrameTest() : previous_(std::filesystem::current_path()) {
        EXPECT_TRUE(dir_.isValid());
        std::filesystem::current_path(dir_.path().toStdString());
    }
    ~FrameTest() override { std::filesystem::current_path(previous_); }

    QString folder() const { return dir_.path(); }
    QString path(std::string_view name) const { return dir_.filePath(fromUtf8(name)); }
    QString write(std::string_view name, std::string_view bytes) const {
        const QString file = path(name);
        std::ofstream(file.toStdString(), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    DialogWatch dialogs;

private:
    std::filesystem::path previous_;
    QTemporaryDir dir_;
};

/// count sentences of four words, each on a line of its own: a report of 5 x count + 2 lines.
inline std::string Sentences(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "Sentence " + std::to_string(i) + " is here.\r\n";
    return text;
}

/// FrameTest with the program's window shown, and a way to parse a text in it.
class ShownFrameTest : public FrameTest {
protected:
    void SetUp() override {
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    void parse(const std::string& text) {
        SetMemoText(*frame.Form1->Memo1, text);
        frame.Form1->ParseBtnClick();
    }

    MainFrame frame;
};

}  // namespace clausemill::uitest

#pragma once
// What the window's hostile-input tests share: a window with a text, a list of its own and a
// report of them, the file commands driven through the path prompt, and the state a command
// must not disturb.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "dialog_watch.h"
#include "report/memory_report_pane.h"
#include "report/parse_run.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/report_view.h"

namespace clausemill::hostile {

namespace fs = std::filesystem;

inline constexpr std::string_view kBeforeText = "Before: Xy. stays, and so does this.";

inline QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

inline std::vector<std::string> entries(const AbbreviationList& list) {
    std::vector<std::string> all;
    for (std::int32_t i = 0; i < list.Count(); ++i) all.push_back(list[i]);
    return all;
}

// Everything a command could disturb: the input text, the list, the report with its formats.
struct WindowState {
    std::string memo;
    std::vector<std::string> list;
    std::string report;
    std::vector<std::tuple<std::uint32_t, Color, bool>> runs;
    friend bool operator==(const WindowState&, const WindowState&) = default;
};

inline WindowState stateOf(const TForm1& form) {
    WindowState state{ParseTextFromMemo(form.Memo1->document()->toRawText()),
                      entries(form.abbreviations()),
                      std::string(form.OutText->pane().Text()),
                      {}};
    for (const FormatRun& run : form.OutText->pane().Runs()) {
        state.runs.emplace_back(run.start, run.format.color, run.format.bold);
    }
    return state;
}

// A FIFO that nobody writes to: opening it for reading would block.
inline fs::path makeFifo(const fs::path& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

// Writes size bytes of short text lines in 1 MiB pieces, so a big file costs little time.
inline fs::path writeLines(const fs::path& path, std::uintmax_t size) {
    std::string piece;
    while (piece.size() < (1u << 20)) piece += "many words in a line\n";
    piece.resize(1u << 20);
    std::ofstream out(path, std::ios::binary);
    for (std::uintmax_t written = 0; written < size; written += piece.size()) {
        out.write(piece.data(), static_cast<std::streamsize>(
                                    std::min<std::uintmax_t>(piece.size(), size - written)));
    }
    return path;
}

class HostileWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // A guard for the FIFO cases: a command that blocks ends the program instead of the
        // test run hanging.
        ::alarm(120);
    }
    void TearDown() override { ::alarm(0); }

    fs::path path(std::string_view name) const {
        return fs::path(dir_.path().toStdString()) / name;
    }
    fs::path write(std::string_view name, std::string_view bytes) const {
        const fs::path file = path(name);
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        return file;
    }

    // A window with a text, a list of its own and a report of them, so that a command that
    // changes anything it should not is seen.
    void prepare(TForm1& form) {
        loadList(form, write("own-list.txt", "Xy.\nAb.\n"));
        form.Memo1->setPlainText(QString::fromUtf8(kBeforeText.data(), kBeforeText.size()));
        form.ParseBtnClick();
        ASSERT_EQ(entries(form.abbreviations()), (std::vector<std::string>{"Ab.", "Xy."}));
        ASSERT_TRUE(dialogs.boxes.empty());
    }

    void loadText(TForm1& form, const fs::path& file) {
        form.setPathPrompt([file](const QString&) { return qpath(file); });
        form.LoadBtnClick();
    }
    void loadList(TForm1& form, const fs::path& file) {
        form.setPathPrompt([file](const QString&) { return qpath(file); });
        form.AbbrevbtnClick();
    }

    // The one error box since the last call, by its text.
    QString takeBox() {
        const QString text = dialogs.boxes.size() == 1 ? dialogs.boxes[0].text
                                                       : QStringLiteral("%1 boxes").arg(
                                                             dialogs.boxes.size());
        dialogs.boxes.clear();
        return text;
    }

    // The window still works: a parse of its text gives the report the parse run writes.
    void expectParseWorks(TForm1& form, const char* name) {
        form.ParseBtnClick();
        EXPECT_TRUE(dialogs.boxes.empty()) << name;
        MemoryReportPane expected;
        RunParse(stateOf(form).memo, form.abbreviations(), expected);
        EXPECT_EQ(form.OutText->pane().Text(), expected.Text()) << name;
    }

    uitest::DialogWatch dialogs;

private:
    QTemporaryDir dir_;
};

}  // namespace clausemill::hostile

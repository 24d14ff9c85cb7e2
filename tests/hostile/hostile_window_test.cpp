// Hostile files for the window's two file commands, and a report too big for its pane. Each
// must give its error or a sound result, keep the window working, and keep what was there
// before: the input text, the abbreviation list and the report.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "report/memory_report_pane.h"
#include "report/parse_run.h"
#include "report/sample_text.h"
#include "ui/abbreviation_dialog.h"
#include "ui/main_window.h"
#include "ui/report_view.h"
#include "window_fixture.h"

namespace clausemill {
namespace {

using namespace hostile;

// A path that cannot be read gives "Cannot open file" with the path, whichever command chose
// it, and changes nothing. CI runs as root, where a file without read permission is still
// readable, so the unreadable paths are a directory, a FIFO, a missing file and one that
// disappears between choosing and reading.
TEST_F(HostileWindowTest, UnreadablePathsGiveCannotOpenAndChangeNothing) {
    TForm1 form;
    prepare(form);
    const WindowState before = stateOf(form);
    fs::create_directory(path("a directory"));
    const fs::path vanishing = write("vanishing.txt", "Here a moment ago.");
    struct Row {
        const char* name;
        fs::path file;
    };
    const Row rows[] = {
        {"directory", path("a directory")},
        {"fifo_without_writer", makeFifo(path("pipe"))},
        {"missing", path("never there.txt")},
    };
    for (const Row& row : rows) {
        loadText(form, row.file);
        EXPECT_EQ(takeBox(), QStringLiteral("Cannot open file ") + qpath(row.file) + u'.')
            << row.name;
        loadList(form, row.file);
        EXPECT_EQ(takeBox(), QStringLiteral("Cannot open file ") + qpath(row.file) + u'.')
            << row.name;
        EXPECT_EQ(stateOf(form), before) << row.name;
    }

    // Chosen in the dialog, then gone before the command reads it.
    auto vanish = [&vanishing](const QString&) {
        fs::remove(vanishing);
        return std::optional<QString>(qpath(vanishing));
    };
    form.setPathPrompt(vanish);
    form.LoadBtnClick();
    EXPECT_EQ(takeBox(), QStringLiteral("Cannot open file ") + qpath(vanishing) + u'.');
    write("vanishing.txt", "Back again.");
    form.setPathPrompt(vanish);
    form.AbbrevbtnClick();
    EXPECT_EQ(takeBox(), QStringLiteral("Cannot open file ") + qpath(vanishing) + u'.');
    EXPECT_EQ(stateOf(form), before);
    expectParseWorks(form, "after unreadable paths");
}

// Files that are not plain UTF-8 text still load as text by the decoding rules: the input pane
// or the list takes the decoded text and nothing else changes.
TEST_F(HostileWindowTest, OddFilesLoadAsDecodedText) {
    std::ifstream self("/proc/self/exe", std::ios::binary);
    const std::string executable((std::istreambuf_iterator<char>(self)),
                                 std::istreambuf_iterator<char>());
    ASSERT_GT(executable.size(), 4096u);
    ASSERT_TRUE(executable.starts_with("\x7f" "ELF"));
    struct Row {
        const char* name;
        std::string bytes;
        std::string text;  // the input pane's text after loading
    };
    const Row rows[] = {
        // An ELF file: its header's first bytes are ASCII, and its first NUL ends the text.
        {"executable_copy", executable, executable.substr(0, executable.find('\0'))},
        {"empty", "", ""},
        {"invalid_utf8_as_windows_1252", "caf\xe9 \x80 \x9d\xff.", "caf\xc3\xa9 \xe2\x82\xac \xc2\x9d\xc3\xbf."},
        {"truncated_utf8_sequence", "end \xe2\x82", "end \xc3\xa2\xe2\x80\x9a"},
        {"utf16_le_with_bom", std::string("\xff\xfeH\0i\0\n\0\xac\x20", 10), "Hi\r\n\xe2\x82\xac"},
        {"utf16_be_with_bom", std::string("\xfe\xff\0H\0i\0\r\0\n", 10), "Hi\r\n"},
        {"utf16_without_bom_ends_at_first_nul", std::string("H\0i\0", 4), "H"},
        {"nul_in_the_middle", std::string("kept.\r\nkept\0gone\r\n", 18), "kept.\r\nkept"},
    };
    for (const Row& row : rows) {
        TForm1 form;
        prepare(form);
        const WindowState before = stateOf(form);
        const fs::path file = write(std::string(row.name) + ".txt", row.bytes);

        loadText(form, file);
        EXPECT_TRUE(dialogs.boxes.empty()) << row.name;
        WindowState expected = before;
        expected.memo = row.text;
        EXPECT_EQ(stateOf(form), expected) << row.name;
        expectParseWorks(form, row.name);

        // As an abbreviation file: the decoded lines, CR LF or lone breaks alike.
        loadList(form, file);
        EXPECT_TRUE(dialogs.boxes.empty()) << row.name;
        AbbreviationList lines;
        lines.AssignLines(row.text);
        lines.Sort();
        EXPECT_EQ(entries(form.abbreviations()), entries(lines)) << row.name;
        EXPECT_EQ(stateOf(form).memo, row.text) << row.name;
    }
}

// This process's peak resident size so far, in KiB.
long peakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// 200 MiB of text is far over the input pane's capacity: refused with the capacity error, the
// pane keeping its text, and without reading the file whole (at most twice the capacity).
TEST_F(HostileWindowTest, HugeTextFileIsRefusedAndChangesNothing) {
    TForm1 form;
    prepare(form);
    const WindowState before = stateOf(form);
    const fs::path huge = writeLines(path("huge.txt"), std::uintmax_t{200} << 20);
    const long peakBefore = peakResidentKiB();
    loadText(form, huge);
    EXPECT_LT(peakResidentKiB() - peakBefore, 150L << 10) << "KiB more at the peak";
    EXPECT_EQ(takeBox(), QStringLiteral("Text exceeds memo capacity."));
    EXPECT_EQ(stateOf(form), before);
    expectParseWorks(form, "after the huge file");
}

// One word of 10 MB fits both panes: it loads, and the report shows it on one word line.
TEST_F(HostileWindowTest, TenMegabyteWordLoadsAndParses) {
    TForm1 form;
    prepare(form);
    const std::string word(10'000'000, 'w');
    loadText(form, write("word.txt", word + "."));
    ASSERT_TRUE(dialogs.boxes.empty());
    form.ParseBtnClick();
    EXPECT_TRUE(dialogs.boxes.empty());
    const MemoryReportPane& pane = form.OutText->pane();
    ASSERT_EQ(pane.LineCount(), 5);  // two headings, the word, the next sentence, the end
    EXPECT_EQ(pane.Line(2), std::string(15, ' ') + word + "  .");
    EXPECT_EQ(pane.Line(3), "     Sentence number 2");
}

// A million abbreviations load, sort and are searched; the input pane is untouched.
TEST_F(HostileWindowTest, MillionLineAbbreviationFileLoadsAndIsUsed) {
    TForm1 form;
    prepare(form);
    const WindowState before = stateOf(form);
    std::string lines;
    // Descending, so the sort has all the work to do.
    for (int i = 999'999; i >= 0; --i) lines += "Ab" + std::to_string(i) + ".\n";
    loadList(form, write("million.txt", lines));
    ASSERT_TRUE(dialogs.boxes.empty());
    const AbbreviationList& list = form.abbreviations();
    ASSERT_EQ(list.Count(), 1'000'000);
    for (std::int32_t i = 1; i < list.Count(); ++i) {
        ASSERT_LE(CompareAbbreviations(list[i - 1], list[i]), 0) << i;
    }
    EXPECT_EQ(stateOf(form).memo, before.memo);

    form.Memo1->setPlainText(QStringLiteral("See Ab123456. and Ab7. here."));
    form.ParseBtnClick();
    const std::string_view report = form.OutText->pane().Text();
    EXPECT_NE(report.find("               Ab123456.  \r\n"), std::string_view::npos);
    EXPECT_NE(report.find("               Ab7.  \r\n"), std::string_view::npos);
    EXPECT_EQ(report.find("Sentence number 2\r\n               and"), std::string_view::npos);
}

// The list editor shows a million entries and searches them.
TEST_F(HostileWindowTest, MillionEntryListOpensInTheEditorAndIsSearched) {
    TForm1 form;
    std::string lines;
    for (int i = 999'999; i >= 0; --i) lines += "Ab" + std::to_string(i) + ".\n";
    loadList(form, write("million.txt", lines));
    ASSERT_TRUE(dialogs.boxes.empty());
    AbbreviationDialog dialog(form.abbreviationsInUse());
    EXPECT_EQ(dialog.shownEntries().size(), 1'000'000);
    dialog.filterEdit()->setText(QStringLiteral("ab12345"));
    QStringList expected{QStringLiteral("Ab12345.")};
    for (int digit = 0; digit <= 9; ++digit) expected << QStringLiteral("Ab12345%1.").arg(digit);
    EXPECT_EQ(dialog.shownEntries(), expected);
    EXPECT_EQ(dialog.lines().size(), 1'000'000u);
    EXPECT_EQ(dialog.lines().front(), "Ab999999.") << "in the file's order";
}

// Removing half of a long list, then all that is left, takes the rows at once (a find and an
// erase per row took some twenty minutes for a million): what stays is in the file's order.
// A million rows against the clock are in bench/list_editor_bench; 200,000 show it right here.
TEST_F(HostileWindowTest, LongListsLoseTheSelectedEntriesAtOnce) {
    constexpr int kEntries = 200'000;
    std::vector<std::string> lines;
    for (int i = kEntries - 1; i >= 0; --i) lines.push_back("Ab" + std::to_string(i) + ".");
    AbbreviationsInUse inUse;
    inUse.Assign(lines);
    AbbreviationDialog dialog(inUse);
    QListView& list = *dialog.listView();
    const QStringList sorted = dialog.shownEntries();
    ASSERT_EQ(sorted.size(), kEntries);
    list.selectionModel()->select(
        QItemSelection(list.model()->index(0, 0), list.model()->index(kEntries / 2 - 1, 0)),
        QItemSelectionModel::Select);
    dialog.removeSelected();
    std::set<std::string> kept;
    for (qsizetype row = kEntries / 2; row < sorted.size(); ++row) kept.insert(sorted[row].toStdString());
    std::vector<std::string> expected;
    for (const std::string& line : lines) {
        if (kept.contains(line)) expected.push_back(line);
    }
    EXPECT_EQ(dialog.lines(), expected);
    EXPECT_EQ(dialog.shownEntries(), sorted.mid(kEntries / 2));

    list.selectAll();
    dialog.removeSelected();
    EXPECT_TRUE(dialog.lines().empty());
    EXPECT_TRUE(dialog.shownEntries().isEmpty());
}

// An entry of 1 MB is kept whole and matched whole.
TEST_F(HostileWindowTest, MegabyteAbbreviationEntryLoadsAndMatches) {
    TForm1 form;
    prepare(form);
    std::string entry;
    while (entry.size() < 1'000'000) entry += "A.";
    loadList(form, write("long-entry.txt", "Mr.\n" + entry + "\n"));
    ASSERT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(entries(form.abbreviations()), (std::vector<std::string>{entry, "Mr."}));

    form.Memo1->setPlainText(QString::fromStdString("Then " + entry + " ends"));
    form.ParseBtnClick();
    const MemoryReportPane& pane = form.OutText->pane();
    ASSERT_EQ(pane.LineCount(), 6);  // headings, Then, the entry, ends, the end
    EXPECT_EQ(pane.Line(3), std::string(15, ' ') + entry + "  ");
}

// A mebibyte of nothing but the characters the input pane holds by stand-ins, each one a
// stand-in of its own: it loads, parses and reads back exactly, in linear time.
TEST_F(HostileWindowTest, MebibyteOfHeldCharactersLoadsAndParsesExactly) {
    TForm1 form;
    prepare(form);
    const std::string_view held[] = {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xB7\x90",
                                     "\xEF\xB7\x91"};
    std::string text = "Start.";
    for (int i = 0; text.size() < (1u << 20); ++i) text += held[i % 4];
    text += " End.";
    loadText(form, write("held.txt", text));
    ASSERT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(MemoParseText(*form.Memo1->document()), text);
    form.ParseBtnClick();
    EXPECT_TRUE(dialogs.boxes.empty());
    MemoryReportPane expected;
    RunParse(text, form.abbreviations(), expected);
    EXPECT_EQ(form.OutText->pane().Text(), expected.Text());
}

// A report larger than the pane stops with the pane's error; the pane keeps the report as far
// as it fitted, and the input text and list stay.
TEST_F(HostileWindowTest, ReportOverThePaneCapacityKeepsWhatFitted) {
    constexpr std::int64_t kReportCapacity = 1000;
    TForm1 form(nullptr, TForm1::MemoCapacity, kReportCapacity);
    const std::string memoBefore = stateOf(form).memo;
    const std::vector<std::string> listBefore = stateOf(form).list;
    form.ParseBtnClick();
    EXPECT_EQ(takeBox(), QStringLiteral("RichEdit line insertion error."));

    MemoryReportPane whole;
    RunParse(SampleText(), form.abbreviations(), whole);
    const std::string_view kept = form.OutText->pane().Text();
    ASSERT_GT(whole.TextLength(), kReportCapacity);
    EXPECT_LE(std::ssize(kept), kReportCapacity);
    EXPECT_GT(std::ssize(kept), kReportCapacity - 60);  // stopped at the line that did not fit
    EXPECT_TRUE(whole.Text().starts_with(kept));
    EXPECT_TRUE(kept.ends_with("\r\n"));
    EXPECT_EQ(stateOf(form).memo, memoBefore);
    EXPECT_EQ(stateOf(form).list, listBefore);

    form.Memo1->setPlainText(QStringLiteral("Short."));
    expectParseWorks(form, "a report that fits");
}

}  // namespace
}  // namespace clausemill

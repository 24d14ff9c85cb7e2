#include "ui/main_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_watch.h"
#include "url_catcher.h"
#include "report/parse_run.h"
#include "ui/credit_label.h"
#include "ui/memo_text.h"
#include "ui/report_view.h"
#include "report/sample_text.h"

namespace clausemill {
namespace {

namespace fs = std::filesystem;

// A fresh, empty working directory for one test; the previous one is restored afterwards.
class ScopedWorkDir {
public:
    // previous_ is declared before dir_, so the old directory is read first; the body then
    // switches over, once dir_ has made its folder.
    ScopedWorkDir() : previous_(fs::current_path()) {
        EXPECT_TRUE(dir_.isValid());
        fs::current_path(path());
    }
    // Leaves the folder before dir_ is destroyed, since members go after this body runs; the
    // process is then not sitting in a directory that is being removed.
    ~ScopedWorkDir() { fs::current_path(previous_); }
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    fs::path path() const { return fs::path(dir_.path().toStdString()); }

private:
    fs::path previous_;
    QTemporaryDir dir_;
};

void writeFile(const fs::path& path, std::string_view bytes) {
    // Binary mode and an explicit length write the bytes exactly as given, including CR, LF and an
    // embedded NUL. The temporary stream closes at the end of the statement, so the file is
    // complete on return.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
}

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

// Reads the raw text because QPlainTextEdit's plain text would turn no-break spaces into ordinary
// ones. Raw text marks paragraph breaks with U+2029, which ParseTextFromMemo turns into CR LF.
std::string memoText(const TForm1& form) {
    return ParseTextFromMemo(form.Memo1->document()->toRawText());
}

std::vector<std::string> entries(const AbbreviationList& list) {
    std::vector<std::string> all;
    for (std::int32_t i = 0; i < list.Count(); ++i) all.push_back(list[i]);
    return all;
}

// The whole report: its text and every colour/bold run.
struct Report {
    std::string text;
    // Start offset, colour and bold flag of each run, in the pane's order.
    std::vector<std::tuple<std::uint32_t, Color, bool>> runs;
    friend bool operator==(const Report&, const Report&) = default;
};

// Copies everything out of the pane, so that a report taken before a second parse can still be
// compared after the pane has been written again.
Report snapshot(const MemoryReportPane& pane) {
    Report report{std::string(pane.Text()), {}};
    for (const FormatRun& run : pane.Runs()) {
        report.runs.emplace_back(run.start, run.format.color, run.format.bold);
    }
    return report;
}

// Gives the expected report for a click test by running the parser on a separate in-memory pane.
// Callers pass text with CR LF breaks, the form in which the window hands its memo text to the
// parser.
Report reportOf(std::string_view text, const AbbreviationList& list) {
    MemoryReportPane pane;
    RunParse(text, list, pane);
    return snapshot(pane);
}

// Builds a prompt that answers at once instead of showing the dialog; nullopt stands for Cancel.
// The path is held by value, so the prompt can be asked repeatedly, but titles is held as a
// pointer and must outlive the calls.
TForm1::PathPrompt answer(std::optional<QString> path, std::vector<QString>* titles = nullptr) {
    return [path, titles](const QString& title) {
        if (titles) titles->push_back(title);
        return path;
    };
}

// The built-in list after its sort ("Feb." carries its period here).
const std::vector<std::string> kSortedDefaults = {
    "A.D.", "B.A.", "B.S.", "Dec.", "Dr.",  "e.g.",  "eg.", "etc.", "Feb.",
    "fl.",  "gal.", "i.e.", "Jan.", "Jr.",  "lat.",  "Ltd.", "M.D.", "Mr.",
    "Mrs.", "mt.",  "Nov.", "Oct.", "pop.", "Sept.", "Sr.",  "U.S.", "vs."};

// The members are built before a test body runs, so the working directory is already switched and
// the watch already active when the body creates its first TForm1.
class MainWindowTest : public ::testing::Test {
protected:
    // Returns the absolute path, and replaces any earlier file of the same name.
    fs::path write(std::string_view name, std::string_view bytes) {
        const fs::path path = work.path() / name;
        writeFile(path, bytes);
        return path;
    }

    ScopedWorkDir work;
    uitest::DialogWatch dialogs;  // closes every error box and records it
};

// ---- layout ---------------------------------------------------------------------------------

TEST_F(MainWindowTest, LayoutCaptionsAndFontsFollowTheDesign) {
    TForm1 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Clausemill   Version 2.0"));
    EXPECT_EQ(form.pos(), QPoint(225, 150));
    EXPECT_EQ(form.size(), QSize(1007, 515));
    EXPECT_EQ(form.font().family(), QStringLiteral("Arial"));
    // Sizes are checked in pixels; Qt reports -1 here for a font that was set in points.
    EXPECT_EQ(form.font().pixelSize(), 11);

    struct Row {
        const char* name;
        QWidget* widget;
        QRect geometry;
        const char* caption;
    };
    // Geometry is relative to the form. The credit line fills the bottom edge: 495 + 20 gives the
    // form's height of 515. A null caption skips the caption check for widgets whose text is
    // tested separately or not at all.
    const Row rows[] = {
        {"Label1", form.Label1, {32, 8, 102, 16}, "Sample input text"},
        {"Label2", form.Label2, {504, 8, 308, 16},
         "Parsed paragraphs, sentences, words, and delimiters"},
        {"Memo1", form.Memo1, {24, 24, 457, 409}, nullptr},
        {"ParseBtn", form.ParseBtn, {360, 440, 121, 25}, "Parse text"},
        {"OutText", form.OutText, {504, 24, 473, 409}, nullptr},
        {"StaticText1", form.StaticText1, {0, 495, 1007, 20}, nullptr},
        {"LoadBtn", form.LoadBtn, {24, 440, 145, 25}, "Select a file to parse"},
        {"Abbrevbtn", form.Abbrevbtn, {192, 440, 145, 25}, "Select Abbreviation file"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.widget->geometry(), row.geometry) << row.name;
        EXPECT_EQ(row.widget->font().family(), QStringLiteral("Arial")) << row.name;
        EXPECT_EQ(row.widget->font().pixelSize(), 13) << row.name;
        if (!row.caption) continue;
        const auto* label = qobject_cast<QLabel*>(row.widget);
        const auto* button = qobject_cast<QPushButton*>(row.widget);
        // A row with a caption must name a QLabel or a QPushButton: when the label cast gives
        // null, the button pointer is used without a further check.
        EXPECT_EQ(label ? label->text() : button->text(), QString::fromUtf8(row.caption))
            << row.name;
    }

    EXPECT_EQ(form.Memo1->palette().color(QPalette::Base), QColor(255, 255, 221));
    EXPECT_EQ(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form.OutText->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.OutText->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memoText(form), SampleText());

    const CreditLabel& credit = *form.StaticText1;
    EXPECT_FALSE(credit.text().isEmpty());
    EXPECT_EQ(credit.alignment(), Qt::AlignCenter);
    EXPECT_TRUE(credit.font().bold());
    EXPECT_TRUE(credit.font().underline());
    EXPECT_EQ(credit.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(credit.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(MainWindowTest, TabWalksTheDesignedOrder) {
    TForm1 form;
    form.show();
    form.activateWindow();
    // Keyboard focus is only reported for an active window, so the test stops here if activation
    // does not come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.Memo1);

    // The walk starts in Memo1 and the list ends with it, so the last step also proves that Tab
    // wraps round.
    const std::vector<QWidget*> order = {form.ParseBtn,    form.OutText, form.StaticText1,
                                         form.LoadBtn,     form.Abbrevbtn, form.Memo1};
    for (QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
    }
    EXPECT_EQ(memoText(form), SampleText());  // Tab moved on and typed nothing
}

TEST_F(MainWindowTest, OnlyTheCreditLineFollowsTheWindowSize) {
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.resize(1300, 700);
    QApplication::processEvents();
    // The line keeps its height of 20 and sticks to the bottom, 700 - 20 = 680, while its width
    // becomes the full 1300.
    EXPECT_EQ(form.StaticText1->geometry(), QRect(0, 680, 1300, 20));
    EXPECT_EQ(form.Memo1->geometry(), QRect(24, 24, 457, 409));
    EXPECT_EQ(form.OutText->geometry(), QRect(504, 24, 473, 409));
    EXPECT_EQ(form.ParseBtn->geometry(), QRect(360, 440, 121, 25));
}

// ---- start-up -------------------------------------------------------------------------------

struct StartupCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; the folder to fill
    // comes in as the argument.
    void (*prepare)(const fs::path& dir);
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const StartupCase& row, std::ostream* out) { *out << row.name; }

class StartupTest : public MainWindowTest, public ::testing::WithParamInterface<StartupCase> {};

// The rows copy kSortedDefaults during static initialisation, so that list must stay defined above
// this table in the same file. The second row mixes CR LF, LF and a final lone CR, and its result
// shows a sort that ignores case: by bytes, "Mr." and "Zed." would come before "abc.".
const StartupCase kStartupCases[] = {
    {"no_file_gives_built_in_list", [](const fs::path&) {}, kSortedDefaults},
    {"file_in_working_directory_replaces_built_in",
     [](const fs::path& dir) { writeFile(dir / "Abbrev1.txt", "Zed.\r\nabc.\nMr.\r"); },
     {"abc.", "Mr.", "Zed."}},
    {"link_to_a_file_counts",
     [](const fs::path& dir) {
         writeFile(dir / "mine.txt", "q.v.\nal.\n");
         // The target is written first, so the link leads to a regular file; the dangling row
         // below differs only in that its target does not exist.
         fs::create_symlink(dir / "mine.txt", dir / "Abbrev1.txt");
     },
     {"al.", "q.v."}},
    {"directory_of_that_name_is_no_file",
     [](const fs::path& dir) { fs::create_directory(dir / "Abbrev1.txt"); }, kSortedDefaults},
    {"fifo_of_that_name_is_no_file",
     [](const fs::path& dir) { ASSERT_EQ(::mkfifo((dir / "Abbrev1.txt").c_str(), 0600), 0); },
     kSortedDefaults},
    {"dangling_link_is_no_file",
     [](const fs::path& dir) { fs::create_symlink(dir / "gone.txt", dir / "Abbrev1.txt"); },
     kSortedDefaults},
};

TEST_P(StartupTest, FillsTheListFromAbbrev1InTheWorkingDirectoryOrTheBuiltInEntries) {
    // Must come before the form is built, because the constructor is what looks for the file.
    GetParam().prepare(work.path());
    TForm1 form;
    EXPECT_EQ(entries(form.abbreviations()), GetParam().expected);
    EXPECT_TRUE(dialogs.boxes.empty());
    // The dialog starts in the executable's folder even though the list is looked up in the
    // working directory.
    EXPECT_EQ(form.OpenDialog1->directory().absolutePath(),
              QCoreApplication::applicationDirPath());
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(MainWindow, StartupTest, ::testing::ValuesIn(kStartupCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainWindowTest, Abbrev1BesideTheExecutableOnlyIsNotRead) {
    const fs::path besideExe =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / "Abbrev1.txt";
    // Skips instead of overwriting a file that was already there, which the cleanup below would
    // then delete.
    if (fs::exists(besideExe)) GTEST_SKIP() << "a file " << besideExe << " is in the way";
    writeFile(besideExe, "Zed.\n");
    // The destructor removes the file however the test ends. This folder is shared with other
    // tests and is not a temporary one, so a leftover would make the next run skip.
    struct Remove {
        fs::path path;
        ~Remove() { fs::remove(path); }
    } remove{besideExe};

    TForm1 form;
    EXPECT_EQ(entries(form.abbreviations()), kSortedDefaults);
}

// "Exists but cannot be read" needs a regular file that open() refuses. A file without read
// permission does that for an ordinary user; root reads any file, but not a write-only sysctl
// such as /proc/sys/vm/drop_caches, which is a regular file by its type.
TEST_F(MainWindowTest, UnreadableAbbrev1ShowsTheErrorAndLeavesTheListEmpty) {
    const fs::path file = write("Abbrev1.txt", "Mr.\n");
    fs::permissions(file, fs::perms::none);
    // If the open succeeds, permissions do not bind this process, as with root, and the file is
    // replaced by a link to the sysctl. The old file has to be removed first, since a symlink
    // cannot be created over an existing name.
    if (std::FILE* opened = std::fopen("Abbrev1.txt", "rb")) {
        std::fclose(opened);
        fs::remove(file);
        fs::create_symlink("/proc/sys/vm/drop_caches", file);
        std::FILE* again = std::fopen("Abbrev1.txt", "rb");
        if (again) std::fclose(again);
        // Both conditions are needed: the link must refuse to open, and its target must count as a
        // regular file, or the window would treat it as no file and use the built-in list.
        if (again || !fs::is_regular_file(file)) {
            GTEST_SKIP() << "no regular file here refuses to be read";
        }
    }

    TForm1 form;
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // The message carries the bare relative name, whereas files picked through the prompt are
    // reported with their full path.
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Cannot open file Abbrev1.txt."));
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("ui_tests"));
    EXPECT_EQ(dialogs.boxes[0].icon, QMessageBox::Critical);
    // An unreadable file does not fall back to the built-in entries; only a missing one does.
    EXPECT_EQ(form.abbreviations().Count(), 0);
    EXPECT_EQ(form.OpenDialog1->directory().absolutePath(),
              QCoreApplication::applicationDirPath());
}

// ---- the file dialog ------------------------------------------------------------------------

TEST_F(MainWindowTest, OpenDialogIsSetUpOnceAndRemembersTheLastFile) {
    TForm1 form;
    QFileDialog& dialog = *form.OpenDialog1;
    EXPECT_EQ(dialog.parent(), &form);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.nameFilters(),
              QStringList({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")}));
    EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("Text files (*.txt)"));
    EXPECT_TRUE(dialog.isModal());

    // Both prompts append to this one vector, so the check at the end covers the order of the
    // titles as well as their wording.
    std::vector<QString> titles;
    const fs::path chosen = write("book.txt", "Some text.");
    form.setPathPrompt(answer(qpath(chosen), &titles));
    // The prompt replaces the showing of the dialog, yet the dialog object still takes the title
    // and the chosen file, which is what lets a later showing start from them.
    form.LoadBtnClick();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select text file to parse"));
    EXPECT_EQ(dialog.selectedFiles(), QStringList(qpath(chosen)));

    form.setPathPrompt(answer(std::nullopt, &titles));
    form.AbbrevbtnClick();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select abbreviation text file"));
    EXPECT_EQ(dialog.selectedFiles(), QStringList(qpath(chosen)));  // cancel keeps it
    EXPECT_EQ(titles, std::vector<QString>({QStringLiteral("Select text file to parse"),
                                            QStringLiteral("Select abbreviation text file")}));
}

// The real dialog, shown modally: a typed name that does not exist is accepted (and then fails
// to open), and the next showing, by the other command, starts from that file and filter.
TEST_F(MainWindowTest, OpenDialogAcceptsAnyTypedNameAndKeepsFileAndFilter) {
    TForm1 form;
    form.show();
    const QString missing = qpath(work.path() / "no such file.txt");
    struct Showing {
        QString title, filter, directory;
        QStringList files;
        bool modal;
    };
    std::vector<Showing> showings;
    dialogs.onFileDialog([&](QFileDialog* dialog) {
        // The state is recorded before the dialog is acted on, so the second entry shows what was
        // carried over from the first showing.
        showings.push_back({dialog->windowTitle(), dialog->selectedNameFilter(),
                            dialog->directory().absolutePath(), dialog->selectedFiles(),
                            QApplication::activeModalWidget() == dialog});
        if (showings.size() == 1) {
            dialog->selectNameFilter(QStringLiteral("All files (*)"));
            dialog->selectFile(missing);
            // accept is protected in QFileDialog but public in QDialog, hence the cast; the call
            // is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as OK does
        } else {
            dialog->reject();
        }
    });

    form.LoadBtn->click();
    form.Abbrevbtn->click();

    ASSERT_EQ(showings.size(), 2u);
    EXPECT_EQ(showings[0].title, QStringLiteral("Select text file to parse"));
    EXPECT_EQ(showings[0].filter, QStringLiteral("Text files (*.txt)"));
    EXPECT_EQ(showings[0].directory, QCoreApplication::applicationDirPath());
    EXPECT_TRUE(showings[0].modal);
    EXPECT_EQ(showings[1].title, QStringLiteral("Select abbreviation text file"));
    EXPECT_EQ(showings[1].filter, QStringLiteral("All files (*)"));
    EXPECT_EQ(showings[1].files, QStringList(missing));

    // The one box comes from the first command, whose accepted name does not exist; rejecting the
    // second dialog adds none.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Cannot open file ") + missing + u'.');
    EXPECT_EQ(memoText(form), SampleText());
    EXPECT_EQ(entries(form.abbreviations()), kSortedDefaults);
}

// ---- "Select a file to parse" ---------------------------------------------------------------

TEST_F(MainWindowTest, LoadedFileReplacesThePaneWithCrLfBreaks) {
    struct Row {
        const char* name;
        std::string_view bytes;
        std::string_view paneText;
    };
    // Only a CR directly followed by LF counts as a single break, so "\n\r" gives two. The NUL row
    // needs its length spelled out, 4 + 1 + 7 = 12, because a view built from the bare literal
    // would end at the NUL. The empty file comes last, when the pane still holds text that has to
    // disappear.
    const Row rows[] = {
        {"crlf_kept", "One.\r\n\r\nTwo", "One.\r\n\r\nTwo"},
        {"lf_only", "One.\n\nTwo\n", "One.\r\n\r\nTwo\r\n"},
        {"cr_only", "One.\r\rTwo", "One.\r\n\r\nTwo"},
        {"lf_cr_is_two_breaks", "a\n\rb", "a\r\n\r\nb"},
        {"cut_at_nul", std::string_view("kept\0dropped", 12), "kept"},
        {"no_break_space_and_accents_kept", "caf\xc3\xa9\xc2\xa0noir", "caf\xc3\xa9\xc2\xa0noir"},
        {"empty_file_empties_pane", "", ""},
    };
    TForm1 form;
    for (const Row& row : rows) {
        form.setPathPrompt(answer(qpath(write(std::string(row.name) + ".txt", row.bytes))));
        form.LoadBtnClick();
        EXPECT_EQ(memoText(form), row.paneText) << row.name;
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainWindowTest, LfAndCrFilesParseLikeTheCrLfFile) {
    const std::string crlf = "First one.  Then e.g. this.\r\n\r\nNext part\r\nends here.\r\n";
    // The temporary window lives until the end of this statement, long enough for its list to be
    // used; the report is a copy and does not depend on it.
    const Report expected = reportOf(crlf, TForm1().abbreviations());
    for (const char* name : {"crlf", "lf", "cr"}) {
        std::string bytes = crlf;
        if (std::string_view(name) != "crlf") {
            std::string single;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // At the last byte, index i + 1 reads the string's terminating NUL, which
                // std::string permits, so no bounds test is needed.
                if (bytes[i] == '\r' && bytes[i + 1] == '\n') {
                    // The first letter tells "lf" from "cr". For "lf", "part\r\nends" becomes
                    // "part\nends", and the extra step of i passes over the old LF.
                    single += name[0] == 'l' ? '\n' : '\r';
                    ++i;
                } else {
                    single += bytes[i];
                }
            }
            bytes = single;
        }
        TForm1 form;
        form.setPathPrompt(answer(qpath(write(std::string(name) + ".txt", bytes))));
        form.LoadBtnClick();
        form.ParseBtnClick();
        EXPECT_EQ(snapshot(form.OutText->pane()), expected) << name;
    }
}

TEST_F(MainWindowTest, CancelledOrFailedLoadKeepsThePane) {
    TForm1 form;
    form.setPathPrompt(answer(std::nullopt));
    form.LoadBtnClick();
    EXPECT_EQ(memoText(form), SampleText());
    EXPECT_TRUE(dialogs.boxes.empty());

    const QString missing = qpath(work.path() / "missing.txt");
    form.setPathPrompt(answer(missing));
    form.LoadBtnClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Cannot open file ") + missing + u'.');
    EXPECT_EQ(memoText(form), SampleText());
}

TEST_F(MainWindowTest, TextOverTheMemoCapacityIsRefused) {
    // Capacity 12 bytes of the pane's text, where a line break counts as CR LF.
    TForm1 form(nullptr, 12, MemoryReportPane::DefaultCapacity);
    struct Row {
        const char* name;
        std::string_view bytes;
        bool fits;
    };
    // The sums are 5 + 2 + 5 = 12, which fits, and 5 + 2 + 6 = 13, which does not. The LF row is
    // 12 bytes on disk but 13 once its break is counted as CR LF. The last row has 7 characters
    // but 6 * 2 + 1 = 13 bytes.
    const Row rows[] = {
        {"exactly_full", "abcde\r\nfghij", true},
        {"one_byte_over", "abcde\r\nfghijk", false},
        {"lf_counts_as_two", "abcde\nfghijk", false},
        {"multi_byte_characters_count_bytes", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9x",
         false},
    };
    for (const Row& row : rows) {
        // Known text and an empty box list at the start of each row, so that neither result can
        // come from the row before.
        form.Memo1->setPlainText(QStringLiteral("before"));
        dialogs.boxes.clear();
        form.setPathPrompt(answer(qpath(write(std::string(row.name) + ".txt", row.bytes))));
        form.LoadBtnClick();
        if (row.fits) {
            EXPECT_TRUE(dialogs.boxes.empty()) << row.name;
            EXPECT_NE(memoText(form), "before") << row.name;
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u) << row.name;
            EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Text exceeds memo capacity."))
                << row.name;
            EXPECT_EQ(memoText(form), "before") << row.name;
        }
    }
}

// ---- "Select Abbreviation file" -------------------------------------------------------------

TEST_F(MainWindowTest, AbbreviationFileReplacesTheListAndTheNextParseUsesIt) {
    TForm1 form;
    form.Memo1->setPlainText(QStringLiteral("We met Xy. Brown and Mr. Green."));
    form.ParseBtnClick();
    const Report before = snapshot(form.OutText->pane());

    // The entries are out of order and use different line breaks; the list must come out sorted
    // and free of CR.
    form.setPathPrompt(answer(qpath(write("mine.txt", "Xy.\nAb.\r\n"))));
    form.AbbrevbtnClick();
    EXPECT_EQ(entries(form.abbreviations()), (std::vector<std::string>{"Ab.", "Xy."}));
    EXPECT_EQ(snapshot(form.OutText->pane()), before);  // no parse of its own

    form.ParseBtnClick();
    const Report after = snapshot(form.OutText->pane());
    EXPECT_EQ(after, reportOf("We met Xy. Brown and Mr. Green.", form.abbreviations()));
    // A listed abbreviation keeps its period inside the word. "Mr" now appears without one, which
    // shows that the file replaced the built-in list and was not added to it.
    EXPECT_NE(after.text.find("               Xy.  \r\n"), std::string::npos);
    EXPECT_NE(after.text.find("               Mr  "), std::string::npos);  // no longer listed
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainWindowTest, CancelledOrFailedAbbreviationLoadKeepsTheList) {
    TForm1 form;
    form.setPathPrompt(answer(std::nullopt));
    form.AbbrevbtnClick();
    EXPECT_EQ(entries(form.abbreviations()), kSortedDefaults);
    EXPECT_TRUE(dialogs.boxes.empty());

    const QString missing = qpath(work.path() / "none.txt");
    form.setPathPrompt(answer(missing));
    form.AbbrevbtnClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Cannot open file ") + missing + u'.');
    // The old entries survive a failed pick, unlike an unreadable Abbrev1.txt at start-up, which
    // leaves the list empty.
    EXPECT_EQ(entries(form.abbreviations()), kSortedDefaults);
}

// ---- "Parse text" ---------------------------------------------------------------------------

TEST_F(MainWindowTest, ParseTextClickReportsThePaneText) {
    TForm1 form;
    form.show();
    // A real mouse click also covers the button's connection to its handler, which the tests
    // calling ParseBtnClick directly pass over.
    QTest::mouseClick(form.ParseBtn, Qt::LeftButton);
    const Report report = snapshot(form.OutText->pane());
    EXPECT_EQ(report, reportOf(SampleText(), form.abbreviations()));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // An edited pane is read as shown: its breaks as CR LF, a no-break space kept.
    form.Memo1->setPlainText(QString::fromUtf8("One two.\n\nThree\xc2\xa0" "four"));
    QTest::mouseClick(form.ParseBtn, Qt::LeftButton);
    // The literal is split after \xa0 because the "f" of "four" is a hex digit and would otherwise
    // be read as part of the escape.
    EXPECT_EQ(snapshot(form.OutText->pane()),
              reportOf("One two.\r\n\r\nThree\xc2\xa0" "four", form.abbreviations()));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainWindowTest, FullReportPaneShowsTheErrorAndKeepsWhatWasWritten) {
    TForm1 form(nullptr, TForm1::MemoCapacity, 300);
    form.ParseBtnClick();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("RichEdit line insertion error."));
    const std::string full = reportOf(SampleText(), form.abbreviations()).text;
    const std::string_view kept = form.OutText->pane().Text();
    // The lower bound shows that the pane took text nearly up to its limit of 300 before the
    // error; the prefix check below shows that what stayed is the start of the full report,
    // unaltered.
    EXPECT_GT(kept.size(), 200u);
    EXPECT_LE(kept.size(), 300u);
    EXPECT_EQ(full.substr(0, kept.size()), kept);
    // No override cursor may remain after the error path either.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// ---- the credit line ------------------------------------------------------------------------

TEST_F(MainWindowTest, CreditLineOpensTheHomePageOnClickOrKey) {
    const QUrl home(QStringLiteral(CLAUSEMILL_HOME_URL));
    ASSERT_TRUE(home.isValid());
    // The catcher is given the home page's own scheme and collects the opened addresses, so each
    // row can count them.
    UrlCatcher catcher(home.scheme());

    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    CreditLabel* credit = form.StaticText1;
    const QPoint inside = credit->rect().center();
    struct Row {
        const char* name;
        std::function<void()> act;
        std::size_t opens;
    };
    // Coordinates are relative to the label, so y = -30 lies above it, and a press inside followed
    // by a release there opens nothing. Return and Enter are separate Qt keys, the main one and
    // the one on the keypad, so both are tried.
    const Row rows[] = {
        {"left_click", [&] { QTest::mouseClick(credit, Qt::LeftButton, {}, inside); }, 1},
        {"right_click", [&] { QTest::mouseClick(credit, Qt::RightButton, {}, inside); }, 0},
        {"released_outside",
         [&] {
             QTest::mousePress(credit, Qt::LeftButton, {}, inside);
             QTest::mouseRelease(credit, Qt::LeftButton, {}, QPoint(inside.x(), -30));
         },
         0},
        {"space_key", [&] { QTest::keyClick(credit, Qt::Key_Space); }, 1},
        {"return_key", [&] { QTest::keyClick(credit, Qt::Key_Return); }, 1},
        {"enter_key", [&] { QTest::keyClick(credit, Qt::Key_Enter); }, 1},
        {"other_key", [&] { QTest::keyClick(credit, Qt::Key_A); }, 0},
    };
    for (const Row& row : rows) {
        catcher.opened.clear();
        row.act();
        EXPECT_EQ(catcher.opened.size(), row.opens) << row.name;
        for (const QUrl& url : catcher.opened) EXPECT_EQ(url, home) << row.name;
    }
}

// ---- the input pane's text ------------------------------------------------------------------

TEST(MemoText, ConvertsBetweenThePaneAndCrLfUtf8) {
    struct ToParse {
        const char* name;
        QString raw;
        std::string_view text;
    };
    // U+2028 and U+2029 end in the bytes a8 and a9 after e2 80. The ellipsis row uses neighbours
    // with the same two lead bytes, ending in a6, a7 and aa, which must pass through unchanged.
    const ToParse toParse[] = {
        {"paragraph_separator", QString::fromUtf8("a\u2029b"), "a\r\nb"},
        {"line_separator", QString::fromUtf8("a\u2028b"), "a\r\nb"},
        {"trailing_separator", QString::fromUtf8("a\u2029"), "a\r\n"},
        {"no_break_space_kept", QString::fromUtf8("a\u00a0b"), "a\xc2\xa0" "b"},
        {"ellipsis_shares_lead_bytes", QString::fromUtf8("\u2026\u2027\u202a"),
         "\xe2\x80\xa6\xe2\x80\xa7\xe2\x80\xaa"},
        {"astral_kept", QString::fromUtf8("\U0001F600"), "\xf0\x9f\x98\x80"},
        {"empty", QString(), ""},
    };
    for (const ToParse& row : toParse) {
        EXPECT_EQ(ParseTextFromMemo(row.raw), row.text) << row.name;
    }

    struct ToMemo {
        const char* name;
        std::string_view text;
        QString memo;
    };
    // Only a CR directly before LF is dropped: in "a\r\r\nb" the second CR goes and the first
    // stays, leaving "a\r\nb".
    const ToMemo toMemo[] = {
        {"crlf_to_lf", "a\r\nb\r\n", QStringLiteral("a\nb\n")},
        {"lone_cr_passed_on", "a\rb", QStringLiteral("a\rb")},
        {"cr_before_crlf", "a\r\r\nb", QStringLiteral("a\r\nb")},
        {"utf8_decoded", "caf\xc3\xa9", QString::fromUtf8("caf\u00e9")},
    };
    for (const ToMemo& row : toMemo) {
        EXPECT_EQ(MemoTextFromParseText(row.text), row.memo) << row.name;
    }

    // Through a real pane and back, nothing is lost or added.
    QPlainTextEdit pane;
    // For "end\r\n" the pane is given "end\n", its raw text is "end" plus U+2029, and the way back
    // yields "end\r\n" again.
    for (std::string_view text : {SampleText(), std::string_view("x\xc2\xa0y\r\n\r\nz"),
                                  std::string_view(""), std::string_view("\r\n"),
                                  std::string_view("end\r\n")}) {
        pane.setPlainText(MemoTextFromParseText(text));
        EXPECT_EQ(ParseTextFromMemo(pane.document()->toRawText()), text);
    }
}

// In the fixture: a window built in the test's own working directory finds no stray Abbrev1.txt.
TEST_F(MainWindowTest, SampleTextHasFortyNineCrLfLinesInEightParagraphs) {
    const std::string_view text = SampleText();
    ASSERT_TRUE(text.ends_with(".\r\n\r\n"));
    std::vector<std::string_view> lines;
    // Cuts the text at each CR LF and keeps the lines without it. The final empty line is counted
    // too, because the text ends in two breaks.
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = text.find("\r\n", from);
        ASSERT_NE(end, std::string_view::npos) << "every line ends in CR LF";
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    EXPECT_EQ(lines.size(), 49u);

    int paragraphs = 0, textLines = 0, endingInSpace = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        EXPECT_EQ(line.find_first_of("\r\n"), std::string_view::npos) << "line " << i;
        if (line.empty()) {
            EXPECT_TRUE(i > 0 && !lines[i - 1].empty()) << "single empty lines, line " << i;
            continue;
        }
        ++textLines;
        // A paragraph starts at a text line that is first or follows an empty line. With empty
        // lines only ever single, each paragraph closes with one: 41 text lines + 8 empty ones =
        // 49.
        if (i == 0 || lines[i - 1].empty()) ++paragraphs;
        EXPECT_GE(line.size(), 65u) << "line " << i;
        EXPECT_LE(line.size(), 80u) << "line " << i;
        if (line.ends_with(' ')) ++endingInSpace;
    }
    EXPECT_EQ(paragraphs, 8);
    EXPECT_EQ(textLines, 41);
    // Integer division makes the bound 20, so at least 21 of the 41 text lines must end in a
    // space.
    EXPECT_GT(endingInSpace, textLines / 2);

    // It shows off the abbreviation handling: each of these comes out as one word.
    TForm1 form;
    form.ParseBtnClick();
    // A view of the pane's own text, so the form must stay alive and must not parse again while it
    // is in use.
    const std::string_view report = form.OutText->pane().Text();
    for (const char* abbreviation : {"e.g.", "Mr.", "Dr.", "vs.", "etc."}) {
        EXPECT_NE(report.find("               " + std::string(abbreviation) + "  "),
                  std::string_view::npos)
            << abbreviation;
    }
    for (const char* feature : {"\"", "(", ")", ".  "}) {
        EXPECT_NE(text.find(feature), std::string_view::npos) << feature;
    }
    EXPECT_NE(report.find("Paragraph number 8\r\n"), std::string_view::npos);
    EXPECT_EQ(report.find("Paragraph number 10\r\n"), std::string_view::npos);
}

// Writes docs/screenshot.png when CLAUSEMILL_SCREENSHOT names the file (run it under
// xvfb-run with QT_QPA_PLATFORM=xcb for real fonts).
TEST_F(MainWindowTest, ScreenshotAfterParse) {
    const char* out = std::getenv("CLAUSEMILL_SCREENSHOT");
    if (!out) GTEST_SKIP() << "set CLAUSEMILL_SCREENSHOT to a PNG path to take it";
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.ParseBtn, Qt::LeftButton);
    // Runs the event loop for a moment so that the window can repaint with the report before it is
    // grabbed.
    QTest::qWait(200);
    // The path comes from the environment in the local 8-bit encoding, and the format is fixed as
    // PNG whatever the file's extension.
    EXPECT_TRUE(form.grab().save(QString::fromLocal8Bit(out), "PNG"));
}

}  // namespace
}  // namespace clausemill

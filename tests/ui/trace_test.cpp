// The window as a teacher: report lines lead back to the input text, word lines explain
// themselves, files can be dropped, and keyboard and screen-reader users reach everything.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_watch.h"
#include "url_catcher.h"
#include "parsing/abbreviation_list.h"
#include "report/parse_run.h"
#include "report/sample_text.h"
#include "ui/credit_label.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/report_view.h"
#include "ui/utf16_offsets.h"
#include "report/word_explanation.h"

namespace clausemill {
namespace {

namespace fs = std::filesystem;

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text as Qt holds it: one character per CR LF.
QString qtForm(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i];
    }
    return fromUtf8(plain);
}

// ---- offsets --------------------------------------------------------------------------------

// Every byte offset against the QString of the text before it, over more than one checkpoint
// stride, with characters of one to four bytes and CR LF breaks.
TEST(Utf16Offsets, MatchesQtsCountOfTheTextBefore) {
    const std::string_view pieces[] = {"a",        "\r\n",         "\xC3\xA9",  // é
                                       "\xE2\x80\x9C",                          // “
                                       "\xF0\x9F\x98\x80",                      // 😀
                                       " ",        "\r\n\r\n",     "word"};
    std::string text;
    QRandomGenerator random(7);
    while (text.size() < 3 * 4096 + 11) text += pieces[random.bounded(8)];
    Utf16Offsets offsets(text);
    EXPECT_EQ(offsets.unitCount(), qtForm(text).size());
    for (std::size_t byte = 0; byte <= text.size(); ++byte) {
        const bool boundary = byte == text.size() ||
                              ((static_cast<unsigned char>(text[byte]) & 0xC0) != 0x80 &&
                               !(text[byte] == '\n' && byte > 0 && text[byte - 1] == '\r'));
        if (!boundary) continue;
        const auto units = qtForm(std::string_view(text).substr(0, byte)).size();
        ASSERT_EQ(offsets.unitsBefore(static_cast<std::int64_t>(byte)), units) << byte;
        ASSERT_EQ(offsets.byteAt(units), static_cast<std::int64_t>(byte)) << byte;
    }
    // Inside a surrogate pair: the character's first byte.
    const std::string emoji = "ab\xF0\x9F\x98\x80" "c";
    Utf16Offsets small(emoji);
    EXPECT_EQ(small.byteAt(3), 2);
    EXPECT_EQ(small.byteAt(4), 6);
    EXPECT_EQ(small.byteAt(99), 7);
}

// ---- the window -----------------------------------------------------------------------------

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
}

std::string memoText(const TForm1& form) {
    return ParseTextFromMemo(form.Memo1->document()->toRawText());
}

// The first report line whose text is line.
std::int64_t reportLine(const TForm1& form, std::string_view line) {
    const MemoryReportPane& pane = form.OutText->pane();
    for (std::int64_t i = 0; i < pane.LineCount(); ++i) {
        if (pane.Line(i) == line) return i;
    }
    ADD_FAILURE() << "no report line '" << line << "'";
    return 0;
}

std::string wordLine(std::string_view word) { return "               " + std::string(word) + "  "; }

// A point on the report line, in the view's viewport, after scrolling it into sight.
QPoint pointOnLine(TForm1& form, std::int64_t line) {
    ReportView* view = form.OutText;
    const std::int64_t position = view->pane().LineStart(line) + 3;
    view->scrollToPosition(position);
    const QRect cell = view->characterRect(position);
    EXPECT_FALSE(cell.isEmpty());
    return cell.center() - view->viewport()->pos();
}

void clickLine(TForm1& form, std::int64_t line) {
    QTest::mouseClick(form.OutText->viewport(), Qt::LeftButton, {}, pointOnLine(form, line));
}

// What the input pane has selected, in the parse's form (CR LF breaks).
std::string memoSelection(const TForm1& form) {
    const QString selected = form.Memo1->textCursor().selectedText();
    return ParseTextFromMemo(selected);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    fs::path write(std::string_view name, std::string_view bytes) {
        const fs::path path = fs::path(dir.path().toStdString()) / name;
        writeFile(path, bytes);
        return path;
    }

    void parse(std::string_view text) {
        form.Memo1->setPlainText(MemoTextFromParseText(text));
        form.ParseBtnClick();
    }

    QTemporaryDir dir;
    uitest::DialogWatch dialogs;
    TForm1 form;
};

// Word lines select their word and delimiters, headings their sentence or paragraph, with
// characters of two, three and four bytes and line breaks before them; the pane scrolls there.
TEST_F(WindowTest, ReportLineSelectsItsSourceInTheInputPane) {
    const std::string text =
        "Caf\xC3\xA9 \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D word.\r\n"
        "Second \xF0\x9F\x98\x80 line here!\r\n\r\n"
        "New para, e.g. this.";
    parse(text);
    struct Row {
        const char* name;
        std::string line;
        std::string selected;
    };
    const Row rows[] = {
        {"word_after_two_byte_characters", wordLine("ve") + "\xE2\x80\x9D ", "ve\xE2\x80\x9D "},
        {"word_after_a_line_break", wordLine("Second") + " \xF0\x9F\x98\x80 ",
         "Second \xF0\x9F\x98\x80 "},
        {"word_after_a_surrogate_pair", wordLine("here") + "!", "here!"},
        {"abbreviation", wordLine("e.g."), "e.g. "},
        {"sentence_heading", "     Sentence number 2", "Second \xF0\x9F\x98\x80 line here!"},
        {"paragraph_heading", "Paragraph number 1",
         "Caf\xC3\xA9 \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D word.\r\n"
         "Second \xF0\x9F\x98\x80 line here!"},
        {"last_paragraph", "Paragraph number 2", "New para, e.g. this."},
        {"heading_without_words", "     Sentence number 2", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::int64_t line = reportLine(form, row.line);
        if (std::string_view(row.name) == "heading_without_words") {
            line = form.OutText->pane().LineCount() - 2;  // after "this."
            ASSERT_EQ(form.OutText->pane().Line(line), row.line);
        }
        clickLine(form, line);
        EXPECT_EQ(memoSelection(form), row.selected);
    }
    EXPECT_EQ(memoText(form), text);
}

// The caret moved by keys traces too, and the input pane scrolls to what it selects.
TEST_F(WindowTest, KeyboardTracesAndScrollsTheInputPaneIntoView) {
    std::string text;
    for (int i = 1; i <= 200; ++i) text += "Line " + std::to_string(i) + " here.\r\n";
    text += "\r\nLast words.";
    parse(text);
    ASSERT_EQ(form.Memo1->verticalScrollBar()->value(), 0);
    form.OutText->setFocus();
    QTest::keyClick(form.OutText, Qt::Key_End, Qt::ControlModifier);  // the final empty line
    QTest::keyClick(form.OutText, Qt::Key_Up);   // sentence heading after "words."
    QTest::keyClick(form.OutText, Qt::Key_Up);   // "words" with its period
    EXPECT_EQ(memoSelection(form), "words.");
    const QRect caret = form.Memo1->cursorRect();
    EXPECT_TRUE(form.Memo1->viewport()->rect().contains(caret.center()));
    EXPECT_GT(form.Memo1->verticalScrollBar()->value(), 0);

    QTest::keyClick(form.OutText, Qt::Key_Home, Qt::ControlModifier);  // paragraph 1
    EXPECT_EQ(memoSelection(form), text.substr(0, text.find("\r\n\r\n")));
    EXPECT_EQ(form.Memo1->verticalScrollBar()->value(), 0);
}

TEST_F(WindowTest, EditingOrReplacingTheInputClearsTheLinkUntilTheNextParse) {
    parse("One two. Three.");
    const std::int64_t two = reportLine(form, wordLine("two") + ". ");
    struct Row {
        const char* name;
        std::function<void()> change;
    };
    const fs::path file = write("other.txt", "Other text.");
    form.setPathPrompt([&](const QString&) { return QString::fromStdString(file.string()); });
    const Row rows[] = {
        {"typing", [&] {
             form.Memo1->setFocus();
             QTest::keyClick(form.Memo1, Qt::Key_X);
         }},
        {"loading_a_file", [&] { form.LoadBtn->click(); }},
        {"replacing_the_text", [&] { form.Memo1->setPlainText(QStringLiteral("One two.")); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        parse("One two. Three.");
        clickLine(form, two);
        ASSERT_EQ(memoSelection(form), "two. ");
        row.change();
        form.Memo1->moveCursor(QTextCursor::Start);
        clickLine(form, two);
        EXPECT_FALSE(form.Memo1->textCursor().hasSelection());
        QHelpEvent help(QEvent::ToolTip, pointOnLine(form, two),
                        form.OutText->viewport()->mapToGlobal(pointOnLine(form, two)));
        QApplication::sendEvent(form.OutText->viewport(), &help);
        EXPECT_FALSE(QToolTip::isVisible());
    }
    // The next parse links again.
    form.ParseBtnClick();
    clickLine(form, reportLine(form, wordLine("One")));
    EXPECT_EQ(memoSelection(form), "One ");
}

// Hovering a word line shows its explanation; headings have none. The explanation uses the
// list the report was made with, even after another abbreviation file is loaded.
TEST_F(WindowTest, WordLineTooltipExplainsTheSampleTextsAbbreviations) {
    form.ParseBtnClick();
    auto hover = [&](std::int64_t line) {
        const QPoint point = pointOnLine(form, line);
        QHelpEvent help(QEvent::ToolTip, point, form.OutText->viewport()->mapToGlobal(point));
        QApplication::sendEvent(form.OutText->viewport(), &help);
    };
    hover(reportLine(form, "Paragraph number 3"));
    EXPECT_FALSE(QToolTip::isVisible());

    const fs::path list = write("list.txt", "zz.\n");
    form.setPathPrompt([&](const QString&) { return QString::fromStdString(list.string()); });
    form.AbbrevbtnClick();
    ASSERT_EQ(form.abbreviations().Count(), 1);

    const std::string_view sample = SampleText();
    for (const char* word : {"e.g.", "Mr.", "Dr.", "vs."}) {
        SCOPED_TRACE(word);
        // The line without a red run: the word followed by a space in the sample.
        hover(reportLine(form, wordLine(word)));
        const std::string said = ExplainWord(
            sample, static_cast<std::int32_t>(sample.find(std::string(word) + " ")),
            BuiltInAbbreviations());
        EXPECT_NE(said.find("became the abbreviation \u201C" + std::string(word) + "\u201D"),
                  std::string::npos);
        EXPECT_EQ(QToolTip::text(), Qt::convertFromPlainText(fromUtf8(said), Qt::WhiteSpacePre));
    }
    QToolTip::hideText();
}

// The tooltip quotes the delimiters as found: a control character or a right-to-left override
// among them is shown as a symbol, as in the report, never passed on to the tooltip raw.
TEST_F(WindowTest, WordLineTooltipShowsControlsInItsQuotesAsSymbols) {
    parse("Ring\x07\xE2\x80\xAE here.");
    const QPoint point =
        pointOnLine(form, reportLine(form, wordLine("Ring") + "\x07\xE2\x80\xAE "));
    QHelpEvent help(QEvent::ToolTip, point, form.OutText->viewport()->mapToGlobal(point));
    QApplication::sendEvent(form.OutText->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    const QString shown = QToolTip::text();
    EXPECT_TRUE(shown.contains(QChar(0x2407))) << shown.toStdString();  // the BEL's symbol
    EXPECT_FALSE(shown.contains(QChar(0x07)));
    EXPECT_FALSE(shown.contains(QChar(0x202E)));
    EXPECT_TRUE(shown.contains(QStringLiteral("Ring")));
    QToolTip::hideText();
}

// ---- files dropped on the window ------------------------------------------------------------

struct DropOutcome {
    std::string memo;
    std::vector<QString> boxes;
};

DropOutcome outcome(const TForm1& form, const uitest::DialogWatch& dialogs) {
    DropOutcome seen{memoText(form), {}};
    for (const uitest::SeenBox& box : dialogs.boxes) seen.boxes.push_back(box.text);
    return seen;
}

bool drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint point = target->rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropped);
    QTest::qWait(20);  // the load runs once the drop is answered
    return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
}

// A dropped file gives exactly what "Select a file to parse" gives for it: the decoded text
// with CR LF breaks, or the same error box and the pane as it was.
TEST(DroppedFile, LoadsAsSelectAFileToParseDoes) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    writeFile(folder / "lf.txt", "caf\xE9 one\ntwo\r\rthree");  // Windows-1252, LF and CR
    writeFile(folder / "utf16.txt", std::string("\xFF\xFEH\0i\0", 6));
    writeFile(folder / "big.txt", std::string(300, 'a'));
    struct Row {
        const char* name;
        const char* file;
        qsizetype capacity;
    };
    const Row rows[] = {
        {"windows_1252_with_lf_and_cr", "lf.txt", TForm1::MemoCapacity},
        {"utf16", "utf16.txt", TForm1::MemoCapacity},
        {"missing_file", "gone.txt", TForm1::MemoCapacity},
        {"over_capacity", "big.txt", 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QString::fromStdString((folder / row.file).string());
        DropOutcome byButton;
        {
            uitest::DialogWatch dialogs;
            TForm1 form(nullptr, row.capacity, MemoryReportPane::DefaultCapacity);
            form.setPathPrompt([&](const QString&) { return path; });
            form.LoadBtn->click();
            byButton = outcome(form, dialogs);
        }
        for (const char* where : {"window", "input_pane", "report_pane"}) {
            SCOPED_TRACE(where);
            uitest::DialogWatch dialogs;
            TForm1 form(nullptr, row.capacity, MemoryReportPane::DefaultCapacity);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            QWidget* target = std::string_view(where) == "window"       ? &form
                              : std::string_view(where) == "input_pane" ? form.Memo1->viewport()
                                                                        : form.OutText->viewport();
            EXPECT_TRUE(drop(target, {QUrl::fromLocalFile(path)}));
            const DropOutcome byDrop = outcome(form, dialogs);
            EXPECT_EQ(byDrop.memo, byButton.memo);
            EXPECT_EQ(byDrop.boxes, byButton.boxes);
        }
    }
}

TEST(DroppedFile, SeveralFilesOrOtherDataAreRefused) {
    uitest::DialogWatch dialogs;
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const std::string before = memoText(form);
    EXPECT_FALSE(drop(&form, {QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b")}));
    EXPECT_FALSE(drop(&form, {QUrl(QStringLiteral("https://example.org/a.txt"))}));
    EXPECT_EQ(memoText(form), before);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The wait cursor is up while a load fills the input pane and while a parse lays out its
// report, and gone afterwards. Both are watched from signals the panes send during the work.
TEST_F(WindowTest, BusyCursorDuringLoadAndParse) {
    std::vector<int> shapes;
    auto record = [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shapes.push_back(cursor ? cursor->shape() : -1);
    };
    const QMetaObject::Connection filled =
        QObject::connect(form.Memo1->document(), &QTextDocument::contentsChange, record);
    const QMetaObject::Connection laidOut =
        QObject::connect(form.OutText->verticalScrollBar(), &QScrollBar::rangeChanged, record);
    std::string sentences;
    for (int i = 0; i < 100; ++i) sentences += "Some text.\n";  // a report taller than the view
    const fs::path file = write("long.txt", sentences);
    form.setPathPrompt([&](const QString&) { return QString::fromStdString(file.string()); });
    drop(&form, {QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    ASSERT_FALSE(shapes.empty());
    form.LoadBtn->click();
    const std::size_t loads = shapes.size();
    form.ParseBtn->click();
    ASSERT_GT(shapes.size(), loads);
    QObject::disconnect(filled);
    QObject::disconnect(laidOut);
    EXPECT_EQ(shapes, std::vector<int>(shapes.size(), Qt::WaitCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// ---- keyboard and assistive technology ------------------------------------------------------

TEST_F(WindowTest, CtrlReturnParsesAndCtrlOLoadsThroughTheDialog) {
    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(memoText(form), SampleText());  // no line break typed
    MemoryReportPane expected;
    RunParse(SampleText(), form.abbreviations(), expected);
    EXPECT_EQ(form.OutText->pane().Text(), expected.Text());

    parse("");  // the report of an empty text, so the keypad Enter must make a new one
    form.Memo1->setPlainText(QStringLiteral("Keypad."));
    QTest::keyClick(form.Memo1, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(memoText(form), "Keypad.");
    EXPECT_NE(form.OutText->pane().Text().find("Keypad"), std::string_view::npos);

    const fs::path file = write("keyed.txt", "Loaded\nby keys.");
    std::vector<QString> titles;
    form.setPathPrompt([&](const QString& title) {
        titles.push_back(title);
        return std::optional<QString>(QString::fromStdString(file.string()));
    });
    form.OutText->setFocus();
    QTest::keyClick(form.OutText, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(titles, std::vector<QString>{QStringLiteral("Select text file to parse")});
    EXPECT_EQ(memoText(form), "Loaded\r\nby keys.");
    EXPECT_EQ(form.OpenDialog1->windowTitle(), QStringLiteral("Select text file to parse"));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Tab reaches every control in the designed order; each tells a screen reader its name and
// what it does, and the credit line opens its page from the keyboard.
TEST_F(WindowTest, TabWalkReachesNamedControlsAndTheCreditLineOpensByKey) {
    const QUrl home(QStringLiteral(CLAUSEMILL_HOME_URL));
    UrlCatcher catcher(home.scheme());

    form.Memo1->setFocus();
    const std::vector<QWidget*> order = {form.ParseBtn, form.OutText,   form.StaticText1,
                                         form.LoadBtn,  form.Abbrevbtn, form.Memo1};
    for (QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, expected) << expected->metaObject()->className();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focused);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
        EXPECT_FALSE(accessible->text(QAccessible::Description).isEmpty());
        if (focused == form.StaticText1) {
            QTest::keyClick(focused, Qt::Key_Return);
            QTest::keyClick(focused, Qt::Key_Space);
        }
    }
    EXPECT_EQ(catcher.opened, (std::vector<QUrl>{home, home}));
    for (QWidget* label : std::initializer_list<QWidget*>{form.Label1, form.Label2, &form}) {
        EXPECT_FALSE(label->accessibleName().isEmpty());
        EXPECT_FALSE(label->accessibleDescription().isEmpty());
    }
    // The captions label their panes.
    QAccessibleInterface* memo = QAccessible::queryAccessibleInterface(form.Memo1);
    const auto labels = memo->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), form.Label1);
    EXPECT_EQ(form.Label2->buddy(), form.OutText);
    EXPECT_EQ(form.ParseBtn->accessibleName(), QStringLiteral("Parse text"));
    EXPECT_EQ(form.OutText->accessibleName(), QStringLiteral("Report"));
}

// The report's text, lines, words, caret, selection and colours as a screen reader reads
// them, in characters with '\n' breaks.
TEST_F(WindowTest, ReportViewExposesItsTextToScreenReaders) {
    parse("Hi th\xC3\xA9re.\r\n\r\n\xF0\x9F\x98\x80 End");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(form.OutText);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_TRUE(accessible->state().multiLine);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);

    const QString report = qtForm(form.OutText->pane().Text());
    ASSERT_EQ(text->characterCount(), report.size());
    EXPECT_EQ(text->text(0, text->characterCount()), report);

    // "thére" is the word "th" with the delimiter é, then "re" with ".", the blank line
    // and the emoji.
    const QString thLine = QStringLiteral("               th  \u00E9\n");
    const int word = static_cast<int>(report.indexOf(thLine)) + 15;
    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textAtOffset(word + 1, QAccessible::LineBoundary, &start, &end), thLine);
    EXPECT_EQ(text->text(start, end), thLine);
    EXPECT_EQ(text->textAtOffset(word + 1, QAccessible::WordBoundary, &start, &end),
              QStringLiteral("th"));
    EXPECT_EQ(start, word);
    EXPECT_EQ(text->textAfterOffset(word + 1, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("               re  .\U0001F600 \n"));
    EXPECT_EQ(text->textBeforeOffset(word + 1, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("               Hi  \n"));
    const int emoji = static_cast<int>(report.indexOf(QStringLiteral("\U0001F600")));
    EXPECT_EQ(text->textAtOffset(emoji, QAccessible::CharBoundary, &start, &end),
              QStringLiteral("\U0001F600"));
    EXPECT_EQ(end - start, 2);

    // A red bold run, then the green word before it.
    const int period = static_cast<int>(report.indexOf(QLatin1Char('.')));
    EXPECT_EQ(text->attributes(period, &start, &end),
              QStringLiteral("font-weight:bold;color:rgb(255,0,0);"));
    EXPECT_EQ(text->text(start, end), QStringLiteral(".\U0001F600 "));
    EXPECT_EQ(text->attributes(word, &start, &end),
              QStringLiteral("font-weight:normal;color:rgb(0,128,0);"));

    text->setSelection(0, word, word + 5);
    EXPECT_EQ(form.OutText->selectedText(), QStringLiteral("th  \u00E9"));
    int from = -1;
    int to = -1;
    text->selection(0, &from, &to);
    EXPECT_EQ(std::pair(from, to), std::pair(word, word + 5));
    EXPECT_EQ(text->selectionCount(), 1);
    text->setCursorPosition(emoji + 2);
    EXPECT_EQ(text->cursorPosition(), emoji + 2);
    EXPECT_EQ(text->selectionCount(), 0);
    form.OutText->setFocus();
    QTest::keyClick(form.OutText, Qt::Key_Left);
    EXPECT_EQ(text->cursorPosition(), emoji);

    const QRect cell = text->characterRect(word);
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_EQ(text->offsetAtPoint(cell.center() - QPoint(cell.width() / 4, 0)), word);
}

// For the documentation: the sample parsed, the line of "e.g." clicked and hovered, so the
// input pane shows the trace and the tooltip its explanation. Taken from the screen, which
// holds the tooltip's own window too; run under an X server (xvfb-run) with QT_SCALE_FACTOR
// for the larger sizes.
TEST_F(WindowTest, ScreenshotOfATracedWord) {
    const char* out = std::getenv("CLAUSEMILL_TRACE_SCREENSHOT");
    if (!out) GTEST_SKIP() << "set CLAUSEMILL_TRACE_SCREENSHOT to a PNG path to take it";
    form.ParseBtnClick();
    const std::int64_t line = reportLine(form, wordLine("e.g."));
    clickLine(form, line);
    const QPoint point = pointOnLine(form, line);
    QTest::mouseMove(form.OutText->viewport(), point);
    QHelpEvent help(QEvent::ToolTip, point, form.OutText->viewport()->mapToGlobal(point));
    QApplication::sendEvent(form.OutText->viewport(), &help);
    QTest::qWait(500);
    ASSERT_TRUE(QToolTip::isVisible());
    QRect area = form.frameGeometry();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible()) area |= window->geometry();
    }
    const QPixmap shot = form.screen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                   area.height());
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG"));
    QToolTip::hideText();
}

}  // namespace
}  // namespace clausemill

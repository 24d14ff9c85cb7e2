// The input pane keeps the text's own characters, the four that Qt's document would take
// for its structure included; the report's clipboard data carries its colours.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <string>
#include <string_view>
#include <vector>

#include "../report/display_cases.h"
#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"
#include "report/display_rule.h"
#include "report/parse_run.h"
#include "ui/memo_text.h"
#include "ui/report_clipboard.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// U+2028 LINE SEPARATOR, U+2029 PARAGRAPH SEPARATOR, U+FDD0 and U+FDD1 in UTF-8.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";
constexpr std::string_view kFdd0 = "\xEF\xB7\x90";
constexpr std::string_view kFdd1 = "\xEF\xB7\x91";

std::string held(std::string_view before, std::string_view special, std::string_view after) {
    return std::string(before) + std::string(special) + std::string(after);
}

// Texts as loading leaves them (UTF-8, CR LF breaks) that the pane must give back unchanged.
std::vector<std::string> keptTexts() {
    std::vector<std::string> texts = {
        held("One.", std::string(kParagraphSeparator) + std::string(kParagraphSeparator), "Two."),
        held("a", kLineSeparator, "b"),
        held("x ", kFdd0, " y"),
        held("x", kFdd1, ""),
        std::string(kFdd0) + std::string(kFdd1) + std::string(kLineSeparator) +
            std::string(kParagraphSeparator),
        held("line\r\n", kLineSeparator, "\r\nnext"),
        "symbols themselves: \xE2\x90\xA4 and \xEF\xBF\xBD stay",
        held("\xE2\x90\xA4", kLineSeparator, "\xEF\xBF\xBD"),
        "",
    };
    // Loading decodes a file to valid UTF-8, so the table's rows of bad bytes are no text a
    // pane is given.
    for (const auto& row : testing_support::kDisplayCases) {
        if (QString::fromUtf8(row.text.data(), std::ssize(row.text)).toUtf8().toStdString() != row.text) {
            continue;
        }
        texts.push_back(NormalizeLineBreaks(row.text));
    }
    return texts;
}

TEST(MemoText, KeepsTheTextsOwnCharactersThroughThePane) {
    QPlainTextEdit memo;
    for (const std::string& text : keptTexts()) {
        SCOPED_TRACE(text);
        SetMemoText(memo, text);
        EXPECT_EQ(MemoParseText(*memo.document()), text);
        EXPECT_FALSE(memo.document()->isModified());
        EXPECT_FALSE(memo.document()->isUndoAvailable());
    }
}

// The four are shown as the report shows them, one character each, so positions in the text
// and in the pane still agree.
TEST(MemoText, ShowsTheFourAsTheReportsSymbols) {
    QPlainTextEdit memo;
    SetMemoText(memo, held("a", std::string(kLineSeparator) + std::string(kParagraphSeparator) +
                                    std::string(kFdd0) + std::string(kFdd1),
                           "b\r\nc"));
    EXPECT_EQ(memo.document()->toRawText(),
              QStringLiteral("a\u2424\u2424\uFFFD\uFFFDb\u2029c"));
    EXPECT_EQ(memo.document()->blockCount(), 2);
}

// Edits around the stand-ins keep what they stand for; a part of the pane reads as that part
// of the text.
TEST(MemoText, EditsKeepTheHeldCharacters) {
    QPlainTextEdit memo;
    const std::string text = held("One.", kParagraphSeparator, held(" Two", kFdd0, "."));
    SetMemoText(memo, text);
    QTextCursor cursor(memo.document());
    cursor.insertText(QStringLiteral("Zero. "));
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" Three."));
    EXPECT_EQ(MemoParseText(*memo.document()), "Zero. " + text + " Three.");
    EXPECT_TRUE(memo.document()->isModified());
    EXPECT_EQ(MemoParseText(*memo.document(), 6, 11), held("One.", kParagraphSeparator, ""));

    cursor.setPosition(10);  // just after "One."
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    EXPECT_EQ(MemoParseText(*memo.document()), "Zero. One. Two" + std::string(kFdd0) + ". Three.");
    memo.undo();
    EXPECT_EQ(MemoParseText(*memo.document()), "Zero. " + text + " Three.");
}

// Typed next to a stand-in, text is what was typed: a symbol typed there is the symbol, and a
// line separator typed with Shift+Return is a line break, as in any pane.
TEST(MemoText, TypingNextToAStandInTypesTheCharactersThemselves) {
    QPlainTextEdit memo;
    KeepTypedTextUnmarked(memo);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    SetMemoText(memo, held("a", kLineSeparator, "b"));
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(2);  // after the stand-in
    memo.setTextCursor(cursor);
    // A symbol no key gives, as an input method would type it.
    QKeyEvent symbol(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u2424"));
    QApplication::sendEvent(&memo, &symbol);
    QTest::keyClicks(&memo, QStringLiteral("x"));
    QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(MemoParseText(*memo.document()),
              held("a", kLineSeparator, "\xE2\x90\xA4x\r\nb"));
}

// ---- the report on the clipboard ------------------------------------------------------------

struct StyledText {
    QString text;
    QColor color;
    bool bold = false;
    friend bool operator==(const StyledText&, const StyledText&) = default;
};

void PrintTo(const StyledText& run, std::ostream* out) {
    *out << run.text.toStdString() << " " << run.color.name().toStdString() << (run.bold ? " bold" : "");
}

// Adjacent pieces of one style become one, line breaks are kept apart.
void add(std::vector<StyledText>& runs, StyledText piece) {
    if (piece.text.isEmpty()) return;
    if (!runs.empty() && runs.back().color == piece.color && runs.back().bold == piece.bold &&
        piece.text != QLatin1String("\n") && runs.back().text != QLatin1String("\n")) {
        runs.back().text += piece.text;
    } else {
        runs.push_back(std::move(piece));
    }
}

// The pane's bytes [from, to) as the clipboard's rich forms must show them.
std::vector<StyledText> expectedRuns(const MemoryReportPane& pane, std::int64_t from,
                                     std::int64_t to) {
    std::vector<StyledText> runs;
    for (std::int64_t at = from; at < to;) {
        const std::string_view text = pane.Text();
        if (text.substr(static_cast<std::size_t>(at), 2) == "\r\n") {
            add(runs, {QStringLiteral("\n"), {}, false});
            at += 2;
            continue;
        }
        const TextFormat format = pane.FormatAt(at);
        const Utf8Char c = DecodeUtf8(text, static_cast<std::size_t>(at));
        std::string shown;
        AppendUtf8(shown, DisplayedCodePoint(c.codePoint));
        add(runs, {fromUtf8(shown), QColor(format.color.red, format.color.green, format.color.blue),
                   format.bold});
        at += c.length;
    }
    return runs;
}

// HTML as Qt's own HTML reader takes it in.
std::vector<StyledText> htmlRuns(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    std::vector<StyledText> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) add(runs, {QStringLiteral("\n"), {}, false});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString text = fragment.text();
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            const QTextCharFormat format = fragment.charFormat();
            const QStringList parts = text.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0) add(runs, {QStringLiteral("\n"), {}, false});
                add(runs, {parts[i], format.foreground().color(),
                           format.fontWeight() >= QFont::Bold});
            }
        }
    }
    return runs;
}

// A reader of the RTF that Copy writes: groups, the font and colour tables, \cfN, \b, \par
// and \uN? with its one-character fallback.
std::vector<StyledText> rtfRuns(const QByteArray& rtf) {
    struct State {
        int color = 0;
        bool bold = false;
        QByteArray destination;  // "fonttbl" or "colortbl" inside those tables
    };
    std::vector<State> stack{{}};
    std::vector<QColor> table;
    QColor entry(0, 0, 0);
    std::vector<StyledText> runs;
    auto text = [&](QChar c) {
        const State& state = stack.back();
        if (!state.destination.isEmpty()) return;
        add(runs, {QString(c), table.at(static_cast<std::size_t>(state.color)), state.bold});
    };
    for (qsizetype i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{') {
            stack.push_back(stack.back());
            ++i;
        } else if (c == '}') {
            stack.pop_back();
            ++i;
        } else if (c == '\\') {
            ++i;
            if (rtf[i] == '\\' || rtf[i] == '{' || rtf[i] == '}') {
                text(QChar(rtf[i++]));
                continue;
            }
            QByteArray word;
            while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i]))) word += rtf[i++];
            QByteArray number;
            while (i < rtf.size() && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
                number += rtf[i++];
            }
            if (i < rtf.size() && rtf[i] == ' ') ++i;
            const int n = number.toInt();
            State& state = stack.back();
            if (word == "fonttbl" || word == "colortbl") {
                state.destination = word;
            } else if (word == "red") {
                entry.setRed(n);
            } else if (word == "green") {
                entry.setGreen(n);
            } else if (word == "blue") {
                entry.setBlue(n);
            } else if (word == "cf") {
                state.color = n;
            } else if (word == "b") {
                state.bold = number.isEmpty() || n != 0;
            } else if (word == "par") {
                if (state.destination.isEmpty()) add(runs, {QStringLiteral("\n"), {}, false});
            } else if (word == "u") {
                text(QChar(static_cast<char16_t>(static_cast<std::uint16_t>(n))));
                if (i < rtf.size() && rtf[i] == '?') ++i;
            }
        } else if (stack.back().destination == "colortbl") {
            if (c == ';') {
                table.push_back(entry);
                entry = QColor(0, 0, 0);
            }
            ++i;
        } else if (c == '\n' || c == '\r') {
            ++i;
        } else {
            text(QChar(c));
            ++i;
        }
    }
    return runs;
}

TEST(ReportClipboard, CopyPutsTextHtmlAndRtfWithTheReportsColours) {
    ReportView view;
    view.resize(473, 409);
    const AbbreviationList list = BuiltInAbbreviations();
    RunParse("Mr. Smith went home.\r\n\r\nNext\xE2\x80\xAE one \xF0\x9F\x98\x80!", list, view.pane());
    const MemoryReportPane& pane = view.pane();
    struct Row {
        const char* name;
        std::int64_t from, to;
    };
    const std::int64_t home = static_cast<std::int64_t>(pane.Text().find("home"));
    const Row rows[] = {
        {"whole_report", 0, pane.TextLength()},
        {"inside_one_line", home + 1, home + 7},
        {"over_line_breaks", home, home + 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        view.setSelection(row.from, row.to);
        QGuiApplication::clipboard()->clear();
        view.copy();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->text(), view.selectedText());
        ASSERT_TRUE(data->hasHtml());
        ASSERT_TRUE(data->hasFormat(QStringLiteral("text/rtf")));
        EXPECT_EQ(data->data(QStringLiteral("application/rtf")), data->data(QStringLiteral("text/rtf")));
        const std::vector<StyledText> expected = expectedRuns(pane, row.from, row.to);
        // HTML shows no empty line after the last line break, and its reader keeps none.
        std::vector<StyledText> shownInHtml = expected;
        if (!shownInHtml.empty() && shownInHtml.back().text == QLatin1String("\n")) shownInHtml.pop_back();
        EXPECT_EQ(htmlRuns(data->html()), shownInHtml);
        EXPECT_EQ(rtfRuns(data->data(QStringLiteral("text/rtf"))), expected);
    }
}

}  // namespace
}  // namespace clausemill

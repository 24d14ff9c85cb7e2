// Printing and PDF export page by page, stopped from the progress dialog; and the text's own
// characters, the four the input pane holds by stand-ins among them, parsed as the command
// line parses them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "../report/display_cases.h"
#include "frame_fixture.h"
#include "parsing/text_file.h"
#include "report/display_rule.h"
#include "report/parse_run.h"
#include "report/sample_text.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/report_printer.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

using uitest::FrameTest;
using uitest::fromUtf8;

// The pages of a PDF file as its page objects count them.
int pdfPages(const QString& path) {
    const QByteArray pdf = uitest::ReadAll(path);
    if (!pdf.startsWith("%PDF-")) return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

using uitest::Sentences;

class PrintTest : public uitest::ShownFrameTest {
protected:
    void saveTo(const QString& file) {
        frame.setSavePrompt([file](const QString&, const QStringList&) {
            return std::optional<MainFrame::SaveChoice>({file, 0});
        });
    }
    int expectedPages() {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        return ReportPrinter(frame.Form1->OutText->pane(), {}).pageCount(printer);
    }
};

TEST_F(PrintTest, ExportAsPdfWritesTheReportPageByPage) {
    parse(Sentences(200));  // 200 sentences of four words: 1002 report lines, in columns
    const int pages = expectedPages();
    ASSERT_GT(pages, 3);
    const QString file = path("report");
    saveTo(file);
    frame.exportPdf();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(pdfPages(file + ".pdf"), pages);
}

// The real save dialog: it suggests the input's name in its folder, adds the format's suffix
// to a name typed without one, and starts the next time where this one went.
TEST_F(PrintTest, SaveDialogSuggestsTheInputsNameAndAddsTheSuffix) {
    frame.Form1->openFile(write("book.txt", "A short book."));
    frame.Form1->ParseBtnClick();
    std::vector<std::pair<QString, QStringList>> seen;
    dialogs.onFileDialog([&](QFileDialog* dialog) {
        seen.emplace_back(dialog->directory().absolutePath(), dialog->selectedFiles());
        dialog->selectFile(path("exported"));
        static_cast<QDialog*>(dialog)->accept();
    });
    frame.exportPdf();
    frame.exportPdf();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, QDir(folder()).absolutePath());
    ASSERT_EQ(seen[0].second.size(), 1);
    EXPECT_EQ(QFileInfo(seen[0].second.front()).fileName(), QStringLiteral("book.pdf"));
    EXPECT_EQ(pdfPages(path("exported.pdf")), 1);
    EXPECT_FALSE(QFile::exists(path("exported")));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(PrintTest, PrintGoesToThePrinterTheDialogChose) {
    parse("A short report.");
    const QString file = path("printed.pdf");
    frame.setPrintPrompt([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    });
    frame.printReport();
    EXPECT_EQ(pdfPages(file), 1);
    frame.setPrintPrompt([](QPrinter&) { return false; });  // cancelled
    QFile::remove(file);
    frame.printReport();
    EXPECT_FALSE(QFile::exists(file));
}

// Cancel in the progress dialog stops at the next page and leaves no half-made file.
TEST_F(PrintTest, CancellingTheProgressDialogStopsAndLeavesNoFile) {
    parse(Sentences(3000));
    const QString file = path("stopped.pdf");
    saveTo(file);
    int cancelledAt = 0;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* progress = frame.findChild<QProgressDialog*>()) {
            if (progress->value() >= 1 && cancelledAt == 0) {
                cancelledAt = progress->value();
                progress->cancel();
            }
        }
    });
    watch.start();
    frame.exportPdf();
    watch.stop();
    EXPECT_GT(cancelledAt, 0);
    EXPECT_LT(cancelledAt, expectedPages());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The engine itself: it stops when told, and a line longer than a page wraps on over the
// next pages.
TEST(ReportPrinter, StopsWhenToldAndWrapsLongLinesOverPages) {
    QTemporaryDir dir;
    MemoryReportPane pane;
    RunParse(std::string(40000, 'w') + ".", BuiltInAbbreviations(), pane);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const ReportPrinter pages(pane, QStringLiteral("long word"));
    const int count = pages.pageCount(printer);
    EXPECT_GT(count, 1) << "a 40 000-letter word fills more than one page";
    printer.setOutputFileName(dir.filePath(QStringLiteral("whole.pdf")));
    std::vector<int> told;
    EXPECT_TRUE(pages.print(printer, [&](int done, int) {
        told.push_back(done);
        return true;
    }));
    EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("whole.pdf"))), count);
    EXPECT_EQ(told.back(), count);

    QPrinter again(QPrinter::HighResolution);
    again.setOutputFormat(QPrinter::PdfFormat);
    again.setOutputFileName(dir.filePath(QStringLiteral("part.pdf")));
    EXPECT_FALSE(pages.print(again, [](int done, int) { return done < 1; }));
}

// The sample's report on A4 and on Letter: as many columns as the width holds, so a few pages
// rather than the nine of one narrow column, inside margins of at least 12 mm; a page too
// narrow for two columns gets one.
TEST(ReportPrinter, FillsThePageInColumnsWithinMarginsPrintersPrint) {
    MemoryReportPane pane;
    RunParse(SampleText(), BuiltInAbbreviations(), pane);
    const ReportPrinter pages(pane, QStringLiteral("Sample text"));
    for (const QPageSize::PageSizeId size : {QPageSize::A4, QPageSize::Letter}) {
        SCOPED_TRACE(QPageSize::name(size).toStdString());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(size));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        EXPECT_GE(pages.columnCount(printer), 2);
        EXPECT_LE(pages.pageCount(printer), 5);
        const QRectF area = pages.textArea(printer);
        const QSizeF paper = QPageSize(size).size(QPageSize::Millimeter);
        EXPECT_NEAR(area.left(), 12.0, 0.1);
        EXPECT_NEAR(area.top(), 12.0, 0.1);
        EXPECT_NEAR(paper.width() - area.right(), 12.0, 0.1);
        EXPECT_NEAR(paper.height() - area.bottom(), 12.0, 0.1);

        // A printer that cannot print so far out keeps its own, wider margins.
        printer.setPageMargins(QMarginsF(20, 25, 20, 25), QPageLayout::Millimeter);
        EXPECT_NEAR(pages.textArea(printer).left(), 20.0, 0.25);
        EXPECT_NEAR(pages.textArea(printer).top(), 25.0, 0.25);
    }
    QPrinter narrow(QPrinter::HighResolution);
    narrow.setOutputFormat(QPrinter::PdfFormat);
    narrow.setPageSize(QPageSize(QPageSize::A7));
    EXPECT_EQ(pages.columnCount(narrow), 1);
}

// ---- the text's own characters --------------------------------------------------------------

// The report of a file, line for line as clausemill-report prints it: each report line of
// the window shown by the display rule, TAB kept, as the terminal report shows it.
QByteArray shownReport(const MemoryReportPane& pane) {
    std::string shown;
    for (std::int64_t line = 0; line + 1 < pane.LineCount(); ++line) {
        shown += DisplayText(pane.Line(line), TabShown::AsItself);
        shown += '\n';
    }
    return QByteArray::fromStdString(shown);
}

// The window and the command line give the same report on the same file, for every case of
// the display rule and for the four characters a document would take for its own.
TEST_F(FrameTest, WindowAndCommandLineGiveTheSameReportOnTheSameFile) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"paragraph_separators", "One. \xE2\x80\xA9\xE2\x80\xA9Two."},
        {"line_separator", "One.\xE2\x80\xA8Two\xE2\x80\xA8three."},
        {"frame_noncharacters", "a \xEF\xB7\x90" "b\xEF\xB7\x91. c."},
        {"all_four_and_breaks", "x.\xE2\x80\xA8\r\n\xE2\x80\xA9\n\xEF\xB7\x90\xEF\xB7\x91 y"},
    };
    for (const auto& row : testing_support::kDisplayCases) {
        files.emplace_back(row.name, "Before " + std::string(row.text) + " after. End.");
    }
    MainFrame frame;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QString file = write(name + ".txt", bytes);
        frame.Form1->openFile(file);
        ASSERT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(MemoParseText(*frame.Form1->Memo1->document()), ReadInputTextFile(file.toStdString()));
        frame.Form1->ParseBtnClick();
        const uitest::CliRun cli = uitest::RunCli({QStringLiteral("--color=never"), file}, folder());
        ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
        EXPECT_EQ(shownReport(frame.Form1->OutText->pane()), cli.out);
    }
}

// A report line leads back to its source in the input pane with the held characters in it.
TEST_F(FrameTest, TraceSelectsHeldCharactersAsTheyStandInTheText) {
    MainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const std::string text = "Alpha\xE2\x80\xA8\xEF\xB7\x90 beta\xE2\x80\xA9gamma.";
    frame.Form1->openFile(write("held.txt", text));
    frame.Form1->ParseBtnClick();
    ReportView& view = *frame.Form1->OutText;
    const MemoryReportPane& pane = view.pane();
    std::int64_t alpha = -1;
    for (std::int64_t line = 0; line < pane.LineCount(); ++line) {
        if (pane.Line(line).starts_with("               Alpha  ")) alpha = line;
    }
    ASSERT_GE(alpha, 0);
    view.setFocus();
    view.setSelection(pane.LineStart(alpha), pane.LineStart(alpha));
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Up);  // a key move traces
    const QTextCursor selected = frame.Form1->Memo1->textCursor();
    EXPECT_EQ(MemoParseText(*frame.Form1->Memo1->document(), selected.selectionStart(),
                            selected.selectionEnd()),
              "Alpha\xE2\x80\xA8\xEF\xB7\x90 ");
}

}  // namespace
}  // namespace clausemill

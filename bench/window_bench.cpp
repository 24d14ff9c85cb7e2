// Speed and memory of the window on a book-sized text, 1 MiB and 10 MiB of the corpus:
//   (1) load: "Select a file to parse" until the input pane holds the file and has painted;
//   (2) parse: "Parse text" until the report view has painted the top of the report;
//   (3) find: one step of the find bar through the report until the view has painted the
//       match, the worst of a needle found nowhere (the whole report is read, then again
//       from the top after the wrap) forwards and backwards, with case matched and ignored;
//       and the same worst step through the input pane;
//   floor: the same report text put into a QTextEdit and laid out in full, the least a view
//          built on Qt's text documents would cost, and what the report view is held against.
// Peak memory is taken in a child process of this program (--peak N) that only loads and
// parses, so the floor's QTextEdit does not count.
//
// A plain main with steady_clock rather than Google Benchmark: each figure is a whole window
// command with its event processing and paint, the floor takes tens of seconds at 10 MiB and
// runs once, and the point is one table of all figures side by side with their ratios.
// (1) and (2) are the best of three runs: on a shared machine other work only ever adds time,
// so the fastest run is the steadiest figure, and the growth factors compare like with like.
//
// Usage: window_bench            the table for 1 and 10 MiB
//        window_bench --peak N   load and parse N MiB, print "peak_mib <value>"
//        window_bench --pieces   (1) and (2) taken apart, for finding where the time goes

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWindow>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "parsing/text_file.h"
#include "report/parse_run.h"
#include "report/memory_report_pane.h"
#include "ui/find_bar.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

constexpr std::array<std::size_t, 2> kSizesMiB = {1, 10};
constexpr int kRepetitions = 3;

// Targets the figures are held to.
constexpr double kMinFloorRatio = 30.0;    // floor / (2), at every size
constexpr double kMaxPeakMiB = 400.0;      // whole program after parsing 10 MiB
constexpr double kMaxGrowth = 12.0;        // (1) and (2), from 1 MiB to 10 MiB
// The speed and scale targets for the parse at 10 MiB, tighter than the ones above.
constexpr double kMinLargeFloorRatio = 300.0;
constexpr double kMaxLargePeakMiB = 200.0;
constexpr double kMaxParseGrowth = 11.0;
constexpr double kMaxFindStepMs = 100.0;   // (3) in the report: a step answers within a
                                           // tenth of a second, the time a keypress allows

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "window_bench: %s\n", message.c_str());
    std::exit(EXIT_FAILURE);
}

// The corpus repeated to the size, written where the load command will find it.
QString WriteCorpusFile(const QTemporaryDir& dir, std::size_t mebibytes,
                        const std::string& text) {
    const QString path = dir.filePath(QStringLiteral("corpus_%1MiB.txt").arg(mebibytes));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size())) {
        Fail("cannot write " + path.toStdString());
    }
    return path;
}

// A shown window (offscreen), so clicks lead to real paints through the backing store.
void ShowWindow(TForm1& window) {
    window.show();
    for (int i = 0; i < 100 && !(window.windowHandle() && window.windowHandle()->isExposed());
         ++i) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

// (1) One load of the file through the window's command: the click, the events it leaves
// behind (layout, update requests) and one paint of the whole window, so work the input
// pane puts off until it is shown is counted.
double TimeLoad(TForm1& window) {
    const Clock::time_point start = Clock::now();
    window.LoadBtn->click();
    QCoreApplication::processEvents();
    const QPixmap painted = window.grab();
    const double ms = MillisecondsSince(start);
    if (painted.isNull()) Fail("window did not paint");
    return ms;
}

// (2) One "Parse text" until the report view has painted its top lines.
double TimeParse(TForm1& window) {
    const Clock::time_point start = Clock::now();
    window.ParseBtn->click();
    QCoreApplication::processEvents();
    const QPixmap painted = window.OutText->viewport()->grab();
    const double ms = MillisecondsSince(start);
    if (painted.isNull()) Fail("report view did not paint");
    return ms;
}

// (3) The worst find step: a needle that is nowhere, forwards and backwards, case matched
// and ignored, each until the pane searched has painted.
double TimeFindStep(TForm1& window, FindBar::Pane pane) {
    FindBar bar(window.OutText, window.Memo1);
    bar.open(pane);
    bar.setNeedle(QStringLiteral("Zqxjv"));
    QWidget* painted = pane == FindBar::Pane::Report ? window.OutText->viewport()
                                                     : window.Memo1->viewport();
    double worst = 0;
    for (const bool matchCase : {true, false}) {
        bar.setMatchCase(matchCase);
        for (const bool forward : {true, false}) {
            std::vector<double> steps;
            for (int i = 0; i < kRepetitions; ++i) {
                const Clock::time_point start = Clock::now();
                forward ? bar.findNext() : bar.findPrevious();
                QCoreApplication::processEvents();
                painted->grab();
                steps.push_back(MillisecondsSince(start));
            }
            worst = std::max(worst, Best(steps));
        }
    }
    if (bar.notice().isEmpty()) Fail("the find bar found a needle that is nowhere");
    return worst;
}

void CheckMemoHolds(const TForm1& window, const std::string& text) {
    if (ParseTextFromMemo(window.Memo1->document()->toRawText()) != text) {
        Fail("the input pane does not hold the loaded file");
    }
}

void CheckReportAtTop(const TForm1& window) {
    const MemoryReportPane& pane = window.OutText->pane();
    if (pane.LineCount() < 1000) Fail("the report is missing");
    if (pane.Caret() != 0 || window.OutText->verticalScrollBar()->value() != 0) {
        Fail("the report view is not at the top after the parse");
    }
}

// The floor: QTextEdit::setPlainText of the report text (CR LF already turned into the '\n'
// Qt expects, outside the timed part) plus a complete layout at the report view's width.
// QTextDocumentLayout lays out lazily, only what is in sight plus timed steps afterwards;
// documentSize() finishes the layout of the whole document before it answers. That it did
// is checked afterwards: one block per report line, and the last block (and one in the
// middle) carry laid-out lines at the view's width.
double TimeFloor(const ReportView& view, const QString& reportText) {
    QTextEdit edit;
    edit.setReadOnly(true);
    edit.setFont(view.font());
    edit.setLineWrapMode(QTextEdit::WidgetWidth);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.resize(view.size());
    edit.show();
    QCoreApplication::processEvents();
    const qreal width = edit.viewport()->width();
    QTextDocument* document = edit.document();
    document->setTextWidth(width);

    const Clock::time_point start = Clock::now();
    edit.setPlainText(reportText);
    const QSizeF size = document->documentLayout()->documentSize();
    const double ms = MillisecondsSince(start);

    if (document->blockCount() != view.pane().LineCount()) {
        Fail("floor document has " + std::to_string(document->blockCount()) + " blocks, the "
             "report " + std::to_string(view.pane().LineCount()) + " lines");
    }
    if (document->textWidth() != width) Fail("floor document was laid out at another width");
    const QTextBlock middle = document->findBlockByNumber(document->blockCount() / 2);
    for (const QTextBlock& block : {middle, document->lastBlock()}) {
        if (!block.layout() || block.layout()->lineCount() < 1) {
            Fail("floor document is not laid out to its end");
        }
    }
    if (size.height() < document->blockCount()) Fail("floor document height is too small");
    return ms;
}

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

// --peak N: only what a user does, load the file and parse it, then the high-water mark.
int RunPeak(std::size_t mebibytes) {
    QTemporaryDir dir;
    if (!dir.isValid()) Fail("no temporary folder");
    QString path;
    {
        const std::string text = RepeatedCorpus(mebibytes);
        path = WriteCorpusFile(dir, mebibytes, text);
    }  // the corpus copy is dropped before the window takes the file
    TForm1 window;
    window.setPathPrompt([path](const QString&) { return std::optional<QString>(path); });
    ShowWindow(window);
    TimeLoad(window);
    TimeParse(window);
    CheckReportAtTop(window);
    std::printf("peak_mib %.1f\n", PeakRssMiB());
    return EXIT_SUCCESS;
}

// The peak of a child process of this program, for the table.
double MeasurePeakInChild(std::size_t mebibytes) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak"), QString::number(mebibytes)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        Fail("the --peak run failed");
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    bool ok = false;
    const double peak = fields.size() == 2 ? fields[1].toDouble(&ok) : 0.0;
    if (!ok) Fail("the --peak run printed no figure");
    return peak;
}

struct Row {
    std::size_t mebibytes = 0;
    double loadMs = 0;
    double parseMs = 0;
    double floorMs = 0;
    double peakMiB = 0;
    double findReportMs = 0;
    double findInputMs = 0;
};

Row MeasureSize(TForm1& window, const QTemporaryDir& dir, std::size_t mebibytes) {
    Row row;
    row.mebibytes = mebibytes;
    const std::string text = RepeatedCorpus(mebibytes);
    const QString path = WriteCorpusFile(dir, mebibytes, text);
    window.setPathPrompt([path](const QString&) { return std::optional<QString>(path); });

    std::vector<double> loads;
    for (int i = 0; i < kRepetitions; ++i) loads.push_back(TimeLoad(window));
    CheckMemoHolds(window, text);
    row.loadMs = Best(loads);

    std::vector<double> parses;
    for (int i = 0; i < kRepetitions; ++i) parses.push_back(TimeParse(window));
    CheckReportAtTop(window);
    row.parseMs = Best(parses);

    row.findReportMs = TimeFindStep(window, FindBar::Pane::Report);
    row.findInputMs = TimeFindStep(window, FindBar::Pane::Input);

    const QString reportText = MemoTextFromParseText(window.OutText->pane().Text());
    row.floorMs = TimeFloor(*window.OutText, reportText);
    return row;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

void PrintTable(const std::vector<Row>& rows) {
    std::printf("\n%-7s %10s %10s %11s %10s %9s %14s %13s\n", "size", "(1) ms", "(2) ms",
                "floor ms", "floor/(2)", "peak MiB", "(3) report ms", "(3) input ms");
    for (const Row& row : rows) {
        std::printf("%3zu MiB %10.1f %10.1f %11.1f %9.1fx %9.1f %14.1f %13.1f\n", row.mebibytes,
                    row.loadMs, row.parseMs, row.floorMs, row.floorMs / row.parseMs, row.peakMiB,
                    row.findReportMs, row.findInputMs);
    }
    const Row& small = rows.front();
    const Row& large = rows.back();
    const double loadGrowth = large.loadMs / small.loadMs;
    const double parseGrowth = large.parseMs / small.parseMs;
    std::printf("growth %zu -> %zu MiB: (1) %.1fx, (2) %.1fx\n\n", small.mebibytes,
                large.mebibytes, loadGrowth, parseGrowth);

    bool ratioMet = true;
    for (const Row& row : rows) ratioMet = ratioMet && row.floorMs / row.parseMs >= kMinFloorRatio;
    std::printf("target floor/(2) >= %.0fx at every size: %s\n", kMinFloorRatio,
                Verdict(ratioMet));
    std::printf("target peak after parsing %zu MiB <= %.0f MiB: %s\n", large.mebibytes,
                kMaxPeakMiB, Verdict(large.peakMiB <= kMaxPeakMiB));
    std::printf("target growth of (1) <= %.0fx: %s\n", kMaxGrowth,
                Verdict(loadGrowth <= kMaxGrowth));
    std::printf("target growth of (2) <= %.0fx: %s\n", kMaxGrowth,
                Verdict(parseGrowth <= kMaxGrowth));
    std::printf("target (3) in the report <= %.0f ms at %zu MiB: %s\n", kMaxFindStepMs,
                large.mebibytes, Verdict(large.findReportMs <= kMaxFindStepMs));
    std::printf("target floor/(2) >= %.0fx at %zu MiB: %s\n", kMinLargeFloorRatio,
                large.mebibytes, Verdict(large.floorMs / large.parseMs >= kMinLargeFloorRatio));
    std::printf("target peak after parsing %zu MiB <= %.0f MiB: %s\n", large.mebibytes,
                kMaxLargePeakMiB, Verdict(large.peakMiB <= kMaxLargePeakMiB));
    std::printf("target growth of (2) <= %.0fx: %s\n", kMaxParseGrowth,
                Verdict(parseGrowth <= kMaxParseGrowth));
}

int RunTable() {
    // The peak runs go first, while this process is small: ru_maxrss survives exec, and a
    // forked child starts with its parent's resident pages, so a child started after the
    // floor's QTextEdit would report the parent's high-water mark instead of its own.
    std::vector<Row> rows;
    for (const std::size_t mebibytes : kSizesMiB) {
        std::fprintf(stderr, "peak of a load and parse of %zu MiB ...\n", mebibytes);
        rows.push_back(Row{.mebibytes = mebibytes, .peakMiB = MeasurePeakInChild(mebibytes)});
    }

    QTemporaryDir dir;
    if (!dir.isValid()) Fail("no temporary folder");
    TForm1 window;
    ShowWindow(window);
    // One parse of the sample text first, so loading fonts and first paints count for no size.
    TimeParse(window);

    for (Row& row : rows) {
        std::fprintf(stderr, "measuring %zu MiB ...\n", row.mebibytes);
        const double peakMiB = row.peakMiB;
        row = MeasureSize(window, dir, row.mebibytes);
        row.peakMiB = peakMiB;
    }
    PrintTable(rows);
    return EXIT_SUCCESS;
}

// --pieces: the steps of the load and parse commands one by one, the way the window's handlers
// chain them (kept in step with TForm1::LoadBtnClick and ParseBtnClick by hand), each the
// best of three, so a figure that grows too fast can be pinned on one step.
struct Piece {
    const char* name;
    std::function<void()> step;
};

std::vector<double> TimePieces(const std::vector<Piece>& pieces) {
    std::vector<std::vector<double>> runs(pieces.size());
    for (int i = 0; i < kRepetitions; ++i) {
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const Clock::time_point start = Clock::now();
            pieces[k].step();
            runs[k].push_back(MillisecondsSince(start));
        }
    }
    std::vector<double> best;
    for (const std::vector<double>& run : runs) best.push_back(Best(run));
    return best;
}

int RunPieces() {
    QTemporaryDir dir;
    if (!dir.isValid()) Fail("no temporary folder");
    TForm1 window;
    ShowWindow(window);
    TimeParse(window);

    std::vector<const char*> names;
    std::vector<std::vector<double>> figures;  // [size][piece]
    for (const std::size_t mebibytes : kSizesMiB) {
        const QString path = WriteCorpusFile(dir, mebibytes, RepeatedCorpus(mebibytes));
        std::string fileText;
        std::string parseText;
        const std::vector<Piece> pieces = {
            {"(1) ReadInputTextFile",
             [&] { fileText = ReadInputTextFile(std::filesystem::path(path.toStdString())); }},
            {"(1) lone breaks, second read",
             [&] {
                 const std::string decoded =
                     ReadTextFile(std::filesystem::path(path.toStdString()));
                 if (NormalizeLineBreaks(decoded) == fileText) WidenedLineBreaks(decoded);
             }},
            {"(1) SetMemoText", [&] { SetMemoText(*window.Memo1, fileText); }},
            {"(1) processEvents", [] { QCoreApplication::processEvents(); }},
            {"(1) window grab", [&] { window.grab(); }},
            {"(2) MemoParseText", [&] { parseText = MemoParseText(*window.Memo1->document()); }},
            // The view lays the new report out at the run's last step, its scroll to the top.
            {"(2) RunParse and layout",
             [&] { RunParse(parseText, window.abbreviations(), window.OutText->pane()); }},
            {"(2) processEvents", [] { QCoreApplication::processEvents(); }},
            {"(2) viewport grab", [&] { window.OutText->viewport()->grab(); }},
        };
        std::fprintf(stderr, "measuring the pieces at %zu MiB ...\n", mebibytes);
        names.clear();
        for (const Piece& piece : pieces) names.push_back(piece.name);
        figures.push_back(TimePieces(pieces));
    }

    std::printf("\n%-28s %10s %10s %8s\n", "piece", "1 MiB ms", "10 MiB ms", "growth");
    for (std::size_t k = 0; k < names.size(); ++k) {
        const double small = figures.front()[k];
        const double large = figures.back()[k];
        std::printf("%-28s %10.2f %10.2f %7.1fx\n", names[k], small, large, large / small);
    }
    return EXIT_SUCCESS;
}

}  // namespace
}  // namespace clausemill

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--peak")) {
        bool ok = false;
        const uint mebibytes = args[2].toUInt(&ok);
        if (!ok || mebibytes == 0) clausemill::Fail("--peak needs a size in MiB");
        return clausemill::RunPeak(mebibytes);
    }
    if (args.size() == 2 && args[1] == QStringLiteral("--pieces")) return clausemill::RunPieces();
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: window_bench [--peak MiB | --pieces]\n");
        return EXIT_FAILURE;
    }
    return clausemill::RunTable();
}

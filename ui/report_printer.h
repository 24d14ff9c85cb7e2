#pragma once
// Printing the report, to a printer or a PDF file: the lines as the view shows them, in the
// designed colours on white, within margins every printer can print (at least 12 mm), in as
// many columns as the page's width holds (filled one after the other, each wrapping the rare
// line longer than it), with the input's name and the page number at the foot of each page.
// A book's report runs to thousands of pages, so each page is laid out only when it is
// printed, and the caller may stop between pages.

#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace clausemill {

class MemoryReportPane;

class ReportPrinter {
public:
    ReportPrinter(const MemoryReportPane& pane, QString title);

    /// Told after each page is printed, with the pages done and the pages in all; answers
    /// whether to go on (what it answers after the last page does not matter).
    using Progress = std::function<bool(int done, int pages)>;

    /// The number of pages the report takes on device's pages (a QPrinter, a QPdfWriter).
    int pageCount(const QPagedPaintDevice& device) const;
    /// The number of columns a page holds.
    int columnCount(const QPagedPaintDevice& device) const;
    /// Where the columns and the foot line go, in millimetres from the paper's top-left corner.
    QRectF textArea(const QPagedPaintDevice& device) const;

    /// Prints every page, or the pages up to where progress said stop; then a printer's run is
    /// aborted, and the printer keeps nothing (a PDF file is not finished). Returns whether
    /// every page was printed. Throws std::runtime_error when printing cannot start or finish.
    bool print(QPagedPaintDevice& device, const Progress& progress) const;

    /// The least margin on every side, in millimetres.
    static constexpr double LeastMarginMm = 12.0;

private:
    const MemoryReportPane& pane_;
    QString title_;
    QFont font_;
};

}  // namespace clausemill

#pragma once
// Printing the report, to a printer or a PDF file: the lines as the view shows them, in the
// designed colours on white, wrapped at the page's width, page by page with the input's name
// and the page number at the foot of each page. A book's report runs to tens of thousands of
// pages, so each page is laid out only when it is printed, and the caller may stop between
// pages.

#include <QFont>
#include <QString>
#include <functional>

class QPrinter;

namespace clausemill {

class MemoryReportPane;

class ReportPrinter {
public:
    ReportPrinter(const MemoryReportPane& pane, QString title);

    /// Told after each page is printed, with the pages done and the pages in all; answers
    /// whether to go on (what it answers after the last page does not matter).
    using Progress = std::function<bool(int done, int pages)>;

    /// The number of pages the report takes on printer's page.
    int pageCount(const QPrinter& printer) const;

    /// Prints every page, or the pages up to where progress said stop; then the print run is
    /// aborted, and the printer keeps nothing (a PDF file is not finished). Returns whether
    /// every page was printed. Throws std::runtime_error when the printer cannot be started.
    bool print(QPrinter& printer, const Progress& progress) const;

private:
    const MemoryReportPane& pane_;
    QString title_;
    QFont font_;
};

}  // namespace clausemill

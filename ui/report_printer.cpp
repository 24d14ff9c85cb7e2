#include "ui/report_printer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <stdexcept>

#include "report/memory_report_pane.h"
#include "ui/report_layout.h"

namespace clausemill {

namespace {

// The page is laid out in the view's pixels, 96 to the inch, and scaled to the printer: the
// report looks on paper as it does on screen, the 13-pixel font at about 10 points.
constexpr double kLayoutDpi = 96.0;

struct PageGeometry {
    double scale = 1;   // printer dots per layout pixel
    QSizeF area;        // the printable area, in layout pixels
    int rowHeight = 1;
    int rowsPerPage = 1;
    int footerTop = 0;  // where the foot line starts, below the rows
};

PageGeometry geometryOf(const QPrinter& printer, const QFont& font) {
    PageGeometry page;
    page.scale = printer.resolution() / kLayoutDpi;
    const QRectF paint = printer.pageLayout().paintRectPixels(printer.resolution());
    page.area = paint.size() / page.scale;
    page.rowHeight = std::max(QFontMetrics(font).lineSpacing(), 1);
    // One row under the text is kept free, then the foot line.
    const int rows = static_cast<int>(page.area.height()) / page.rowHeight - 2;
    page.rowsPerPage = std::max(rows, 1);
    page.footerTop = (page.rowsPerPage + 1) * page.rowHeight;
    return page;
}

}  // namespace

ReportPrinter::ReportPrinter(const MemoryReportPane& pane, QString title)
    : pane_(pane), title_(std::move(title)), font_(QStringLiteral("Arial")) {
    font_.setPixelSize(13);
}

int ReportPrinter::pageCount(const QPrinter& printer) const {
    const PageGeometry page = geometryOf(printer, font_);
    ReportLayout layout(pane_);
    layout.setFont(font_);
    layout.relayout(static_cast<int>(page.area.width()));
    return static_cast<int>(std::max<std::int64_t>(
        (layout.rowCount() + page.rowsPerPage - 1) / page.rowsPerPage, 1));
}

bool ReportPrinter::print(QPrinter& printer, const Progress& progress) const {
    const PageGeometry page = geometryOf(printer, font_);
    ReportLayout layout(pane_);
    layout.setFont(font_);
    layout.setInks(ReportInks{});  // the designed colours, on paper
    layout.relayout(static_cast<int>(page.area.width()));
    const int pages = static_cast<int>(std::max<std::int64_t>(
        (layout.rowCount() + page.rowsPerPage - 1) / page.rowsPerPage, 1));

    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("Cannot start printing");
    painter.scale(page.scale, page.scale);
    const QRectF rows(0, 0, page.area.width(), page.rowsPerPage * page.rowHeight);
    for (int number = 0; number < pages; ++number) {
        if (number > 0) {
            if (progress && !progress(number, pages)) {
                printer.abort();
                painter.end();
                return false;
            }
            printer.newPage();
        }
        const std::int64_t firstRow = std::int64_t{number} * page.rowsPerPage;
        const std::int64_t endRow = firstRow + page.rowsPerPage;
        const std::int64_t first = layout.lineAtRow(firstRow);
        // A line wrapped over two pages shows on each only the rows that fall on it.
        painter.setClipRect(rows);
        std::int64_t line = first;
        for (; line < layout.lineCount() && layout.firstRow(line) < endRow; ++line) {
            const double top =
                static_cast<double>(layout.firstRow(line) - firstRow) * page.rowHeight;
            layout.line(line).layout.draw(&painter, QPointF(0, top), {}, rows);
        }
        layout.trimCache(first, line);
        painter.setClipping(false);

        painter.setPen(Qt::black);
        painter.setFont(font_);
        const QRectF foot(0, page.footerTop, page.area.width(), page.rowHeight);
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, title_);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(number + 1).arg(pages));
    }
    painter.end();
    if (progress) progress(pages, pages);
    return true;
}

}  // namespace clausemill

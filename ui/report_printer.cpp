#include "ui/report_printer.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "report/memory_report_pane.h"
#include "ui/report_layout.h"

namespace clausemill {

namespace {

// The page is laid out in the view's pixels, 96 to the inch, and scaled to the device: the
// report looks on paper as it does on screen, the 13-pixel font at about 10 points.
constexpr double kLayoutDpi = 96.0;
constexpr double kMmPerInch = 25.4;
constexpr int kColumnGap = 16;  // layout pixels between two columns, about 4 mm
// A column is as wide as all but the widest hundredth of the lines need, measured on up to
// this many lines spread over the report: one long line does not cost a book its columns.
constexpr std::int64_t kSampledLines = 4000;
constexpr double kWidestShare = 0.01;
constexpr int kWidestLayout = 1 << 20;  // a width no line of a sample wraps at

struct PageGeometry {
    double scale = 1;         // device dots per layout pixel
    QRectF onPaper;           // the text area in device dots from the paper's corner
    QRectF text;              // where the columns go, in layout pixels from the painter's origin
    int rowHeight = 1;
    int rowsPerColumn = 1;
    int columns = 1;
    int columnWidth = 1;
    double footTop = 0;       // where the foot line starts, below the rows
    std::int64_t rowsPerPage() const { return std::int64_t{rowsPerColumn} * columns; }
};

// The width the report's lines need, all but the widest hundredth of a sample of them.
int neededWidth(const MemoryReportPane& pane, const QFont& font) {
    ReportLayout layout(pane);
    layout.setFont(font);
    layout.relayout(kWidestLayout);
    const std::int64_t lines = layout.lineCount();
    const std::int64_t step = std::max<std::int64_t>(lines / kSampledLines, 1);
    std::vector<double> widths;
    for (std::int64_t line = 0; line < lines; line += step) {
        widths.push_back(layout.line(line).layout.maximumWidth());
        layout.trimCache(line, line + 1);
    }
    if (widths.empty()) return 1;
    const auto keep = static_cast<std::size_t>(
        std::floor(static_cast<double>(widths.size() - 1) * (1.0 - kWidestShare)));
    const auto kept = widths.begin() + static_cast<std::ptrdiff_t>(keep);
    std::nth_element(widths.begin(), kept, widths.end());
    return static_cast<int>(std::ceil(widths[keep])) + 2;
}

PageGeometry geometryOf(const QPagedPaintDevice& device, const QFont& font,
                        const MemoryReportPane& pane) {
    PageGeometry page;
    const int resolution = device.logicalDpiY();
    page.scale = resolution / kLayoutDpi;
    // The painter's origin is the printable area's corner; the text keeps at least the least
    // margin from the paper's edges, more where the printer cannot print so far out.
    const QPageLayout layout = device.pageLayout();
    const QRectF paper = layout.fullRectPixels(resolution);
    const QRectF printable = layout.paintRectPixels(resolution);
    const double least = ReportPrinter::LeastMarginMm / kMmPerInch * resolution;
    const QRectF text = paper.adjusted(least, least, -least, -least).intersected(printable);
    page.onPaper = text.translated(-paper.topLeft());
    page.text = QRectF(text.topLeft() - printable.topLeft(), text.size());
    page.text = QRectF(page.text.topLeft() / page.scale, page.text.size() / page.scale);

    page.rowHeight = std::max(QFontMetrics(font).lineSpacing(), 1);
    // One row under the text is kept free, then the foot line.
    const int rows = static_cast<int>(page.text.height()) / page.rowHeight - 2;
    page.rowsPerColumn = std::max(rows, 1);
    page.footTop = page.text.top() + (page.rowsPerColumn + 1) * page.rowHeight;

    const int width = std::max(static_cast<int>(page.text.width()), 1);
    const int needed = std::min(neededWidth(pane, font), width);
    page.columns = std::max((width + kColumnGap) / (needed + kColumnGap), 1);
    page.columnWidth = std::max((width - (page.columns - 1) * kColumnGap) / page.columns, 1);
    return page;
}

int pagesOf(const PageGeometry& page, const ReportLayout& layout) {
    return static_cast<int>(std::max<std::int64_t>(
        (layout.rowCount() + page.rowsPerPage() - 1) / page.rowsPerPage(), 1));
}

}  // namespace

ReportPrinter::ReportPrinter(const MemoryReportPane& pane, QString title)
    : pane_(pane), title_(std::move(title)), font_(QStringLiteral("Arial")) {
    font_.setPixelSize(13);
}

int ReportPrinter::pageCount(const QPagedPaintDevice& device) const {
    const PageGeometry page = geometryOf(device, font_, pane_);
    ReportLayout layout(pane_);
    layout.setFont(font_);
    layout.relayout(page.columnWidth);
    return pagesOf(page, layout);
}

int ReportPrinter::columnCount(const QPagedPaintDevice& device) const {
    return geometryOf(device, font_, pane_).columns;
}

QRectF ReportPrinter::textArea(const QPagedPaintDevice& device) const {
    const QRectF dots = geometryOf(device, font_, pane_).onPaper;
    const double mmPerDot = kMmPerInch / device.logicalDpiY();
    return {dots.topLeft() * mmPerDot, dots.size() * mmPerDot};
}

bool ReportPrinter::print(QPagedPaintDevice& device, const Progress& progress) const {
    const PageGeometry page = geometryOf(device, font_, pane_);
    ReportLayout layout(pane_);
    layout.setFont(font_);
    layout.setInks(ReportInks{});  // the designed colours, on paper
    layout.relayout(page.columnWidth);
    const int pages = pagesOf(page, layout);

    QPainter painter;
    if (!painter.begin(&device)) throw std::runtime_error("Cannot start printing");
    painter.scale(page.scale, page.scale);
    for (int number = 0; number < pages; ++number) {
        if (number > 0) {
            if (progress && !progress(number, pages)) {
                if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->abort();
                painter.end();
                return false;
            }
            device.newPage();
        }
        for (int column = 0; column < page.columns; ++column) {
            const std::int64_t firstRow =
                (std::int64_t{number} * page.columns + column) * page.rowsPerColumn;
            if (firstRow >= layout.rowCount()) break;
            const std::int64_t endRow = firstRow + page.rowsPerColumn;
            const QRectF rows(page.text.left() + column * (page.columnWidth + kColumnGap),
                              page.text.top(), page.columnWidth,
                              page.rowsPerColumn * page.rowHeight);
            // A line wrapped over two columns shows in each only the rows that fall in it.
            painter.setClipRect(rows);
            const std::int64_t first = layout.lineAtRow(firstRow);
            std::int64_t line = first;
            for (; line < layout.lineCount() && layout.firstRow(line) < endRow; ++line) {
                const auto rowsAbove = static_cast<double>(layout.firstRow(line) - firstRow);
                const double top = rows.top() + rowsAbove * page.rowHeight;
                layout.line(line).layout.draw(&painter, QPointF(rows.left(), top), {}, rows);
            }
            layout.trimCache(first, line);
        }
        painter.setClipping(false);

        painter.setPen(QPen(Qt::gray, 0));
        const double rule = page.footTop - page.rowHeight / 2.0;
        painter.drawLine(QPointF(page.text.left(), rule), QPointF(page.text.right(), rule));
        painter.setPen(Qt::black);
        painter.setFont(font_);
        const QRectF foot(page.text.left(), page.footTop, page.text.width(), page.rowHeight);
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, title_);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(number + 1).arg(pages));
    }
    if (!painter.end()) throw std::runtime_error("Cannot finish printing");
    const auto* printer = dynamic_cast<const QPrinter*>(&device);
    if (printer && printer->printerState() == QPrinter::Error) {
        throw std::runtime_error("Cannot finish printing");
    }
    if (progress) progress(pages, pages);
    return true;
}

}  // namespace clausemill

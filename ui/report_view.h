#pragma once
// OutText: a read-only view of the report model that lays out and paints only the lines in
// sight, so a book-sized report opens at once. Qt's text documents were far too slow here.

#include <QAbstractScrollArea>
#include <QFont>
#include <cstdint>
#include <memory>
#include <vector>

#include "report/memory_report_pane.h"

namespace clausemill {

class ReportView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReportView(QWidget* parent = nullptr,
                        std::int64_t capacity = MemoryReportPane::DefaultCapacity);
    ~ReportView() override;

    /// The model the parse run writes into. After changing it, call reportChanged().
    MemoryReportPane& pane() { return pane_; }
    const MemoryReportPane& pane() const { return pane_; }

    /// Lays the report out anew for the view's width, drops the selection and repaints.
    void reportChanged();

    /// The selection as plain text, line breaks as '\n'.
    QString selectedText() const;
    bool hasSelection() const;

public slots:
    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    MemoryReportPane pane_;
    // The rest is the view's own layout state; see report_view.cpp.
    struct Layout;
    std::unique_ptr<Layout> layout_;
};

}  // namespace clausemill

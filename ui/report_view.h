#pragma once
// OutText: a read-only view of the report model that lays out and paints only the lines in
// sight, so a book-sized report opens at once. Qt's text documents were far too slow here.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QPoint>
#include <QString>
#include <QTextLayout>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "report/memory_report_pane.h"
#include "ui/text_search.h"
#include "ui/utf16_offsets.h"

class QAction;
class QPainter;

namespace clausemill {

class ReportLayout;
struct LaidOutLine;

class ReportView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReportView(QWidget* parent = nullptr,
                        std::int64_t capacity = MemoryReportPane::DefaultCapacity);
    ~ReportView() override;

    /// The model the parse run writes into. The view follows every rewrite of it by itself:
    /// before its next paint, query or event, and at the latest once control returns to the
    /// event loop, it lays the report out anew, drops the selection and repaints.
    MemoryReportPane& pane();
    const MemoryReportPane& pane() const;

    /// Brings the view up to date with its model now, as it would by itself.
    void reportChanged();

    /// The selection as plain text, line breaks as '\n'.
    QString selectedText() const;
    bool hasSelection() const;

    /// The selection's two ends as byte positions: the anchor that stays and the caret. After
    /// a rewrite of the model, and until the view refreshes, none: both at the model's caret.
    std::pair<std::int64_t, std::int64_t> selection() const;
    /// Selects from anchor to caret (byte positions, clamped to the text) and scrolls the
    /// caret into view.
    void setSelection(std::int64_t anchor, std::int64_t caret);
    /// The report's text counted in QString characters with '\n' line breaks, as screen
    /// readers are given it.
    Utf16Offsets& characterOffsets();
    /// The character cell at byte position in widget coordinates; empty when out of sight.
    QRect characterRect(std::int64_t position);
    /// The byte position nearest to point (widget coordinates).
    std::int64_t positionAtPoint(QPoint point);
    /// Brings byte position into view.
    void scrollToPosition(std::int64_t position);
    /// Scrolls so that the row of byte position stands in the middle of the view (as near as
    /// the report's ends allow).
    void centerOnPosition(std::int64_t position);

    /// Marks every match of search among the lines in sight (none for an empty search).
    void setSearch(TextSearch search);
    const TextSearch& search() const { return search_; }

    /// The tooltip of a report line (from 0), plain text; empty for none. Asked on hover.
    using LineToolTip = std::function<QString(std::int64_t line)>;
    void setLineToolTip(LineToolTip toolTip);

signals:
    /// The caret was moved by a click, a drag or a key (not by the program), to position.
    void caretMoved(std::int64_t position);
    /// The selection or the caret changed, by the user or the program.
    void selectionChanged();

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
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class Model;

    void createActions();
    void modelChanged();
    void ensureCurrent();
    void updateInks();
    void scrollRequested(std::int64_t position);
    void relayout();
    int textWidth() const;
    void updateScrollBars();
    int visibleRows() const;
    std::int64_t firstVisibleRow() const;
    void scrollRowIntoView(std::int64_t row);
    void scrollPositionIntoView(std::int64_t position);
    std::int64_t positionAt(QPoint point);
    void moveCaret(std::int64_t position, bool extend);
    void userMovedCaret(std::int64_t position, bool extend);
    void caretChanged();
    std::optional<std::int64_t> keyTarget(const QKeyEvent& event);
    std::int64_t previousPosition(std::int64_t position);
    std::int64_t nextPosition(std::int64_t position);
    std::int64_t rowStep(std::int64_t position, std::int64_t rows);
    void selectWordAt(std::int64_t position);
    void dragTo(QPoint point);
    void paintLine(QPainter& painter, std::int64_t line, int top, const QRect& clip);
    QList<QTextLayout::FormatRange> matchesIn(std::int64_t line, const LaidOutLine& laid) const;

    std::unique_ptr<Model> pane_;
    std::unique_ptr<ReportLayout> layout_;
    bool stale_ = false;  // the model was rewritten since the last refresh
    // Selection as byte positions in the pane's text, always on character boundaries; the
    // caret is where keys and drags move, the anchor the end that stays.
    std::int64_t anchor_ = 0;
    std::int64_t caret_ = 0;
    std::optional<qreal> caretX_;  // kept over up and down moves through short lines
    bool dragging_ = false;
    QPoint dragPoint_;
    QBasicTimer autoScroll_;
    QAction* copyAction_ = nullptr;
    QAction* selectAllAction_ = nullptr;
    Utf16Offsets offsets_;
    LineToolTip lineToolTip_;
    TextSearch search_;
};

}  // namespace clausemill

/*
 * Paints a wrapped, read-only report from an in-memory model and turns mouse, key and menu input
 * into caret, selection and scroll changes. Positions are byte offsets into the model's text; the
 * layout turns them into rows and x coordinates, and the vertical scroll bar counts in those rows.
 * An announced rewrite of the model only sets a flag and queues a refresh, so queries and event
 * handlers that need the layout call ensureCurrent() first, which rebuilds rows, caret and
 * character offsets together. Clicks, drags and movement keys go through userMovedCaret(), which
 * alone emits caretMoved(); program changes use setSelection().
 */
#include "ui/report_view.h"

#include <QAccessible>
#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "ui/display_line.h"
#include "ui/report_layout.h"
#include "ui/readable_colors.h"
#include "ui/report_clipboard.h"
#include "ui/report_view_accessible.h"

namespace clausemill {

namespace {

/// Blank pixels left and right of the text, as a rich edit keeps.
constexpr int TextMargin = 2;
// Twenty ticks a second while a drag is held outside the viewport; how far each tick goes depends
// on the distance from the edge, see timerEvent().
constexpr int AutoScrollMilliseconds = 50;

// The size is in pixels, not points, so it does not follow the screen's logical DPI. The
// constructor gives the same font to the widget and to the layout.
QFont reportFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    return font;
}

}  // namespace

// The model, telling its view when its text changes. A parse run starts by clearing the pane
// and may then write its lines through the in-memory pane's own calls, which tell nothing;
// the view refreshes once after the whole run (at its final scroll, or from the event loop
// when the run stopped early), and a query in between finds the length changed and
// refreshes then.
class ReportView::Model final : public MemoryReportPane {
public:
    // Runs from the view's own initialiser list, while the view is only partly built, so it may
    // store the reference but must not call through it.
    Model(ReportView& view, std::int64_t capacity) : MemoryReportPane(capacity), view_(view) {}

    // In these three overrides the base call comes first, so the text has already changed when the
    // view hears of it.
    void Clear() override {
        MemoryReportPane::Clear();
        view_.modelChanged();
    }
    void AppendLine(std::string_view text) override {
        MemoryReportPane::AppendLine(text);
        view_.modelChanged();
    }
    void InsertAtCaret(std::string_view text) override {
        MemoryReportPane::InsertAtCaret(text);
        view_.modelChanged();
    }

private:
    // The view owns this model through pane_, so the reference stays valid for as long as the
    // model is in use.
    ReportView& view_;
};

// The layout is built on *pane_, so pane_ must stay declared before layout_ in the class: members
// are initialised in declaration order and destroyed in reverse, which also lets the layout go
// before the model it reads.
ReportView::ReportView(QWidget* parent, std::int64_t capacity)
    : QAbstractScrollArea(parent),
      pane_(std::make_unique<Model>(*this, capacity)),
      layout_(std::make_unique<ReportLayout>(*pane_)) {
    // A function-local static runs its initialiser once, so further views do not install the
    // factory again.
    static const bool accessibleFactory = [] {
        QAccessible::installFactory(&ReportViewAccessible::create);
        return true;
    }();
    (void)accessibleFactory;
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A vertical bar that came and went would change the viewport's width, and with it the
    // wrapping and the row count that decide whether the bar is needed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(reportFont());
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // The layout needs its font before relayout() below, since wrapping and row height depend on
    // it.
    layout_->setFont(reportFont());
    updateInks();
    // The model that keeps this handler belongs to the view, so the captured this lasts as long as
    // the handler does.
    pane_->SetScrollHandler([this](std::int64_t position) { scrollRequested(position); });
    createActions();
    relayout();
}

// Defined here because the header only forward-declares Model and ReportLayout, and unique_ptr
// needs the complete types to delete them.
ReportView::~ReportView() = default;

// The actions are children of the view but are not added to it with addAction(), so their
// shortcuts do not fire by themselves: the menu shows them, and keyPressEvent() matches the keys.
void ReportView::createActions() {
    copyAction_ = new QAction(tr("&Copy"), this);
    copyAction_->setShortcut(QKeySequence::Copy);
    connect(copyAction_, &QAction::triggered, this, &ReportView::copy);
    selectAllAction_ = new QAction(tr("Select &All"), this);
    selectAllAction_->setShortcut(QKeySequence::SelectAll);
    connect(selectAllAction_, &QAction::triggered, this, &ReportView::selectAll);
}

MemoryReportPane& ReportView::pane() { return *pane_; }
const MemoryReportPane& ReportView::pane() const { return *pane_; }

// Refreshes first, because offsets_ is rebuilt from the text only in reportChanged(). The
// reference is to the view's own table, so its answers change with the next refresh.
Utf16Offsets& ReportView::characterOffsets() {
    ensureCurrent();
    return offsets_;
}

// The first change after a refresh asks for the next one; the rest of a run's changes only
// find it asked for.
void ReportView::modelChanged() {
    if (stale_) return;
    stale_ = true;
    // Queued, so it runs once control is back in the event loop rather than in the middle of a
    // write. With this as the context, Qt drops the call if the view is destroyed first. If a
    // query has refreshed by then, ensureCurrent() finds nothing left to do.
    QMetaObject::invokeMethod(this, [this] { ensureCurrent(); }, Qt::QueuedConnection);
}

// The flag catches rewrites the model announced, isCurrent() those made through calls that
// announce nothing. Reading rows or offsets without this check would apply old geometry to new
// text.
void ReportView::ensureCurrent() {
    if (stale_ || !layout_->isCurrent()) reportChanged();
}

// A parse run ends by scrolling to the report's top, so the view refreshes here at once,
// still inside the command that ran the parse.
void ReportView::scrollRequested(std::int64_t position) {
    ensureCurrent();
    scrollPositionIntoView(position);
}

void ReportView::reportChanged() {
    // Cleared before anything else: listeners of the signals below may query the view, and with
    // the flag still set their ensureCurrent() would enter this method again.
    stale_ = false;
    anchor_ = caret_ = std::clamp<std::int64_t>(pane_->Caret(), 0, pane_->TextLength());
    // The remembered column, a drag in progress and its timer all refer to the old text.
    caretX_.reset();
    dragging_ = false;
    autoScroll_.stop();
    relayout();
    // Must come before caretChanged(), which takes the caret's character offset from this table.
    offsets_.reset(pane_->Text());
    viewport()->update();
    caretChanged();
    emit selectionChanged();
}

// A rewritten model drops the selection; the queries that cannot refresh (they are const)
// answer as the refresh will.
std::pair<std::int64_t, std::int64_t> ReportView::selection() const {
    if (!stale_) return {anchor_, caret_};
    const std::int64_t caret = std::clamp<std::int64_t>(pane_->Caret(), 0, pane_->TextLength());
    return {caret, caret};
}

QString ReportView::selectedText() const {
    if (!hasSelection()) return {};
    const std::int64_t length = pane_->TextLength();
    // A rewrite that announced nothing leaves stale_ false, so both ends may still lie beyond the
    // present text. The clamp keeps substr() from throwing on a start past the end.
    const auto from = std::clamp<std::int64_t>(std::min(anchor_, caret_), 0, length);
    const auto to = std::clamp<std::int64_t>(std::max(anchor_, caret_), 0, length);
    const std::string plain = WithNewlines(pane_->Text().substr(
        static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    return QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()));
}

bool ReportView::hasSelection() const { return !stale_ && anchor_ != caret_; }

// Puts the caret at the end of the text but leaves the scroll position alone, unlike
// setSelection().
void ReportView::selectAll() {
    ensureCurrent();
    anchor_ = 0;
    caret_ = pane_->TextLength();
    viewport()->update();
    emit selectionChanged();
}

// The two ends are clamped separately and keep their direction: setSelection(9, 4) selects bytes 4
// to 9 with the caret at 4, and 4 is the end scrolled into view.
void ReportView::setSelection(std::int64_t anchor, std::int64_t caret) {
    ensureCurrent();
    const std::int64_t length = pane_->TextLength();
    anchor_ = std::clamp<std::int64_t>(anchor, 0, length);
    caret_ = std::clamp<std::int64_t>(caret, 0, length);
    caretX_.reset();
    scrollPositionIntoView(caret_);
    viewport()->update();
    caretChanged();
    emit selectionChanged();
}

QRect ReportView::characterRect(std::int64_t position) {
    ensureCurrent();
    position = std::clamp<std::int64_t>(position, 0, pane_->TextLength());
    const std::int64_t row = layout_->rowOf(position) - firstVisibleRow();
    if (row < 0 || row >= visibleRows()) return {};
    const qreal left = layout_->xOf(position);
    // At a line's end nextPosition() is the start of the next line, whose x is not to the right of
    // left, so the difference is zero or negative and the maximum below makes the cell one pixel
    // wide. The end of the text gets the same width through right = left.
    const qreal right = position < pane_->TextLength() ? layout_->xOf(nextPosition(position)) : left;
    const QRect cell(static_cast<int>(std::floor(left)) + TextMargin,
                     static_cast<int>(row) * layout_->rowHeight(),
                     std::max(static_cast<int>(std::ceil(right - left)), 1),
                     layout_->rowHeight());
    // The cell was computed inside the viewport, while callers use widget coordinates;
    // positionAtPoint() applies the reverse shift.
    return cell.translated(viewport()->pos());
}

std::int64_t ReportView::positionAtPoint(QPoint point) {
    ensureCurrent();
    return positionAt(point - viewport()->pos());
}

void ReportView::scrollToPosition(std::int64_t position) {
    ensureCurrent();
    scrollPositionIntoView(position);
}

void ReportView::centerOnPosition(std::int64_t position) {
    ensureCurrent();
    const std::int64_t row =
        layout_->rowOf(std::clamp<std::int64_t>(position, 0, pane_->TextLength()));
    // With 20 rows in sight, row 100 gives top 90, and row 3 gives -7, raised to 0. Near the
    // report's end the scroll bar holds the value at its own maximum.
    const std::int64_t top = std::max<std::int64_t>(row - visibleRows() / 2, 0);
    verticalScrollBar()->setValue(
        static_cast<int>(std::min<std::int64_t>(top, std::numeric_limits<int>::max())));
}

void ReportView::setLineToolTip(LineToolTip toolTip) { lineToolTip_ = std::move(toolTip); }

// Screen readers follow the caret through this event; it costs nothing when none listens.
void ReportView::caretChanged() {
    if (!QAccessible::isActive()) return;
    // The event counts QString characters, not bytes: behind a single two-byte letter the caret is
    // at byte 2 but at offset 1. The table must therefore match the text when this runs.
    QAccessibleTextCursorEvent event(
        this, static_cast<int>(offsets_.unitsBefore(caret_)));
    QAccessible::updateAccessibility(&event);
}

// Text, HTML and RTF, so a paste into a word processor keeps the colours.
void ReportView::copy() const {
    // Also false while the view is stale, so after an announced rewrite the clipboard keeps what
    // it had until there is a new selection.
    if (!hasSelection()) return;
    const ReportClip clip = ClipReport(*pane_, std::min(anchor_, caret_), std::max(anchor_, caret_));
    // setMimeData() takes ownership of the object, hence the release().
    QGuiApplication::clipboard()->setMimeData(ReportMimeData(clip).release());
}

// ---- geometry and scrolling

int ReportView::textWidth() const { return viewport()->width() - 2 * TextMargin; }

// The scroll range is computed from the row count, so the bars are updated after the layout, not
// before.
void ReportView::relayout() {
    layout_->relayout(textWidth());
    updateScrollBars();
}

// Counts whole rows only: a viewport of 100 pixels with rows of 16 gives 6. The minimum of 1 keeps
// paging and scrolling working in a viewport lower than one row.
int ReportView::visibleRows() const {
    return std::max(viewport()->height() / layout_->rowHeight(), 1);
}

std::int64_t ReportView::firstVisibleRow() const { return verticalScrollBar()->value(); }

// Rows are the scroll unit: the bar's value is the first row in sight, and the last row can
// come up to the bottom edge. Lines wrap, so there is nothing to scroll sideways.
void ReportView::updateScrollBars() {
    const int rows = visibleRows();
    // With 50 rows and 6 in sight the last top row is 44, which shows rows 44 to 49. A report that
    // fits gives 0, so the bar cannot move.
    const std::int64_t last = std::max<std::int64_t>(layout_->rowCount() - rows, 0);
    verticalScrollBar()->setRange(
        0, static_cast<int>(std::min<std::int64_t>(last, std::numeric_limits<int>::max())));
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(rows);
    horizontalScrollBar()->setRange(0, 0);
}

// Scrolls by the least amount that shows the row. With rows 10 to 15 in sight, row 20 sets the bar
// to 20 - 6 + 1 = 15, row 7 sets it to 7, and row 12 changes nothing.
void ReportView::scrollRowIntoView(std::int64_t row) {
    const std::int64_t top = firstVisibleRow();
    if (row < top) {
        verticalScrollBar()->setValue(static_cast<int>(row));
    } else if (row >= top + visibleRows()) {
        verticalScrollBar()->setValue(static_cast<int>(row - visibleRows() + 1));
    }
}

void ReportView::scrollPositionIntoView(std::int64_t position) {
    scrollRowIntoView(
        layout_->rowOf(std::clamp<std::int64_t>(position, 0, pane_->TextLength())));
}

// The deltas are not needed, as paintEvent() reads the scroll bar itself.
void ReportView::scrollContentsBy(int, int) { viewport()->update(); }

void ReportView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    ensureCurrent();
    // A change of height alone leaves the wrapping as it is and only alters how many rows fit.
    if (textWidth() == layout_->textWidth()) {
        updateScrollBars();
        return;
    }
    // A new width renumbers the rows, so the old scroll value would show a different place. The
    // line number survives, but it has to be read before relayout() replaces the rows; afterwards
    // the view returns to that line's first row.
    const std::int64_t topLine = layout_->lineAtRow(firstVisibleRow());
    relayout();
    verticalScrollBar()->setValue(static_cast<int>(layout_->firstRow(topLine)));
}

// ---- painting

void ReportView::paintEvent(QPaintEvent* event) {
    ensureCurrent();
    QPainter painter(viewport());
    const int rowHeight = layout_->rowHeight();
    const std::int64_t topRow = firstVisibleRow();
    const std::int64_t first = layout_->lineAtRow(topRow);
    // One row beyond the whole ones, because the bottom row may be partly in sight.
    const std::int64_t last = layout_->lineAtRow(topRow + visibleRows());
    layout_->trimCache(first, last);
    for (std::int64_t line = first; line <= last; ++line) {
        // Negative when the top line wraps and its first rows are scrolled off: with a first row
        // of 8, a top row of 10 and rows of 16 pixels, the line is drawn from -32.
        const std::int64_t top = (layout_->firstRow(line) - topRow) * rowHeight;
        paintLine(painter, line, static_cast<int>(top), event->rect());
    }
}

void ReportView::paintLine(QPainter& painter, std::int64_t line, int top, const QRect& clip) {
    const LaidOutLine& laid = layout_->line(line);
    const std::int64_t end = laid.start + laid.shown.byteOf.back();
    // Cuts the selection down to this line: for a line over bytes 100 to 140, a selection of 120
    // to 300 becomes 120 to 140. If they do not meet, from is not below to and nothing is marked.
    const std::int64_t from = std::max(std::min(anchor_, caret_), laid.start);
    const std::int64_t to = std::min(std::max(anchor_, caret_), end);
    QList<QTextLayout::FormatRange> selection = matchesIn(line, laid);
    if (from < to) {
        QTextLayout::FormatRange range;
        // Format ranges count characters of the shown string, not bytes, so both ends are
        // translated; the length must be the difference of translated ends, not of the byte
        // positions.
        range.start = static_cast<int>(laid.shown.indexOfByte(from - laid.start));
        range.length = static_cast<int>(laid.shown.indexOfByte(to - laid.start)) - range.start;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selection.append(range);
    }
    const QPointF origin(TextMargin, top);
    painter.setPen(palette().color(QPalette::Text));
    laid.layout.draw(&painter, origin, selection, clip);
    // Both ends of the line count as inside it. The line break separates this end from the next
    // line's start, so the caret is not drawn twice.
    if (hasFocus() && caret_ >= laid.start && caret_ <= end) {
        const auto index = static_cast<int>(laid.shown.indexOfByte(caret_ - laid.start));
        laid.layout.drawCursor(&painter, origin, index, 1);
    }
}

// Every match of the find bar's needle on the line, marked as the find bar marks them.
QList<QTextLayout::FormatRange> ReportView::matchesIn(std::int64_t line,
                                                      const LaidOutLine& laid) const {
    QList<QTextLayout::FormatRange> ranges;
    if (search_.isEmpty()) return ranges;
    const std::string_view text = pane_->Line(line);
    // The next search starts behind the match, and at least one byte on: an empty match at 4
    // continues from 5, where adding its length alone would find it again without end.
    for (auto match = search_.findForward(text, 0); match;
         match = search_.findForward(text, match->start + std::max<std::size_t>(match->length, 1))) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(laid.shown.indexOfByte(static_cast<std::int64_t>(match->start)));
        range.length = static_cast<int>(laid.shown.indexOfByte(
                           static_cast<std::int64_t>(match->start + match->length))) -
                       range.start;
        range.format.setBackground(MatchBackground);
        range.format.setForeground(MatchText);
        ranges.append(range);
    }
    return ranges;
}

// No matches are stored; each paint searches the lines in sight again, so a repaint is all that is
// needed.
void ReportView::setSearch(TextSearch search) {
    search_ = std::move(search);
    viewport()->update();
}

// ---- selection by mouse

std::int64_t ReportView::positionAt(QPoint point) {
    // Rounds down, where an integer division would round towards zero: with rows of 16 pixels, y =
    // -5 gives row -1, not 0. A drag just above the top edge thus reaches the row before the first
    // visible one and scrolls.
    const auto rowInView = static_cast<std::int64_t>(
        std::floor(static_cast<double>(point.y()) / layout_->rowHeight()));
    // Points above or below the report count as its first or last row. The clamp needs at least
    // one row in the layout.
    const std::int64_t row = std::clamp<std::int64_t>(firstVisibleRow() + rowInView, 0,
                                                      layout_->rowCount() - 1);
    return layout_->positionAt(row, point.x() - TextMargin);
}

// Leaves caretX_ alone, because rowStep() relies on it from one vertical move to the next; callers
// that begin a new column reset it themselves.
void ReportView::moveCaret(std::int64_t position, bool extend) {
    caret_ = std::clamp<std::int64_t>(position, 0, pane_->TextLength());
    if (!extend) anchor_ = caret_;
    scrollPositionIntoView(caret_);
    viewport()->update();
    emit selectionChanged();
}

// caretMoved() comes last and carries the clamped position, so its listeners find the caret,
// selection and scrolling already settled.
void ReportView::userMovedCaret(std::int64_t position, bool extend) {
    moveCaret(position, extend);
    caretChanged();
    emit caretMoved(caret_);
}

void ReportView::dragTo(QPoint point) { userMovedCaret(positionAt(point), true); }

void ReportView::mousePressEvent(QMouseEvent* event) {
    ensureCurrent();
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    caretX_.reset();
    userMovedCaret(positionAt(event->position().toPoint()),
                   event->modifiers().testFlag(Qt::ShiftModifier));
    dragging_ = true;
}

// Dragging past the top or bottom edge keeps scrolling from a timer while the mouse rests.
void ReportView::mouseMoveEvent(QMouseEvent* event) {
    // The held button alone is not enough: after a double-click dragging_ is false, so small
    // movements before the release leave the word selected.
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    dragPoint_ = event->position().toPoint();
    dragTo(dragPoint_);
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    if (!outside) {
        autoScroll_.stop();
    } else if (!autoScroll_.isActive()) {
        // Started only when idle, since a restart on every move would keep putting off the next
        // tick while the mouse moves.
        autoScroll_.start(AutoScrollMilliseconds, this);
    }
}

void ReportView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    autoScroll_.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only platforms with a separate mouse selection, such as X11, support this; there a middle
    // click pastes it. The ordinary clipboard is not touched.
    if (hasSelection() && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void ReportView::mouseDoubleClickEvent(QMouseEvent* event) {
    ensureCurrent();
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const auto rowInView = static_cast<std::int64_t>(
        std::floor(static_cast<double>(point.y()) / layout_->rowHeight()));
    const std::int64_t row = std::clamp<std::int64_t>(firstVisibleRow() + rowInView, 0,
                                                      layout_->rowCount() - 1);
    selectWordAt(layout_->positionAt(row, point.x() - TextMargin, true));
}

// The anchor goes to the word's start and the caret to its end, so Shift with an arrow key extends
// from there. Unlike moveCaret(), this does not scroll.
void ReportView::selectWordAt(std::int64_t position) {
    const auto [first, last] = layout_->wordAt(position);
    anchor_ = first;
    caret_ = last;
    dragging_ = false;
    viewport()->update();
    emit selectionChanged();
}

void ReportView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == autoScroll_.timerId()) {
        ensureCurrent();
        // The stored point is relative to the viewport, so the same point means a new row after
        // each scroll. With rows of 16 pixels, a mouse 20 pixels above the top edge is at row -2
        // and the selection grows by two rows a tick; farther out it grows faster.
        dragTo(dragPoint_);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// A word line's tooltip says how the parse read it; the window supplies the words.
bool ReportView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip || !lineToolTip_) {
        return QAbstractScrollArea::viewportEvent(event);
    }
    ensureCurrent();
    const auto* help = static_cast<QHelpEvent*>(event);
    const auto rowInView = static_cast<std::int64_t>(
        std::floor(static_cast<double>(help->pos().y()) / layout_->rowHeight()));
    // Not clamped as in positionAt(), so the blank space below the last row has no tooltip instead
    // of showing the last line's.
    const std::int64_t row = firstVisibleRow() + rowInView;
    const QString tip = row >= 0 && row < layout_->rowCount()
                            ? lineToolTip_(layout_->lineAtRow(row))
                            : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // Converted from plain text so that characters such as < in the report show as themselves
        // and are not taken for markup; WhiteSpacePre keeps the spacing and line breaks.
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpacePre),
                           viewport());
    }
    return true;
}

// ---- keys

void ReportView::keyPressEvent(QKeyEvent* event) {
    ensureCurrent();
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    const int key = event->key();
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down ||
                          key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    // Only a run of vertical moves keeps its starting x; any other key drops it, so the next Up or
    // Down measures from where the caret then is.
    if (!vertical) caretX_.reset();
    const std::optional<std::int64_t> target = keyTarget(*event);
    if (!target) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    userMovedCaret(*target, event->modifiers().testFlag(Qt::ShiftModifier));
}

/// Where the caret goes for a movement key, or nothing for any other key.
std::optional<std::int64_t> ReportView::keyTarget(const QKeyEvent& event) {
    const bool control = event.modifiers().testFlag(Qt::ControlModifier);
    const int page = visibleRows();
    QScrollBar* bar = verticalScrollBar();
    // Without Shift, Left and Right first collapse a selection to its edge: with bytes 10 to 15
    // selected, Left goes to 10 and Right to 15, whichever end the caret is at.
    const bool collapse = hasSelection() && !event.modifiers().testFlag(Qt::ShiftModifier);
    switch (event.key()) {
    case Qt::Key_Left: return collapse ? std::min(anchor_, caret_) : previousPosition(caret_);
    case Qt::Key_Right: return collapse ? std::max(anchor_, caret_) : nextPosition(caret_);
    case Qt::Key_Up: return rowStep(caret_, -1);
    case Qt::Key_Down: return rowStep(caret_, 1);
    // Page keys scroll here, before the caret moves by as many rows, so the caret keeps its height
    // in the view: with pages of 20, bar 30 and caret row 35 become 50 and 55 on Page Down. Near
    // the report's ends both stop at their limits.
    case Qt::Key_PageUp: bar->setValue(bar->value() - page); return rowStep(caret_, -page);
    case Qt::Key_PageDown: bar->setValue(bar->value() + page); return rowStep(caret_, page);
    case Qt::Key_Home: return control ? 0 : layout_->rowEdge(caret_, false);
    case Qt::Key_End: return control ? pane_->TextLength() : layout_->rowEdge(caret_, true);
    default: return std::nullopt;
    }
}

/// One caret stop back; from a line's start, to the end of the line before.
std::int64_t ReportView::previousPosition(std::int64_t position) {
    const std::int64_t start = pane_->LineStart(pane_->LineOf(position));
    if (position > start) return layout_->cursorStep(position, false);
    // The model's line breaks are two bytes long, so a line that starts at 42 follows one that
    // ends at 40. At the first line the caret stays at 0.
    return start >= 2 ? start - 2 : 0;
}

/// One caret stop on; from a line's end, to the start of the next line.
std::int64_t ReportView::nextPosition(std::int64_t position) {
    const std::int64_t line = pane_->LineOf(position);
    const auto end = pane_->LineStart(line) + static_cast<std::int64_t>(pane_->Line(line).size());
    if (position < end) return layout_->cursorStep(position, true);
    // A line of 10 bytes starting at 42 ends at 52, and the next starts at 54. At the end of the
    // last line the caret stays.
    return line + 1 < pane_->LineCount() ? pane_->LineStart(line + 1) : end;
}

/// The position rows away from position's row, at the x the vertical moves started from.
std::int64_t ReportView::rowStep(std::int64_t position, std::int64_t rows) {
    if (!caretX_) caretX_ = layout_->xOf(position);
    const std::int64_t row = std::clamp<std::int64_t>(layout_->rowOf(position) + rows, 0,
                                                      layout_->rowCount() - 1);
    return layout_->positionAt(row, *caretX_);
}

// ---- menu and focus

void ReportView::contextMenuEvent(QContextMenuEvent* event) {
    ensureCurrent();
    // Set each time the menu opens, as nothing else keeps it in step with the selection. The
    // actions belong to the view, so they outlive this menu on the stack.
    copyAction_->setEnabled(hasSelection());
    QMenu menu(this);
    menu.addAction(copyAction_);
    menu.addAction(selectAllAction_);
    menu.exec(event->globalPos());
}

// The inks follow the background: a new palette may make the designed colours unreadable.
void ReportView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        updateInks();
        relayout();
        viewport()->update();
    }
}

// The selection's background is the inherited palette's, made readable under its text; it is
// set on the view's own palette, recomputed from the inherited one on every change.
void ReportView::updateInks() {
    QPalette own = palette();
    // The view's own palette already holds an adjusted highlight; starting from that would adjust
    // it again and lose the inherited colour. A view without a parent starts from the
    // application's palette.
    const QPalette inherited =
        parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        own.setColor(group, QPalette::Highlight,
                     ReadableColor(inherited.color(group, QPalette::Highlight),
                                   inherited.color(group, QPalette::HighlightedText)));
    }
    // A changed palette sends PaletteChange, which leads through changeEvent() back here. The
    // second pass computes the same colours from the same inherited palette, so nothing changes
    // and the recursion ends.
    setPalette(own);
    layout_->setInks(ReportInks::On(palette().color(QPalette::Base),
                                    palette().color(QPalette::Text)));
}

void ReportView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The caret is painted only while the view has the focus, so gaining or losing it needs a
    // repaint.
    viewport()->update();
}

void ReportView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace clausemill

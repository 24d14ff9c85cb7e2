/*
 * Presents a report view to screen readers as read-only, multi-line text with a caret and one
 * selection. Callers count UTF-16 units with one-character line breaks, while the view and its
 * model count bytes with two-byte breaks, so offsets pass through byteAt() on the way in and
 * offsetOf() on the way out. Both go through the view's characterOffsets(), which refreshes a
 * stale view first. Text and formats are read from the model; caret, selection, geometry and
 * scrolling go through the view.
 */
#include "ui/report_view_accessible.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <string>

#include "ui/display_line.h"
#include "ui/report_view.h"

namespace clausemill {

namespace {

// The accessibility interface counts in int, so larger values stop at INT_MAX instead of wrapping,
// and negative ones become 0.
int clampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

}  // namespace

ReportViewAccessible::ReportViewAccessible(ReportView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

// Qt offers the factory objects of other classes too; nullptr tells it to look elsewhere. A
// returned interface belongs to Qt.
QAccessibleInterface* ReportViewAccessible::create(const QString&, QObject* object) {
    if (auto* view = qobject_cast<ReportView*>(object)) return new ReportViewAccessible(view);
    return nullptr;
}

// The cast holds because the constructor accepts nothing but a ReportView.
ReportView* ReportViewAccessible::view() const { return static_cast<ReportView*>(widget()); }

void* ReportViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The text interface is a second base class, so its address may differ from this; the cast
    // must be spelled out, as the void* return would otherwise lose the adjustment.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ReportViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The role given in the constructor is that of editable text, so this flag is what tells a
    // reader that nothing can be typed.
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

// For a two-byte letter, a line break and a b, offset 2 is the b, at byte 4: the letter is one
// unit for two bytes, and so is the break. Negative offsets count as 0.
std::int64_t ReportViewAccessible::byteAt(int offset) const {
    return view()->characterOffsets().byteAt(std::max(offset, 0));
}

int ReportViewAccessible::offsetOf(std::int64_t byte) const {
    return clampToInt(view()->characterOffsets().unitsBefore(byte));
}

// ---- text

int ReportViewAccessible::characterCount() const {
    return clampToInt(view()->characterOffsets().unitCount());
}

QString ReportViewAccessible::text(int startOffset, int endOffset) const {
    const MemoryReportPane& pane = view()->pane();
    const std::int64_t from = byteAt(startOffset);
    // An end before the start gives an empty text; without the maximum the difference would turn
    // into a huge unsigned length.
    const std::int64_t to = std::max(byteAt(endOffset), from);
    const std::string plain = WithNewlines(pane.Text().substr(
        static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    return QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()));
}

std::int64_t ReportViewAccessible::lineAt(int offset, int* first, int* end) const {
    const MemoryReportPane& pane = view()->pane();
    const std::int64_t line = pane.LineOf(byteAt(offset));
    const std::int64_t start = pane.LineStart(line);
    *first = offsetOf(start);
    // The end of a line includes its break, as it is the next line's start; the last line has none
    // and ends with the text.
    const bool last = line + 1 >= pane.LineCount();
    *end = last ? characterCount() : offsetOf(pane.LineStart(line + 1));
    return line;
}

QString ReportViewAccessible::lineText(std::int64_t line) const {
    const MemoryReportPane& pane = view()->pane();
    const std::string_view text = pane.Line(line);
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The added break makes the string as long as the range lineAt() reports, so an index into it
    // plus the line's first offset is an offset in the whole text.
    if (line + 1 < pane.LineCount()) shown += QLatin1Char('\n');
    return shown;
}

// Lines, sentences and paragraphs are the report's lines; characters and words are found
// inside the line that holds the offset, so no call reads more than one line (or two).
QString ReportViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    const int count = characterCount();
    if (offset < 0 || offset > count) return {};
    if (boundaryType == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = count;
        return text(0, count);
    }
    // The end of the text is a valid caret place but holds no character, so lines and words are
    // answered for the character before it: with 10 characters, offset 10 is treated as 9.
    if (offset == count && offset > 0 && boundaryType != QAccessible::CharBoundary) --offset;
    int first = 0;
    int end = 0;
    const std::int64_t line = lineAt(offset, &first, &end);
    const QString shown = lineText(line);
    if (boundaryType == QAccessible::LineBoundary ||
        boundaryType == QAccessible::SentenceBoundary ||
        boundaryType == QAccessible::ParagraphBoundary) {
        *startOffset = first;
        *endOffset = end;
        return shown;
    }
    const auto at = static_cast<qsizetype>(std::clamp(offset - first, 0, int(shown.size())));
    if (boundaryType == QAccessible::CharBoundary) {
        if (offset >= count) return {};
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, shown);
        finder.setPosition(at);
        // An offset inside a character of several units moves back to its start: for a surrogate
        // pair at 0, offset 1 gives the range 0 to 2.
        if (!finder.isAtBoundary()) finder.toPreviousBoundary();
        const qsizetype from = finder.position();
        // toNextBoundary() returns -1 when there is none; the maximum still yields one unit.
        const qsizetype to = std::max(finder.toNextBoundary(), from + 1);
        *startOffset = first + static_cast<int>(from);
        *endOffset = first + static_cast<int>(to);
        return shown.mid(from, to - from);
    }
    // Words: the stretch between the word boundaries around the offset.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, shown);
    finder.setPosition(at);
    qsizetype from = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    // toPreviousBoundary() may have moved the finder, so it is set back first. In "the cat", index
    // 5 gives 4 to 7, and index 3, itself a boundary, gives the space from 3 to 4.
    finder.setPosition(at);
    qsizetype to = finder.toNextBoundary();
    if (from < 0) from = 0;
    if (to < 0) to = shown.size();
    *startOffset = first + static_cast<int>(from);
    *endOffset = first + static_cast<int>(to);
    return shown.mid(from, to - from);
}

QString ReportViewAccessible::textBeforeOffset(int offset,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    if (boundaryType == QAccessible::NoBoundary) return {};
    int first = 0;
    int end = 0;
    textAtOffset(offset, boundaryType, &first, &end);
    // Covers both a failed lookup (-1) and a stretch that begins the text. Otherwise the character
    // just before the stretch lies in the one wanted: before a word at 4 to 7, offset 3 is looked
    // up.
    if (first <= 0) return {};
    return textAtOffset(first - 1, boundaryType, startOffset, endOffset);
}

QString ReportViewAccessible::textAfterOffset(int offset,
                                              QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    if (boundaryType == QAccessible::NoBoundary) return {};
    int first = 0;
    int end = 0;
    textAtOffset(offset, boundaryType, &first, &end);
    // The end is exclusive, so it is the first offset of the following stretch, unless the lookup
    // failed or the text ends there.
    if (end < 0 || end >= characterCount()) return {};
    return textAtOffset(end, boundaryType, startOffset, endOffset);
}

// ---- caret and selection

int ReportViewAccessible::cursorPosition() const { return offsetOf(view()->selection().second); }

void ReportViewAccessible::setCursorPosition(int position) {
    const std::int64_t byte = byteAt(position);
    view()->setSelection(byte, byte);
}

int ReportViewAccessible::selectionCount() const { return view()->hasSelection() ? 1 : 0; }

void ReportViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !view()->hasSelection()) return;
    const auto [anchor, caret] = view()->selection();
    *startOffset = offsetOf(std::min(anchor, caret));
    *endOffset = offsetOf(std::max(anchor, caret));
}

// The view holds a single selection, so adding one replaces it.
void ReportViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void ReportViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    // Removing collapses the selection onto the caret, which therefore stays where it was.
    const std::int64_t caret = view()->selection().second;
    view()->setSelection(caret, caret);
}

void ReportViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    // The start becomes the anchor and the end the caret, so the view scrolls to the end.
    view()->setSelection(byteAt(startOffset), byteAt(endOffset));
}

// ---- geometry

QRect ReportViewAccessible::characterRect(int offset) const {
    const QRect cell = view()->characterRect(byteAt(offset));
    // The view returns an empty cell for a character out of sight; it is passed on as an empty
    // rectangle, not mapped to a place on the screen.
    if (cell.isEmpty()) return {};
    return QRect(view()->mapToGlobal(cell.topLeft()), cell.size());
}

int ReportViewAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = view()->mapFromGlobal(point);
    if (!view()->rect().contains(local)) return -1;
    return offsetOf(view()->positionAtPoint(local));
}

void ReportViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The end goes first so that the start, scrolled to last, is the one in sight when both do not
    // fit.
    view()->scrollToPosition(byteAt(endIndex));
    view()->scrollToPosition(byteAt(startIndex));
}

// The report's colours and bold, in the attribute form screen readers read.
QString ReportViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    const MemoryReportPane& pane = view()->pane();
    const std::vector<FormatRun>& runs = pane.Runs();
    const std::int64_t byte = byteAt(offset);
    *startOffset = *endOffset = -1;
    if (runs.empty() || byte >= pane.TextLength()) return {};
    const std::size_t run = RunIndexAt(runs, static_cast<std::uint64_t>(byte));
    // A run stores only its start and lasts until the next one: with runs at 0 and 12 in 30 bytes,
    // byte 20 is in the second, which covers 12 to 30.
    const std::int64_t end = run + 1 == runs.size() ? pane.TextLength() : runs[run + 1].start;
    *startOffset = offsetOf(runs[run].start);
    *endOffset = offsetOf(end);
    const TextFormat format = runs[run].format;
    return QStringLiteral("font-weight:%1;color:rgb(%2,%3,%4);")
        .arg(format.bold ? QStringLiteral("bold") : QStringLiteral("normal"))
        .arg(format.color.red)
        .arg(format.color.green)
        .arg(format.color.blue);
}

}  // namespace clausemill

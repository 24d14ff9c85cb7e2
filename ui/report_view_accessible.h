#pragma once
// What screen readers see of the report view: its text, caret and selection through Qt's
// accessibility text interface, read from the report model a line at a time.

#include <QAccessibleWidget>

namespace clausemill {

class ReportView;

class ReportViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReportViewAccessible(ReportView* view);

    /// The factory that Qt asks for every object; answers for report views.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // Offsets count QString characters of the report with '\n' line breaks.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                         int* startOffset, int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    ReportView* view() const;
    std::int64_t byteAt(int offset) const;
    int offsetOf(std::int64_t byte) const;
    /// The report line (from 0) holding character offset, with its first and end offsets
    /// (end includes the line's '\n' when it has one).
    std::int64_t lineAt(int offset, int* first, int* end) const;
    QString lineText(std::int64_t line) const;
};

}  // namespace clausemill

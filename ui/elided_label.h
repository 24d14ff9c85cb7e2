#pragma once
// A one-line label that never makes its row wider: it asks for its text's width but takes
// less, showing a text too long for its room cut short with an ellipsis. text() stays whole,
// for screen readers and tests. The find bar's notice and the status bar's parts are such
// labels, so a long file name or notice cannot widen the window.

#include <QLabel>

namespace clausemill {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    /// The least width it takes (0 unless set): a count that must stay readable sets one.
    void setLeastWidth(int width);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int leastWidth_ = 0;
};

}  // namespace clausemill

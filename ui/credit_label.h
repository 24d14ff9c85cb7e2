#pragma once
// StaticText1: a line of text that acts as a link. QLabel's own link handling needs rich
// text and opens the address itself; this label only reports the click, so the window's
// handler decides what happens.

#include <QLabel>

namespace clausemill {

class CreditLabel : public QLabel {
    Q_OBJECT
public:
    explicit CreditLabel(const QString& text, QWidget* parent = nullptr);

signals:
    /// A left-button click that was pressed and released over the label, or Space, Enter or
    /// Return while it has the focus.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool pressed_ = false;
};

}  // namespace clausemill

/*
 * Shortens the text at paint time to fit the current width, while the reduced minimum width lets a
 * layout make the label narrower than its text.
 */
#include "ui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace clausemill {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setLeastWidth(int width) {
    leastWidth_ = width;
    // Tells the layout that the size hints changed, so the new minimum takes effect.
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    // Only the width is replaced; the height stays QLabel's own.
    return {leastWidth_ + margins.left() + margins.right(), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

}  // namespace clausemill

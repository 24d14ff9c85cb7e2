#include "ui/placement.h"

#include <algorithm>

namespace clausemill {

QRect FitFrame(const QRect& frame, const QRect& available) {
    if (available.isEmpty() || available.contains(frame)) return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    fitted.moveLeft(std::clamp(fitted.left(), available.left(),
                               available.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), available.top(),
                              available.bottom() - fitted.height() + 1));
    return fitted;
}

}  // namespace clausemill

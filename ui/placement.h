#pragma once
// Where the window opens: at its design position, unless its frame would not fit the
// screen's available area there (a small screen, a large scale factor); then moved, and if
// need be shrunk, so that all of it is on the screen.

#include <QMargins>
#include <QRect>

namespace clausemill {

/// The frame's rectangle within available: frame itself when it fits; otherwise its size
/// reduced to available's, then moved the least that brings it inside.
QRect FitFrame(const QRect& frame, const QRect& available);

/// The window geometry (without the frame's margins) for a frame rectangle.
inline QRect ClientOfFrame(const QRect& frame, const QMargins& margins) {
    return frame.marginsRemoved(margins);
}

}  // namespace clausemill

#pragma once
// Where the window opens and where its controls go. At its design position, unless its frame
// would not fit the screen's available area there (a small screen, a large scale factor); then
// moved, and if need be shrunk, so that all of it is on the screen. The client area keeps the
// design's pixel positions at the design size or larger; smaller, its controls are laid out
// anew so that each stays whole, in sight and apart from the others.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace clausemill {

/// The frame's rectangle within available: frame itself when it fits; otherwise its size
/// reduced to available's, then moved the least that brings it inside.
QRect FitFrame(const QRect& frame, const QRect& available);

/// The window geometry (without the frame's margins) for a frame rectangle.
inline QRect ClientOfFrame(const QRect& frame, const QMargins& margins) {
    return frame.marginsRemoved(margins);
}

/// The client area's size in the design.
inline constexpr QSize DesignClientSize(1007, 515);

/// The places of the client area's controls.
struct ClientPlaces {
    QRect Label1, Label2, Memo1, ParseBtn, OutText, StaticText1, LoadBtn, Abbrevbtn;
};

/// The places for a client area of size. Along a direction in which size is at least the
/// design's, the controls stand where the design puts them (only the credit line follows the
/// width and the bottom edge). Along one in which it is smaller, the two panes share what is
/// left in proportion to their designed sizes, and the captions, the buttons and the credit
/// line keep their rows above and below the panes. Below smallestClientSize() the places
/// overlap; the window keeps that size at least.
ClientPlaces PlaceClientControls(QSize size);

/// The least size at which PlaceClientControls keeps every control whole and apart, for a
/// credit line whose text needs creditWidth pixels.
QSize SmallestClientSize(int creditWidth);

}  // namespace clausemill

#pragma once
// Colours that stay readable on whatever background a palette gives: the contrast ratio of
// the accessibility guidelines (WCAG 2), and the nearest colour to a wanted one that reaches
// a ratio. The window's fixed colours (the report's blue, green and red, the credit line's
// blue) are shown as designed on the designed backgrounds and moved only where a palette,
// a dark one above all, would leave them unreadable.

#include <QColor>
#include <QPalette>

#include "report/report_pane.h"

namespace clausemill {

/// What every text of the window reaches against its background.
inline constexpr double MinimumContrast = 4.5;

/// How the find bar marks the matches it does not select, in both panes and every palette:
/// black on pale yellow, 17.8:1.
inline const QColor MatchBackground{255, 238, 128};
inline const QColor MatchText{0, 0, 0};

/// The relative luminance of an sRGB colour, 0 for black to 1 for white.
double RelativeLuminance(const QColor& color);

/// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter of the two: 1 for equal colours, 21 for
/// black on white.
double ContrastRatio(const QColor& a, const QColor& b);

/// wanted itself when it reaches minimum against background; otherwise the colour nearest to
/// wanted on its way to white or to black (whichever way can reach minimum, the lighter way
/// first on a dark background) that reaches it. Alpha is dropped.
QColor ReadableColor(const QColor& wanted, const QColor& background,
                     double minimum = MinimumContrast);

/// How a report colour is shown on the view's background: exactly as specified on white, the
/// designed background (where the specified red reaches 4.0:1, the most any background allows
/// that red); elsewhere ReadableColor of it.
QColor ReportInk(Color specified, const QColor& background);

/// A palette's selection colours made readable: HighlightedText stays, and Highlight moves
/// away from it (ReadableColor) until the selected text reaches MinimumContrast, in the
/// active and the inactive group.
void MakeSelectionReadable(QPalette& palette);

}  // namespace clausemill

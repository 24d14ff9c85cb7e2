#include "ui/readable_colors.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace clausemill {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The sRGB mix of from and to at t (0: from, 1: to).
QColor mixed(const QColor& from, const QColor& to, double t) {
    auto channel = [t](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * t));
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// The smallest t in [low, high] where reached(mixed(from, to, t)) holds, reached being false
// below some point and true above it; high when it never holds.
template <typename Reached>
double firstReaching(const QColor& from, const QColor& to, double low, double high,
                     Reached reached) {
    // Twenty halvings are finer than one step of an 8-bit channel.
    for (int step = 0; step < 20; ++step) {
        const double middle = (low + high) / 2;
        (reached(mixed(from, to, middle)) ? high : low) = middle;
    }
    return high;
}

// Moving wanted towards target until it reaches minimum against background; nullopt-like
// invalid colour when even target does not.
QColor towards(const QColor& wanted, const QColor& target, const QColor& background,
               double minimum) {
    if (ContrastRatio(target, background) < minimum) return {};
    const double backgroundLuminance = RelativeLuminance(background);
    const bool targetIsLighter = RelativeLuminance(target) > backgroundLuminance;
    // On the way the colour may first cross the background's lightness, where the contrast
    // is least; past that point it only grows.
    auto onTargetSide = [&](const QColor& c) {
        return targetIsLighter ? RelativeLuminance(c) >= backgroundLuminance
                               : RelativeLuminance(c) <= backgroundLuminance;
    };
    const double crossing = onTargetSide(wanted)
                                ? 0.0
                                : firstReaching(wanted, target, 0.0, 1.0, onTargetSide);
    const double t = firstReaching(wanted, target, crossing, 1.0, [&](const QColor& c) {
        return onTargetSide(c) && ContrastRatio(c, background) >= minimum;
    });
    QColor found = mixed(wanted, target, t);
    // Rounding to 8-bit channels may land a hair short; one more step of the mix settles it.
    for (double more = t; ContrastRatio(found, background) < minimum && more < 1.0;) {
        more = std::min(1.0, more + 1.0 / 255);
        found = mixed(wanted, target, more);
    }
    return found;
}

}  // namespace

double RelativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableColor(const QColor& wanted, const QColor& background, double minimum) {
    const QColor opaque(wanted.red(), wanted.green(), wanted.blue());
    if (ContrastRatio(opaque, background) >= minimum) return opaque;
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    const bool lighterFirst = RelativeLuminance(opaque) >= RelativeLuminance(background);
    for (const QColor& target : lighterFirst ? std::array{white, black} : std::array{black, white}) {
        const QColor found = towards(opaque, target, background, minimum);
        if (found.isValid()) return found;
    }
    // No colour reaches minimum on this background: the end with more contrast.
    return ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
}

QColor ReportInk(Color specified, const QColor& background) {
    const QColor designed(specified.red, specified.green, specified.blue);
    if (background.toRgb() == QColor(255, 255, 255)) return designed;
    return ReadableColor(designed, background);
}

void MakeSelectionReadable(QPalette& palette) {
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight,
                         ReadableColor(palette.color(group, QPalette::Highlight),
                                       palette.color(group, QPalette::HighlightedText)));
    }
}

}  // namespace clausemill

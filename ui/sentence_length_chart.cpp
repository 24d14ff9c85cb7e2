/*
 * Turns a map from sentence length to count into bars and paints them with two labelled axes.
 * setLengths does the work that depends on the data: it builds bins_, rounds the axis end top_ and
 * writes the text for screen readers. Painting and hovering only read those two, and both get the
 * plot's rectangle from frameOf, so the bar under the mouse is the one drawn there. Bins and ticks
 * share one series of round steps.
 */
#include "ui/sentence_length_chart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <array>

#include "ui/count_text.h"
#include "ui/readable_colors.h"

namespace clausemill {

namespace {

// 1, 2, 5, 10, 20, 50, ...: the step'th of these.
std::int64_t roundStep(int step) {
    constexpr std::array<std::int64_t, 3> mantissas = {1, 2, 5};
    std::int64_t power = 1;
    // Each three steps add a factor of ten: step 5 gives mantissa 5 (5 % 3 = 2) and one power of
    // ten (5 / 3 = 1), so 50.
    for (int k = 0; k < step / 3; ++k) power *= 10;
    return mantissas[static_cast<std::size_t>(step % 3)] * power;
}

// The tick step for an axis that runs from 0 to at least most: a round number giving at most
// about five ticks.
std::int64_t tickStep(std::int64_t most) {
    // Takes the first step of which five reach most. For 37, the steps 1, 2 and 5 reach only 5, 10
    // and 25, while 10 reaches 50, so ticks stand 10 apart.
    int step = 0;
    while (roundStep(step) * 5 < most) ++step;
    return roundStep(step);
}

QString sentencesText(std::int64_t count) {
    return CountText(count, QObject::tr("%1 sentence"), QObject::tr("%1 sentences"));
}

QString binText(const SentenceLengthChart::Bin& bin) {
    const QString words = bin.first == 1 && bin.last == 1 ? QObject::tr("1 word")
                          : QObject::tr("%1 words").arg(SentenceLengthChart::LabelOf(bin));
    return QStringLiteral("%1: %2").arg(words, sentencesText(bin.sentences));
}

constexpr int kMargin = 8;
constexpr int kTickLength = 4;

}  // namespace

// Where the plot sits in the widget, from the labels' sizes.
struct SentenceLengthChart::Frame {
    QRect plot;
    int titleHeight = 0;
};

SentenceLengthChart::SentenceLengthChart(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Sentence lengths"));
    setMouseTracking(true);
}

std::vector<SentenceLengthChart::Bin> SentenceLengthChart::BinsOf(
    const std::map<std::int64_t, std::int64_t>& lengths) {
    // An empty map must leave here, since rbegin below needs an element. The map is sorted by key,
    // so its last key is the longest length.
    if (lengths.empty()) return {};
    const std::int64_t longest = lengths.rbegin()->first;
    int step = 0;
    while ((longest + roundStep(step) - 1) / roundStep(step) > MaxBins) ++step;
    // The loop compared the rounded-up number of bins with MaxBins. For a longest sentence of 93
    // words, width 1 needs 93 bins and width 2 needs 47, but width 5 needs 19. The last bin is
    // then 91 to 95, past the longest sentence.
    const std::int64_t width = roundStep(step);
    std::vector<Bin> bins;
    // Bins that no sentence falls into are made too, so the x axis stays evenly spaced and an
    // index can be computed from a length.
    for (std::int64_t first = 1; first <= longest; first += width) {
        bins.push_back({first, first + width - 1, 0});
    }
    for (const auto& [length, count] : lengths) {
        // A length below 1 has no bin: with width 1, length 0 would give index -1, which the cast
        // turns into a huge number.
        if (length < 1) continue;
        bins[static_cast<std::size_t>((length - 1) / width)].sentences += count;
    }
    return bins;
}

QString SentenceLengthChart::LabelOf(const Bin& bin) {
    if (bin.first == bin.last) return QString::number(bin.first);
    return QStringLiteral("%1\u2013%2").arg(bin.first).arg(bin.last);
}

void SentenceLengthChart::setLengths(const std::map<std::int64_t, std::int64_t>& lengths) {
    bins_ = BinsOf(lengths);
    // Starting at 1 keeps top_ above zero even without sentences; paintEvent divides by it.
    std::int64_t tallest = 1;
    for (const Bin& bin : bins_) tallest = std::max(tallest, bin.sentences);
    const std::int64_t step = tickStep(tallest);
    // Rounds up to a whole number of steps: 37 with step 10 gives 40. tickStep(40) is 10 again, so
    // in paintEvent the last tick falls exactly on top_.
    top_ = (tallest + step - 1) / step * step;

    // What a screen reader says instead of the picture.
    QStringList said;
    for (const Bin& bin : bins_) {
        if (bin.sentences == 0) continue;
        said << binText(bin);
    }
    setAccessibleDescription(said.isEmpty() ? tr("No sentences") : said.join(QStringLiteral("; ")));
    updateGeometry();
    update();
}

QSize SentenceLengthChart::sizeHint() const { return {560, 300}; }

QSize SentenceLengthChart::minimumSizeHint() const { return {360, 220}; }

SentenceLengthChart::Frame SentenceLengthChart::frameOf() const {
    const QFontMetrics metrics(font());
    Frame frame;
    frame.titleHeight = metrics.height() + kMargin;
    // top_ is the largest value on the y axis, so its text sets the room for the labels. The
    // plot's left edge therefore moves with the data as well as the font.
    const int yLabels = metrics.horizontalAdvance(QString::number(top_));
    const int left = kMargin + metrics.height() + kMargin + yLabels + kTickLength + 2;
    // From the plot downwards: tick and gap, bar labels, margin, axis title, margin. paintEvent
    // places its texts by the same sums, so the two must change together.
    const int bottom = kTickLength + 2 + metrics.height() + kMargin + metrics.height() + kMargin;
    frame.plot = QRect(QPoint(left, kMargin + frame.titleHeight),
                       QPoint(width() - kMargin - metrics.horizontalAdvance(QStringLiteral("00")) / 2,
                              height() - bottom));
    return frame;
}

void SentenceLengthChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor background = palette().color(QPalette::Window);
    const QColor ink = ReadableColor(palette().color(QPalette::WindowText), background);
    // Bars are graphics, not text: 3:1 against the background is what they need.
    const QColor bar = ReadableColor(palette().color(QPalette::Highlight), background, 3.0);
    const QFontMetrics metrics(font());
    const Frame frame = frameOf();
    const QRect& plot = frame.plot;
    painter.setPen(ink);

    painter.drawText(QRect(0, kMargin, width(), metrics.height()), Qt::AlignHCenter,
                     tr("Sentences by their length in words"));
    if (bins_.empty()) {
        painter.drawText(plot, Qt::AlignCenter, tr("No sentences"));
        return;
    }

    // The y axis: sentences, ticks at round numbers.
    const std::int64_t step = tickStep(top_);
    for (std::int64_t value = 0; value <= top_; value += step) {
        // Multiplies before dividing, as whole numbers would otherwise drop to 0. With a plot 200
        // high and top_ 40, value 10 lies 50 pixels above the bottom. Bar heights use the same
        // formula, so bars meet their ticks.
        const int y = plot.bottom() - static_cast<int>(plot.height() * value / top_);
        painter.drawLine(plot.left() - kTickLength, y, plot.left(), y);
        const QRect label(0, y - metrics.height() / 2, plot.left() - kTickLength - 2,
                          metrics.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(value));
    }
    painter.save();
    // After the move and the quarter turn, x runs up the screen, so a rectangle from minus half
    // the plot's height centres the title on the axis. restore() brings back upright coordinates
    // for the bars.
    painter.translate(kMargin, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-plot.height() / 2, 0, plot.height(), metrics.height()),
                     Qt::AlignCenter, tr("Sentences"));
    painter.restore();

    // Bars and the x axis: a label under every bar that has room for one.
    const double slot = static_cast<double>(plot.width()) / static_cast<double>(bins_.size());
    int widestLabel = 0;
    for (const Bin& bin : bins_) widestLabel = std::max(widestLabel, metrics.horizontalAdvance(LabelOf(bin)));
    // Labels every n-th bar so that neighbours do not overlap, with 6 pixels to spare: labels 30
    // wide on slots of 12 give 36 / 12 + 1, every fourth bar.
    const int every = std::max(1, static_cast<int>((widestLabel + 6) / std::max(slot, 1.0)) + 1);
    for (std::size_t k = 0; k < bins_.size(); ++k) {
        // Both edges come from the fractional slot times the index, so rounding does not add up
        // across the bars and each bar starts where the one before ended.
        const int left = plot.left() + static_cast<int>(slot * static_cast<double>(k));
        const int right = plot.left() + static_cast<int>(slot * static_cast<double>(k + 1));
        const int height = static_cast<int>(plot.height() * bins_[k].sentences / top_);
        const QRect column(left + 1, plot.bottom() - height, std::max(right - left - 2, 1), height);
        if (height > 0) painter.fillRect(column, bar);
        if (k % static_cast<std::size_t>(every) == 0) {
            const int middle = (left + right) / 2;
            painter.drawLine(middle, plot.bottom(), middle, plot.bottom() + kTickLength);
            const QString label = LabelOf(bins_[k]);
            const int labelWidth = metrics.horizontalAdvance(label);
            painter.drawText(QRect(middle - labelWidth / 2 - 2, plot.bottom() + kTickLength + 2,
                                   labelWidth + 4, metrics.height()),
                             Qt::AlignCenter, label);
        }
    }
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawText(QRect(plot.left(), height() - kMargin - metrics.height(), plot.width(),
                           metrics.height()),
                     Qt::AlignHCenter, tr("Words per sentence"));
}

int SentenceLengthChart::binAt(QPoint point) const {
    const QRect plot = frameOf().plot;
    // The extra pixel lets the pointer sit just past the right and bottom edges. The full height
    // of a slot counts, so short and empty bars can be hovered too.
    if (bins_.empty() || !plot.adjusted(0, 0, 1, 1).contains(point)) return -1;
    const auto k = static_cast<std::size_t>((point.x() - plot.left()) * static_cast<int>(bins_.size()) /
                                            std::max(plot.width(), 1));
    // At the extra pixel on the right the division gives bins_.size(), one past the end, hence the
    // cap.
    return static_cast<int>(std::min(k, bins_.size() - 1));
}

// Hovering a bar tells its numbers.
bool SentenceLengthChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int k = binAt(help->pos());
        if (k < 0) {
            QToolTip::hideText();
        } else {
            const Bin& bin = bins_[static_cast<std::size_t>(k)];
            QToolTip::showText(help->globalPos(), binText(bin), this);
        }
        // Handled in both cases, so QWidget::event does not go on to its own tool tip handling.
        return true;
    }
    return QWidget::event(event);
}

}  // namespace clausemill

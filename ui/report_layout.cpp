#include "ui/report_layout.h"

#include <QColor>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextOption>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "report/display_rule.h"
#include "ui/readable_colors.h"

namespace clausemill {

namespace {

/// Larger than any sum of real advances: a byte with this advance never fits one row.
constexpr float NoFastAdvance = 1e7f;
/// Cached layouts kept beyond those in sight before trimCache() drops any.
constexpr std::size_t CacheSlack = 256;

/// The fast fit test sums table advances, which ignore kerning and shaping; this margin keeps
/// it conservative, so a line it passes never wraps in the real layout.
constexpr float safetyMargin(float advance) { return 2.0f + advance * 0.02f; }

std::int32_t saturated(std::int64_t rows) {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(rows, std::numeric_limits<std::int32_t>::max()));
}

std::array<float, 256> advanceTable(const QFont& font) {
    std::array<float, 256> table{};
    table.fill(NoFastAdvance);
    const QFontMetricsF metrics(font);
    for (int c = 0x20; c < 0x7F; ++c) {
        table[static_cast<std::size_t>(c)] =
            static_cast<float>(metrics.horizontalAdvance(QChar(c)));
    }
    return table;
}

/// The length of the longest stretch of text without a space.
qsizetype longestUnbrokenRun(const QString& text) {
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// Word wrapping looks for each row's last break opportunity through the rest of the unbroken
// run, so a 100 000-character word costs the rest of the word on every row: quadratic, about
// a second. A line with a run that cannot fit one row anyway wraps anywhere, in linear time;
// the rows differ only in where the text before and after that run breaks.
QTextOption::WrapMode wrapModeOf(const QString& text, float minAdvance, int width) {
    const qsizetype run = longestUnbrokenRun(text);
    const bool tooLong = run > 64 && static_cast<float>(run) * minAdvance > static_cast<float>(width);
    return tooLong ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

QTextCharFormat charFormatOf(TextFormat format, const ReportInks& inks) {
    QTextCharFormat chars;
    chars.setForeground(inks.of(format.color));
    if (format.bold) chars.setFontWeight(QFont::Bold);
    return chars;
}

}  // namespace

ReportInks ReportInks::On(const QColor& background, const QColor& text) {
    return {ReportInk(Blue, background), ReportInk(Green, background), ReportInk(Red, background),
            ReadableColor(text, background)};
}

QColor ReportInks::of(Color color) const {
    if (color == Blue) return blue;
    if (color == Green) return green;
    if (color == Red) return red;
    return other;
}

ReportLayout::ReportLayout(const MemoryReportPane& pane) : pane_(pane) {}

void ReportLayout::setFont(const QFont& font) {
    regular_ = font;
    bold_ = font;
    bold_.setBold(true);
    advance_[0] = advanceTable(regular_);
    advance_[1] = advanceTable(bold_);
    minAdvance_ = *std::min_element(advance_[0].begin(), advance_[0].end());
    maxAdvance_ = 0;
    for (const auto& table : advance_) {
        for (int c = 0x20; c < 0x7F; ++c) maxAdvance_ = std::max(maxAdvance_, table[static_cast<std::size_t>(c)]);
    }
    rowHeight_ = std::max({QFontMetrics(regular_).lineSpacing(), QFontMetrics(bold_).lineSpacing(), 1});
}

void ReportLayout::relayout(int textWidth) {
    width_ = std::max(textWidth, 1);
    cache_.clear();
    const std::int64_t lines = pane_.LineCount();
    firstRows_.resize(static_cast<std::size_t>(lines) + 1);
    // In a report of printable ASCII (as good as every report of English prose) a line short
    // enough for the widest glyphs is one row, told from its length alone; only the longer
    // ones are measured.
    std::int64_t surelyFits = -1;
    if (pane_.IsPrintableAscii()) {
        const std::int64_t longest = pane_.LongestLine();
        const auto fits = [&](std::int64_t bytes) {
            const float widest = static_cast<float>(bytes) * maxAdvance_;
            return widest + safetyMargin(widest) <= static_cast<float>(width_);
        };
        std::int64_t low = 0;
        std::int64_t high = longest;
        if (fits(high)) {
            low = high;
        } else {
            while (low + 1 < high) {  // fits(low) and not fits(high)
                const std::int64_t middle = low + (high - low) / 2;
                (fits(middle) ? low : high) = middle;
            }
        }
        surelyFits = low;
    }
    std::size_t run = 0;
    std::int64_t total = 0;
    for (std::int64_t i = 0; i < lines; ++i) {
        firstRows_[static_cast<std::size_t>(i)] = saturated(total);
        const auto bytes = static_cast<std::int64_t>(pane_.Line(i).size());
        total += bytes <= surelyFits ? 1 : rowsOf(i, run);
    }
    firstRows_.back() = saturated(total);
    laidOutLength_ = pane_.TextLength();
    laidOutLines_ = lines;
}

bool ReportLayout::isCurrent() const {
    return pane_.TextLength() == laidOutLength_ && pane_.LineCount() == laidOutLines_;
}

std::int32_t ReportLayout::rowsOf(std::int64_t line, std::size_t& run) const {
    if (fitsOneRow(line, run)) return 1;
    return std::max(makeLine(line)->layout.lineCount(), 1);
}

/// Whether the line surely fits one row, judged from the advance tables alone; run is the
/// index of the run holding the previous line's start and moves forward with the lines.
bool ReportLayout::fitsOneRow(std::int64_t line, std::size_t& run) const {
    const std::string_view text = pane_.Line(line);
    const std::vector<FormatRun>& runs = pane_.Runs();
    if (text.empty() || runs.empty()) return true;
    // Most lines are short printable ASCII that fits even in the widest glyphs: no sum needed
    // (a sum of a line's advances is a chain of dependent additions, the most a relayout
    // spends on a book's report).
    const float widest = static_cast<float>(text.size()) * maxAdvance_;
    if (widest + safetyMargin(widest) <= static_cast<float>(width_) && IsPrintableAscii(text)) {
        return true;
    }
    const auto start = static_cast<std::uint32_t>(pane_.LineStart(line));
    while (run + 1 < runs.size() && runs[run + 1].start <= start) ++run;
    const auto end = static_cast<std::uint32_t>(start + text.size());
    float sum = 0;
    std::uint32_t at = start;
    for (std::size_t r = run; at < end; ++r) {
        const std::uint32_t stop = r + 1 < runs.size() ? std::min(runs[r + 1].start, end) : end;
        const std::array<float, 256>& table = advance_[runs[r].format.bold ? 1 : 0];
        for (; at < stop; ++at) sum += table[static_cast<unsigned char>(text[at - start])];
    }
    return sum + safetyMargin(sum) <= static_cast<float>(width_);
}

std::unique_ptr<LaidOutLine> ReportLayout::makeLine(std::int64_t line) const {
    auto laid = std::make_unique<LaidOutLine>();
    laid->start = pane_.LineStart(line);
    laid->shown = MakeDisplayLine(pane_.Line(line));
    QTextLayout& layout = laid->layout;
    layout.setText(laid->shown.text);
    layout.setFont(regular_);
    QTextOption option;
    option.setWrapMode(wrapModeOf(laid->shown.text, minAdvance_, width_));
    option.setTextDirection(Qt::LeftToRight);  // a right-to-left line keeps the view's order
    layout.setTextOption(option);
    layout.setFormats(formatsOf(laid->start, laid->shown));
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (int row = 0;; ++row) {
        QTextLine text = layout.createLine();
        if (!text.isValid()) break;
        text.setLineWidth(width_);
        text.setPosition(QPointF(0, static_cast<qreal>(row) * rowHeight_));
    }
    layout.endLayout();
    return laid;
}

QList<QTextLayout::FormatRange> ReportLayout::formatsOf(std::int64_t start,
                                                        const DisplayLine& shown) const {
    const std::vector<FormatRun>& runs = pane_.Runs();
    const std::int64_t end = start + shown.byteOf.back();
    auto it = runs.begin();
    if (!runs.empty()) it += static_cast<std::ptrdiff_t>(RunIndexAt(runs, static_cast<std::uint64_t>(start)));
    QList<QTextLayout::FormatRange> ranges;
    for (; it != runs.end() && it->start < end; ++it) {
        const std::int64_t from = std::max<std::int64_t>(it->start, start);
        const std::int64_t to = it + 1 != runs.end() ? std::min<std::int64_t>((it + 1)->start, end) : end;
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(shown.indexOfByte(from - start));
        range.length = static_cast<int>(shown.indexOfByte(to - start)) - range.start;
        range.format = charFormatOf(it->format, inks_);
        if (range.length > 0) ranges.append(range);
    }
    return ranges;
}

std::int64_t ReportLayout::firstRow(std::int64_t line) const {
    return firstRows_[static_cast<std::size_t>(std::clamp<std::int64_t>(line, 0, lineCount()))];
}

std::int64_t ReportLayout::lineAtRow(std::int64_t row) const {
    const auto clamped = std::clamp<std::int64_t>(row, 0, std::max<std::int64_t>(rowCount() - 1, 0));
    const auto after = std::upper_bound(firstRows_.begin(), firstRows_.end(), clamped);
    return std::clamp<std::int64_t>((after - firstRows_.begin()) - 1, 0, lineCount() - 1);
}

const LaidOutLine& ReportLayout::line(std::int64_t line) {
    auto& slot = cache_[line];
    if (!slot) slot = makeLine(line);
    return *slot;
}

void ReportLayout::trimCache(std::int64_t first, std::int64_t last) {
    if (cache_.size() <= CacheSlack) return;
    std::erase_if(cache_, [&](const auto& entry) {
        return entry.first < first - 64 || entry.first > last + 64;
    });
}

std::int64_t ReportLayout::lineOf(std::int64_t position) const {
    return std::min(pane_.LineOf(position), lineCount() - 1);
}

QTextLine ReportLayout::textLineOf(std::int64_t position, qsizetype* index) {
    const LaidOutLine& laid = line(lineOf(position));
    *index = laid.shown.indexOfByte(position - laid.start);
    QTextLine text = laid.layout.lineForTextPosition(static_cast<int>(*index));
    return text.isValid() ? text : laid.layout.lineAt(laid.layout.lineCount() - 1);
}

std::int64_t ReportLayout::rowOf(std::int64_t position) {
    qsizetype index = 0;
    const QTextLine text = textLineOf(position, &index);
    return firstRow(lineOf(position)) + text.lineNumber();
}

std::int64_t ReportLayout::positionAt(std::int64_t row, qreal x, bool onCharacter) {
    const std::int64_t number = lineAtRow(row);
    const LaidOutLine& laid = line(number);
    const int rowInLine = static_cast<int>(std::clamp<std::int64_t>(
        row - firstRow(number), 0, laid.layout.lineCount() - 1));
    const int index = laid.layout.lineAt(rowInLine).xToCursor(
        x, onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
    return laid.start + laid.shown.byteOf[static_cast<std::size_t>(index)];
}

std::int64_t ReportLayout::rowEdge(std::int64_t position, bool end) {
    qsizetype index = 0;
    const QTextLine text = textLineOf(position, &index);
    const LaidOutLine& laid = line(lineOf(position));
    int edge = text.textStart();
    if (end) {
        edge += text.textLength();
        if (text.lineNumber() + 1 < laid.layout.lineCount()) {
            edge = laid.layout.previousCursorPosition(edge);
        }
    }
    return laid.start + laid.shown.byteOf[static_cast<std::size_t>(edge)];
}

std::int64_t ReportLayout::cursorStep(std::int64_t position, bool forward) {
    const LaidOutLine& laid = line(lineOf(position));
    const auto index = static_cast<int>(laid.shown.indexOfByte(position - laid.start));
    const int next = forward ? laid.layout.nextCursorPosition(index)
                             : laid.layout.previousCursorPosition(index);
    return laid.start + laid.shown.byteOf[static_cast<std::size_t>(next)];
}

std::pair<std::int64_t, std::int64_t> ReportLayout::wordAt(std::int64_t position) {
    const LaidOutLine& laid = line(lineOf(position));
    const QString& text = laid.shown.text;
    if (text.isEmpty()) return {laid.start, laid.start};
    const qsizetype at = std::min(laid.shown.indexOfByte(position - laid.start), text.size() - 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(at);
    qsizetype first = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    finder.setPosition(at);
    qsizetype last = finder.toNextBoundary();
    if (first < 0) first = 0;
    if (last < 0) last = text.size();
    return {laid.start + laid.shown.byteOf[static_cast<std::size_t>(first)],
            laid.start + laid.shown.byteOf[static_cast<std::size_t>(last)]};
}

qreal ReportLayout::xOf(std::int64_t position) {
    qsizetype index = 0;
    const QTextLine text = textLineOf(position, &index);
    return text.cursorToX(static_cast<int>(index));
}

}  // namespace clausemill

#pragma once
// The report view's geometry: how many text rows each line of the report model takes at the
// view's width, kept as a prefix sum so any row is found by binary search, and the text
// layouts of the lines in sight. Nothing here lays out lines that are not looked at, except
// the few that may need more than one row.

#include <QColor>
#include <QFont>
#include <QTextLayout>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "report/memory_report_pane.h"
#include "report/report_pane.h"
#include "ui/display_line.h"

namespace clausemill {

/// The colours the report is shown in, one for each colour of the model: the designed ones,
/// or others that keep them readable on the view's background (see ReportInk).
struct ReportInks {
    QColor blue{0, 0, 255};
    QColor green{0, 128, 0};
    QColor red{255, 0, 0};
    QColor other{0, 0, 0};  // any other colour of the model (none in a parse's report)

    /// The inks for a background: each report colour as ReportInk shows it; other is text.
    static ReportInks On(const QColor& background, const QColor& text);
    QColor of(Color color) const;
};

/// One report line laid out for the view: its rows sit at y = row * rowHeight.
struct LaidOutLine {
    std::int64_t start = 0;  // the line's first byte in the model
    DisplayLine shown;
    QTextLayout layout;
};

class ReportLayout {
public:
    explicit ReportLayout(const MemoryReportPane& pane);

    /// The regular font; bold runs use its bold variant. Call relayout() afterwards.
    void setFont(const QFont& font);
    const QFont& font() const { return regular_; }

    /// The colours of the text. Call relayout() afterwards.
    void setInks(const ReportInks& inks) { inks_ = inks; }
    const ReportInks& inks() const { return inks_; }

    /// Counts the rows of every line for textWidth pixels and drops the cached layouts.
    void relayout(int textWidth);
    /// Whether the pane still has the length and line count it was laid out for.
    bool isCurrent() const;

    int rowHeight() const { return rowHeight_; }
    int textWidth() const { return width_; }
    std::int64_t lineCount() const { return static_cast<std::int64_t>(firstRows_.size()) - 1; }
    std::int64_t rowCount() const { return firstRows_.back(); }
    std::int64_t firstRow(std::int64_t line) const;
    /// The line holding row (clamped to the report's rows).
    std::int64_t lineAtRow(std::int64_t row) const;

    /// The laid-out line, from the cache or made now.
    const LaidOutLine& line(std::int64_t line);
    /// Drops cached layouts outside lines first..last, once the cache has grown.
    void trimCache(std::int64_t first, std::int64_t last);

    /// The row (from the report's top) that shows byte position.
    std::int64_t rowOf(std::int64_t position);
    /// The byte position nearest to x (text coordinates) on row; with onCharacter, the
    /// position of the character under x instead.
    std::int64_t positionAt(std::int64_t row, qreal x, bool onCharacter = false);
    /// The start or the end of the row that shows position. The end of a row that wraps is
    /// the position before its last character, so the caret stays on that row.
    std::int64_t rowEdge(std::int64_t position, bool end);
    /// The next or previous caret stop inside position's line (a whole character cluster
    /// away); position itself at the line's edge.
    std::int64_t cursorStep(std::int64_t position, bool forward);
    /// The word (by Unicode word boundaries of the shown text) around the character at
    /// position, as a byte range [first, second).
    std::pair<std::int64_t, std::int64_t> wordAt(std::int64_t position);
    /// The x (text coordinates) of the caret at byte position.
    qreal xOf(std::int64_t position);
    /// The row holding position as a text line of its laid-out line, with the character index.
    QTextLine textLineOf(std::int64_t position, qsizetype* index);

private:
    std::int64_t lineOf(std::int64_t position) const;
    std::int32_t rowsOf(std::int64_t line, std::size_t& run) const;
    bool fitsOneRow(std::int64_t line, std::size_t& run) const;
    std::unique_ptr<LaidOutLine> makeLine(std::int64_t line) const;
    QList<QTextLayout::FormatRange> formatsOf(std::int64_t start, const DisplayLine& shown) const;

    const MemoryReportPane& pane_;
    QFont regular_;
    QFont bold_;
    ReportInks inks_;
    // Advances of the 95 printable ASCII bytes in the regular [0] and bold [1] font; every
    // other byte has an advance larger than any width, sending its line to an exact layout.
    std::array<std::array<float, 256>, 2> advance_{};
    float minAdvance_ = 1;  // the narrowest regular advance, for the wrap mode of long runs
    float maxAdvance_ = 1;  // the widest printable ASCII advance in either font
    int rowHeight_ = 1;
    int width_ = 1;
    // firstRows_[i]: rows above line i; one more entry than lines, the last the total.
    std::vector<std::int32_t> firstRows_{0, 1};
    std::int64_t laidOutLength_ = 0;
    std::int64_t laidOutLines_ = 1;
    std::unordered_map<std::int64_t, std::unique_ptr<LaidOutLine>> cache_;
};

}  // namespace clausemill

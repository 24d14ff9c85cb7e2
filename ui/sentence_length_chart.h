#pragma once
// A bar chart of sentence lengths: how many sentences have each length in words. Long tails
// are grouped into bins of equal width (1, 2, 5, 10, 20, ... words), so every bar stays wide
// enough to see; both axes are labelled and scaled to round numbers. Drawn in the palette's
// colours, in device-independent pixels, so it reads the same at any scale factor.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <vector>

namespace clausemill {

class SentenceLengthChart : public QWidget {
    Q_OBJECT
public:
    /// A bar: the sentences whose length lies in [first, last] words.
    struct Bin {
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::int64_t sentences = 0;
        friend bool operator==(const Bin&, const Bin&) = default;
    };

    explicit SentenceLengthChart(QWidget* parent = nullptr);

    /// Sentences by their length in words, as ParseSummary::SentenceLengths gives them.
    void setLengths(const std::map<std::int64_t, std::int64_t>& lengths);
    const std::vector<Bin>& bins() const { return bins_; }

    /// The most bars the chart draws: longer sentences widen the bins instead.
    static constexpr int MaxBins = 40;
    /// The bins for lengths: from 1 word to the longest, in the narrowest width of 1, 2, 5,
    /// 10, 20, 50, ... words that needs no more than MaxBins bars.
    static std::vector<Bin> BinsOf(const std::map<std::int64_t, std::int64_t>& lengths);
    /// The label of a bin: "7" or "11-20".
    static QString LabelOf(const Bin& bin);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Frame;
    Frame frameOf() const;
    int binAt(QPoint point) const;

    std::vector<Bin> bins_;
    std::int64_t top_ = 1;  // the y axis' end, a round number at least the tallest bar
};

}  // namespace clausemill

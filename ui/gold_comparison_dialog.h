#pragma once
// Report > Compare with gold: how the last parse's sentence ends (and paragraph ends, where the
// gold has blank lines) agree with a gold segmentation of the input, and each disagreement in
// a list; choosing one tells where it lies in the input.

#include <QDialog>
#include <cstdint>

#include "report/gold_comparison.h"

class QLabel;
class QListWidget;

namespace clausemill {

class GoldComparisonDialog : public QDialog {
    Q_OBJECT
public:
    /// goldName names the gold file in the title and the figures' caption.
    GoldComparisonDialog(GoldComparison comparison, const QString& goldName,
                         QWidget* parent = nullptr);

    const GoldComparison& comparison() const { return comparison_; }
    QLabel* figuresLabel() const { return figures_; }
    QListWidget* disagreementList() const { return list_; }

signals:
    /// A disagreement was chosen: its place as a byte offset of the text compared.
    void placeChosen(std::int64_t byteOffset);

private:
    GoldComparison comparison_;
    QLabel* figures_;
    QListWidget* list_;
};

}  // namespace clausemill

/*
 * Shows the scores of a finished comparison above a list of its disagreements. The list is filled
 * once, in the order of comparison_.disagreements, and the row number is the only link back to it,
 * so the rows must not be sorted or removed. Choosing a row emits placeChosen; the dialog itself
 * does not touch the input.
 */
#include "ui/gold_comparison_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "ui/count_text.h"

namespace clausemill {

namespace {

// The ratios are written with four decimals, so two thirds reads 0.6667.
QString scoreLine(const QString& what, const EndScore& score) {
    return QObject::tr("%1: gold %2, found %3, agreed %4; precision %5, recall %6, F1 %7")
        .arg(what)
        .arg(score.gold)
        .arg(score.found)
        .arg(score.agreed)
        .arg(score.Precision(), 0, 'f', 4)
        .arg(score.Recall(), 0, 'f', 4)
        .arg(score.F1(), 0, 'f', 4);
}

}  // namespace

GoldComparisonDialog::GoldComparisonDialog(GoldComparison comparison, const QString& goldName,
                                           QWidget* parent)
    : QDialog(parent), comparison_(std::move(comparison)) {
    setWindowTitle(tr("Compared with %1").arg(goldName));
    figures_ = new QLabel(this);
    figures_->setTextFormat(Qt::PlainText);
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The parameter has been moved from by now, so the body reads the member comparison_.
    QStringList lines{scoreLine(tr("Sentence ends"), comparison_.sentences)};
    if (comparison_.comparesParagraphs) {
        lines << scoreLine(tr("Paragraph ends"), comparison_.paragraphs);
    }
    const auto count = static_cast<std::int64_t>(comparison_.disagreements.size());
    lines << (count == 0 ? tr("No disagreement.")
                         : CountText(count, tr("%1 disagreement; choose it to see it in the input:"),
                                     tr("%1 disagreements; choose one to see it in the input:")));
    figures_->setText(lines.join(QLatin1Char('\n')));
    list_ = new QListWidget(this);
    list_->setAccessibleName(tr("Disagreements about sentence ends"));
    list_->setUniformItemSizes(true);
    for (const EndDisagreement& d : comparison_.disagreements) {
        const QString kind = d.kind == EndDisagreement::Kind::Missed ? tr("missed") : tr("extra");
        // The row shows d.offset, while placeChosen sends d.byteOffset, the place in the text
        // compared. The context is filled in last, so a "%1" within it is not taken for a
        // placeholder.
        auto* item = new QListWidgetItem(
            QStringLiteral("%1\t%2\t%3").arg(kind).arg(d.offset).arg(QString::fromStdString(d.context)),
            list_);
        item->setToolTip(d.kind == EndDisagreement::Kind::Missed
                             ? tr("The gold ends a sentence here; the parse does not.")
                             : tr("The parse ends a sentence here; the gold does not."));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(figures_);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(720, 420);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item. Clicking the row that is already
        // current sends nothing, as the signal tells of changes.
        if (row >= 0 && static_cast<std::size_t>(row) < comparison_.disagreements.size()) {
            emit placeChosen(comparison_.disagreements[static_cast<std::size_t>(row)].byteOffset);
        }
    });
    // The Close button has the reject role, so it arrives here as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

}  // namespace clausemill

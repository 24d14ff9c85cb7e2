#include "ui/statistics_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>

#include "ui/parsed_report.h"
#include "ui/sentence_length_chart.h"

namespace clausemill {

namespace {

// As the `stats` format writes them: the mean with two decimals, the median (a whole number or
// one half) with one only when it has a half.
QString mean(double value) { return QString::number(value, 'f', 2); }
QString median(double value) {
    const double whole = std::floor(value);
    return value == whole ? QString::number(static_cast<qint64>(whole))
                          : QString::number(value, 'f', 1);
}

}  // namespace

ParseSummary SummarizeParse(const ParsedReport& parse) {
    return SummarizeText(parse.text, *parse.abbreviations, parse.widenedBreaks);
}

StatisticsDialog::StatisticsDialog(const ParsedReport& parse, QWidget* parent)
    : QDialog(parent), chart_(new SentenceLengthChart(this)) {
    setWindowTitle(parse.inputPath.isEmpty()
                       ? tr("Statistics of the sample text")
                       : tr("Statistics of %1").arg(QFileInfo(parse.inputPath).fileName()));
    const ParseSummary summary = SummarizeParse(parse);
    const std::int64_t entries = parse.abbreviations ? parse.abbreviations->Count() : 0;
    // Counts with the locale's digit grouping; the mean and median as the stats format has them.
    const QLocale locale;
    auto count = [&locale](std::int64_t value) {
        return locale.toString(static_cast<qlonglong>(value));
    };
    rows_ = {
        {tr("Paragraphs"), count(summary.Paragraphs())},
        {tr("Sentences"), count(summary.Sentences())},
        {tr("Words"), count(summary.Words())},
        {tr("Characters"), count(summary.Characters())},
        {tr("Words per sentence, mean"), mean(summary.MeanWordsPerSentence())},
        {tr("Words per sentence, median"), median(summary.MedianWordsPerSentence())},
        {tr("Longest sentence, words"), count(summary.LongestSentence())},
        {tr("Abbreviation list"), QString::fromStdString(parse.abbreviationSource)},
        {tr("Abbreviations"), count(entries)},
    };
    // The values stand right-aligned in one column, so their digits line up.
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const Row& row : rows_) {
        auto* value = new QLabel(row.value, this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        auto* label = new QLabel(row.label + QLatin1Char(':'), this);
        label->setBuddy(value);
        form->addRow(label, value);
    }
    chart_->setLengths(summary.SentenceLengths());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(chart_, 1);
    layout->addWidget(buttons);
}

}  // namespace clausemill

#include "ui/suggestion_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/command_boundary.h"
#include "ui/count_text.h"

namespace clausemill {

namespace {

enum Column { Entry, Score, Count, NextLower, WithoutPeriod, EndsRemoved, Example, Columns };

}  // namespace

SuggestionDialog::SuggestionDialog(std::string text, const std::vector<std::string>& lines,
                                   QWidget* parent)
    : QDialog(parent), text_(std::move(text)) {
    setWindowTitle(tr("Suggest from the text"));
    for (const std::string& line : lines) list_.Append(line);
    list_.Sort();

    summary_ = new QLabel(this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    minCount_ = new QSpinBox(this);
    minCount_->setRange(1, 1000000);
    minCount_->setValue(2);
    auto* minCountLabel = new QLabel(tr("Occurring at &least"), this);
    minCountLabel->setBuddy(minCount_);
    auto* times = new QLabel(tr("times"), this);
    table_ = new QTreeWidget(this);
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    table_->setColumnCount(Columns);
    table_->setHeaderLabels({tr("Entry"), tr("Score"), tr("Count"), tr("Next in lower case or digit"),
                             tr("Without period"), tr("Sentence ends removed"), tr("Example")});
    table_->setAccessibleName(tr("Suggested entries, best first"));
    table_->header()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Add ticked"));

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(minCountLabel);
    countRow->addWidget(minCount_);
    countRow->addWidget(times);
    countRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addLayout(countRow);
    layout->addWidget(table_, 1);
    layout->addWidget(buttons);
    resize(900, 420);

    connect(minCount_, &QSpinBox::valueChanged, this, &SuggestionDialog::suggest);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    suggest();
}

void SuggestionDialog::suggest() {
    const WaitCursor wait;  // a book takes a moment
    suggestions_ = SuggestAbbreviations(text_, list_, {minCount_->value(), 0, 0});
    table_->clear();
    QList<QTreeWidgetItem*> rows;
    for (const AbbreviationSuggestion& s : suggestions_) {
        auto* row = new QTreeWidgetItem;
        row->setText(Entry, QString::fromStdString(s.entry));
        row->setCheckState(Entry, Qt::Unchecked);
        row->setText(Score, QString::number(s.score, 'f', 4));
        row->setText(Count, QString::number(s.count));
        row->setText(NextLower, QString::number(s.nextLowerOrDigit));
        row->setText(WithoutPeriod, QString::number(s.withoutPeriod));
        row->setText(EndsRemoved, QString::number(s.endsRemoved));
        row->setText(Example, QString::fromStdString(s.example));
        for (const int column : {Score, Count, NextLower, WithoutPeriod, EndsRemoved}) {
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        }
        rows.append(row);
    }
    table_->addTopLevelItems(rows);
    for (int column = Entry; column < Example; ++column) table_->resizeColumnToContents(column);
    // No translator is installed, so "%n" would not choose the singular by itself.
    if (suggestions_.empty()) {
        summary_->setText(tr("No entry to suggest: no period that ends a sentence here belongs "
                             "to a word that occurs often enough and would stop ending "
                             "sentences if listed."));
    } else {
        summary_->setText(CountText(
            static_cast<std::int64_t>(suggestions_.size()),
            tr("%1 entry the list lacks for this text. Tick it to add it; the count says how "
               "often a period after the entry ends a sentence now."),
            tr("%1 entries the list lacks for this text, best first. Tick the ones to add; the "
               "count says how often a period after the entry ends a sentence now.")));
    }
}

std::vector<std::string> SuggestionDialog::tickedEntries() const {
    std::vector<std::string> ticked;
    for (int row = 0; row < table_->topLevelItemCount(); ++row) {
        if (table_->topLevelItem(row)->checkState(Entry) == Qt::Checked) {
            ticked.push_back(suggestions_[static_cast<std::size_t>(row)].entry);
        }
    }
    return ticked;
}

}  // namespace clausemill

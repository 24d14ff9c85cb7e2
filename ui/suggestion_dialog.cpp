/*
 * Looks through a text for abbreviations its list lacks and lets the user tick those to add. Each
 * change of the minimum count stops the running search and starts another on a worker thread.
 * suggest starts it, lookFor runs it and queues the outcome, and showFound fills the table on the
 * dialog's own thread; widgets are not touched from the worker. stop_ asks a search to give up,
 * while run_ and searching_ let showFound drop results that come too late. The caller reads the
 * choice through tickedEntries.
 */
#include "ui/suggestion_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <system_error>

#include "ui/command_boundary.h"
#include "ui/count_text.h"

namespace clausemill {

namespace {

// The order must match the header labels set in the constructor. Columns is the number of columns,
// not a column itself.
enum Column { Entry, Score, Count, NextLower, WithoutPeriod, EndsRemoved, Example, Columns };

}  // namespace

SuggestionDialog::SuggestionDialog(std::string text, const std::vector<std::string>& lines,
                                   QWidget* parent, Search search)
    : QDialog(parent), text_(std::move(text)), search_(std::move(search)) {
    // Without a search from the caller, the dialog uses SuggestAbbreviations.
    if (!search_) {
        search_ = [](std::string_view whole, const AbbreviationList& list,
                     const SuggestionOptions& options) {
            return SuggestAbbreviations(whole, list, options);
        };
    }
    setWindowTitle(tr("Suggest from the text"));
    for (const std::string& line : lines) list_.Append(line);
    // The list is complete before the first search starts, and nothing below changes it or text_,
    // so the worker can read both without a lock.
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
    busy_ = new QProgressBar(this);
    busy_->setRange(0, 0);  // no end known: the bar only shows that the search runs
    busy_->setTextVisible(false);
    busy_->setMaximumWidth(240);
    busy_->setAccessibleName(tr("Looking through the text"));
    table_ = new QTreeWidget(this);
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    table_->setColumnCount(Columns);
    table_->setHeaderLabels({tr("Entry"), tr("Score"), tr("Count"), tr("Next in lower case or digit"),
                             tr("Without period"), tr("Sentence ends removed"), tr("Example")});
    table_->setAccessibleName(tr("Suggested entries, best first"));
    table_->header()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    add_ = buttons->button(QDialogButtonBox::Ok);
    add_->setText(tr("&Add ticked"));
    cancel_ = buttons->button(QDialogButtonBox::Cancel);

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(minCountLabel);
    countRow->addWidget(minCount_);
    countRow->addWidget(times);
    countRow->addSpacing(12);
    countRow->addWidget(busy_, 1);
    countRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addLayout(countRow);
    layout->addWidget(table_, 1);
    layout->addWidget(buttons);
    resize(900, 420);

    // Connected after setValue(2), so setting the first value starts no search. The call of
    // suggest below does, once all the widgets it touches exist.
    connect(minCount_, &QSpinBox::valueChanged, this, &SuggestionDialog::suggest);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    suggest();
}

// A std::thread destroyed while still joinable ends the program, and the worker uses this object's
// members, so it must be joined first.
SuggestionDialog::~SuggestionDialog() { stopSearch(); }

// Ok, Cancel and Escape all end here, so no search goes on behind a closed dialog.
void SuggestionDialog::done(int result) {
    stopSearch();
    QDialog::done(result);
}

// Stops the search that runs, if any, and waits for its thread: the search gives up within a
// few thousand words of the text once asked.
void SuggestionDialog::stopSearch() {
    if (worker_.joinable()) {
        // The flag is lowered only after the join; earlier, the worker could miss it. It must be
        // lowered, as the next search watches the same flag.
        stop_ = true;
        worker_.join();
        stop_ = false;
    }
    // Checked apart from the thread: a search that ran without one has nothing to join but still
    // shows as busy until its result arrives.
    if (searching_) {
        searching_ = false;
        unsetCursor();
        busy_->hide();
    }
}

// Looks for the candidates for the count in the box on a thread of its own; showFound puts
// them in the table once they are there.
void SuggestionDialog::suggest() {
    stopSearch();
    // A stopped search may already have queued its result. If run 3 did so and the count then
    // changes, run_ is 4 and showFound drops the result of 3.
    const std::uint64_t run = ++run_;
    searching_ = true;
    setCursor(Qt::BusyCursor);
    busy_->show();
    add_->setEnabled(false);
    table_->clear();
    suggestions_.clear();
    summary_->setText(tr("Looking through the text for entries the list lacks\u2026"));
    const SuggestionOptions options{minCount_->value(), 0, 0, &stop_};
    try {
        // The lambda holds its own copy of options, which outlives this function; the copy still
        // points to the dialog's stop_.
        worker_ = std::thread([this, run, options] { lookFor(run, options); });
    } catch (const std::system_error&) {
        // This blocks the dialog until the search ends, but the result is queued all the same, so
        // showFound runs after suggest has returned.
        lookFor(run, options);  // no thread to be had: here, as it was before
    }
}

// The search itself, on the worker thread; what it finds is queued to the dialog, which outlives
// the thread (it joins it before it goes).
void SuggestionDialog::lookFor(std::uint64_t run, const SuggestionOptions& options) {
    // Shared, so that copies of the queued lambda refer to one vector instead of copying the
    // suggestions.
    auto found = std::make_shared<std::vector<AbbreviationSuggestion>>();
    std::exception_ptr error;
    try {
        *found = search_(text_, list_, options);
    } catch (const SuggestionsStopped&) {
        return;  // stopped for another search or the dialog's end: nothing to show
    } catch (...) {
        // An exception that left the thread's function would end the program, so it travels to the
        // dialog's thread as a value.
        error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        this, [this, run, found, error] { showFound(run, found, error); }, Qt::QueuedConnection);
}

void SuggestionDialog::showFound(std::uint64_t run,
                                 std::shared_ptr<std::vector<AbbreviationSuggestion>> found,
                                 std::exception_ptr error) {
    // The run number catches results of an earlier search; searching_ catches those queued before
    // done, which leaves run_ as it is.
    if (run != run_ || !searching_) return;  // a search since stopped
    // Queuing this call was the worker's last step, so the wait is short. Without the join worker_
    // would stay joinable.
    if (worker_.joinable()) worker_.join();
    searching_ = false;
    unsetCursor();
    busy_->hide();
    add_->setEnabled(true);
    if (error) {
        summary_->setText(tr("No suggestions: the text could not be looked through."));
        // Throws the stored exception again inside the command, now on the dialog's thread.
        RunCommand(this, "suggest entries from the text", [&] { std::rethrow_exception(error); });
        emit suggestionsShown();
        return;
    }
    suggestions_ = std::move(*found);
    table_->clear();
    QList<QTreeWidgetItem*> rows;
    // One row for each suggestion, in the same order: tickedEntries uses the row number as an
    // index into suggestions_, so sorting or filtering the table would break that.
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
    emit suggestionsShown();
}

std::vector<std::string> SuggestionDialog::tickedEntries() const {
    std::vector<std::string> ticked;
    for (int row = 0; row < table_->topLevelItemCount(); ++row) {
        if (table_->topLevelItem(row)->checkState(Entry) == Qt::Checked) {
            // Takes the entry from suggestions_ rather than the cell, so its bytes do not pass
            // through QString and back.
            ticked.push_back(suggestions_[static_cast<std::size_t>(row)].entry);
        }
    }
    return ticked;
}

}  // namespace clausemill

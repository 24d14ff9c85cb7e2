/*
 * Lets the user search, extend, prune and save a copy of the abbreviation list, which the caller's
 * list does not see change. The copy, lines_, holds the entries in the order they were appended
 * and is what edits and saving work on; the model keeps its own sorted copy and shows the rows the
 * search lets through. An edit changes lines_ first and then calls linesChanged, which marks the
 * edit and rebuilds the model, so rows looked up before that call no longer hold after it. Leaving
 * by Esc or the close button with unsaved edits asks first.
 */
#include "ui/abbreviation_dialog.h"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "ui/command_boundary.h"
#include "ui/count_text.h"
#include "ui/suggestion_dialog.h"
#include "ui/whole_file.h"

namespace clausemill {

// The sorted entries, as many as the filter lets through; rows are made on demand, so a list
// of a million entries shows at once.
class AbbreviationModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Appends all lines before the one sort, then swaps the new list in. References and string
    // views into the old entries end here, so callers must be done with them.
    void setLines(const std::vector<std::string>& lines) {
        beginResetModel();
        AbbreviationList list;
        for (const std::string& line : lines) list.Append(line);
        list.Sort();
        sorted_ = std::move(list);
        // shown_ holds positions in sorted_, so it has to be rebuilt before endResetModel, after
        // which views ask for rows again.
        refilter();
        endResetModel();
    }

    // The sorted list stays as it is; only the choice of rows is made anew, inside a reset because
    // any number of rows may come or go.
    void setFilter(const QString& filter) {
        beginResetModel();
        filter_ = filter;
        refilter();
        endResetModel();
    }

    // row must lie between 0 and rowCount() - 1; it is not checked. The reference holds until the
    // next setLines.
    const std::string& entryAt(int row) const {
        return sorted_[shown_[static_cast<std::size_t>(row)]];
    }

    /// The row that shows entry exactly (case and all); -1 when none does.
    int rowOf(const std::string& entry) const {
        // Goes through the shown rows only, so an entry the search hides gives -1 too. Of equal
        // entries the first row is returned.
        for (std::size_t row = 0; row < shown_.size(); ++row) {
            if (sorted_[shown_[row]] == entry) return static_cast<int>(row);
        }
        return -1;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // The list is flat: a valid parent is an entry, and entries have no children.
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        return QString::fromStdString(entryAt(index.row()));
    }

private:
    void refilter() {
        shown_.clear();
        for (std::int32_t i = 0; i < sorted_.Count(); ++i) {
            // The search text may stand anywhere in an entry, in either case: "mr" finds both
            // "Mr." and "Mrs.". Going through sorted_ in order keeps the shown rows sorted.
            if (filter_.isEmpty() ||
                QString::fromStdString(sorted_[i]).contains(filter_, Qt::CaseInsensitive)) {
                shown_.push_back(i);
            }
        }
    }

    AbbreviationList sorted_;
    // Positions in sorted_, one for each row. With "abc.", "Mr.", "Zed." and the search "r" it
    // holds just 1, so row 0 shows "Mr.".
    std::vector<std::int32_t> shown_;
    QString filter_;
};

namespace {

QString originOf(const AbbreviationsInUse& inUse) {
    const QString file = QString::fromStdString(inUse.File().string());
    switch (inUse.Source()) {
    case AbbreviationsInUse::Origin::BuiltIn: return QObject::tr("the built-in list");
    case AbbreviationsInUse::Origin::StartupFile:
        // The name is given together with the current folder, to tell the reader where it was
        // found.
        return QObject::tr("%1 in %2").arg(file, QDir::currentPath());
    case AbbreviationsInUse::Origin::File: return file;
    case AbbreviationsInUse::Origin::Edited:
        // An edited list may have no file behind it, for instance when the built-in one was
        // edited.
        return file.isEmpty() ? QObject::tr("an edited list")
                              : QObject::tr("edited from %1").arg(file);
    }
    return {};
}

}  // namespace

// Each entry ends in a line feed, the last one too, so an empty last entry is not lost: "a." and
// "" give two line feeds, one empty entry gives one, and no entries give an empty file.
std::string AbbreviationFileBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    // A loader takes one byte order mark off the start of a file. If the first entry itself begins
    // with those bytes, a second mark goes in front, so that the entry's own survives.
    if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) bytes = "\xEF\xBB\xBF";
    for (const std::string& line : lines) bytes.append(line).push_back('\n');
    return bytes;
}

AbbreviationDialog::AbbreviationDialog(const AbbreviationsInUse& inUse, QWidget* parent)
    : QDialog(parent),
      lines_(inUse.Lines()),
      origin_(originOf(inUse)),
      model_(new AbbreviationModel(this)) {
    setWindowTitle(tr("Abbreviation list"));
    source_ = new QLabel(this);
    // File names are shown as they are; with the automatic format one that looks like markup would
    // be rendered as rich text.
    source_->setTextFormat(Qt::PlainText);
    source_->setWordWrap(true);
    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(tr("Search the list"));
    filter_->setClearButtonEnabled(true);
    auto* filterLabel = new QLabel(tr("&Search:"), this);
    filterLabel->setBuddy(filter_);
    list_ = new QListView(this);
    list_->setModel(model_);
    // Lets the view measure one row instead of all of them, which matters for very long lists.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setAccessibleName(tr("Abbreviations, sorted"));
    entry_ = new QLineEdit(this);
    entry_->setPlaceholderText(tr("New entry, e.g. Prof."));
    auto* entryLabel = new QLabel(tr("&New entry:"), this);
    entryLabel->setBuddy(entry_);
    notice_ = new QLabel(this);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setAccessibleName(tr("Notice"));
    add_ = new QPushButton(tr("&Add"), this);
    remove_ = new QPushButton(tr("&Remove"), this);
    save_ = new QPushButton(tr("Sa&ve as\u2026"), this);
    suggest_ = new QPushButton(tr("Su&ggest from the text\u2026"), this);
    // Stays off until setSuggestionText supplies a source of text.
    suggest_->setEnabled(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* grid = new QGridLayout;
    grid->addWidget(filterLabel, 0, 0);
    grid->addWidget(filter_, 0, 1, 1, 2);
    grid->addWidget(list_, 1, 0, 1, 3);
    grid->addWidget(entryLabel, 2, 0);
    grid->addWidget(entry_, 2, 1);
    grid->addWidget(add_, 2, 2);
    grid->addWidget(notice_, 3, 1, 1, 2);
    auto* actions = new QHBoxLayout;
    actions->addWidget(remove_);
    actions->addWidget(save_);
    actions->addStretch(1);
    actions->addWidget(suggest_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(source_);
    layout->addLayout(grid, 1);
    layout->addLayout(actions);
    layout->addWidget(buttons);
    resize(420, 480);

    // The default way to ask for a file name, which setSavePrompt can replace. An empty path means
    // the user cancelled and becomes nullopt, the sign for saveAs to stop.
    savePrompt_ = [this](const QString& title) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(
            this, title, QDir::current().filePath(QStringLiteral("Abbrev1.txt")),
            tr("Text files (*.txt);;All files (*)"));
        if (path.isEmpty()) return std::nullopt;
        return path;
    };

    connect(filter_, &QLineEdit::textChanged, model_, &AbbreviationModel::setFilter);
    // Runs on changes made by code as well: entry_->clear() also empties the notice, so addEntry
    // has to set its message after that.
    connect(entry_, &QLineEdit::textChanged, this, [this](const QString& text) {
        add_->setEnabled(!text.isEmpty());
        notice_->clear();
    });
    connect(add_, &QPushButton::clicked, this, &AbbreviationDialog::addEntry);
    connect(remove_, &QPushButton::clicked, this, &AbbreviationDialog::removeSelected);
    connect(save_, &QPushButton::clicked, this, &AbbreviationDialog::saveAs);
    connect(suggest_, &QPushButton::clicked, this, &AbbreviationDialog::suggestFromText);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Cancel goes to reject directly, without the question that Esc and the close button bring up
    // when there are edits.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The field starts empty without a textChanged signal, so the button's first state is set by
    // hand.
    add_->setEnabled(false);
    // OK is the default button; Return in the entry field adds what is typed there instead.
    for (QPushButton* button : {add_, remove_, save_, suggest_}) button->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    entry_->installEventFilter(this);
    model_->setLines(lines_);
    describeSource();
}

AbbreviationDialog::~AbbreviationDialog() = default;

// saveAs calls the prompt without testing it, so it must be callable; it returns nullopt to
// cancel.
void AbbreviationDialog::setSavePrompt(SavePrompt prompt) { savePrompt_ = std::move(prompt); }

void AbbreviationDialog::setSuggestionText(std::function<std::string()> text) {
    suggestionText_ = std::move(text);
    suggest_->setEnabled(static_cast<bool>(suggestionText_));
}

// The candidates for the list as edited so far; the ticked ones join it on OK.
void AbbreviationDialog::suggestFromText() {
    if (!suggestionText_) return;
    // The text is fetched at each click, so the candidates come from the text as it is then. The
    // dialog is made on the heap because open() returns at once, and it deletes itself when
    // closed.
    auto* dialog = new SuggestionDialog(suggestionText_(), lines_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const std::vector<std::string> ticked = dialog->tickedEntries();
        // Accepting with nothing ticked is not an edit, so the list is not marked as changed.
        if (ticked.empty()) return;
        lines_.insert(lines_.end(), ticked.begin(), ticked.end());
        suggestionsAdded_ = true;
        linesChanged();
    });
    dialog->open();
}

QStringList AbbreviationDialog::shownEntries() const {
    QStringList shown;
    for (int row = 0; row < model_->rowCount(); ++row) {
        shown << QString::fromStdString(model_->entryAt(row));
    }
    return shown;
}

void AbbreviationDialog::describeSource() {
    const QString count =
        CountText(static_cast<std::int64_t>(lines_.size()), tr("%1 entry"), tr("%1 entries"));
    source_->setText(edited_ ? tr("Edited from %1; %2.").arg(origin_, count)
                             : tr("In use: %1; %2.").arg(origin_, count));
}

// Must follow every change to lines_: until it has run, the model still shows the old entries. A
// save made before this edit no longer counts.
void AbbreviationDialog::linesChanged() {
    const WaitCursor wait;  // a large list takes a moment to sort
    edited_ = true;
    savedSinceEdit_ = false;
    model_->setLines(lines_);
    describeSource();
}

// An entry is one line of a list file: line breaks cannot be part of it. An entry already in
// the list (exactly, case and all) is shown, not added twice.
void AbbreviationDialog::addEntry() {
    const QString text = entry_->text();
    if (text.isEmpty()) return;
    QString line = text;
    line.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QChar(0));
    const std::string entry = line.toStdString();
    // Searches lines_ rather than the model, so an entry hidden by the search is found too. Case
    // counts: "mr." can be added beside "Mr.".
    if (std::find(lines_.begin(), lines_.end(), entry) != lines_.end()) {
        showEntry(entry);
        notice_->setText(tr("\u201C%1\u201D is already in the list.").arg(line));
        return;
    }
    lines_.push_back(entry);
    entry_->clear();
    // The model has to be rebuilt before showEntry, which looks for the new entry's row in it.
    linesChanged();
    showEntry(entry);
    notice_->setText(tr("Added \u201C%1\u201D.").arg(line));
}

// Selects entry and scrolls it to the middle of the list; the search is cleared if it hides it.
void AbbreviationDialog::showEntry(const std::string& entry) {
    int row = model_->rowOf(entry);
    if (row < 0 && !filter_->text().isEmpty()) {
        // Clearing the field runs setFilter before the call returns, so the second lookup already
        // sees all rows.
        filter_->clear();
        row = model_->rowOf(entry);
    }
    if (row < 0) return;
    const QModelIndex index = model_->index(row, 0);
    list_->setCurrentIndex(index);
    list_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// How many rows of each entry are (or are not) chosen; the keys are the model's own strings,
// kept until the model next changes.
std::unordered_map<std::string_view, std::size_t> AbbreviationDialog::countRows(
    const std::vector<bool>& chosen, bool which) const {
    std::unordered_map<std::string_view, std::size_t> counts;
    // Sized for the case that all counted rows differ, so the map need not grow while a long list
    // is counted.
    counts.reserve(static_cast<std::size_t>(std::count(chosen.begin(), chosen.end(), which)));
    for (std::size_t row = 0; row < chosen.size(); ++row) {
        if (chosen[row] == which) ++counts[model_->entryAt(static_cast<int>(row))];
    }
    return counts;
}

// Removes the selected entries; of entries that are equal, the first appended goes first. One
// pass over the lines, whatever the selection, counting whichever rows are fewer, those that go
// or those that stay: a million rows go in well under a second.
void AbbreviationDialog::removeSelected() {
    // The selection is read as ranges of rows rather than single indexes, so selecting a whole
    // long list does not build an index for each row.
    const QItemSelection selection = list_->selectionModel()->selection();
    if (selection.isEmpty()) return;
    const WaitCursor wait;
    std::vector<bool> chosen(static_cast<std::size_t>(model_->rowCount()));
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            chosen[static_cast<std::size_t>(row)] = true;
        }
    }
    const auto going = static_cast<std::size_t>(std::count(chosen.begin(), chosen.end(), true));
    // Without a search the model has one row for each line. Counting the rows that stay is
    // possible only then: entries hidden by a search are in no row, would not be counted as
    // staying, and would be removed.
    const bool allShown = chosen.size() == lines_.size();  // no search hides a row
    if (allShown && going == lines_.size()) {
        lines_.clear();  // Ctrl+A on the whole list
    } else if (!allShown || going <= lines_.size() / 2) {
        // How many of each chosen entry go, the first appended first.
        std::unordered_map<std::string_view, std::size_t> leaving = countRows(chosen, true);
        // With lines "a.", "b.", "a." and one "a." row chosen, the count for "a." is 1: the first
        // one uses it up and goes, the second stays. The keys point into the model's strings, so
        // moving the lines about does not disturb them.
        std::erase_if(lines_, [&leaving](const std::string& line) {
            const auto it = leaving.find(line);
            if (it == leaving.end() || it->second == 0) return false;
            --it->second;
            return true;
        });
    } else {
        // Most rows go, and all are shown: count the ones that stay, the last appended of each
        // entry.
        std::unordered_map<std::string_view, std::size_t> staying = countRows(chosen, false);
        std::vector<std::string> kept;
        kept.reserve(lines_.size() - going);
        // Going backwards keeps the last of equal entries, the same result as the other branch.
        // For "a.", "b.", "a.", "c." with "b.", "c." and one "a." chosen, one "a." stays: the
        // later one takes the count, and the first finds 0 and is dropped.
        for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
            const auto it = staying.find(*line);
            if (it == staying.end() || it->second == 0) continue;
            --it->second;
            kept.push_back(std::move(*line));
        }
        // kept was filled from the end, so reading it in reverse restores the order of appending.
        lines_.assign(std::make_move_iterator(kept.rbegin()),
                      std::make_move_iterator(kept.rend()));
    }
    linesChanged();
    notice_->clear();
}

void AbbreviationDialog::saveAs() {
    const std::optional<QString> path = savePrompt_(tr("Save abbreviation list"));
    if (!path) return;
    RunCommand(this, "save the abbreviation list", [&] {
        WholeFile file(*path);
        // Writes the whole list in the order of appending, whatever the search shows.
        file.write(AbbreviationFileBytes(lines_));
        file.commit();
        // Reached only when write and commit did not throw, so after a failed save the edits still
        // count as unsaved.
        savedSinceEdit_ = true;
    });
}

// ---- leaving with edits

bool AbbreviationDialog::eventFilter(QObject* watched, QEvent* event) {
    // With nothing typed the key passes on, and Return reaches the dialog's default button, OK.
    if (watched == entry_ && event->type() == QEvent::KeyPress && !entry_->text().isEmpty()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addEntry();
            // Returning true ends the key press here; otherwise it would go on to the dialog and
            // press OK as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Esc, or the window's close button, with edits neither used nor saved asks what to do.
void AbbreviationDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog answers Esc by rejecting, which would drop the edits, so the key is taken before it
    // gets there.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        hasUnsavedEdits()) {
        event->accept();
        leaveWithEdits();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AbbreviationDialog::closeEvent(QCloseEvent* event) {
    if (!hasUnsavedEdits()) return QDialog::closeEvent(event);
    // Refusing the event keeps the window open; it then closes only if the answer leads to accept
    // or reject.
    event->ignore();
    leaveWithEdits();
}

void AbbreviationDialog::leaveWithEdits() {
    QMessageBox box(QMessageBox::Question, tr("Abbreviation list"),
                    tr("The list has edits that are not in use."), QMessageBox::NoButton, this);
    box.setInformativeText(tr("Use them for the next parse, or discard them?"));
    QPushButton* use = box.addButton(tr("Use the edited list"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(tr("Discard the edits"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(tr("Keep editing"), QMessageBox::RejectRole);
    box.setDefaultButton(use);
    // Esc in the question, or closing it, counts as "Keep editing", which matches neither branch
    // below and leaves the dialog open.
    box.setEscapeButton(keep);
    box.exec();
    if (box.clickedButton() == use) {
        accept();
    } else if (box.clickedButton() == discard) {
        reject();
    }
}

}  // namespace clausemill

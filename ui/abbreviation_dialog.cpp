#include "ui/abbreviation_dialog.h"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "ui/command_boundary.h"
#include "ui/whole_file.h"

namespace clausemill {

// The sorted entries, as many as the filter lets through; rows are made on demand, so a list
// of a million entries shows at once.
class AbbreviationModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setLines(const std::vector<std::string>& lines) {
        beginResetModel();
        AbbreviationList list;
        for (const std::string& line : lines) list.Append(line);
        list.Sort();
        sorted_ = std::move(list);
        refilter();
        endResetModel();
    }

    void setFilter(const QString& filter) {
        beginResetModel();
        filter_ = filter;
        refilter();
        endResetModel();
    }

    const std::string& entryAt(int row) const {
        return sorted_[shown_[static_cast<std::size_t>(row)]];
    }

    int rowCount(const QModelIndex& parent = {}) const override {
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
            if (filter_.isEmpty() ||
                QString::fromStdString(sorted_[i]).contains(filter_, Qt::CaseInsensitive)) {
                shown_.push_back(i);
            }
        }
    }

    AbbreviationList sorted_;
    std::vector<std::int32_t> shown_;
    QString filter_;
};

namespace {

QString originOf(const AbbreviationsInUse& inUse) {
    const QString file = QString::fromStdString(inUse.File().string());
    switch (inUse.Source()) {
    case AbbreviationsInUse::Origin::BuiltIn: return QObject::tr("the built-in list");
    case AbbreviationsInUse::Origin::StartupFile:
        return QObject::tr("%1 in %2").arg(file, QDir::currentPath());
    case AbbreviationsInUse::Origin::File: return file;
    case AbbreviationsInUse::Origin::Edited:
        return file.isEmpty() ? QObject::tr("an edited list")
                              : QObject::tr("edited from %1").arg(file);
    }
    return {};
}

}  // namespace

std::string AbbreviationFileBytes(const std::vector<std::string>& lines) {
    std::string bytes;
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
    source_->setTextFormat(Qt::PlainText);
    source_->setWordWrap(true);
    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(tr("Search the list"));
    filter_->setClearButtonEnabled(true);
    auto* filterLabel = new QLabel(tr("&Search:"), this);
    filterLabel->setBuddy(filter_);
    list_ = new QListView(this);
    list_->setModel(model_);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setAccessibleName(tr("Abbreviations, sorted"));
    entry_ = new QLineEdit(this);
    entry_->setPlaceholderText(tr("New entry, e.g. Prof."));
    auto* entryLabel = new QLabel(tr("&New entry:"), this);
    entryLabel->setBuddy(entry_);
    add_ = new QPushButton(tr("&Add"), this);
    remove_ = new QPushButton(tr("&Remove"), this);
    save_ = new QPushButton(tr("Sa&ve as\u2026"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* grid = new QGridLayout;
    grid->addWidget(filterLabel, 0, 0);
    grid->addWidget(filter_, 0, 1, 1, 2);
    grid->addWidget(list_, 1, 0, 1, 3);
    grid->addWidget(entryLabel, 2, 0);
    grid->addWidget(entry_, 2, 1);
    grid->addWidget(add_, 2, 2);
    auto* actions = new QHBoxLayout;
    actions->addWidget(remove_);
    actions->addWidget(save_);
    actions->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(source_);
    layout->addLayout(grid, 1);
    layout->addLayout(actions);
    layout->addWidget(buttons);
    resize(420, 480);

    savePrompt_ = [this](const QString& title) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(
            this, title, QDir::current().filePath(QStringLiteral("Abbrev1.txt")),
            tr("Text files (*.txt);;All files (*)"));
        if (path.isEmpty()) return std::nullopt;
        return path;
    };

    connect(filter_, &QLineEdit::textChanged, model_, &AbbreviationModel::setFilter);
    connect(entry_, &QLineEdit::textChanged, this,
            [this](const QString& text) { add_->setEnabled(!text.isEmpty()); });
    connect(add_, &QPushButton::clicked, this, &AbbreviationDialog::addEntry);
    connect(remove_, &QPushButton::clicked, this, &AbbreviationDialog::removeSelected);
    connect(save_, &QPushButton::clicked, this, &AbbreviationDialog::saveAs);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    add_->setEnabled(false);
    // Return adds the entry being typed rather than closing the dialog.
    for (QPushButton* button : {remove_, save_}) button->setAutoDefault(false);
    add_->setDefault(true);
    model_->setLines(lines_);
    describeSource();
}

AbbreviationDialog::~AbbreviationDialog() = default;

void AbbreviationDialog::setSavePrompt(SavePrompt prompt) { savePrompt_ = std::move(prompt); }

QStringList AbbreviationDialog::shownEntries() const {
    QStringList shown;
    for (int row = 0; row < model_->rowCount(); ++row) {
        shown << QString::fromStdString(model_->entryAt(row));
    }
    return shown;
}

void AbbreviationDialog::describeSource() {
    const QString count = lines_.size() == 1 ? tr("1 entry") : tr("%1 entries").arg(lines_.size());
    source_->setText(edited_ ? tr("Edited from %1; %2.").arg(origin_, count)
                             : tr("In use: %1; %2.").arg(origin_, count));
}

void AbbreviationDialog::linesChanged() {
    const WaitCursor wait;  // a large list takes a moment to sort
    edited_ = true;
    model_->setLines(lines_);
    describeSource();
}

// An entry is one line of a list file: line breaks cannot be part of it.
void AbbreviationDialog::addEntry() {
    const QString text = entry_->text();
    if (text.isEmpty()) return;
    QString line = text;
    line.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QChar(0));
    lines_.push_back(line.toStdString());
    entry_->clear();
    linesChanged();
}

// Removes the selected entries; of entries that are equal, the first appended goes first.
void AbbreviationDialog::removeSelected() {
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    for (const QModelIndex& index : selected) {
        const std::string& entry = model_->entryAt(index.row());
        const auto it = std::find(lines_.begin(), lines_.end(), entry);
        if (it != lines_.end()) lines_.erase(it);
    }
    linesChanged();
}

void AbbreviationDialog::saveAs() {
    const std::optional<QString> path = savePrompt_(tr("Save abbreviation list"));
    if (!path) return;
    RunCommand(this, "save the abbreviation list", [&] {
        WholeFile file(*path);
        file.write(AbbreviationFileBytes(lines_));
        file.commit();
    });
}

}  // namespace clausemill

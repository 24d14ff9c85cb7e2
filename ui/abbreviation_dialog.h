#pragma once
// Report > Abbreviation list: the list in use, sorted as the parse searches it, with where it
// came from and how many entries it has. It can be searched, entries added (an entry already
// there is shown instead) and removed, and saved as a file that "Select Abbreviation file"
// (or Abbrev1.txt) reads back to the same list. OK hands the edited list to the window; the
// next parse uses it. Esc with edits neither used nor saved asks before they are lost.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/abbreviations_in_use.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace clausemill {

class AbbreviationModel;

class AbbreviationDialog : public QDialog {
    Q_OBJECT
public:
    AbbreviationDialog(const AbbreviationsInUse& inUse, QWidget* parent = nullptr);
    ~AbbreviationDialog() override;

    /// Asks for the file to save as, with the dialog's title; nullopt when cancelled. Tests
    /// set their own; by default a save dialog is shown.
    using SavePrompt = std::function<std::optional<QString>(const QString& title)>;
    void setSavePrompt(SavePrompt prompt);

    /// The text "Suggest from the text" looks at (UTF-8, CR LF line breaks); without one the
    /// button is disabled.
    void setSuggestionText(std::function<std::string()> text);
    /// Whether entries suggested from the text were added.
    bool suggestionsAdded() const { return suggestionsAdded_; }

    /// The entries in append order: the list's lines, then the ones added, less the removed.
    const std::vector<std::string>& lines() const { return lines_; }
    bool edited() const { return edited_; }
    /// Edited since it opened, and not saved to a file since the last edit.
    bool hasUnsavedEdits() const { return edited_ && !savedSinceEdit_; }

    /// The entries shown, sorted, as the filter leaves them.
    QStringList shownEntries() const;

    QLineEdit* filterEdit() const { return filter_; }
    QLineEdit* entryEdit() const { return entry_; }
    QListView* listView() const { return list_; }
    QLabel* sourceLabel() const { return source_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* suggestButton() const { return suggest_; }
    /// What the last addition said: the entry added, or that it was there already.
    QLabel* noticeLabel() const { return notice_; }

public slots:
    void addEntry();
    void removeSelected();
    void saveAs();
    void suggestFromText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void linesChanged();
    void showEntry(const std::string& entry);
    std::unordered_map<std::string_view, std::size_t> countRows(const std::vector<bool>& chosen,
                                                                bool which) const;
    void leaveWithEdits();
    void describeSource();

    std::vector<std::string> lines_;
    bool edited_ = false;
    bool savedSinceEdit_ = false;
    QString origin_;  // what the list in use is, in words
    SavePrompt savePrompt_;
    std::function<std::string()> suggestionText_;
    bool suggestionsAdded_ = false;
    AbbreviationModel* model_;
    QLabel* source_;
    QLineEdit* filter_;
    QListView* list_;
    QLineEdit* entry_;
    QLabel* notice_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* save_;
    QPushButton* suggest_;
};

/// The bytes of a file whose lines the list loader reads back as lines, in order: each line
/// ended by LF, UTF-8; a byte-order mark first when the first line starts with U+FEFF, which
/// the loader would otherwise drop as one.
std::string AbbreviationFileBytes(const std::vector<std::string>& lines);

}  // namespace clausemill

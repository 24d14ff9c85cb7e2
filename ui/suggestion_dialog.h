#pragma once
// "Suggest from the text…" of the abbreviation list editor: the entries the list lacks for the
// input text, each with its evidence and an example, best first. The ticked ones are what OK
// hands back to the editor.

#include <QDialog>
#include <string>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "report/abbreviation_suggestions.h"

class QLabel;
class QSpinBox;
class QTreeWidget;

namespace clausemill {

class SuggestionDialog : public QDialog {
    Q_OBJECT
public:
    /// The candidates of text (UTF-8, CR LF line breaks) for the list of lines (in append
    /// order, sorted here as the parse sorts them).
    SuggestionDialog(std::string text, const std::vector<std::string>& lines,
                     QWidget* parent = nullptr);

    /// The entries ticked, best first.
    std::vector<std::string> tickedEntries() const;

    const std::vector<AbbreviationSuggestion>& suggestions() const { return suggestions_; }
    QTreeWidget* table() const { return table_; }
    QSpinBox* minCountBox() const { return minCount_; }
    QLabel* summaryLabel() const { return summary_; }

private:
    void suggest();

    std::string text_;
    AbbreviationList list_;
    std::vector<AbbreviationSuggestion> suggestions_;
    QLabel* summary_;
    QSpinBox* minCount_;
    QTreeWidget* table_;
};

}  // namespace clausemill

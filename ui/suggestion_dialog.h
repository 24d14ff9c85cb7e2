#pragma once
// "Suggest from the text…" of the abbreviation list editor: the entries the list lacks for the
// input text, each with its evidence and an example, best first. The ticked ones are what OK
// hands back to the editor. The text is looked through on a thread of its own, so that a book
// leaves the window as it was meanwhile: a busy bar shows the search, Cancel ends it with the
// dialog, and the candidates fill the table when it is done.

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "report/abbreviation_suggestions.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace clausemill {

class SuggestionDialog : public QDialog {
    Q_OBJECT
public:
    /// How the candidates are found, on the dialog's worker thread; a test may hold it back.
    using Search = std::function<std::vector<AbbreviationSuggestion>(
        std::string_view text, const AbbreviationList& list, const SuggestionOptions& options)>;

    /// The candidates of text (UTF-8, CR LF line breaks) for the list of lines (in append
    /// order, sorted here as the parse sorts them), looked for at once; search empty is
    /// SuggestAbbreviations.
    SuggestionDialog(std::string text, const std::vector<std::string>& lines,
                     QWidget* parent = nullptr, Search search = {});
    ~SuggestionDialog() override;

    /// The entries ticked, best first.
    std::vector<std::string> tickedEntries() const;

    /// Whether the candidates for the count in the box are still being looked for.
    bool searching() const { return searching_; }

    const std::vector<AbbreviationSuggestion>& suggestions() const { return suggestions_; }
    QTreeWidget* table() const { return table_; }
    QSpinBox* minCountBox() const { return minCount_; }
    QLabel* summaryLabel() const { return summary_; }
    QProgressBar* busyBar() const { return busy_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* cancelButton() const { return cancel_; }

    /// Ends the search, if one runs, with the dialog.
    void done(int result) override;

signals:
    /// The candidates of a search are in the table (or its error was shown).
    void suggestionsShown();

private:
    void suggest();
    void lookFor(std::uint64_t run, const SuggestionOptions& options);
    void stopSearch();
    void showFound(std::uint64_t run, std::shared_ptr<std::vector<AbbreviationSuggestion>> found,
                   std::exception_ptr error);

    std::string text_;
    AbbreviationList list_;
    Search search_;
    std::vector<AbbreviationSuggestion> suggestions_;
    QLabel* summary_;
    QSpinBox* minCount_;
    QProgressBar* busy_;
    QTreeWidget* table_;
    QPushButton* add_;
    QPushButton* cancel_;
    // The search: one at a time; a new count stops the one running and starts another.
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::uint64_t run_ = 0;  // of the latest search; what an earlier one finds is dropped
    bool searching_ = false;
};

}  // namespace clausemill

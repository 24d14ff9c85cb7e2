#pragma once
// The main window's client area: input pane, report pane, three commands and the credit line,
// at the places the design gives them. The program's frame (menu bar, find bar, status bar)
// holds it; on its own it is the whole window as designed.

#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "parsing/text_file.h"
#include "report/memory_report_pane.h"
#include "ui/abbreviations_in_use.h"
#include "ui/parsed_report.h"
#include "ui/report_trace.h"

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QLabel;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;

namespace clausemill {

class CreditLabel;
class ReportView;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    /// The most the input pane takes, in bytes of its UTF-8 text with CR LF line breaks.
    static constexpr qsizetype MemoCapacity = qsizetype{32} << 20;

    explicit TForm1(QWidget* parent = nullptr);
    /// The same window with other capacities for the input pane (bytes, as MemoCapacity) and
    /// the report pane (see MemoryReportPane), so their limits can be met with small texts.
    TForm1(QWidget* parent, qsizetype memoCapacity, std::int64_t reportCapacity);
    ~TForm1() override;

    /// Asks the user for a file with the given dialog title; nullopt when cancelled. By default
    /// it shows OpenDialog1; tests replace it to choose files without a modal dialog.
    using PathPrompt = std::function<std::optional<QString>(const QString& title)>;
    void setPathPrompt(PathPrompt prompt);

    const AbbreviationList& abbreviations() const { return *Abbreviations.List(); }
    const AbbreviationsInUse& abbreviationsInUse() const { return Abbreviations; }
    /// Replaces the list with entries (in append order) from an editor; the next parse uses it.
    void useAbbreviations(std::vector<std::string> lines);

    /// Loads a text file into the input pane as "Select a file to parse" does, the error box
    /// included; once it is loaded, OpenDialog1 starts in its folder.
    void openFile(const QString& path);

    /// The input pane's text as a parse reads it (UTF-8, CR LF line breaks).
    std::string inputParseText() const;
    /// The CR LF pairs of that text that stand for a lone LF or CR of the loaded file, while
    /// the pane holds it unedited (none once edited): code point offsets count them as one.
    const std::vector<std::int64_t>& inputWidenedBreaks() const;

    /// The last parse, or null before the first.
    const std::shared_ptr<const ParsedReport>& lastParse() const { return lastParse_; }
    /// Whether the input text or the list changed since the last parse, so the report no
    /// longer shows what a parse would give now.
    bool changedSinceParse() const { return changedSinceParse_; }
    /// The file the input pane was loaded from; empty for the sample text.
    const QString& inputPath() const { return inputPath_; }
    /// Whether the input pane changed since its text was loaded (or since the start).
    bool inputEdited() const { return inputEdited_; }
    /// Where a NUL ended the loaded file's text before the file's end, while the pane holds
    /// that text unedited.
    const std::optional<NulCut>& inputCut() const { return inputCut_; }

    /// The commands behind the buttons as actions with their shortcuts, for a menu.
    QAction* parseAction() const { return parseAction_; }
    QAction* loadAction() const { return loadAction_; }
    QAction* abbreviationFileAction() const { return abbreviationFileAction_; }

    // The window's parts, under the names its design gives them.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    ReportView* OutText = nullptr;
    QPushButton* LoadBtn = nullptr;
    QPushButton* Abbrevbtn = nullptr;
    QPushButton* ParseBtn = nullptr;
    CreditLabel* StaticText1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;

signals:
    /// The input text, the list, or the report changed; so may everything derived from them.
    void stateChanged();

public slots:
    void ParseBtnClick();
    void LoadBtnClick();
    void AbbrevbtnClick();
    void StaticText1Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A text file dropped anywhere on the window, the input pane included, is loaded as
    // "Select a file to parse" loads it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls(std::int64_t reportCapacity);
    void createCreditLine(QFont font);
    void createActions();
    void placeControls();
    void layOutControls();
    void colorControls();
    void createOpenDialog();
    void connectCommands();
    void describeControls();
    void FormCreate();

    void loadTextFile(const QString& path);
    std::string capacityDetails(const QString& path) const;
    std::string reportFullDetails() const;
    void loadOutsideFile(const QString& path);
    void inputChanged();
    void listChanged();
    void finishParse(std::shared_ptr<ParsedReport> parse);
    static std::optional<QString> droppedFile(const QMimeData* mime);
    bool acceptFileDrag(QDropEvent* event);

    void traceReportLine(std::int64_t position);

    std::optional<QString> askForFile(const QString& title);
    std::optional<QString> showOpenDialog();

    AbbreviationsInUse Abbreviations;
    PathPrompt pathPrompt_;
    qsizetype memoCapacity_;
    QAction* parseAction_ = nullptr;
    QAction* loadAction_ = nullptr;
    QAction* abbreviationFileAction_ = nullptr;
    QString inputPath_;
    bool inputEdited_ = false;
    std::optional<NulCut> inputCut_;
    // Where the loaded file's lone line breaks were, while the pane holds that file unedited.
    std::vector<std::int64_t> inputWidenedBreaks_;
    // The text as loaded (the file's, or the sample), while the pane holds it unedited: a
    // parse takes it instead of reading a book's worth back out of the pane's document.
    std::string inputText_;
    bool inputTextKept_ = false;
    std::shared_ptr<const ParsedReport> lastParse_;
    bool changedSinceParse_ = false;
    ReportTrace trace_;
};

}  // namespace clausemill

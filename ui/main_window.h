#pragma once
// The main window: input pane, report pane, three commands and the credit line.

#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "parsing/abbreviation_list.h"
#include "report/memory_report_pane.h"
#include "report/parse_run.h"
#include "ui/utf16_offsets.h"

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

    const AbbreviationList& abbreviations() const { return Abbreviations; }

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

public slots:
    void ParseBtnClick();
    void LoadBtnClick();
    void AbbrevbtnClick();
    void StaticText1Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A text file dropped anywhere on the window, the input pane included, is loaded as
    // "Select a file to parse" loads it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls(std::int64_t reportCapacity);
    void createCreditLine(QFont font);
    void placeControls();
    void createOpenDialog();
    void connectCommands();
    void describeControls();
    void FormCreate();

    void loadTextFile(const QString& path);
    static std::optional<QString> droppedFile(const QMimeData* mime);
    bool acceptFileDrag(QDropEvent* event);

    // The link from report lines back to the input text, from a parse until the input
    // changes: the parsed text, the list it was parsed with and one span per report line.
    void keepTrace(std::string text);
    void clearTrace();
    void traceReportLine(std::int64_t position);
    QString reportLineToolTip(std::int64_t line);

    std::optional<QString> askForFile(const QString& title);
    std::optional<QString> showOpenDialog();

    AbbreviationList Abbreviations;
    PathPrompt pathPrompt_;
    qsizetype memoCapacity_;
    std::string traceText_;
    AbbreviationList traceAbbreviations_;
    std::vector<SourceSpan> traceLines_;
    std::vector<ReportLineKind> traceKinds_;
    Utf16Offsets traceOffsets_;
};

}  // namespace clausemill

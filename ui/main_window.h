#pragma once
// The main window: input pane, report pane, three commands and the credit line.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "parsing/abbreviation_list.h"

class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace clausemill {

class CreditLabel;
class ReportView;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    /// The most the input pane takes, in bytes of its UTF-8 text with CR LF line breaks.
    static constexpr qsizetype MemoCapacity = qsizetype{32} << 20;

    explicit TForm1(QWidget* parent = nullptr);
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

private:
    void FormCreate();

    AbbreviationList Abbreviations;
    PathPrompt pathPrompt_;
};

}  // namespace clausemill

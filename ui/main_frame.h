#pragma once
// The program's window: the designed client area (TForm1) with a menu bar above it, a find
// bar and a status bar below it. Everything the client area does stays as it is; the frame
// adds the commands around it: save, print, copy, find, statistics, the abbreviation list.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "ui/find_bar.h"
#include "ui/parsed_report.h"
#include "ui/report_counts.h"

class QAction;
class QFileDialog;
class QLabel;
class QPagedPaintDevice;
class QPrinter;

namespace clausemill {

class ElidedLabel;
class TForm1;

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit MainFrame(QWidget* parent = nullptr);
    /// The same with the client area's other capacities (see TForm1).
    MainFrame(QWidget* parent, qsizetype memoCapacity, std::int64_t reportCapacity);
    ~MainFrame() override;

    TForm1* Form1 = nullptr;
    FindBar* findBar() const { return findBar_; }

    /// Asks where to save: the title, the filters offered; the chosen path and the index of
    /// the filter chosen, or nullopt when cancelled. By default the frame's save dialog;
    /// tests set their own, as TForm1::setPathPrompt.
    struct SaveChoice {
        QString path;
        int filter = 0;
    };
    using SavePrompt =
        std::function<std::optional<SaveChoice>(const QString& title, const QStringList& filters)>;
    void setSavePrompt(SavePrompt prompt);
    /// Asks for the printer's settings; false when cancelled. By default the print dialog.
    using PrintPrompt = std::function<bool(QPrinter& printer)>;
    void setPrintPrompt(PrintPrompt prompt);
    /// Asks for the gold file to compare with; nullopt when cancelled. By default an open
    /// dialog.
    using GoldPrompt = std::function<std::optional<QString>(const QString& title)>;
    void setGoldPrompt(GoldPrompt prompt);

    /// The status bar's parts: the input's name, where a NUL ended the loaded text (empty
    /// unless one did), the last parse, and the warning that the report is out of date (empty
    /// while it is current).
    QString inputStatus() const;
    QString textEndStatus() const;
    QString parseStatus() const;
    QString staleStatus() const;

    /// What the status bar tells for a while after a command: where a save or export went,
    /// that one was cancelled; empty when it tells nothing.
    QString statusMessage() const;

    /// Every command of the menus, by its object name ("saveReport", "find", ...).
    QAction* action(const QString& name) const;

public slots:
    void saveReportAs();
    void printReport();
    void exportPdf();
    void quit();
    void copy();
    void selectAll();
    void find();
    void findNext();
    void findPrevious();
    void parseAsYouTypeToggled();
    void showStatistics();
    void showAbbreviationList();
    void compareWithGold();
    void openHomePage();
    void showAbout();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createFindBar();
    void createStatusBar();
    void sizeToClientArea();
    void placeOnScreen();
    void updateCommands();
    void updateStatus();
    void setFindBarShown(bool shown);
    void parseWhileTyping();
    FindBar::Pane activePane() const;
    bool printTo(QPagedPaintDevice& device, bool exporting);
    bool reportUpToDate(const QString& parseFirst, const QString& asItStands);
    void tell(const QString& message);
    std::optional<SaveChoice> askWhereToSave(const QString& title, const QStringList& filters);

    QAction* newAction(const char* name, const QString& text, const QKeySequence& keys,
                       void (MainFrame::*slot)());

    FindBar* findBar_ = nullptr;
    ElidedLabel* inputLabel_ = nullptr;
    ElidedLabel* textEndLabel_ = nullptr;
    ElidedLabel* parseLabel_ = nullptr;
    QLabel* staleLabel_ = nullptr;
    SavePrompt savePrompt_;
    PrintPrompt printPrompt_;
    GoldPrompt goldPrompt_;
    // The counts before suggested entries were added, shown beside those of the parse made
    // with them until the next parse.
    std::optional<ReportCounts> countsBefore_;
    std::shared_ptr<const ParsedReport> parseWithSuggestions_;
    std::unique_ptr<QPrinter> printer_;
    QTimer typingPause_;  // parse as you type: runs out once the changes have paused
    QString waitNotice_;  // why it waits for Parse text, as last told: a parse takes it away
    std::map<QString, QFileDialog*> saveDialogs_;
    QList<QAction*> actions_;
    QWidget* lastPane_ = nullptr;  // the pane that had the focus last: Copy and Find act there
    bool placed_ = false;
    bool findBarShown_ = false;
    int findBarRise_ = 0;  // what the frame grew by when the find bar came
};

}  // namespace clausemill

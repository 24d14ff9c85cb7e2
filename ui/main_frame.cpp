#include "ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "ui/abbreviation_dialog.h"
#include "ui/command_boundary.h"
#include "ui/count_text.h"
#include "ui/dialog_popups.h"
#include "ui/elided_label.h"
#include "ui/gold_comparison_dialog.h"
#include "ui/main_window.h"
#include "ui/placement.h"
#include "ui/report_counts.h"
#include "ui/report_export.h"
#include "ui/report_printer.h"
#include "ui/report_view.h"
#include "ui/statistics_dialog.h"
#include "ui/utf16_offsets.h"
#include "ui/whole_file.h"
#include "parsing/text_file.h"
#include "report/gold_comparison.h"

namespace clausemill {

namespace {

// The frame's designed position.
constexpr QPoint kDesignPosition(225, 150);
// The frame the design's numbers imply around the client area (1023 x 551 outside): used
// until the window system tells the real one.
constexpr QMargins kDesignFrameMargins(8, 28, 8, 8);
// How long the status bar tells where a save went, in milliseconds.
constexpr int kToldFor = 15000;
// Parse as you type: the pause after the last change, and the longest parse it waits for; a
// longer one would hold up the typing. The page keeps the same rule (LIVE_* in web/page.js).
constexpr int kTypingPause = 300;
constexpr double kLongestTypingParseMs = 50.0;
// The least text, in characters, whose parse tells the rate: a shorter one's time is mostly
// fixed cost. Without such a parse, a text is taken to parse at the assumed rate, well below
// what the window and the page reach (docs/performance.md), so a slower machine is not held up
// either.
constexpr std::int64_t kRateFrom = 64 * 1024;
constexpr double kAssumedCharactersPerMs = 20000;

// How long parsing a text of characters is expected to take, from the last parse.
double expectedParseMs(double characters, const ParsedReport* last) {
    if (last && last->inputCharacters >= kRateFrom) {
        return last->milliseconds * characters / static_cast<double>(last->inputCharacters);
    }
    return characters / kAssumedCharactersPerMs;
}

QString inputTitle(const QString& path) {
    return path.isEmpty() ? QObject::tr("Sample text") : QFileInfo(path).fileName();
}

// A file's text cut short at a NUL (a binary file, UTF-16 without a byte-order mark) is
// loaded as it reads; the status bar says so.
QString textEndOf(const std::optional<NulCut>& cut) {
    if (!cut) return {};
    const QLocale locale;
    const auto offset = static_cast<qulonglong>(cut->nulOffset);
    if (cut->fileBytes <= cut->nulOffset) {
        return QObject::tr("Text ends at the NUL at offset %1").arg(locale.toString(offset));
    }
    return QObject::tr("Text ends at the NUL at offset %1 of %2")
        .arg(locale.toString(offset),
             CountText(static_cast<std::int64_t>(cut->fileBytes), QObject::tr("%1 byte"),
                       QObject::tr("%1 bytes")));
}

// "html" for "HTML (*.html *.htm)".
QString firstSuffixOf(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    return pattern.match(filter).captured(1);
}

// A selection of one line is what a user means to find next.
QString needleFrom(const QString& selected) {
    if (selected.isEmpty() || selected.contains(QLatin1Char('\n')) ||
        selected.contains(QChar::ParagraphSeparator) || selected.size() > 200) {
        return {};
    }
    return selected;
}

}  // namespace

MainFrame::MainFrame(QWidget* parent)
    : MainFrame(parent, TForm1::MemoCapacity, MemoryReportPane::DefaultCapacity) {}

MainFrame::MainFrame(QWidget* parent, qsizetype memoCapacity, std::int64_t reportCapacity)
    : QMainWindow(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    auto* client = new QWidget(this);
    Form1 = new TForm1(client, memoCapacity, reportCapacity);
    setWindowTitle(Form1->windowTitle());
    setCentralWidget(client);
    createFindBar();
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Form1, 1);
    column->addWidget(findBar_);
    createActions();
    createMenus();
    createStatusBar();

    savePrompt_ = [this](const QString& title, const QStringList& filters) {
        return askWhereToSave(title, filters);
    };
    printPrompt_ = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    goldPrompt_ = [this](const QString& title) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(
            this, title, QDir::currentPath(), tr("Text files (*.txt *.gold);;All files (*)"));
        if (path.isEmpty()) return std::nullopt;
        return path;
    };

    typingPause_.setSingleShot(true);
    typingPause_.setInterval(kTypingPause);
    connect(&typingPause_, &QTimer::timeout, this, &MainFrame::parseWhileTyping);
    connect(Form1, &TForm1::stateChanged, this, [this] {
        updateStatus();
        updateCommands();
        if (!Form1->changedSinceParse()) {
            typingPause_.stop();  // parsed by other means: nothing is left to follow
            if (statusBar()->currentMessage() == waitNotice_) statusBar()->clearMessage();
        } else if (action(QStringLiteral("parseAsYouType"))->isChecked()) {
            typingPause_.start();  // again: the report follows once the changes pause
        }
        if (findBar_->pane() == FindBar::Pane::Report) findBar_->textChanged();  // a new report
    });
    connect(Form1->OutText, &ReportView::selectionChanged, this, &MainFrame::updateCommands);
    connect(Form1->Memo1, &QPlainTextEdit::selectionChanged, this, &MainFrame::updateCommands);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == Form1->Memo1 || now == Form1->OutText) {
            lastPane_ = now;
            updateCommands();
        }
    });
    lastPane_ = Form1->Memo1;

    sizeToClientArea();
    move(kDesignPosition);
    placeOnScreen();
    updateStatus();
    updateCommands();
}

// The parts are destroyed after this destructor, when the frame is only a QWidget: the focus
// moving as they go, or their own signals, must no longer reach it.
MainFrame::~MainFrame() {
    qApp->disconnect(this);
    Form1->disconnect(this);
    Form1->OutText->disconnect(this);
    Form1->Memo1->disconnect(this);
}

void MainFrame::setSavePrompt(SavePrompt prompt) { savePrompt_ = std::move(prompt); }

void MainFrame::setPrintPrompt(PrintPrompt prompt) { printPrompt_ = std::move(prompt); }

void MainFrame::setGoldPrompt(GoldPrompt prompt) { goldPrompt_ = std::move(prompt); }

QAction* MainFrame::newAction(const char* name, const QString& text, const QKeySequence& keys,
                              void (MainFrame::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) action->setShortcut(keys);
    connect(action, &QAction::triggered, this, slot);
    actions_.append(action);
    return action;
}

QAction* MainFrame::action(const QString& name) const {
    for (QAction* candidate : actions_) {
        if (candidate->objectName() == name) return candidate;
    }
    return nullptr;
}

void MainFrame::createActions() {
    Form1->loadAction()->setObjectName(QStringLiteral("openText"));
    Form1->abbreviationFileAction()->setObjectName(QStringLiteral("openAbbreviations"));
    Form1->parseAction()->setObjectName(QStringLiteral("parse"));
    actions_ << Form1->loadAction() << Form1->abbreviationFileAction() << Form1->parseAction();

    newAction("saveReport", tr("&Save report as\u2026"), QKeySequence::Save,
              &MainFrame::saveReportAs);
    newAction("printReport", tr("&Print report\u2026"), QKeySequence::Print,
              &MainFrame::printReport);
    newAction("exportPdf", tr("&Export as PDF\u2026"), {}, &MainFrame::exportPdf);
    newAction("quit", tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), &MainFrame::quit);
    newAction("copy", tr("&Copy"), QKeySequence::Copy, &MainFrame::copy);
    newAction("selectAll", tr("Select &all"), QKeySequence::SelectAll, &MainFrame::selectAll);
    newAction("find", tr("&Find\u2026"), QKeySequence(Qt::CTRL | Qt::Key_F), &MainFrame::find);
    newAction("findNext", tr("Find &next"), QKeySequence(Qt::Key_F3), &MainFrame::findNext);
    newAction("findPrevious", tr("Find &previous"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
              &MainFrame::findPrevious);
    QAction* asYouType = newAction("parseAsYouType", tr("Parse as &you type"), {},
                                   &MainFrame::parseAsYouTypeToggled);
    asYouType->setCheckable(true);  // off at start, and not kept: the window keeps nothing
    newAction("statistics", tr("&Statistics\u2026"), {}, &MainFrame::showStatistics);
    newAction("abbreviationList", tr("&Abbreviation list\u2026"), {},
              &MainFrame::showAbbreviationList);
    newAction("compareGold", tr("&Compare with gold\u2026"), {}, &MainFrame::compareWithGold);
    newAction("homePage", tr("&Home page"), {}, &MainFrame::openHomePage);
    newAction("about", tr("&About Clausemill"), {}, &MainFrame::showAbout);
    for (QAction* each : actions_) {
        each->setShortcutVisibleInContextMenu(true);
        if (!each->shortcut().isEmpty()) each->setToolTip(each->text().remove(QLatin1Char('&')));
    }
}

void MainFrame::createMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(action(QStringLiteral("openText")));
    file->addAction(action(QStringLiteral("openAbbreviations")));
    file->addSeparator();
    file->addAction(action(QStringLiteral("saveReport")));
    file->addAction(action(QStringLiteral("printReport")));
    file->addAction(action(QStringLiteral("exportPdf")));
    file->addSeparator();
    file->addAction(action(QStringLiteral("quit")));

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(action(QStringLiteral("copy")));
    edit->addAction(action(QStringLiteral("selectAll")));
    edit->addSeparator();
    edit->addAction(action(QStringLiteral("find")));
    edit->addAction(action(QStringLiteral("findNext")));
    edit->addAction(action(QStringLiteral("findPrevious")));

    QMenu* report = menuBar()->addMenu(tr("&Report"));
    report->addAction(action(QStringLiteral("parse")));
    report->addAction(action(QStringLiteral("parseAsYouType")));
    report->addSeparator();
    report->addAction(action(QStringLiteral("statistics")));
    report->addAction(action(QStringLiteral("abbreviationList")));
    report->addAction(action(QStringLiteral("compareGold")));

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(action(QStringLiteral("homePage")));
    help->addAction(action(QStringLiteral("about")));
}

void MainFrame::createFindBar() {
    findBar_ = new FindBar(Form1->OutText, Form1->Memo1, centralWidget());
    findBar_->hide();
    connect(findBar_, &FindBar::closed, this, [this] { setFindBarShown(false); });
}

void MainFrame::createStatusBar() {
    // However long a file's name, the status bar does not widen the window.
    inputLabel_ = new ElidedLabel(this);
    textEndLabel_ = new ElidedLabel(this);
    parseLabel_ = new ElidedLabel(this);
    staleLabel_ = new QLabel(this);
    staleLabel_->setTextFormat(Qt::PlainText);
    for (QLabel* label :
         std::initializer_list<QLabel*>{inputLabel_, textEndLabel_, parseLabel_, staleLabel_}) {
        label->setContentsMargins(4, 0, 12, 0);
    }
    QFont bold = staleLabel_->font();
    bold.setBold(true);
    staleLabel_->setFont(bold);
    inputLabel_->setAccessibleName(tr("Input"));
    textEndLabel_->setAccessibleName(tr("Where the text ends"));
    parseLabel_->setAccessibleName(tr("Last parse"));
    staleLabel_->setAccessibleName(tr("Report state"));
    statusBar()->addWidget(inputLabel_);
    statusBar()->addWidget(textEndLabel_);
    statusBar()->addWidget(parseLabel_, 1);
    statusBar()->addPermanentWidget(staleLabel_);
    statusBar()->setSizeGripEnabled(true);
}

// The frame grows by the menu bar and the status bar: the client area keeps its design size.
void MainFrame::sizeToClientArea() {
    resize(DesignClientSize.width(),
           DesignClientSize.height() + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    layout()->activate();
    resize(size() + (DesignClientSize - Form1->size()));
}

// At the design position unless the frame would not fit the screen there; then moved, and
// if need be shrunk, to fit.
void MainFrame::placeOnScreen() {
    const QScreen* screen = QGuiApplication::screenAt(pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QMargins margins = (frameGeometry().size() == geometry().size())
                           ? kDesignFrameMargins
                           : QMargins(geometry().left() - frameGeometry().left(),
                                      geometry().top() - frameGeometry().top(),
                                      frameGeometry().right() - geometry().right(),
                                      frameGeometry().bottom() - geometry().bottom());
    const QRect frame(pos(), size().grownBy(margins));
    const QRect fitted = FitFrame(frame, screen->availableGeometry());
    if (fitted == frame) return;
    move(fitted.topLeft());
    resize(fitted.size().shrunkBy(margins));
}

void MainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placed_) return;
    placed_ = true;
    placeOnScreen();  // again, now that the window system may know the frame's margins
}

// One save dialog for each command, kept for the window's life, so each starts where the last
// save went, with the format chosen last. It suggests the input's name in its folder, and
// adds the chosen format's suffix to a name typed without one before it asks whether to
// replace a file.
std::optional<MainFrame::SaveChoice> MainFrame::askWhereToSave(const QString& title,
                                                               const QStringList& filters) {
    QFileDialog*& dialog = saveDialogs_[title];
    if (!dialog) {
        dialog = new QFileDialog(this, title);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilters(filters);
        dialog->setDefaultSuffix(firstSuffixOf(filters.front()));
        connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
            dialog->setDefaultSuffix(firstSuffixOf(filter));
        });
        const QString input = Form1->inputPath();
        dialog->setDirectory(input.isEmpty() ? QDir::currentPath() : QFileInfo(input).absolutePath());
    }
    const QString input = Form1->inputPath();
    dialog->selectFile(input.isEmpty() ? QStringLiteral("report") : QFileInfo(input).completeBaseName());
    if (ExecWithoutLeftoverPopups(*dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return SaveChoice{dialog->selectedFiles().front(),
                      static_cast<int>(filters.indexOf(dialog->selectedNameFilter()))};
}

// ---- the status bar and what can be done

QString MainFrame::inputStatus() const { return inputLabel_->text(); }
QString MainFrame::textEndStatus() const { return textEndLabel_->text(); }
QString MainFrame::parseStatus() const { return parseLabel_->text(); }
QString MainFrame::staleStatus() const { return staleLabel_->text(); }

void MainFrame::updateStatus() {
    QString input = inputTitle(Form1->inputPath());
    if (Form1->inputEdited()) input += tr(", edited");
    inputLabel_->setText(input);
    inputLabel_->setToolTip(Form1->inputPath());
    textEndLabel_->setText(textEndOf(Form1->inputCut()));
    textEndLabel_->setVisible(Form1->inputCut().has_value());

    const std::shared_ptr<const ParsedReport>& parse = Form1->lastParse();
    if (!parse) {
        parseLabel_->setText(tr("Not parsed yet"));
        staleLabel_->clear();
        return;
    }
    const ReportCounts counts = CountReport(parse->lineKinds);
    // Tenths of a millisecond for a short text, whole ones for a book.
    const double ms = std::max(parse->milliseconds, 0.0);
    const QString when = tr("parsed at %1 in %2 ms")
                             .arg(parse->finishedAt.time().toString(QStringLiteral("HH:mm:ss")),
                                  QString::number(ms, 'f', ms < 10 ? 1 : 0));
    auto paragraphs = [](std::int64_t n) { return CountText(n, tr("%1 paragraph"), tr("%1 paragraphs")); };
    auto sentences = [](std::int64_t n) { return CountText(n, tr("%1 sentence"), tr("%1 sentences")); };
    QString numbers = tr("%1, %2, %3").arg(paragraphs(counts.paragraphs), sentences(counts.sentences),
                                           CountText(counts.words, tr("%1 word"), tr("%1 words")));
    if (countsBefore_ && parseWithSuggestions_ != parse) countsBefore_.reset();
    if (countsBefore_) {
        numbers += tr(" (before the suggested entries: %1, %2)")
                       .arg(paragraphs(countsBefore_->paragraphs), sentences(countsBefore_->sentences));
    }
    parseLabel_->setText(parse->complete ? QStringLiteral("%1; %2").arg(numbers, when)
                                         : tr("Report stopped at the pane's capacity; %1").arg(when));
    staleLabel_->setText(Form1->changedSinceParse() ? tr("Report out of date") : QString());
}

void MainFrame::updateCommands() {
    const std::shared_ptr<const ParsedReport>& parse = Form1->lastParse();
    const bool whole = parse && parse->complete;
    action(QStringLiteral("saveReport"))->setEnabled(whole);
    action(QStringLiteral("statistics"))->setEnabled(whole);
    action(QStringLiteral("printReport"))->setEnabled(parse != nullptr);
    action(QStringLiteral("exportPdf"))->setEnabled(parse != nullptr);
    const bool selected = lastPane_ == Form1->Memo1 ? Form1->Memo1->textCursor().hasSelection()
                                                    : Form1->OutText->hasSelection();
    action(QStringLiteral("copy"))->setEnabled(selected);
}

FindBar::Pane MainFrame::activePane() const {
    return lastPane_ == Form1->Memo1 ? FindBar::Pane::Input : FindBar::Pane::Report;
}

// ---- Edit

void MainFrame::copy() {
    if (lastPane_ == Form1->Memo1) {
        Form1->Memo1->copy();
    } else {
        Form1->OutText->copy();
    }
}

void MainFrame::selectAll() {
    if (lastPane_ == Form1->Memo1) {
        Form1->Memo1->selectAll();
    } else {
        Form1->OutText->selectAll();
    }
}

// The bar takes its own row under the client area: the frame grows by it while it shows,
// so the client area keeps its size (unless the frame is maximised or the screen is full).
void MainFrame::setFindBarShown(bool shown) {
    if (shown == findBarShown_) return;
    findBarShown_ = shown;
    findBar_->setVisible(shown);
    if (!shown) {
        resize(width(), height() - findBarRise_);
        findBarRise_ = 0;
        return;
    }
    if (isMaximized() || isFullScreen()) return;
    int rise = findBar_->sizeHint().height();
    if (const QScreen* where = screen()) {
        const int room = where->availableGeometry().bottom() - frameGeometry().bottom();
        rise = std::clamp(room, 0, rise);
    }
    findBarRise_ = rise;
    resize(width(), height() + rise);
}

void MainFrame::find() {
    const FindBar::Pane pane = activePane();
    const QString selected = pane == FindBar::Pane::Input
                                 ? Form1->Memo1->textCursor().selectedText()
                                 : Form1->OutText->selectedText();
    setFindBarShown(true);
    if (const QString needle = needleFrom(selected); !needle.isEmpty()) findBar_->setNeedle(needle);
    findBar_->open(pane);
}

void MainFrame::findNext() {
    if (findBar_->needle().isEmpty()) return find();
    setFindBarShown(true);
    findBar_->findNext();
}

void MainFrame::findPrevious() {
    if (findBar_->needle().isEmpty()) return find();
    setFindBarShown(true);
    findBar_->findPrevious();
}

// ---- File

void MainFrame::saveReportAs() {
    RunCommand(this, "save the report", [this] {
        if (!Form1->lastParse() || !Form1->lastParse()->complete) return;
        if (!reportUpToDate(tr("Parse and save"), tr("Save the last report"))) return;
        const std::shared_ptr<const ParsedReport> parse = Form1->lastParse();
        if (!parse || !parse->complete) return;  // the new parse stopped at the pane's capacity
        const std::optional<SaveChoice> choice = savePrompt_(tr("Save report as"), SaveFilters());
        if (!choice) return;
        const auto [path, format] = ResolveSaveName(choice->path, choice->filter);
        const WaitCursor wait;
        SaveReport(*parse, format, path);
        tell(tr("Saved the report to %1").arg(QDir::toNativeSeparators(path)));
    });
}

// A command on a report that no longer shows the input and the list asks first: parse now,
// go on with the report as it stands, or not at all. Returns whether to go on.
bool MainFrame::reportUpToDate(const QString& parseFirst, const QString& asItStands) {
    if (!Form1->changedSinceParse()) return true;
    QMessageBox box(QMessageBox::Question, tr("Report out of date"),
                    tr("The report is out of date."), QMessageBox::NoButton, this);
    box.setInformativeText(
        tr("The input text or the abbreviation list changed since the last parse."));
    QPushButton* parse = box.addButton(parseFirst, QMessageBox::AcceptRole);
    QPushButton* last = box.addButton(asItStands, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(parse);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == parse) {
        Form1->ParseBtnClick();
        return Form1->lastParse() != nullptr;
    }
    return box.clickedButton() == last;
}

void MainFrame::tell(const QString& message) { statusBar()->showMessage(message, kToldFor); }

QString MainFrame::statusMessage() const { return statusBar()->currentMessage(); }

// Page by page, with a dialog that tells how far it got and can stop it.
bool MainFrame::printTo(QPagedPaintDevice& device, bool exporting) {
    const std::shared_ptr<const ParsedReport> parse = Form1->lastParse();
    const QString title = inputTitle(parse ? parse->inputPath : QString());
    const ReportPrinter pages(Form1->OutText->pane(), title);
    QProgressDialog progress(
        exporting ? tr("Exporting the report\u2026") : tr("Printing the report\u2026"), tr("Cancel"),
        0, 1, this);
    progress.setWindowTitle(exporting ? tr("Exporting") : tr("Printing"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    return pages.print(device, [&](int printed, int count) {
        progress.setMaximum(count);
        progress.setValue(printed);
        progress.setLabelText(exporting ? tr("Exported page %1 of %2").arg(printed).arg(count)
                                        : tr("Printed page %1 of %2").arg(printed).arg(count));
        QCoreApplication::processEvents();  // lets Cancel through
        return !progress.wasCanceled();
    });
}

void MainFrame::printReport() {
    RunCommand(this, "print the report", [this] {
        if (!Form1->lastParse()) return;
        if (!reportUpToDate(tr("Parse and print"), tr("Print the last report"))) return;
        // One printer for the window's life: the next print starts from these settings.
        printer_->setDocName(inputTitle(Form1->lastParse()->inputPath));
        if (!printPrompt_(*printer_)) return;
        if (!printTo(*printer_, false)) return tell(tr("Printing cancelled"));
        const QString where = printer_->outputFileName().isEmpty()
                                  ? printer_->printerName()
                                  : QDir::toNativeSeparators(printer_->outputFileName());
        tell(where.isEmpty() ? tr("Printed the report") : tr("Printed the report to %1").arg(where));
    });
}

// The PDF goes through a device of our own, whole or not at all: Qt's PDF writer does not
// check its writes, so a full disk would leave a file cut in the middle of an object.
void MainFrame::exportPdf() {
    RunCommand(this, "export the report", [this] {
        if (!Form1->lastParse()) return;
        if (!reportUpToDate(tr("Parse and export"), tr("Export the last report"))) return;
        const std::optional<SaveChoice> choice =
            savePrompt_(tr("Export as PDF"), {tr("PDF (*.pdf)")});
        if (!choice) return;
        QString path = choice->path;
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
        WholeFile file(path);
        WholeFileDevice device(file);
        QPdfWriter writer(&device);
        // The paper a PDF printer starts with (A4 or Letter as the locale has it).
        QPrinter paper(QPrinter::HighResolution);
        paper.setOutputFormat(QPrinter::PdfFormat);
        writer.setPageLayout(paper.pageLayout());
        writer.setResolution(paper.resolution());
        writer.setTitle(inputTitle(Form1->lastParse()->inputPath));
        writer.setCreator(QStringLiteral("Clausemill"));
        if (!printTo(writer, true)) return tell(tr("Export cancelled; no file was written"));
        device.commit();
        tell(tr("Exported the report to %1").arg(QDir::toNativeSeparators(path)));
    });
}

void MainFrame::quit() { close(); }

// ---- Report

void MainFrame::parseAsYouTypeToggled() {
    if (!action(QStringLiteral("parseAsYouType"))->isChecked()) return typingPause_.stop();
    if (Form1->changedSinceParse() || !Form1->lastParse()) typingPause_.start();
}

// Whatever changed (an edit, a text file or a list loaded, the list edited), the parse runs
// once the changes pause, when the text is one expected to parse in under 50 ms (from the last
// parse's rate, or the assumed one); else the status bar says why it waits.
void MainFrame::parseWhileTyping() {
    if (!action(QStringLiteral("parseAsYouType"))->isChecked()) return;
    if (Form1->lastParse() && !Form1->changedSinceParse()) return;
    const double expected =
        expectedParseMs(Form1->Memo1->document()->characterCount(), Form1->lastParse().get());
    if (expected >= kLongestTypingParseMs) {
        waitNotice_ = tr("Parse as you type waits for Parse text: this text takes about %1 ms "
                         "to parse, more than %2 ms")
                          .arg(QLocale().toString(expected, 'f', 0))
                          .arg(kLongestTypingParseMs);
        return tell(waitNotice_);
    }
    Form1->ParseBtnClick();
}

void MainFrame::showStatistics() {
    const std::shared_ptr<const ParsedReport> parse = Form1->lastParse();
    if (!parse || !parse->complete) return;
    RunCommand(this, "count the report", [&] {
        const WaitCursor wait;
        auto* dialog = new StatisticsDialog(*parse, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
}

void MainFrame::showAbbreviationList() {
    auto* dialog = new AbbreviationDialog(Form1->abbreviationsInUse(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setSuggestionText([this] { return Form1->inputParseText(); });
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (!dialog->edited()) return;
        // Entries suggested from the text show their effect at once: the report is parsed
        // again, and the status bar tells the counts before beside the new ones.
        std::optional<ReportCounts> before;
        if (dialog->suggestionsAdded() && Form1->lastParse() && !Form1->changedSinceParse()) {
            before = CountReport(Form1->lastParse()->lineKinds);
        }
        Form1->useAbbreviations(dialog->lines());
        if (!dialog->suggestionsAdded()) return;
        Form1->ParseBtnClick();
        countsBefore_ = before;
        parseWithSuggestions_ = Form1->lastParse();
        updateStatus();
    });
    dialog->open();
}

// The input as it is now, parsed with the list in use, against a gold file; a disagreement
// chosen in the list is selected in the input, from the start of the word before the end.
void MainFrame::compareWithGold() {
    RunCommand(this, "compare with the gold file", [this] {
        const std::optional<QString> path = goldPrompt_(tr("Select the gold sentences file"));
        if (!path) return;
        const std::string gold = ReadTextFile(path->toStdString());
        auto text = std::make_shared<const std::string>(Form1->inputParseText());
        const QString goldName = QFileInfo(*path).fileName();
        GoldComparison comparison;
        try {
            const WaitCursor wait;
            // Offsets as clausemill-report and the saved JSON Lines count them.
            comparison = CompareWithGold(*text, gold, Form1->abbreviations(),
                                         {0, Form1->inputWidenedBreaks(), 0});
        } catch (const GoldMismatch& mismatch) {
            const QString input = inputTitle(Form1->inputPath());
            throw std::runtime_error(
                mismatch.Describe(input.toStdString(), goldName.toStdString()));
        }
        auto* dialog = new GoldComparisonDialog(std::move(comparison), goldName, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &GoldComparisonDialog::placeChosen, this,
                [this, text](std::int64_t byteOffset) {
                    std::int64_t start = byteOffset;
                    auto isSpace = [](char c) {
                        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
                    };
                    while (start > 0 && !isSpace((*text)[static_cast<std::size_t>(start - 1)])) --start;
                    Utf16Offsets offsets(*text);
                    QTextCursor cursor(Form1->Memo1->document());
                    cursor.setPosition(static_cast<int>(offsets.unitsBefore(start)));
                    cursor.setPosition(static_cast<int>(offsets.unitsBefore(byteOffset)),
                                       QTextCursor::KeepAnchor);
                    Form1->Memo1->setTextCursor(cursor);
                    Form1->Memo1->ensureCursorVisible();
                });
        dialog->open();
    });
}

// ---- Help

void MainFrame::openHomePage() { Form1->StaticText1Click(); }

void MainFrame::showAbout() {
    QMessageBox::about(
        this, tr("About Clausemill"),
        tr("<p><b>Clausemill %1</b></p>"
           "<p>Splits English text into paragraphs, sentences, words and delimiters, and shows "
           "them as a numbered, colour-coded report.</p>"
           "<p>Licence: %2</p>"
           "<p>Built with Qt %3, running on Qt %4.</p>"
           "<p><a href=\"%5\">%5</a></p>")
            .arg(QStringLiteral(CLAUSEMILL_VERSION), QStringLiteral(CLAUSEMILL_LICENSE),
                 QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()),
                 QStringLiteral(CLAUSEMILL_HOME_URL).toHtmlEscaped()));
}

}  // namespace clausemill

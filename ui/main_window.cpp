#include "ui/main_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "parsing/text_file.h"
#include "report/parse_run.h"
#include "report/report_pane.h"
#include "report/sample_text.h"
#include "ui/command_boundary.h"
#include "ui/credit_label.h"
#include "ui/dialog_popups.h"
#include "ui/input_file.h"
#include "ui/memo_text.h"
#include "ui/placement.h"
#include "ui/readable_colors.h"
#include "ui/report_view.h"
#include "ui/saved_state.h"

namespace clausemill {

namespace {

const QColor kMemoBackground(255, 255, 221);
const QColor kMemoText(0, 0, 0);
const QColor kCreditColor(0, 0, 255);

QFont arialFont(int pixelSize) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    return font;
}

std::filesystem::path toFilePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : TForm1(parent, MemoCapacity, MemoryReportPane::DefaultCapacity) {}

TForm1::TForm1(QWidget* parent, qsizetype memoCapacity, std::int64_t reportCapacity)
    : QWidget(parent), memoCapacity_(memoCapacity) {
    createControls(reportCapacity);
    createActions();
    placeControls();
    colorControls();
    createOpenDialog();
    connectCommands();
    describeControls();
    pathPrompt_ = [this](const QString&) { return showOpenDialog(); };
    RunCommand(this, "load the abbreviation list", [this] { FormCreate(); });
}

// The panes are destroyed after this destructor, when the window is only a QWidget: their
// signals must no longer reach it.
TForm1::~TForm1() {
    Memo1->document()->disconnect(this);
    OutText->disconnect(this);
}

void TForm1::setPathPrompt(PathPrompt prompt) { pathPrompt_ = std::move(prompt); }

void TForm1::createControls(std::int64_t reportCapacity) {
    setWindowTitle(QStringLiteral("Clausemill   Version 2.0"));
    setFont(arialFont(11));
    const QFont controlFont = arialFont(13);

    Label1 = new QLabel(QStringLiteral("Sample input text"), this);
    Label2 = new QLabel(QStringLiteral("Parsed paragraphs, sentences, words, and delimiters"),
                        this);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);  // Tab walks the tab order; the pane takes no tab characters
    SetMemoText(*Memo1, SampleText());
    inputText_ = std::string(SampleText());
    inputTextKept_ = true;
    KeepTypedTextUnmarked(*Memo1);

    OutText = new ReportView(this, reportCapacity);  // both scroll bars, lines wrapped

    ParseBtn = new QPushButton(QStringLiteral("Parse text"), this);
    LoadBtn = new QPushButton(QStringLiteral("Select a file to parse"), this);
    Abbrevbtn = new QPushButton(QStringLiteral("Select Abbreviation file"), this);

    for (QWidget* control : std::initializer_list<QWidget*>{Label1, Label2, Memo1, OutText,
                                                            ParseBtn, LoadBtn, Abbrevbtn}) {
        control->setFont(controlFont);
    }
    createCreditLine(controlFont);

    setTabOrder(Memo1, ParseBtn);
    setTabOrder(ParseBtn, OutText);
    setTabOrder(OutText, StaticText1);
    setTabOrder(StaticText1, LoadBtn);
    setTabOrder(LoadBtn, Abbrevbtn);
    Memo1->setFocus();
}

// Blue, bold and underlined like a link; it opens the home page (StaticText1Click).
void TForm1::createCreditLine(QFont font) {
    StaticText1 = new CreditLabel(
        QStringLiteral("Clausemill: a text scanner you can watch at work. "
                       "Click here for its home page."),
        this);
    StaticText1->setAlignment(Qt::AlignCenter);
    font.setBold(true);
    font.setUnderline(true);
    StaticText1->setFont(font);
}

// The commands behind the buttons, with their shortcuts; the frame's menus show the same
// actions, so each shortcut has one owner.
void TForm1::createActions() {
    parseAction_ = new QAction(tr("&Parse text"), this);
    parseAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return),
                                QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    loadAction_ = new QAction(tr("Select a &file to parse\u2026"), this);
    loadAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    abbreviationFileAction_ = new QAction(tr("Select &Abbreviation file\u2026"), this);
    addActions({parseAction_, loadAction_, abbreviationFileAction_});
}

// The input pane keeps its designed background whatever the palette, so it sets its text
// colour with it; the credit line's blue, and both panes' selections, are made readable on
// the palette's colours. Run again whenever the palette changes.
void TForm1::colorControls() {
    QPalette memo = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        memo.setColor(group, QPalette::Base, kMemoBackground);
        memo.setColor(group, QPalette::Text, kMemoText);
    }
    MakeSelectionReadable(memo);
    Memo1->setPalette(memo);

    QPalette credit = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        credit.setColor(group, QPalette::WindowText,
                        ReadableColor(kCreditColor, credit.color(group, QPalette::Window)));
    }
    StaticText1->setPalette(credit);
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) colorControls();
}

// The design's pixel positions; only the credit line follows the window's size, unless the
// window is smaller than the design (resizeEvent).
void TForm1::placeControls() {
    move(225, 150);
    resize(DesignClientSize);  // the client area inside a 1023 x 551 frame
    // Smaller than this, not every control could be shown whole and apart.
    setMinimumSize(SmallestClientSize(StaticText1->sizeHint().width() + 16));
    layOutControls();
}

void TForm1::layOutControls() {
    const ClientPlaces at = PlaceClientControls(size());
    Label1->setGeometry(at.Label1);
    Label2->setGeometry(at.Label2);
    Memo1->setGeometry(at.Memo1);
    ParseBtn->setGeometry(at.ParseBtn);
    OutText->setGeometry(at.OutText);
    StaticText1->setGeometry(at.StaticText1);
    LoadBtn->setGeometry(at.LoadBtn);
    Abbrevbtn->setGeometry(at.Abbrevbtn);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutControls();
}

// One dialog for the window's life, so the last file and filter carry over between showings
// and between the two commands.
void TForm1::createOpenDialog() {
    KeepNoQtSettings();
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setNameFilters({QStringLiteral("Text files (*.txt)"),
                                 QStringLiteral("All files (*)")});
    OpenDialog1->selectNameFilter(QStringLiteral("Text files (*.txt)"));
    OpenDialog1->setModal(true);
}

void TForm1::connectCommands() {
    connect(ParseBtn, &QPushButton::clicked, this, &TForm1::ParseBtnClick);
    connect(LoadBtn, &QPushButton::clicked, this, &TForm1::LoadBtnClick);
    connect(Abbrevbtn, &QPushButton::clicked, this, &TForm1::AbbrevbtnClick);
    connect(StaticText1, &CreditLabel::clicked, this, &TForm1::StaticText1Click);
    connect(parseAction_, &QAction::triggered, this, &TForm1::ParseBtnClick);
    connect(loadAction_, &QAction::triggered, this, &TForm1::LoadBtnClick);
    connect(abbreviationFileAction_, &QAction::triggered, this, &TForm1::AbbrevbtnClick);

    connect(OutText, &ReportView::caretMoved, this, &TForm1::traceReportLine);
    OutText->setLineToolTip([this](std::int64_t line) { return trace_.toolTipOf(line); });
    connect(Memo1->document(), &QTextDocument::contentsChange, this, &TForm1::inputChanged);

    setAcceptDrops(true);
    Memo1->viewport()->installEventFilter(this);  // the pane would paste a file's name
}

// Names and descriptions for screen readers, and the shortcuts in the buttons' tooltips.
void TForm1::describeControls() {
    struct Description {
        QWidget* control;
        QString name;
        QString description;
    };
    const Description descriptions[] = {
        {this, QStringLiteral("Clausemill"),
         QStringLiteral("Splits a text into paragraphs, sentences, words and delimiters")},
        {Label1, Label1->text(), QStringLiteral("Caption of the input text pane")},
        {Label2, Label2->text(), QStringLiteral("Caption of the report pane")},
        {Memo1, QStringLiteral("Input text"),
         QStringLiteral("The text to parse; type or paste it, load a file or drop one here")},
        {OutText, QStringLiteral("Report"),
         QStringLiteral("Numbered paragraphs and sentences, one line per word with its "
                        "delimiters; moving to a line selects its source in the input text")},
        {ParseBtn, ParseBtn->text(),
         QStringLiteral("Parses the input text into the report (Ctrl+Return)")},
        {LoadBtn, LoadBtn->text(),
         QStringLiteral("Loads a text file into the input pane (Ctrl+O)")},
        {Abbrevbtn, Abbrevbtn->text(),
         QStringLiteral("Replaces the abbreviation list with the lines of a text file")},
        {StaticText1, StaticText1->text(),
         QStringLiteral("Link: opens the home page in the web browser (Enter or Space)")},
    };
    // A caption labels its pane for a screen reader.
    Label1->setBuddy(Memo1);
    Label2->setBuddy(OutText);
    for (const Description& row : descriptions) {
        row.control->setAccessibleName(row.name);
        row.control->setAccessibleDescription(row.description);
    }
    ParseBtn->setToolTip(QStringLiteral("Parse text (Ctrl+Return)"));
    LoadBtn->setToolTip(QStringLiteral("Select a file to parse (Ctrl+O)"));
}

// An unreadable "Abbrev1.txt" leaves this at the load: the list stays empty and unsorted and
// the error box tells why.
void TForm1::FormCreate() {
    OpenDialog1->setDirectory(QCoreApplication::applicationDirPath());
    const WaitCursor wait;  // a crafted list may take long to sort
    Abbreviations.LoadStartup();
}

// The pane holds what was loaded exactly (tested on the shared files), so an unedited text is
// its own copy.
std::string TForm1::inputParseText() const {
    return inputTextKept_ ? inputText_ : MemoParseText(*Memo1->document());
}

const std::vector<std::int64_t>& TForm1::inputWidenedBreaks() const {
    static const std::vector<std::int64_t> none;
    return inputEdited_ ? none : inputWidenedBreaks_;
}

void TForm1::ParseBtnClick() {
    RunCommand(this, "parse the text", [this] {
        const WaitCursor wait;
        auto parse = std::make_shared<ParsedReport>();
        parse->text = inputParseText();
        parse->widenedBreaks = inputWidenedBreaks();
        parse->abbreviations = Abbreviations.List();
        parse->abbreviationSource = Abbreviations.SourceName();
        parse->inputPath = inputPath_;
        parse->inputEdited = inputEdited_;
        parse->inputCharacters = Memo1->document()->characterCount();
        trace_.clear();
        const auto start = std::chrono::steady_clock::now();
        auto finish = [&] {
            parse->milliseconds = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start).count();
            finishParse(std::move(parse));
        };
        try {
            RunParse(parse->text, *parse->abbreviations, OutText->pane(), parse->lineSources,
                     parse->lineKinds);
            parse->complete = true;
        } catch (const ReportPaneFullError& full) {
            finish();  // the lines written still lead back to the text
            throw ExplainedError(full.what(), reportFullDetails());
        } catch (...) {
            finish();
            throw;
        }
        finish();
    });
}

void TForm1::finishParse(std::shared_ptr<ParsedReport> parse) {
    parse->finishedAt = QDateTime::currentDateTime();
    changedSinceParse_ = false;
    lastParse_ = parse;
    trace_.follow(std::move(parse));
    emit stateChanged();
}

void TForm1::inputChanged() {
    trace_.clear();
    inputEdited_ = true;
    inputCut_.reset();
    inputWidenedBreaks_ = {};
    inputText_ = std::string();
    inputTextKept_ = false;
    changedSinceParse_ = true;
    emit stateChanged();
}

void TForm1::listChanged() {
    changedSinceParse_ = true;
    emit stateChanged();
}

void TForm1::useAbbreviations(std::vector<std::string> lines) {
    RunCommand(this, "load the abbreviation list", [&] {
        const WaitCursor wait;
        Abbreviations.Assign(std::move(lines));
        listChanged();
    });
}

void TForm1::openFile(const QString& path) {
    RunCommand(this, "load the text file", [&] { loadOutsideFile(path); });
}

// A file opened without the dialog (given on the command line, or dropped): the dialog's next
// showing starts in its folder rather than the program's.
void TForm1::loadOutsideFile(const QString& path) {
    loadTextFile(path);
    OpenDialog1->setDirectory(QFileInfo(path).absolutePath());
}

void TForm1::LoadBtnClick() {
    RunCommand(this, "load the text file", [this] {
        const std::optional<QString> path = askForFile(QStringLiteral("Select text file to parse"));
        if (path) loadTextFile(*path);
    });
}

// The load behind "Select a file to parse" and a dropped file: the same decoding, the same
// capacity and the same errors.
void TForm1::loadTextFile(const QString& path) {
    const WaitCursor wait;
    // Reads no more of the file than can decode to the capacity, so a huge file is refused
    // without being read whole.
    std::optional<InputFile> file =
        ReadInputFile(toFilePath(path), static_cast<std::size_t>(memoCapacity_));
    if (!file) throw ExplainedError("Text exceeds memo capacity", capacityDetails(path));
    SetMemoText(*Memo1, file->text);
    inputPath_ = QFileInfo(path).absoluteFilePath();
    inputEdited_ = false;
    inputCut_ = file->cut;
    inputWidenedBreaks_ = std::move(file->widenedBreaks);
    inputText_ = std::move(file->text);
    inputTextKept_ = true;
    emit stateChanged();
}

// The file's size against the pane's capacity, and where a text of any size can go.
std::string TForm1::capacityDetails(const QString& path) const {
    const QLocale locale;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(toFilePath(path), error);
    const QString capacity = locale.formattedDataSize(memoCapacity_);
    const QString cause =
        !error && size > static_cast<std::uintmax_t>(memoCapacity_)
            ? tr("The file is %1; the input pane holds at most %2 of text.")
                  .arg(locale.formattedDataSize(static_cast<qint64>(size)), capacity)
            : tr("The file's text, with CR LF line breaks, is over the %1 the input pane holds.")
                  .arg(capacity);
    return (cause + QLatin1Char(' ') +
            tr("clausemill-report reads and parses a text of any size."))
        .toStdString();
}

std::string TForm1::reportFullDetails() const {
    return tr("The report pane holds at most %1 of report; the report stops at the line that "
              "did not fit. clausemill-report writes the whole report of any text.")
        .arg(QLocale().formattedDataSize(OutText->pane().Capacity()))
        .toStdString();
}

// ---- files dropped on the window

// One local file; several files, or anything else, are refused.
std::optional<QString> TForm1::droppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
}

bool TForm1::acceptFileDrag(QDropEvent* event) {
    if (!droppedFile(event->mimeData())) return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptFileDrag(event)) QWidget::dragEnterEvent(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptFileDrag(event)) QWidget::dragMoveEvent(event);
}

// The load runs once the drop has been answered, so an error box does not hold up the
// program the file came from.
void TForm1::dropEvent(QDropEvent* event) {
    const std::optional<QString> path = droppedFile(event->mimeData());
    if (!path) return QWidget::dropEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QMetaObject::invokeMethod(
        this, [this, file = *path] { openFile(file); },
        Qt::QueuedConnection);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            if (acceptFileDrag(static_cast<QDropEvent*>(event))) return true;
            break;
        case QEvent::Drop:
            if (droppedFile(static_cast<QDropEvent*>(event)->mimeData())) {
                dropEvent(static_cast<QDropEvent*>(event));
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- from the report back to the input text

// Selects what the report line at position stands for: a word and its delimiters, a
// sentence or a paragraph.
void TForm1::traceReportLine(std::int64_t position) {
    const auto source = trace_.sourceOf(OutText->pane().LineOf(position));
    if (!source) return;
    QTextCursor cursor(Memo1->document());
    // The end first and the start last, so scrolling brings the beginning into view.
    cursor.setPosition(static_cast<int>(source->second));
    cursor.setPosition(static_cast<int>(source->first), QTextCursor::KeepAnchor);
    Memo1->setTextCursor(cursor);
    Memo1->ensureCursorVisible();
}

// The new list is used from the next "Parse text" on; the report stays as it is.
void TForm1::AbbrevbtnClick() {
    RunCommand(this, "load the abbreviation list", [this] {
        const std::optional<QString> path =
            askForFile(QStringLiteral("Select abbreviation text file"));
        if (!path) return;
        const WaitCursor wait;
        Abbreviations.LoadFile(toFilePath(*path));
        listChanged();
    });
}

void TForm1::StaticText1Click() {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(CLAUSEMILL_HOME_URL)));
}

// The chosen file stays selected in OpenDialog1, so its next showing starts from it.
std::optional<QString> TForm1::askForFile(const QString& title) {
    OpenDialog1->setWindowTitle(title);
    std::optional<QString> path = pathPrompt_(title);
    if (path) OpenDialog1->selectFile(*path);
    return path;
}

// Centred across the window and a third of the way down it, kept on the screen.
std::optional<QString> TForm1::showOpenDialog() {
    const QSize size = OpenDialog1->testAttribute(Qt::WA_Resized)
                           ? OpenDialog1->size()
                           : OpenDialog1->sizeHint();
    const QRect frame = frameGeometry();
    QPoint topLeft(frame.center().x() - size.width() / 2,
                   frame.top() + (frame.height() - size.height()) / 3);
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), available.left(),
                                std::max(available.left(), available.right() - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), available.top(),
                                std::max(available.top(), available.bottom() - size.height())));
    }
    OpenDialog1->move(topLeft);
    if (ExecWithoutLeftoverPopups(*OpenDialog1) != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace clausemill

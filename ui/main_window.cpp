#include "ui/main_window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <new>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "parsing/text_file.h"
#include "report/parse_run.h"
#include "report/sample_text.h"
#include "ui/credit_label.h"
#include "ui/display_line.h"
#include "ui/error_box.h"
#include "ui/memo_text.h"
#include "ui/report_view.h"
#include "ui/word_explanation.h"

namespace clausemill {

namespace {

// Looked up in the working directory, not beside the executable.

constexpr int kCreditLineHeight = 20;

QFont arialFont(int pixelSize) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    return font;
}

std::filesystem::path toFilePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Shows the wait cursor while a command that may take long runs; restores it on any exit,
// so an error box that follows gets the normal pointer.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Every command's boundary: an error ends the command where it arose, leaves what was done in
// place and is shown once; no exception may travel on into Qt's event handling. Running out of
// memory is told in words, as "Not enough memory to " and what the command was doing.
template <typename Command>
void runCommand(QWidget* window, const char* doing, Command&& command) {
    try {
        command();
    } catch (const std::bad_alloc&) {
        ShowErrorBox(window, std::string("Not enough memory to ") + doing);
    } catch (const std::exception& error) {
        ShowErrorBox(window, error.what());
    }
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : TForm1(parent, MemoCapacity, MemoryReportPane::DefaultCapacity) {}

TForm1::TForm1(QWidget* parent, qsizetype memoCapacity, std::int64_t reportCapacity)
    : QWidget(parent), memoCapacity_(memoCapacity) {
    createControls(reportCapacity);
    placeControls();
    createOpenDialog();
    connectCommands();
    describeControls();
    pathPrompt_ = [this](const QString&) { return showOpenDialog(); };
    runCommand(this, "load the abbreviation list", [this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::setPathPrompt(PathPrompt prompt) { pathPrompt_ = std::move(prompt); }

void TForm1::createControls(std::int64_t reportCapacity) {
    setWindowTitle(QStringLiteral("Clausemill   Version 2.0"));
    setFont(arialFont(11));
    const QFont controlFont = arialFont(13);

    Label1 = new QLabel(QStringLiteral("Sample input text"), this);
    Label2 = new QLabel(QStringLiteral("Parsed paragraphs, sentences, words, and delimiters"),
                        this);

    Memo1 = new QPlainTextEdit(this);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, QColor(255, 255, 221));
    Memo1->setPalette(memoPalette);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);  // Tab walks the tab order; the pane takes no tab characters
    Memo1->setPlainText(MemoTextFromParseText(SampleText()));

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
    QPalette palette = StaticText1->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    StaticText1->setPalette(palette);
}

// Fixed pixel positions; only the credit line follows the window's size (resizeEvent).
void TForm1::placeControls() {
    Label1->setGeometry(32, 8, 102, 16);
    Label2->setGeometry(504, 8, 308, 16);
    Memo1->setGeometry(24, 24, 457, 409);
    ParseBtn->setGeometry(360, 440, 121, 25);
    OutText->setGeometry(504, 24, 473, 409);
    LoadBtn->setGeometry(24, 440, 145, 25);
    Abbrevbtn->setGeometry(192, 440, 145, 25);
    move(225, 150);
    resize(1007, 515);  // the client area inside a 1023 x 551 frame
    StaticText1->setGeometry(0, height() - kCreditLineHeight, width(), kCreditLineHeight);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    StaticText1->setGeometry(0, height() - kCreditLineHeight, width(), kCreditLineHeight);
}

// One dialog for the window's life, so the last file and filter carry over between showings
// and between the two commands.
void TForm1::createOpenDialog() {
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

    auto* parse = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(parse, &QShortcut::activated, this, &TForm1::ParseBtnClick);
    auto* parseKeypad = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    connect(parseKeypad, &QShortcut::activated, this, &TForm1::ParseBtnClick);
    auto* load = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(load, &QShortcut::activated, this, &TForm1::LoadBtnClick);

    connect(OutText, &ReportView::caretMoved, this, &TForm1::traceReportLine);
    OutText->setLineToolTip([this](std::int64_t line) { return reportLineToolTip(line); });
    connect(Memo1->document(), &QTextDocument::contentsChange, this, [this] { clearTrace(); });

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
    LoadStartupAbbreviations(Abbreviations);
}

void TForm1::ParseBtnClick() {
    runCommand(this, "parse the text", [this] {
        const WaitCursor wait;
        std::string text = ParseTextFromMemo(Memo1->document()->toRawText());
        clearTrace();
        try {
            RunParse(text, Abbreviations, OutText->pane(), traceLines_);
        } catch (...) {
            keepTrace(std::move(text));  // the lines written still lead back to the text
            OutText->reportChanged();    // show the report as far as it got
            throw;
        }
        keepTrace(std::move(text));
        OutText->reportChanged();
    });
}

void TForm1::LoadBtnClick() {
    runCommand(this, "load the text file", [this] {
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
    const std::optional<std::string> text =
        ReadInputTextFile(toFilePath(path), static_cast<std::size_t>(memoCapacity_));
    if (!text) throw std::runtime_error("Text exceeds memo capacity");
    Memo1->setPlainText(MemoTextFromParseText(*text));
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
        this,
        [this, file = *path] {
            runCommand(this, "load the text file", [&] { loadTextFile(file); });
        },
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

void TForm1::keepTrace(std::string text) {
    traceText_ = std::move(text);
    traceOffsets_.reset(traceText_);
    traceAbbreviations_ = Abbreviations;
}

void TForm1::clearTrace() {
    if (traceLines_.empty() && traceText_.empty()) return;
    traceLines_ = {};
    traceText_ = {};
    traceOffsets_.reset({});
}

// Selects what the report line at position stands for: a word and its delimiters, a
// sentence or a paragraph. The line breaks that close it are left out of the selection.
void TForm1::traceReportLine(std::int64_t position) {
    const std::int64_t line = OutText->pane().LineOf(position);
    if (line >= static_cast<std::int64_t>(traceLines_.size())) return;
    const SourceSpan span = traceLines_[static_cast<std::size_t>(line)];
    std::int64_t end = std::int64_t{span.start} + span.length;
    while (end > span.start && (traceText_[static_cast<std::size_t>(end - 1)] == '\n' ||
                                traceText_[static_cast<std::size_t>(end - 1)] == '\r')) {
        --end;
    }
    QTextCursor cursor(Memo1->document());
    // The end first and the start last, so scrolling brings the beginning into view.
    cursor.setPosition(static_cast<int>(traceOffsets_.unitsBefore(end)));
    cursor.setPosition(static_cast<int>(traceOffsets_.unitsBefore(span.start)),
                       QTextCursor::KeepAnchor);
    Memo1->setTextCursor(cursor);
    Memo1->ensureCursorVisible();
}

QString TForm1::reportLineToolTip(std::int64_t line) {
    if (line >= static_cast<std::int64_t>(traceLines_.size())) return {};
    // Word lines are the indented ones; headings get no tooltip.
    if (!OutText->pane().Line(line).starts_with(WordIndent)) return {};
    const std::string said =
        ExplainWord(traceText_, traceLines_[static_cast<std::size_t>(line)].start,
                    traceAbbreviations_);
    // The explanation quotes the text's own delimiters: their control and bidi characters are
    // shown as the report view shows them, so they can neither hide nor reorder the words.
    QString shown;
    std::string_view rest = said;
    while (true) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        shown += MakeDisplayLine(rest.substr(0, end)).text;
        if (end == rest.size()) break;
        shown += QLatin1Char('\n');
        rest.remove_prefix(end + 1);
    }
    return shown;
}

// The new list is used from the next "Parse text" on; the report stays as it is.
void TForm1::AbbrevbtnClick() {
    runCommand(this, "load the abbreviation list", [this] {
        const std::optional<QString> path =
            askForFile(QStringLiteral("Select abbreviation text file"));
        if (!path) return;
        const WaitCursor wait;  // a crafted list may take long to sort
        Abbreviations.LoadFromFile(toFilePath(*path));
        Abbreviations.Sort();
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
    if (OpenDialog1->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = OpenDialog1->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace clausemill

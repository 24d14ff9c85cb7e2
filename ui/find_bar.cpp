#include "ui/find_bar.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

#include "ui/readable_colors.h"
#include "ui/report_view.h"

namespace clausemill {

FindBar::FindBar(ReportView* report, QPlainTextEdit* input, QWidget* parent)
    : QWidget(parent), report_(report), input_(input) {
    auto* label = new QLabel(tr("Fin&d:"), this);
    needle_ = new QLineEdit(this);
    needle_->setClearButtonEnabled(true);
    needle_->setMinimumWidth(220);
    label->setBuddy(needle_);
    auto* inLabel = new QLabel(tr("&in"), this);
    where_ = new QComboBox(this);
    where_->addItem(tr("Report"));
    where_->addItem(tr("Input text"));
    inLabel->setBuddy(where_);
    previous_ = new QPushButton(tr("&Previous"), this);
    next_ = new QPushButton(tr("&Next"), this);
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    notice_ = new QLabel(this);
    notice_->setTextFormat(Qt::PlainText);
    auto* closeButton = new QToolButton(this);
    closeButton->setText(QStringLiteral("\u2715"));
    closeButton->setAutoRaise(true);
    closeButton->setToolTip(tr("Close the find bar (Esc)"));
    closeButton->setAccessibleName(tr("Close the find bar"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 4, 3);
    for (QWidget* part : std::initializer_list<QWidget*>{label, needle_, inLabel, where_,
                                                        previous_, next_, matchCase_}) {
        row->addWidget(part);
    }
    row->addWidget(notice_, 1);
    row->addWidget(closeButton);

    setAccessibleName(tr("Find bar"));
    needle_->setAccessibleName(tr("Text to find"));
    where_->setAccessibleName(tr("Pane to search"));
    notice_->setAccessibleName(tr("Search notice"));

    connect(needle_, &QLineEdit::textEdited, this, [this] {
        searchChanged();
        step(Step::FromMatchStart);
    });
    connect(needle_, &QLineEdit::returnPressed, this, &FindBar::findNext);
    needle_->installEventFilter(this);
    connect(next_, &QPushButton::clicked, this, &FindBar::findNext);
    connect(previous_, &QPushButton::clicked, this, &FindBar::findPrevious);
    connect(matchCase_, &QCheckBox::toggled, this, [this] {
        searchChanged();
        step(Step::FromMatchStart);
    });
    connect(where_, &QComboBox::currentIndexChanged, this, [this] {
        searchChanged();
        say({});
    });
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FindBar::close);

    // The input pane's marks cover the blocks in sight, so they follow its scrolling and text.
    connect(input_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &FindBar::markInputMatches);
    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
        inputText_ = QString();
        markInputMatches();
    });
    connect(input_->document()->documentLayout(),
            &QAbstractTextDocumentLayout::documentSizeChanged, this, &FindBar::markInputMatches);
}

void FindBar::open(Pane pane) {
    setPane(pane);
    show();
    needle_->setFocus(Qt::ShortcutFocusReason);
    needle_->selectAll();
    searchChanged();
}

FindBar::Pane FindBar::pane() const {
    return where_->currentIndex() == 1 ? Pane::Input : Pane::Report;
}

void FindBar::setPane(Pane pane) { where_->setCurrentIndex(pane == Pane::Input ? 1 : 0); }

void FindBar::setNeedle(const QString& needle) {
    needle_->setText(needle);
    searchChanged();
}

QString FindBar::needle() const { return needle_->text(); }

void FindBar::setMatchCase(bool matchCase) { matchCase_->setChecked(matchCase); }

QString FindBar::notice() const { return notice_->text(); }

void FindBar::findNext() { step(Step::Forward); }

void FindBar::findPrevious() { step(Step::Backward); }

void FindBar::close() {
    QWidget* searched = pane() == Pane::Input ? static_cast<QWidget*>(input_) : report_;
    hide();
    searched->setFocus(Qt::OtherFocusReason);
    emit closed();
}

void FindBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    report_->setSearch({});
    input_->setExtraSelections({});
    inputText_ = QString();  // a book's text, not kept while nobody searches it
}

// Shift+Return steps backwards, as Return steps forwards.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == needle_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ShiftModifier)) {
            findPrevious();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The search in force, and the marks of the pane searched; the other pane shows none.
void FindBar::searchChanged() {
    search_ = TextSearch(needle_->text(), matchCase_->isChecked());
    report_->setSearch(pane() == Pane::Report && !isHidden() ? search_ : TextSearch());
    markInputMatches();
}

void FindBar::step(Step direction) {
    if (search_.isEmpty()) {
        say({});
        return;
    }
    bool wrapped = false;
    const bool found = pane() == Pane::Report ? stepReport(direction, wrapped)
                                              : stepInput(direction, wrapped);
    const QString where = pane() == Pane::Report ? tr("report") : tr("input text");
    if (!found) {
        say(tr("Not found in the %1").arg(where));
    } else if (wrapped) {
        say(direction == Step::Backward
                ? tr("Reached the start of the %1, continued from the end").arg(where)
                : tr("Reached the end of the %1, continued from the start").arg(where));
    } else {
        say({});
    }
}

// Each step reads the report at most once: past the end, the search goes on from the start
// only up to where it began.
bool FindBar::stepReport(Step direction, bool& wrapped) {
    const std::string_view text = report_->pane().Text();
    const auto [anchor, caret] = report_->selection();
    const auto first = static_cast<std::size_t>(std::min(anchor, caret));
    const auto last = static_cast<std::size_t>(std::max(anchor, caret));
    std::optional<TextSearch::Match> match;
    if (direction == Step::Backward) {
        match = search_.findBackward(text, first);
        if (!match) {
            match = search_.findBackward(text, text.size(), first);
            wrapped = match.has_value();
        }
    } else {
        const std::size_t from = direction == Step::Forward ? last : first;
        match = search_.findForward(text, from);
        if (!match) {
            match = search_.findForward(text, 0, from);
            wrapped = match.has_value();
        }
    }
    if (!match) return false;
    report_->setSelection(static_cast<std::int64_t>(match->start),
                          static_cast<std::int64_t>(match->start + match->length));
    return true;
}

// The input pane is searched in its document's raw text, one character per position as the
// document counts them, kept until the text changes: QTextDocument::find reads a book's text
// block by block, several times slower. A needle holds no line break, so no match spans two
// blocks either way.
bool FindBar::stepInput(Step direction, bool& wrapped) {
    if (inputText_.isNull()) inputText_ = input_->document()->toRawText();
    const QStringView text(inputText_);
    const QString& needle = search_.needle();
    const Qt::CaseSensitivity cs = search_.matchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QTextCursor cursor = input_->textCursor();
    const qsizetype first = cursor.selectionStart();
    const qsizetype last = cursor.selectionEnd();
    qsizetype at = -1;
    if (direction == Step::Backward) {
        if (first > 0) at = text.lastIndexOf(needle, first - 1, cs);
        if (at < 0) {
            at = text.sliced(first).lastIndexOf(needle, -1, cs);
            if (at >= 0) at += first;
            wrapped = at >= 0;
        }
    } else {
        const qsizetype from = direction == Step::Forward ? last : first;
        at = text.indexOf(needle, from, cs);
        if (at < 0) {
            at = text.first(std::min(text.size(), from + needle.size() - 1)).indexOf(needle, 0, cs);
            wrapped = at >= 0;
        }
    }
    if (at < 0) return false;
    QTextCursor found(input_->document());
    found.setPosition(static_cast<int>(at));
    found.setPosition(static_cast<int>(at + needle.size()), QTextCursor::KeepAnchor);
    input_->setTextCursor(found);
    input_->ensureCursorVisible();
    return true;
}

// Marks every match in the input pane's blocks in sight.
void FindBar::markInputMatches() {
    QList<QTextEdit::ExtraSelection> marks;
    if (!isHidden() && pane() == Pane::Input && !search_.isEmpty()) {
        const Qt::CaseSensitivity cs = search_.matchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const QRect sight = input_->viewport()->rect();
        const QTextBlock first = input_->cursorForPosition(sight.topLeft()).block();
        const QTextBlock last = input_->cursorForPosition(sight.bottomRight()).block();
        QTextCharFormat format;
        format.setBackground(MatchBackground);
        format.setForeground(MatchText);
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            const QString text = block.text();
            for (qsizetype at = text.indexOf(search_.needle(), 0, cs); at >= 0;
                 at = text.indexOf(search_.needle(), at + std::max<qsizetype>(search_.needle().size(), 1), cs)) {
                QTextCursor cursor(block);
                cursor.setPosition(block.position() + static_cast<int>(at));
                cursor.setPosition(block.position() + static_cast<int>(at + search_.needle().size()),
                                   QTextCursor::KeepAnchor);
                marks.append({cursor, format});
            }
            if (block == last) break;
        }
    }
    input_->setExtraSelections(marks);
}

void FindBar::say(const QString& notice) { notice_->setText(notice); }

}  // namespace clausemill

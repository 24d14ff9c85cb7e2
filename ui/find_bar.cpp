/*
 * Searches the report or the input pane and tells where the match found stands among all of them.
 * A new needle, pane or case choice goes through searchChanged(), which rebuilds search_, the
 * marks and the tally. step() moves from the searched pane's own selection; found_ serves the
 * count alone. The report is searched in the text its pane holds, the input in inputText_, a
 * cached raw copy of its document. Counting runs in short slices between events. A hidden bar
 * marks and counts nothing, so it must be shown before searchChanged() can take effect.
 */
#include "ui/find_bar.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

#include "ui/count_text.h"
#include "ui/elided_label.h"
#include "ui/readable_colors.h"
#include "ui/report_view.h"

namespace clausemill {

// The bar keeps plain pointers to both panes and uses them without a check, so both must be given
// and must live as long as the bar is in use.
FindBar::FindBar(ReportView* report, QPlainTextEdit* input, QWidget* parent)
    : QWidget(parent), report_(report), input_(input) {
    auto* label = new QLabel(tr("Fin&d:"), this);
    needle_ = new QLineEdit(this);
    needle_->setClearButtonEnabled(true);
    // 220 pixels where there is room; less on a narrow window, which the bar must not widen.
    needle_->setMinimumWidth(100);
    needle_->setMaximumWidth(220);
    needle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(needle_);
    auto* inLabel = new QLabel(tr("&in"), this);
    where_ = new QComboBox(this);
    // The order of the items matters: pane() and setPane() take index 1 for the input text and 0
    // for the report. Both are added before currentIndexChanged is connected, so filling the box
    // starts no search.
    where_->addItem(tr("Report"));
    where_->addItem(tr("Input text"));
    inLabel->setBuddy(where_);
    previous_ = new QPushButton(tr("&Previous"), this);
    next_ = new QPushButton(tr("&Next"), this);
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    count_ = new ElidedLabel(this);
    count_->setLeastWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("888 of 888")));
    notice_ = new ElidedLabel(this);
    auto* closeButton = new QToolButton(this);
    closeButton->setText(QStringLiteral("\u2715"));
    closeButton->setAutoRaise(true);
    closeButton->setToolTip(tr("Close the find bar (Esc)"));
    closeButton->setAccessibleName(tr("Close the find bar"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 4, 3);
    row->addWidget(label);
    row->addWidget(needle_, 3);  // up to its 220 pixels first; the rest to the notice
    row->addWidget(count_);
    for (QWidget* part :
         std::initializer_list<QWidget*>{inLabel, where_, previous_, next_, matchCase_}) {
        row->addWidget(part);
    }
    row->addWidget(notice_, 1);
    row->addWidget(closeButton);

    setAccessibleName(tr("Find bar"));
    needle_->setAccessibleName(tr("Text to find"));
    where_->setAccessibleName(tr("Pane to search"));
    notice_->setAccessibleName(tr("Search notice"));
    count_->setAccessibleName(tr("Match count"));

    // textEdited comes from the user's typing and not from setText(), so setNeedle() has to call
    // searchChanged() itself and does not move the selection.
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
    // A new pane changes the marks and the count but selects nothing. The notice is cleared
    // because it speaks of the pane searched before.
    connect(where_, &QComboBox::currentIndexChanged, this, [this] {
        searchChanged();
        say({});
    });
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    // With this context Esc closes the bar while the focus is on the bar or one of its controls,
    // and is left to the other widgets otherwise.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FindBar::close);

    // The input pane's marks cover the blocks in sight, so they follow its scrolling and text.
    connect(input_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &FindBar::markInputMatches);
    // The stale copy goes first: textChanged() counts anew through inputText(), which reads the
    // document again only when the copy is null.
    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
        inputText_ = QString();
        markInputMatches();
        if (pane() == Pane::Input) textChanged();
    });
    // A timer of interval 0 fires once the waiting events are handled, so counting fills the idle
    // time between them.
    counting_.setInterval(0);
    connect(&counting_, &QTimer::timeout, this, &FindBar::countOn);
    connect(input_->document()->documentLayout(),
            &QAbstractTextDocumentLayout::documentSizeChanged, this, &FindBar::markInputMatches);
}

// show() has to come before the last searchChanged(), which would otherwise find the bar hidden
// and neither mark nor count. Opening selects no match; the first step does.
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

// Goes through the box's toggled signal, so a change also renews the search and steps to a match;
// setting the state the box already has does nothing.
void FindBar::setMatchCase(bool matchCase) { matchCase_->setChecked(matchCase); }

QString FindBar::notice() const { return notice_->text(); }

QString FindBar::matchCount() const { return count_->text(); }

void FindBar::findNext() { step(Step::Forward); }

void FindBar::findPrevious() { step(Step::Backward); }

// The focus is set after hide(), because Qt moves it elsewhere when the widget holding it is
// hidden. closed() comes last, when the marks are gone and the pane has the focus.
void FindBar::close() {
    QWidget* searched = pane() == Pane::Input ? static_cast<QWidget*>(input_) : report_;
    hide();
    searched->setFocus(Qt::OtherFocusReason);
    emit closed();
}

// The needle and the case choice stay in their controls, from which open() builds the search
// again.
void FindBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    report_->setSearch({});
    input_->setExtraSelections({});
    inputText_ = QString();  // a book's text, not kept while nobody searches it
    // The tally of the input pane reads inputText_, emptied just above, so the timer and the tally
    // must go with it.
    counting_.stop();
    tally_ = MatchTally();
    found_.reset();
    count_->clear();
}

// found_ is an offset into the old text and means nothing in the new one. The next step is not
// affected, since it starts from the pane's selection.
void FindBar::textChanged() {
    if (isHidden()) return;
    found_.reset();
    countAnew();
}

// Shift+Return steps backwards, as Return steps forwards.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == needle_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ShiftModifier)) {
            findPrevious();
            // The key is consumed here. Passed on, it would make the line edit emit returnPressed,
            // and findNext() would undo the step back.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The search in force, and the marks of the pane searched; the other pane shows none.
void FindBar::searchChanged() {
    search_ = TextSearch(needle_->text(), matchCase_->isChecked());
    // An empty search takes the marks off the report when the input pane is searched or the bar is
    // hidden.
    report_->setSearch(pane() == Pane::Report && !isHidden() ? search_ : TextSearch());
    markInputMatches();
    found_.reset();
    countAnew();
}

// The reference is to the member, so it holds until the input text changes or the bar is hidden.
const QString& FindBar::inputText() {
    if (inputText_.isNull()) inputText_ = input_->document()->toRawText();
    return inputText_;
}

// ---- how many matches there are, and which one is found

void FindBar::countAnew() {
    counting_.stop();
    tally_ = MatchTally();
    if (isHidden() || search_.isEmpty()) return showCount();
    if (pane() == Pane::Report) {
        // The tally outlives this call, as countOn() goes on from the timer. The function
        // therefore keeps its own copy of the search and asks for the report's text on each call,
        // rather than holding a view that a new report could leave dangling.
        tally_ = MatchTally(
            [search = search_, view = report_](std::size_t from, std::size_t until) {
                return search.findForward(view->pane().Text(), from, until);
            },
            report_->pane().Text().size());
    } else {
        // inputText() must run before the counting starts: the function below reads inputText_
        // directly and relies on it being filled.
        const auto length = static_cast<std::size_t>(inputText().size());
        const Qt::CaseSensitivity cs = search_.matchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        tally_ = MatchTally(
            [this, needle = search_.needle(), cs](std::size_t from, std::size_t until)
                -> std::optional<TextSearch::Match> {
                // Only as far as a match that starts before until can reach.
                const QStringView text(inputText_);
                // With a needle of 3 characters and until at 100, reach is 102: a match at 99
                // still fits, one at 100 does not. Without the cut, a stretch with no match would
                // be read on to the end of the text.
                const auto reach = std::min<qsizetype>(
                    text.size(), static_cast<qsizetype>(until) + needle.size() - 1);
                const qsizetype at =
                    text.first(reach).indexOf(needle, static_cast<qsizetype>(from), cs);
                if (at < 0) return std::nullopt;
                return TextSearch::Match{static_cast<std::size_t>(at),
                                         static_cast<std::size_t>(needle.size())};
            },
            length);
    }
    countOn();
}

// Counts for a few milliseconds, then lets the events through and goes on from the timer.
void FindBar::countOn() {
    QElapsedTimer clock;
    // The clock is read between portions of four blocks, so a run ends after the portion in which
    // the 8 ms pass. A text counted to its end in the first run needs no timer.
    clock.start();
    while (!tally_.complete() && clock.elapsed() < 8) tally_.advance(4 * MatchTally::BlockLength);
    if (tally_.complete()) {
        counting_.stop();
    } else if (!counting_.isActive()) {
        counting_.start();
    }
    showCount();
}

void FindBar::showCount() {
    if (search_.isEmpty() || isHidden()) return count_->clear();
    const QLocale locale;
    if (!tally_.complete()) return count_->setText(tr("counting\u2026"));
    const auto total = static_cast<qlonglong>(tally_.total());
    // Before a step has found a match, the total stands alone. A total of zero leaves the label
    // empty; a step that finds nothing says so in the notice.
    if (!found_) {
        count_->setText(total == 0 ? QString() : CountText(total, tr("%1 match"), tr("%1 matches")));
        return;
    }
    count_->setText(tr("%1 of %2")
                        .arg(locale.toString(static_cast<qlonglong>(tally_.ordinalOf(*found_))),
                             locale.toString(total)));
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
    // A successful step has set found_ itself. It must be settled either way before showCount()
    // reads it.
    if (!found) found_.reset();
    showCount();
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
    // The selection may have been drawn backwards, with the caret before the anchor, so its ends
    // are put in order first.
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
        // Forward starts after the selection, so the match just found is passed over.
        // FromMatchStart starts at its beginning: with "ca" selected at 10 to 12, typing "t"
        // searches from 10 and stays on "cat" there.
        const std::size_t from = direction == Step::Forward ? last : first;
        match = search_.findForward(text, from);
        if (!match) {
            match = search_.findForward(text, 0, from);
            // Set only when the second search finds something, so a failed step is told as not
            // found and not as wrapped. A sole match already selected is found again this way.
            wrapped = match.has_value();
        }
    }
    if (!match) return false;
    const auto start = static_cast<std::int64_t>(match->start);
    // Asked before the selection is set, so it tells of the view as the user left it. Only the
    // first character of the match is tested.
    const bool inSight = !report_->characterRect(start).isEmpty();
    report_->setSelection(start, static_cast<std::int64_t>(match->start + match->length));
    if (!inSight) report_->centerOnPosition(start);
    found_ = match->start;
    return true;
}

// The input pane is searched in its document's raw text, one character per position as the
// document counts them, kept until the text changes: QTextDocument::find reads a book's text
// block by block, several times slower. A needle holds no line break, so no match spans two
// blocks either way.
bool FindBar::stepInput(Step direction, bool& wrapped) {
    const QStringView text(inputText());
    const QString& needle = search_.needle();
    const Qt::CaseSensitivity cs = search_.matchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QTextCursor cursor = input_->textCursor();
    const qsizetype first = cursor.selectionStart();
    const qsizetype last = cursor.selectionEnd();
    qsizetype at = -1;
    if (direction == Step::Backward) {
        // At position 0 nothing lies before the selection. The check is needed because lastIndexOf
        // takes -1 as the last character and would search the whole text without wrapped being
        // set.
        if (first > 0) at = text.lastIndexOf(needle, first - 1, cs);
        if (at < 0) {
            // Searches from the end back to the selection's start. The result counts from the
            // slice, so first is added, but only to a real match: -1 plus first could pass for a
            // position.
            at = text.sliced(first).lastIndexOf(needle, -1, cs);
            if (at >= 0) at += first;
            wrapped = at >= 0;
        }
    } else {
        const qsizetype from = direction == Step::Forward ? last : first;
        at = text.indexOf(needle, from, cs);
        if (at < 0) {
            // Covers the matches that start before from, even one running across it: with from at
            // 10 and a needle of 3, the first 12 characters hold a match at 9 but none at 10,
            // which was already searched.
            at = text.first(std::min(text.size(), from + needle.size() - 1)).indexOf(needle, 0, cs);
            wrapped = at >= 0;
        }
    }
    if (at < 0) return false;
    QTextCursor found(input_->document());
    found.setPosition(static_cast<int>(at));
    found.setPosition(static_cast<int>(at + needle.size()), QTextCursor::KeepAnchor);
    const QRect sight = input_->viewport()->rect();
    // Measured before setTextCursor(), which may scroll the pane itself. The rectangle is that of
    // the caret, which stands at the end of the match.
    const QRect where = input_->cursorRect(found);
    const bool inSight = where.isValid() && sight.contains(where);
    input_->setTextCursor(found);
    if (inSight) {
        input_->ensureCursorVisible();
    } else {
        input_->centerCursor();
    }
    found_ = static_cast<std::size_t>(at);
    return true;
}

// Marks every match in the input pane's blocks in sight.
void FindBar::markInputMatches() {
    QList<QTextEdit::ExtraSelection> marks;
    if (!isHidden() && pane() == Pane::Input && !search_.isEmpty()) {
        const Qt::CaseSensitivity cs = search_.matchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const QRect sight = input_->viewport()->rect();
        // Whole blocks are marked, from the one at the top left corner to the one at the bottom
        // right, including their parts out of sight.
        const QTextBlock first = input_->cursorForPosition(sight.topLeft()).block();
        const QTextBlock last = input_->cursorForPosition(sight.bottomRight()).block();
        QTextCharFormat format;
        format.setBackground(MatchBackground);
        format.setForeground(MatchText);
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            const QString text = block.text();
            // Goes on after the end of each match, so marks do not overlap; the least step of 1
            // keeps the loop moving.
            for (qsizetype at = text.indexOf(search_.needle(), 0, cs); at >= 0;
                 at = text.indexOf(search_.needle(), at + std::max<qsizetype>(search_.needle().size(), 1), cs)) {
                QTextCursor cursor(block);
                // Offsets in the block become document positions: a match at 5 in a block that
                // starts at 120, with a needle of 3, is marked from 125 to 128.
                cursor.setPosition(block.position() + static_cast<int>(at));
                cursor.setPosition(block.position() + static_cast<int>(at + search_.needle().size()),
                                   QTextCursor::KeepAnchor);
                marks.append({cursor, format});
            }
            if (block == last) break;
        }
    }
    // Reached in every case, since an empty list is what removes the old marks.
    input_->setExtraSelections(marks);
}

void FindBar::say(const QString& notice) { notice_->setText(notice); }

}  // namespace clausemill

#pragma once
// The find bar: looks for a text in the report or in the input pane, forwards and backwards,
// with case matched or ignored. The match found is selected and, when it was out of sight,
// scrolled to the middle of the pane; every other match in sight is marked; the bar tells
// which match it is of how many; the search wraps around the ends and says so. However long
// its notice, the bar never widens the window.

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <optional>

#include "ui/text_search.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace clausemill {

class ElidedLabel;
class ReportView;

class FindBar : public QWidget {
    Q_OBJECT
public:
    enum class Pane { Report, Input };

    FindBar(ReportView* report, QPlainTextEdit* input, QWidget* parent = nullptr);

    /// Shows the bar for pane, with the needle selected for typing over.
    void open(Pane pane);
    Pane pane() const;
    void setPane(Pane pane);
    void setNeedle(const QString& needle);
    QString needle() const;
    void setMatchCase(bool matchCase);

    /// What the last step said: that it wrapped around an end, or found nothing; empty when
    /// it found a match without wrapping.
    QString notice() const;
    /// Where the match found stands among all matches ("3 of 41"), once they are counted;
    /// empty while there is no match.
    QString matchCount() const;

    QLineEdit* needleEdit() const { return needle_; }

public slots:
    void findNext();
    void findPrevious();
    /// Hides the bar, drops the marks and gives the focus back to the pane searched.
    void close();
    /// The report was rewritten or the input text changed: matches are counted anew.
    void textChanged();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Step { Forward, Backward, FromMatchStart };

    void step(Step direction);
    bool stepReport(Step direction, bool& wrapped);
    bool stepInput(Step direction, bool& wrapped);
    void searchChanged();
    void markInputMatches();
    void say(const QString& notice);
    const QString& inputText();
    void countAnew();
    void countOn();
    void showCount();

    ReportView* report_;
    QPlainTextEdit* input_;
    QLineEdit* needle_;
    QComboBox* where_;
    QCheckBox* matchCase_;
    QPushButton* previous_;
    QPushButton* next_;
    ElidedLabel* count_;
    ElidedLabel* notice_;
    TextSearch search_;
    QString inputText_;  // the input pane's raw text while the bar searches it; null when stale
    MatchTally tally_;
    QTimer counting_;  // counts on between events while a long text is counted
    std::optional<std::size_t> found_;  // the start of the match found, in the pane searched
};

}  // namespace clausemill

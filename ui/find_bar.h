#pragma once
// The find bar: looks for a text in the report or in the input pane, forwards and backwards,
// with case matched or ignored. The match found is selected and scrolled into view; every
// other match in sight is marked; the search wraps around the ends and says so.

#include <QString>
#include <QWidget>

#include "ui/text_search.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace clausemill {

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

    QLineEdit* needleEdit() const { return needle_; }

public slots:
    void findNext();
    void findPrevious();
    /// Hides the bar, drops the marks and gives the focus back to the pane searched.
    void close();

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

    ReportView* report_;
    QPlainTextEdit* input_;
    QLineEdit* needle_;
    QComboBox* where_;
    QCheckBox* matchCase_;
    QPushButton* previous_;
    QPushButton* next_;
    QLabel* notice_;
    TextSearch search_;
    QString inputText_;  // the input pane's raw text while the bar searches it; null when stale
};

}  // namespace clausemill

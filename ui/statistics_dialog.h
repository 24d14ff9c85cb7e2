#pragma once
// Report > Statistics: the counts of the last parse, those the command line's `stats` format
// gives (paragraphs, sentences and words that hold a word, characters, words per sentence,
// the abbreviation list), and a chart of sentence lengths.

#include <QDialog>
#include <QString>
#include <vector>

#include "report/rendering.h"

class QFormLayout;

namespace clausemill {

struct ParsedReport;
class SentenceLengthChart;

/// The parse's summary, as a rendering's End receives it for the same text and list.
ParseSummary SummarizeParse(const ParsedReport& parse);

class StatisticsDialog : public QDialog {
    Q_OBJECT
public:
    StatisticsDialog(const ParsedReport& parse, QWidget* parent = nullptr);

    /// The rows shown, label and value, in order.
    struct Row {
        QString label;
        QString value;
    };
    const std::vector<Row>& rows() const { return rows_; }
    SentenceLengthChart* chart() const { return chart_; }

private:
    std::vector<Row> rows_;
    SentenceLengthChart* chart_;
};

}  // namespace clausemill

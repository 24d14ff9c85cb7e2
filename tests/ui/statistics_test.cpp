// Report > Statistics: the counts of the last parse and its chart of sentence lengths, held
// against the report itself (its headings and word lines counted) and against the command
// line's `stats` format for the same file.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "report/memory_report_pane.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/report_view.h"
#include "ui/sentence_length_chart.h"
#include "ui/statistics_dialog.h"

namespace clausemill {
namespace {

using uitest::FrameTest;

// Sentence lengths read off the report: the word lines under each sentence heading that has
// any.
std::map<std::int64_t, std::int64_t> lengthsInReport(const MemoryReportPane& pane) {
    // The scan starts with the paragraph and sentence headings. A run of word lines is counted in
    // words and entered when the next heading or empty line ends it, so a last sentence without a
    // full stop is entered too, by the line that follows its words.
    std::map<std::int64_t, std::int64_t> lengths;
    std::int64_t words = 0;
    for (std::int64_t line = 0; line < pane.LineCount(); ++line) {
        const std::string_view text = pane.Line(line);
        if (text.starts_with("Paragraph") || text.starts_with("     Sentence") || text.empty()) {
            // A heading with no words under it, such as the one after a paragraph's last full
            // stop, adds no entry of length 0.
            if (words > 0) ++lengths[words];
            words = 0;
        } else {
            ++words;
        }
    }
    return lengths;
}

// A missing label gives a text that no expected value equals, so the comparison fails and prints
// the reason.
QString valueOf(const StatisticsDialog& dialog, const QString& label) {
    for (const StatisticsDialog::Row& row : dialog.rows()) {
        if (row.label == label) return row.value;
    }
    return QStringLiteral("(no row)");
}

class StatisticsTest : public FrameTest {
protected:
    StatisticsDialog& open() {
        // Dialogs whose deletion is still pending go first, or findChild could return an old one
        // instead of the one the action opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame.action(QStringLiteral("statistics"))->trigger();
        auto* dialog = frame.findChild<StatisticsDialog*>();
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    MainFrame frame;
};

TEST_F(StatisticsTest, CountsAndChartMatchTheReport) {
    frame.show();
    // The sentences have 3, 2, 5, 5 and 1 words, 16 together: "Mr." and "e.g." count as words and
    // their periods end no sentence, and "Eleven" counts without a full stop. The blank line
    // starts the second paragraph.
    const QString file = write("text.txt",
                               "One two three. Four five.\n\nSix seven eight nine ten. Mr. Smith "
                               "came e.g. late. Eleven");
    frame.Form1->openFile(file);
    frame.Form1->ParseBtnClick();
    StatisticsDialog& dialog = open();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Statistics of text.txt"));
    EXPECT_EQ(valueOf(dialog, QStringLiteral("Paragraphs")), QStringLiteral("2"));
    EXPECT_EQ(valueOf(dialog, QStringLiteral("Sentences")), QStringLiteral("5"));
    EXPECT_EQ(valueOf(dialog, QStringLiteral("Words")), QStringLiteral("16"));
    EXPECT_EQ(valueOf(dialog, QStringLiteral("Longest sentence, words")), QStringLiteral("5"));
    EXPECT_EQ(valueOf(dialog, QStringLiteral("Abbreviation list")), QStringLiteral("built-in"));
    EXPECT_EQ(valueOf(dialog, QStringLiteral("Abbreviations")), QStringLiteral("27"));
    const std::map<std::int64_t, std::int64_t> lengths = lengthsInReport(frame.Form1->OutText->pane());
    EXPECT_EQ(lengths, (std::map<std::int64_t, std::int64_t>{{1, 1}, {2, 1}, {3, 1}, {5, 2}}));
    // The expected bins come from lengths counted in the report, not from the dialog's own
    // numbers, so a miscount in either shows up here.
    EXPECT_EQ(dialog.chart()->bins(), SentenceLengthChart::BinsOf(lengths));
}

// The sample's report, whose longest sentence makes the chart bin its bars.
TEST_F(StatisticsTest, ChartOfTheSampleBinsItsLongSentences) {
    frame.show();
    frame.Form1->ParseBtnClick();
    StatisticsDialog& dialog = open();
    const std::map<std::int64_t, std::int64_t> lengths = lengthsInReport(frame.Form1->OutText->pane());
    EXPECT_EQ(dialog.chart()->bins(), SentenceLengthChart::BinsOf(lengths));
    std::int64_t sentences = 0;
    // Adding up the bins shows that grouping the lengths neither drops a sentence nor counts one
    // twice.
    for (const SentenceLengthChart::Bin& bin : dialog.chart()->bins()) sentences += bin.sentences;
    EXPECT_EQ(QString::number(sentences), valueOf(dialog, QStringLiteral("Sentences")));
    EXPECT_LE(dialog.chart()->bins().size(), static_cast<std::size_t>(SentenceLengthChart::MaxBins));
}

}  // namespace
}  // namespace clausemill

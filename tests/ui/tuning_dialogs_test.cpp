// Tuning the list in the window: "Suggest from the text" in the abbreviation list editor adds
// the ticked entries and the report shows their effect; Report > Compare with gold shows the
// figures and the disagreements, and choosing one selects its place in the input.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "frame_fixture.h"
#include "parsing/abbreviation_list.h"
#include "ui/abbreviation_dialog.h"
#include "ui/gold_comparison_dialog.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/suggestion_dialog.h"

namespace clausemill {
namespace {

using uitest::FrameTest;

const QString kData = QStringLiteral(CLAUSEMILL_TUNING_DATA);

class TuningDialogsTest : public FrameTest {
protected:
    TuningDialogsTest() {
        frame.show();
        frame.Form1->openFile(kData + QStringLiteral("/drying_rig.txt"));
        frame.Form1->ParseBtnClick();
    }

    AbbreviationDialog& openList() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame.action(QStringLiteral("abbreviationList"))->trigger();
        auto* dialog = frame.findChild<AbbreviationDialog*>();
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    SuggestionDialog& suggest(AbbreviationDialog& list) {
        EXPECT_TRUE(list.suggestButton()->isEnabled());
        list.suggestButton()->click();
        auto* dialog = list.findChild<SuggestionDialog*>();
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        waitForSuggestions(*dialog);
        return *dialog;
    }

    /// The candidates are looked for on a thread of their own: until they are shown.
    static void waitForSuggestions(SuggestionDialog& dialog) {
        if (!dialog.searching()) return;
        QSignalSpy shown(&dialog, &SuggestionDialog::suggestionsShown);
        EXPECT_TRUE(shown.wait(60000));
        EXPECT_FALSE(dialog.searching());
    }

    static std::vector<std::string> builtInLines() {
        std::vector<std::string> lines;
        const AbbreviationList builtIn = BuiltInAbbreviations();
        for (std::int32_t k = 0; k < builtIn.Count(); ++k) lines.push_back(builtIn[k]);
        return lines;
    }

    /// A search that waits on its thread until release is set, or gives up when stopped (on
    /// the window's thread, where waiting would hold the window, it goes straight on).
    struct HeldSearch {
        std::atomic<bool> release{false};
        std::atomic<int> searches{0};
        std::atomic<int> stopped{0};
        std::atomic<bool> onTheUiThread{false};
        std::thread::id ui = std::this_thread::get_id();

        SuggestionDialog::Search search() {
            return [this](std::string_view text, const AbbreviationList& list,
                          const SuggestionOptions& options) {
                ++searches;
                if (std::this_thread::get_id() == ui) {  // held here, it would hold the window
                    onTheUiThread = true;
                    return SuggestAbbreviations(text, list, options);
                }
                while (!release) {
                    if (options.stop && *options.stop) {
                        ++stopped;
                        throw SuggestionsStopped();
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return SuggestAbbreviations(text, list, options);
            };
        }
    };

    static void tick(SuggestionDialog& dialog, const QString& entry) {
        const auto rows = dialog.table()->findItems(entry, Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1) << entry.toStdString();
        rows.front()->setCheckState(0, Qt::Checked);
    }

    MainFrame frame;
};

TEST_F(TuningDialogsTest, TickedSuggestionsJoinTheListAndTheReportShowsTheirEffect) {
    const QString before = frame.parseStatus();
    ASSERT_TRUE(before.startsWith(QStringLiteral("5 paragraphs, 45 sentences, 366 words")))
        << before.toStdString();

    AbbreviationDialog& list = openList();
    SuggestionDialog& suggestions = suggest(list);
    ASSERT_GE(suggestions.table()->topLevelItemCount(), 5);
    EXPECT_EQ(suggestions.table()->topLevelItem(0)->text(0), QStringLiteral("e.g"));
    EXPECT_EQ(suggestions.table()->topLevelItem(0)->text(6).toStdString(),
              suggestions.suggestions()[0].example);
    tick(suggestions, QStringLiteral("Fig."));
    tick(suggestions, QStringLiteral("approx."));
    suggestions.accept();
    EXPECT_TRUE(list.shownEntries().contains(QStringLiteral("Fig.")));
    EXPECT_TRUE(list.shownEntries().contains(QStringLiteral("approx.")));
    EXPECT_TRUE(frame.Form1->lastParse() && !frame.Form1->changedSinceParse());
    list.accept();

    // Fig. and approx. removed 4 and 5 sentence ends.
    EXPECT_EQ(frame.Form1->abbreviations().Count(), 29);
    EXPECT_TRUE(frame.parseStatus().startsWith(QStringLiteral(
        "5 paragraphs, 36 sentences, 366 words (before the suggested entries: 5 paragraphs, "
        "45 sentences)")))
        << frame.parseStatus().toStdString();
    EXPECT_EQ(frame.staleStatus(), QString());

    // The next parse shows only its own counts.
    frame.Form1->ParseBtnClick();
    EXPECT_TRUE(frame.parseStatus().startsWith(QStringLiteral("5 paragraphs, 36 sentences, 366 words;")));
}

TEST_F(TuningDialogsTest, CancelledOrUntickedSuggestionsChangeNothing) {
    AbbreviationDialog& list = openList();
    SuggestionDialog& cancelled = suggest(list);
    tick(cancelled, QStringLiteral("Fig."));
    cancelled.reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SuggestionDialog& unticked = suggest(list);
    // Fewer candidates when more occurrences are asked for.
    const int all = unticked.table()->topLevelItemCount();
    unticked.minCountBox()->setValue(4);
    waitForSuggestions(unticked);
    EXPECT_LT(unticked.table()->topLevelItemCount(), all);
    unticked.accept();
    EXPECT_FALSE(list.edited());
    EXPECT_FALSE(list.suggestionsAdded());
    list.accept();
    EXPECT_EQ(frame.Form1->abbreviations().Count(), 27);
}

// The search runs off the window's thread: held there, it leaves the window handling events
// (a queued call, a key in the count box, which starts another search); let go, it fills the
// table with what the core finds, and the dialog is as before.
TEST_F(TuningDialogsTest, TheSearchLeavesTheWindowHandlingEvents) {
    HeldSearch held;
    const std::string text = frame.Form1->inputParseText();
    SuggestionDialog dialog(text, builtInLines(), &frame, held.search());
    dialog.show();
    EXPECT_TRUE(dialog.searching());
    EXPECT_TRUE(dialog.busyBar()->isVisible());
    EXPECT_FALSE(dialog.addButton()->isEnabled());
    EXPECT_EQ(dialog.table()->topLevelItemCount(), 0);
    EXPECT_TRUE(dialog.summaryLabel()->text().startsWith(QStringLiteral("Looking through the text")));

    bool handled = false;
    QMetaObject::invokeMethod(&frame, [&handled] { handled = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled);
    QTest::keyClick(dialog.minCountBox(), Qt::Key_Up);
    EXPECT_EQ(dialog.minCountBox()->value(), 3);
    EXPECT_TRUE(dialog.searching());
    EXPECT_EQ(held.stopped, 1);  // the search for 2 gave up when 3 was asked for

    held.release = true;
    waitForSuggestions(dialog);
    EXPECT_EQ(held.searches, 2);
    EXPECT_FALSE(held.onTheUiThread);
    EXPECT_FALSE(dialog.busyBar()->isVisible());
    EXPECT_TRUE(dialog.addButton()->isEnabled());
    const AbbreviationList list = BuiltInAbbreviations();
    const std::vector<AbbreviationSuggestion> expected = SuggestAbbreviations(text, list, {3, 1, 0});
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(dialog.suggestions(), expected);
    ASSERT_EQ(dialog.table()->topLevelItemCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(dialog.table()->topLevelItem(0)->text(0).toStdString(), expected[0].entry);
    EXPECT_TRUE(dialog.summaryLabel()->text().contains(QStringLiteral("lacks")));
}

// Cancel while the search runs stops it and closes the dialog at once.
TEST_F(TuningDialogsTest, CancelStopsASearchThatRuns) {
    HeldSearch held;
    QPointer<SuggestionDialog> dialog =
        new SuggestionDialog(frame.Form1->inputParseText(), builtInLines(), &frame, held.search());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    ASSERT_TRUE(dialog->searching());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    dialog->cancelButton()->click();
    EXPECT_EQ(held.stopped, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(TuningDialogsTest, CompareWithGoldListsTheDisagreementsAndSelectsTheirPlaces) {
    frame.setGoldPrompt([](const QString&) {
        return std::optional<QString>(kData + QStringLiteral("/drying_rig.gold"));
    });
    frame.action(QStringLiteral("compareGold"))->trigger();
    auto* dialog = frame.findChild<GoldComparisonDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->figuresLabel()->text().startsWith(QStringLiteral(
        "Sentence ends: gold 29, found 45, agreed 28; precision 0.6222, recall 0.9655, F1 0.7568\n"
        "Paragraph ends: gold 6, found 5, agreed 5;")))
        << dialog->figuresLabel()->text().toStdString();
    QListWidget* list = dialog->disagreementList();
    ASSERT_EQ(list->count(), 18);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("missed\t29\tBench notes")));
    // Offsets count the file's own line breaks while the pane holds it unedited, as
    // clausemill-report --compare and the window's JSON Lines count them (the pane's CR LF
    // would put this end at 148).
    EXPECT_TRUE(list->item(1)->text().startsWith(QStringLiteral("extra\t145\t")))
        << list->item(1)->text().toStdString();
    list->setCurrentRow(1);  // the first extra end: after "approx."
    EXPECT_EQ(frame.Form1->Memo1->textCursor().selectedText(), QStringLiteral("approx."));
    list->setCurrentRow(0);
    EXPECT_EQ(frame.Form1->Memo1->textCursor().selectedText(), QStringLiteral("rig"));
}

// One suggestion and one disagreement are told in the singular, as the counts around them.
TEST_F(TuningDialogsTest, OneSuggestionOrDisagreementIsCountedInTheSingular) {
    SuggestionDialog& suggestions = suggest(openList());
    suggestions.minCountBox()->setValue(5);  // approx. alone occurs five times
    waitForSuggestions(suggestions);
    ASSERT_EQ(suggestions.table()->topLevelItemCount(), 1);
    QStringList summaries;
    for (const QLabel* label : suggestions.findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("lacks"))) summaries << label->text();
    }
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_TRUE(summaries[0].startsWith(QStringLiteral("1 entry the list lacks for this text")))
        << summaries[0].toStdString();
    suggestions.reject();

    // With the fixture's abbreviations listed, the heading is the one end the parse misses.
    std::vector<std::string> lines = builtInLines();
    for (const char* entry : {"e.g", "Fig.", "approx.", "Aug.", "Prof."}) lines.emplace_back(entry);
    frame.Form1->useAbbreviations(lines);
    frame.setGoldPrompt([](const QString&) {
        return std::optional<QString>(kData + QStringLiteral("/drying_rig.gold"));
    });
    frame.action(QStringLiteral("compareGold"))->trigger();
    auto* dialog = frame.findChild<GoldComparisonDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->disagreementList()->count(), 1);
    EXPECT_TRUE(dialog->figuresLabel()->text().endsWith(
        QStringLiteral("\n1 disagreement; choose it to see it in the input:")))
        << dialog->figuresLabel()->text().toStdString();
}

TEST_F(TuningDialogsTest, AGoldOfAnotherTextIsRefusedInAnErrorBox) {
    frame.setGoldPrompt([](const QString&) {
        return std::optional<QString>(kData + QStringLiteral("/parish_minutes.gold"));
    });
    frame.action(QStringLiteral("compareGold"))->trigger();
    EXPECT_EQ(frame.findChild<GoldComparisonDialog*>(), nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral(
        "parish_minutes.gold and drying_rig.txt are not the same text once white space is left "
        "out: they first differ at line 1, column 1 of parish_minutes.gold")))
        << dialogs.boxes[0].text.toStdString();
}

}  // namespace
}  // namespace clausemill

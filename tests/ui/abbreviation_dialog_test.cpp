// Report > Abbreviation list: the list in use shown sorted with its source and size, searched,
// edited and saved; OK makes the next parse use it, Cancel changes nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "parsing/abbreviation_list.h"
#include "ui/abbreviation_dialog.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "ui/memo_text.h"
#include "ui/report_view.h"

namespace clausemill {
namespace {

using uitest::FrameTest;

// Keeps the list's own order and its repeated entries, so comparing two results also compares
// order.
std::vector<std::string> entries(const AbbreviationList& list) {
    std::vector<std::string> all;
    for (std::int32_t i = 0; i < list.Count(); ++i) all.push_back(list[i]);
    return all;
}

// The same copy as QString, read as UTF-8, to compare with what the dialog shows.
QStringList qentries(const AbbreviationList& list) {
    QStringList all;
    for (std::int32_t i = 0; i < list.Count(); ++i) all << QString::fromStdString(list[i]);
    return all;
}

// Each test gets a main frame of its own, so a list put to use in one test does not reach the
// next. The frame is a member and is therefore destroyed before the FrameTest base.
class AbbreviationDialogTest : public FrameTest {
protected:
    // Opens the dialog through the menu action, as a user would. The trigger returns while the
    // dialog is still open, so the test can go on to drive it. The dialog is found as a child of
    // the frame, which owns it; the reference must not be used after a later call of this method.
    AbbreviationDialog& open() {
        // A closed dialog waiting for deletion is still a child of the frame, and findChild could
        // return it in place of the new one. Running the pending deletions first rules that out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last one
        frame.action(QStringLiteral("abbreviationList"))->trigger();
        AbbreviationDialog* dialog = frame.findChild<AbbreviationDialog*>();
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        return *dialog;
    }

    // Adds one row to the selection. It takes a row of the model to be the entry's position among
    // the shown entries, so an entry hidden by the search cannot be selected. The assertion leaves
    // only this helper, not the calling test.
    void select(AbbreviationDialog& dialog, const QString& entry) {
        const int row = static_cast<int>(dialog.shownEntries().indexOf(entry));
        ASSERT_GE(row, 0) << entry.toStdString();
        QListView* list = dialog.listView();
        // The Select flag keeps the rows already selected, so two calls select two entries.
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select);
    }

    MainFrame frame;
};

TEST_F(AbbreviationDialogTest, ShowsTheListInUseSortedWithItsSourceAndSize) {
    frame.show();
    AbbreviationDialog& dialog = open();
    // The expected entries are not sorted here, so this also requires the built-in list to be in
    // the dialog's order already.
    EXPECT_EQ(dialog.shownEntries(), qentries(BuiltInAbbreviations()));
    EXPECT_EQ(dialog.sourceLabel()->text(), QStringLiteral("In use: the built-in list; 27 entries."));
    dialog.reject();

    const QString file = write("mine.txt", "Zed.\nabc.\nMr.\n");
    // Answers the question for a path, so no file dialog has to be driven. The lambda holds a
    // reference to the file name, which must live until the click below.
    frame.Form1->setPathPrompt([&](const QString&) { return std::optional<QString>(file); });
    frame.Form1->AbbrevbtnClick();
    AbbreviationDialog& again = open();
    // The order ignores case: by byte values “Mr.” and “Zed.” would both come before “abc.”.
    EXPECT_EQ(again.shownEntries(),
              (QStringList{QStringLiteral("abc."), QStringLiteral("Mr."), QStringLiteral("Zed.")}));
    EXPECT_EQ(again.sourceLabel()->text(), QStringLiteral("In use: %1; 3 entries.").arg(file));
}

TEST_F(AbbreviationDialogTest, SearchShowsTheEntriesHoldingTheTextCaseIgnored) {
    frame.show();
    AbbreviationDialog& dialog = open();
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("m"));
    EXPECT_EQ(dialog.shownEntries(),
              (QStringList{QStringLiteral("M.D."), QStringLiteral("Mr."), QStringLiteral("Mrs."),
                           QStringLiteral("mt.")}));
    // The keys are typed after the “m” already in the field, so the search is now “mrs”, not “rs”.
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("rs"));
    EXPECT_EQ(dialog.shownEntries(), QStringList{QStringLiteral("Mrs.")});
    dialog.filterEdit()->clear();
    EXPECT_EQ(dialog.shownEntries().size(), 27);
}

// Added and removed entries, saved, load back as the same list; OK makes the next parse use
// it, and the report is out of date until then.
TEST_F(AbbreviationDialogTest, EditedListSavesLoadsBackAndIsUsedAfterOk) {
    frame.show();
    AbbreviationDialog& dialog = open();
    QTest::keyClicks(dialog.entryEdit(), QStringLiteral("Prof."));
    QTest::keyClick(dialog.entryEdit(), Qt::Key_Return);
    QTest::keyClicks(dialog.entryEdit(), QStringLiteral("etc."));
    dialog.addButton()->click();  // already there: shown and selected, not added twice
    EXPECT_EQ(dialog.noticeLabel()->text(), QStringLiteral("\u201Cetc.\u201D is already in the list."));
    EXPECT_TRUE(dialog.isVisible()) << "Return added the entry, it did not close the dialog";
    // Adding “etc.” left it selected. Without this, the removal below would take it along with the
    // two entries meant.
    dialog.listView()->clearSelection();
    select(dialog, QStringLiteral("Mr."));
    select(dialog, QStringLiteral("vs."));
    dialog.removeButton()->click();
    const QStringList shown = dialog.shownEntries();
    EXPECT_TRUE(shown.contains(QStringLiteral("Prof.")));
    EXPECT_EQ(shown.count(QStringLiteral("etc.")), 1);
    EXPECT_FALSE(shown.contains(QStringLiteral("Mr.")));
    EXPECT_FALSE(shown.contains(QStringLiteral("vs.")));
    // 27 built-in entries, one added and two removed make 26; the repeated “etc.” does not count.
    EXPECT_EQ(dialog.sourceLabel()->text(),
              QStringLiteral("Edited from the built-in list; 26 entries."));

    const QString saved = path("saved.txt");
    dialog.setSavePrompt([&](const QString&) { return std::optional<QString>(saved); });
    dialog.saveButton()->click();
    // Reads the file without the dialog. It is compared twice: unsorted with the dialog's lines,
    // as saving keeps their order, and then sorted with the entries shown.
    AbbreviationList loaded;
    loaded.LoadFromFile(saved.toStdString());
    EXPECT_EQ(entries(loaded), dialog.lines()) << "the lines in their order";
    loaded.Sort();
    EXPECT_EQ(qentries(loaded), shown) << "so the sorted list is the same";

    // Parsing before OK makes the report up to date, so the status that appears after accept() can
    // only come from the changed list.
    frame.Form1->ParseBtnClick();
    EXPECT_EQ(frame.staleStatus(), QString());
    dialog.accept();
    EXPECT_EQ(qentries(frame.Form1->abbreviations()), shown);
    EXPECT_EQ(frame.staleStatus(), QStringLiteral("Report out of date"));

    // One added and one removed entry in the same text: “Prof.” must keep its period as an
    // abbreviation, while “Mr”, no longer listed, is reported with the period apart from it.
    SetMemoText(*frame.Form1->Memo1, "Ask Prof. Smith, or Mr. Jones.");
    frame.Form1->ParseBtnClick();
    const std::string_view report = frame.Form1->OutText->pane().Text();
    EXPECT_NE(report.find("               Prof.  \r\n"), std::string_view::npos);
    EXPECT_NE(report.find("               Mr  . \r\n"), std::string_view::npos);

    // A file saved from the dialog loads as a list file does.
    frame.Form1->setPathPrompt([&](const QString&) { return std::optional<QString>(saved); });
    frame.Form1->AbbrevbtnClick();
    EXPECT_EQ(qentries(frame.Form1->abbreviations()), shown);
    // Covers the whole test: neither the saving nor the loading may have brought up a message box.
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Edits must stay in the dialog until OK. Both the entries and the recorded origin are checked,
// since a list with the right entries could still be marked as edited.
TEST_F(AbbreviationDialogTest, CancelKeepsTheListInUse) {
    frame.show();
    AbbreviationDialog& dialog = open();
    QTest::keyClicks(dialog.entryEdit(), QStringLiteral("Prof."));
    dialog.addButton()->click();
    dialog.reject();
    EXPECT_EQ(entries(frame.Form1->abbreviations()), entries(BuiltInAbbreviations()));
    EXPECT_EQ(frame.Form1->abbreviationsInUse().Source(), AbbreviationsInUse::Origin::BuiltIn);
}

TEST_F(AbbreviationDialogTest, SavingWhereNoFileCanBeWrittenShowsTheReason) {
    frame.show();
    AbbreviationDialog& dialog = open();
    // The folder does not exist, so opening the file for writing fails.
    const QString nowhere = path("no such folder/list.txt");
    dialog.setSavePrompt([&](const QString&) { return std::optional<QString>(nowhere); });
    dialog.saveButton()->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // Only the beginning is compared; the reason after the colon comes from the system and may
    // differ between machines.
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Cannot write file ") + nowhere + ": "))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_FALSE(std::filesystem::exists(nowhere.toStdString()));
}

// Removing the selected rows takes, for each, the first appended of the equal lines, as one
// by one would: held against that on small lists with repeated and case-differing entries.
TEST_F(AbbreviationDialogTest, RemovingTakesTheFirstAppendedOfEqualEntries) {
    // Equal means the same bytes: “b.” stands at 0, 2 and 6, while “B.” at 3 is another entry.
    // Removing one “b.” must take the one at 0, removing two those at 0 and 2.
    const std::vector<std::string> lines = {"b.", "A.", "b.", "B.", "c.", "a.", "b.", "C."};
    // The fixed seed gives the same 40 selections on each run, so a failing round can be repeated.
    QRandomGenerator random(20);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        AbbreviationsInUse inUse;
        inUse.Assign(lines);
        AbbreviationDialog dialog(inUse);
        std::vector<std::string> expected = lines;
        QItemSelectionModel& selection = *dialog.listView()->selectionModel();
        // Rows are in sorted order and the lines in the order of appending, so the entry's text
        // links the two. Nothing is removed from the dialog inside the loop, which keeps the row
        // numbers valid; only the expected lines shrink, one first match at a time.
        for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
            if (random.bounded(2) == 0) continue;
            selection.select(dialog.listView()->model()->index(row, 0), QItemSelectionModel::Select);
            const std::string entry = dialog.shownEntries()[row].toStdString();
            expected.erase(std::find(expected.begin(), expected.end(), entry));
        }
        dialog.removeSelected();
        EXPECT_EQ(dialog.lines(), expected);
    }
    // With a search, the rows it hides stay, however many of the shown ones go.
    AbbreviationsInUse inUse;
    inUse.Assign(lines);
    AbbreviationDialog dialog(inUse);
    // The search leaves four rows, the three “b.” and the “B.”. Selecting all must mean these
    // four, so the other lines remain in their order of appending.
    dialog.filterEdit()->setText(QStringLiteral("b"));
    dialog.listView()->selectAll();
    dialog.removeSelected();
    EXPECT_EQ(dialog.lines(), (std::vector<std::string>{"A.", "c.", "a.", "C."}));
}

// A new entry is selected and scrolled into sight, the search cleared if it would hide it.
TEST_F(AbbreviationDialogTest, ANewEntryIsShownWhereItSorts) {
    std::vector<std::string> many;
    // With “Ab0.” to “Ab1999.” in the list, “Zz.” sorts last, far below the first screen. It can
    // be in sight only if the dialog scrolled to it.
    for (int i = 0; i < 2000; ++i) many.push_back("Ab" + std::to_string(i) + ".");
    AbbreviationsInUse inUse;
    inUse.Assign(many);
    AbbreviationDialog dialog(inUse);
    dialog.show();
    QTest::keyClicks(dialog.filterEdit(), QStringLiteral("Ab1"));
    QTest::keyClicks(dialog.entryEdit(), QStringLiteral("Zz."));
    QTest::keyClick(dialog.entryEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.filterEdit()->text(), QString()) << "the search would hide it";
    EXPECT_EQ(dialog.noticeLabel()->text(), QStringLiteral("Added \u201CZz.\u201D."));
    const QModelIndex current = dialog.listView()->currentIndex();
    EXPECT_EQ(current.data().toString(), QStringLiteral("Zz."));
    EXPECT_TRUE(dialog.listView()->selectionModel()->isSelected(current));
    // visualRect is in viewport coordinates, so an overlap with the viewport's rectangle means at
    // least part of the row can be seen.
    EXPECT_TRUE(dialog.listView()->viewport()->rect().intersects(dialog.listView()->visualRect(current)));
    EXPECT_EQ(dialog.lines().size(), 2001u);
}

// OK is the default button: Return in an empty entry field closes the dialog with OK.
TEST_F(AbbreviationDialogTest, ReturnWithNothingToAddIsOk) {
    frame.show();
    AbbreviationDialog& dialog = open();
    QTest::keyClicks(dialog.entryEdit(), QStringLiteral("Prof."));
    QTest::keyClick(dialog.entryEdit(), Qt::Key_Return);  // adds
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(dialog.entryEdit(), Qt::Key_Return);  // OK
    EXPECT_FALSE(dialog.isVisible());
    // The dialog is hidden but not yet deleted here; deletion waits for the event loop or the next
    // open(), so its result can still be read.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(qentries(frame.Form1->abbreviations()).contains(QStringLiteral("Prof.")));
}

// Esc with edits neither used nor saved asks; without edits, or once saved, it closes.
TEST_F(AbbreviationDialogTest, EscWithUnsavedEditsAsksFirst) {
    frame.show();
    // One way of leaving the dialog: what is done before Esc, which button answers the question,
    // and what must hold afterwards. “used” tells whether the added entry reached the list in use.
    struct Row {
        const char* answer;  // nullptr: no box is expected
        bool edit;
        bool save;
        bool stillOpen;
        bool used;
    };
    const Row rows[] = {
        {"Keep editing", true, false, true, false},
        {"Discard the edits", true, false, false, false},
        {"Use the edited list", true, false, false, true},
        {nullptr, false, false, false, false},
        {nullptr, true, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer ? row.answer : row.save ? "saved" : "unedited");
        // Starts each row from the same list. Otherwise the “Prof.” put to use by the third row
        // would still be there in the fourth, which expects it to be absent.
        frame.Form1->useAbbreviations({"Mr."});
        dialogs.boxes.clear();
        AbbreviationDialog& dialog = open();
        if (row.edit) {
            QTest::keyClicks(dialog.entryEdit(), QStringLiteral("Prof."));
            QTest::keyClick(dialog.entryEdit(), Qt::Key_Return);
        }
        if (row.save) {
            const QString saved = path("saved.txt");
            dialog.setSavePrompt([&](const QString&) { return std::optional<QString>(saved); });
            dialog.saveAs();
        }
        // Must be set before Esc is sent, because the question is answered while that key press is
        // still being handled. The button is found by its exact label, so the labels in the table
        // must match those of the box.
        dialogs.onBox([&](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons()) {
                if (row.answer && button->text() == QString::fromLatin1(row.answer)) button->click();
            }
        });
        // A key the list view does not handle goes on to its parent, and so reaches the dialog.
        QTest::keyClick(dialog.listView(), Qt::Key_Escape);
        // The handler refers to this turn's row, so it is taken away before the row changes.
        dialogs.onBox(nullptr);
        EXPECT_EQ(dialogs.boxes.size(), row.answer ? 1u : 0u);
        EXPECT_EQ(dialog.isVisible(), row.stillOpen);
        EXPECT_EQ(qentries(frame.Form1->abbreviations()).contains(QStringLiteral("Prof.")), row.used);
        // After “Keep editing” the dialog is still open; closing it lets the next row open a new
        // one.
        if (dialog.isVisible()) dialog.reject();
    }
}

}  // namespace
}  // namespace clausemill
